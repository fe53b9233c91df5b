#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "storage/items/TVKItem.h"
#include "storage/items/TVKItemsSearch.h"
#include "storage/items/TVKItemsSortKeys.h"
#include "storage/items/TVKItemsStore.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <span>

// The list's work in the background: the three operations of the list for a large list, in the
// phases that the class comment describes.

namespace {

using Row = TVKItemsStore::Row;
using Rows = TVKItemsStore::Rows;
using platform::Dispatch::BackgroundLoop;

constexpr std::size_t kSliceSize = TVKItemsSortKeys::kSliceSize;

void parallel(std::size_t count, const std::function<void(std::size_t)> &body)
{
    platform::Dispatch::apply(count, body);
}

// The sort order `descriptors` gives to items that `older` had ordered: the stable sort by
// `older` and then by `descriptors` is the stable sort by `descriptors` with `older` breaking
// its ties. A later descriptor identical in key and comparison to an earlier one decides
// nothing (the direction does not matter: equal values are equal both ways) and is left out.
QList<TVKSortDescriptor> composedDescriptors(const QList<TVKSortDescriptor> &descriptors,
                                             const QList<TVKSortDescriptor> &older)
{
    QList<TVKSortDescriptor> composed = descriptors;
    for (const TVKSortDescriptor &descriptor : older) {
        const bool decided = std::any_of(
            composed.cbegin(), composed.cend(), [&descriptor](const TVKSortDescriptor &earlier) {
                return earlier.key == descriptor.key && earlier.comparison == descriptor.comparison;
            });
        if (!decided) {
            composed.append(descriptor);
        }
    }
    return composed;
}

// One piece of work for a worker that the main thread may also do itself when it cannot wait
// for it: whichever thread claims it first runs it; finish() on another waits only for a run
// that has begun.
class ClaimedTask
{
public:
    explicit ClaimedTask(std::function<void()> task) : m_task(std::move(task)) { }

    // Runs the task unless another thread claimed it; whether this call ran it.
    bool run()
    {
        if (m_claimed.exchange(true)) {
            return false;
        }
        m_task();
        m_task = nullptr;
        {
            std::lock_guard locker(m_mutex);
            m_done = true;
        }
        m_doneCondition.notify_all();
        return true;
    }

    // Hands the task to a worker; `then` goes to the main thread if the worker ran it.
    static void startOnWorker(const std::shared_ptr<ClaimedTask> &task, std::function<void()> then)
    {
        platform::Dispatch::globalAsync([task, then = std::move(then)]() mutable {
            if (task->run()) {
                platform::Dispatch::mainAsync(std::move(then));
            }
        });
    }

    // Runs the task here unless a worker began it, then waits until it has ended.
    void finish()
    {
        if (!run()) {
            std::unique_lock locker(m_mutex);
            m_doneCondition.wait(locker, [this] { return m_done; });
        }
    }

private:
    std::function<void()> m_task;
    std::atomic<bool> m_claimed = false;
    std::mutex m_mutex;
    std::condition_variable m_doneCondition;
    bool m_done = false;
};

// A loop over the slices of `count` items (the loop's index is the slice), registered as a
// reader of `items` until it ends; `ended` then runs on the main thread. A slice that runs keeps
// the store and the rows it reads (`rows`, may be null) alive, whatever became of the work.
std::unique_ptr<BackgroundLoop>
readingLoop(std::shared_ptr<const TVKItemsStore> items, std::shared_ptr<const Rows> rows,
            std::size_t count, std::function<void(std::size_t first, std::size_t count)> readSlice,
            std::function<void()> ended)
{
    auto reading = std::make_shared<TVKItemsStore::Reading>(items->beginReading());
    return std::make_unique<BackgroundLoop>(
        TVKItemsSortKeys::slicesOf(count),
        [count, items = std::move(items), rows = std::move(rows),
         readSlice = std::move(readSlice)](std::size_t slice) {
            const std::size_t first = slice * kSliceSize;
            readSlice(first, std::min(kSliceSize, count - first));
        },
        [reading, ended = std::move(ended)](bool) mutable {
            reading->end();
            platform::Dispatch::mainAsync(std::move(ended));
        });
}

// The rows of `source` whose flag in `admitted` is set, in order.
Rows admittedRows(const Rows &source, const std::vector<quint8> &admitted)
{
    Rows passing;
    passing.reserve(std::size_t(std::count(admitted.cbegin(), admitted.cend(), quint8(1))));
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (admitted[i] != 0) {
            passing.push_back(source[i]);
        }
    }
    return passing;
}

} // namespace

struct TVKInnerLibraryItemsHelper::ListWork
{
    // What the work waits for, in this order. The helper has a function that starts each phase
    // and one for each end that a worker reports (their names say which).
    enum class Phase {
        // The sidebar row's test of each of the library's items, on workers; its end gives the
        // base.
        Filtering,
        // The sort's values copied out of the items of the base, and the search's test of each
        // of them, on workers: the only phase, with Filtering, that reads items.
        Reading,
        // The order of the sort's copies, on a worker.
        Ordering,
        // Nothing left to wait for: the result goes in place at the next turn.
        Showing,
    };

    // The sidebar row's test of every row of the store: admitted[row].
    struct Filter
    {
        explicit Filter(ItemTest itemTest) : test(std::move(itemTest)) { }
        ItemTest test;
        std::vector<quint8> admitted;
        std::unique_ptr<BackgroundLoop> loop;
    };

    // The sort of the base, through phases of its own.
    struct Sort
    {
        enum class Phase {
            Waiting, // for the base
            Preparing, // room for the values, on a worker: for a million items tens of megabytes
                       // to fault in, longer than a frame
            Reading, // the values, on workers
            Ordering, // on a worker
            Ordered, // `order` may be read on the main thread
        };

        explicit Sort(const QList<TVKSortDescriptor> &sortDescriptors)
            : descriptors(sortDescriptors)
            , keys(std::make_unique<TVKItemsSortKeys>(sortDescriptors))
        {
        }

        QList<TVKSortDescriptor> descriptors;
        std::unique_ptr<TVKItemsSortKeys> keys;
        Phase phase = Phase::Waiting;
        std::shared_ptr<ClaimedTask> preparation;
        std::unique_ptr<BackgroundLoop> reading;
        std::shared_ptr<ClaimedTask> ordering;
        // Set when a newer sort made this one stale: its ordering stops at the next slice.
        std::atomic<bool> cancelled = false;
        // The indices of the base in their new order (empty: the order of the base).
        std::vector<quint32> order;
        // The base's rows in that order, put in place by the ordering too: for a million rows
        // 40 ms of page faults and copies that the main thread would spend as it shows them.
        std::shared_ptr<Rows> ordered;
    };

    // The search of the base: admitted[i] for the base's row i.
    struct Search
    {
        explicit Search(std::unique_ptr<TVKItemsSearch> itemsSearch)
            : search(std::move(itemsSearch))
        {
        }
        std::unique_ptr<TVKItemsSearch> search;
        std::vector<quint8> admitted;
        std::unique_ptr<BackgroundLoop> reading;
    };

    ListWork(std::shared_ptr<const TVKItemsStore> store, std::shared_ptr<const Rows> rows)
        : items(std::move(store)), base(std::move(rows)), emptyRowsAtStart(items->emptyRowCount())
    {
    }
    ~ListWork() { cancel(); }
    ListWork(const ListWork &) = delete;
    ListWork &operator=(const ListWork &) = delete;

    // Stops every loop and the sort's ordering; what runs goes on to its end and is dropped.
    void cancel()
    {
        if (filter && filter->loop) {
            filter->loop->cancel();
        }
        cancelSort();
        if (search && search->reading) {
            search->reading->cancel();
        }
    }
    void cancelSort()
    {
        if (sort) {
            sort->cancelled = true;
            if (sort->reading) {
                sort->reading->cancel();
            }
        }
    }

    // The items the work reads: those the filter tests, or the base.
    std::size_t itemCount() const { return filter ? items->size() : base->size(); }

    Phase phase = Phase::Reading;
    std::shared_ptr<const TVKItemsStore> items;
    // The rows the work sorts and searches, as they were when it was asked for; shared, never
    // changed. Null while the filter runs: then what passes it.
    std::shared_ptr<const Rows> base;
    // Rows emptied when the work began: a removal since, which the result must not show.
    std::size_t emptyRowsAtStart;
    // Null once the base is known.
    std::shared_ptr<Filter> filter;
    // Null: the work keeps the base's order.
    std::shared_ptr<Sort> sort;
    // Null: no search (no text, or the attributes could not be read: see searchFailed).
    std::shared_ptr<Search> search;
    // The attributes file could not be read for the search: the list is to show nothing.
    bool searchFailed = false;
    // In request order; they run once the result is shown.
    std::vector<Completion> completions;
};

TVKInnerLibraryItemsHelper::~TVKInnerLibraryItemsHelper()
{
    // Without a word to the views: they go with the controller that is ending this helper. What
    // a worker still does is dropped when it ends.
    if (m_listWork) {
        m_listWork->cancel();
    }
}

bool TVKInnerLibraryItemsHelper::listWorkIsPending() const
{
    return m_listWork != nullptr;
}

bool TVKInnerLibraryItemsHelper::listWorkSorts() const
{
    return m_listWork && m_listWork->sort;
}

bool TVKInnerLibraryItemsHelper::listWorkSearches() const
{
    return m_listWork && (m_listWork->search || m_listWork->searchFailed);
}

std::function<void()> TVKInnerLibraryItemsHelper::onMainThread(
    const std::shared_ptr<ListWork> &work,
    void (TVKInnerLibraryItemsHelper::*step)(const std::shared_ptr<ListWork> &), const void *part)
{
    return
        [this, life = std::weak_ptr<int>(m_lifeToken), weakWork = std::weak_ptr(work), step, part] {
            const std::shared_ptr<ListWork> work = weakWork.lock();
            if (life.lock() && work && m_listWork == work
                && (!part || part == work->sort.get() || part == work->search.get())) {
                (this->*step)(work);
            }
        };
}

void TVKInnerLibraryItemsHelper::filterAndSortForItemWithCompletion(
    TVKGeneralSidebarItemProtocol *item, const QList<TVKSortDescriptor> &sortDescriptors,
    Completion completion)
{
    // The new row's items replace whatever the pending work was doing; its completions stay.
    std::vector<Completion> completions;
    if (m_listWork) {
        completions = std::move(m_listWork->completions);
        dropListWork();
    }
    completions.push_back(std::move(completion));
    std::shared_ptr<ListWork> work;
    if (ItemTest test = itemTestOfSidebarItem(item)) {
        work = std::make_shared<ListWork>(m_allItems, nullptr);
        work->filter = std::make_shared<ListWork::Filter>(std::move(test));
        work->phase = ListWork::Phase::Filtering;
    } else {
        work = std::make_shared<ListWork>(m_allItems,
                                          std::make_shared<const Rows>(itemsOfSidebarItem(item)));
    }
    if (!sortDescriptors.isEmpty()) {
        work->sort = std::make_shared<ListWork::Sort>(sortDescriptors);
    }
    work->completions = std::move(completions);
    if (!m_searchFilterString.isEmpty()) {
        std::unique_ptr<TVKItemsSearch> search = makeSearch(m_searchFilterString);
        work->searchFailed = !search;
        if (search) {
            work->search = std::make_shared<ListWork::Search>(std::move(search));
        }
    }
    startListWork(std::move(work), {});
}

void TVKInnerLibraryItemsHelper::sortExistingFilteredItemsWithCompletion(
    const QList<TVKSortDescriptor> &sortDescriptors, Completion completion)
{
    if (const std::shared_ptr<ListWork> work = m_listWork) {
        // Sorting what the pending work will give: its items by the new descriptors, then by
        // the ones it sorts by. The search's reading stays valid: it is by row of the base.
        work->completions.push_back(std::move(completion));
        if (!sortDescriptors.isEmpty() || work->sort) {
            replaceListWorkSort(work,
                                work->sort
                                    ? composedDescriptors(sortDescriptors, work->sort->descriptors)
                                    : sortDescriptors);
        }
        postListWorkDidChange();
        return;
    }
    if (m_filteredAndSortedItems->size() < m_backgroundThreshold || sortDescriptors.isEmpty()) {
        sortExistingFilteredItems(sortDescriptors);
        if (completion) {
            completion();
        }
        return;
    }
    auto work = std::make_shared<ListWork>(m_allItems, m_filteredAndSortedItems);
    work->sort = std::make_shared<ListWork::Sort>(sortDescriptors);
    if (!m_searchFilterString.isEmpty()) {
        std::unique_ptr<TVKItemsSearch> search = makeSearch(m_searchFilterString);
        work->searchFailed = !search;
        if (search) {
            work->search = std::make_shared<ListWork::Search>(std::move(search));
        }
    }
    startListWork(std::move(work), std::move(completion));
}

void TVKInnerLibraryItemsHelper::applySearchFilterStringWithCompletion(
    const QString &searchFilterString, Completion completion)
{
    if (!m_listWork
        && (searchFilterString.isEmpty()
            || m_filteredAndSortedItems->size() < m_backgroundThreshold)) {
        applySearchFilterString(searchFilterString);
        if (completion) {
            completion();
        }
        return;
    }
    m_searchFilterString = searchFilterString;
    std::unique_ptr<TVKItemsSearch> search;
    bool failed = false;
    if (!searchFilterString.isEmpty()) {
        // Before the pending work is looked at: the alert of a failure runs an event loop, in
        // which that work may end.
        search = makeSearch(searchFilterString);
        failed = !search;
    }
    if (const std::shared_ptr<ListWork> work = m_listWork) {
        // The text replaces the one the pending work searches for; the sort goes on.
        work->completions.push_back(std::move(completion));
        replaceListWorkSearch(work, std::move(search), failed);
        postListWorkDidChange();
        return;
    }
    auto work = std::make_shared<ListWork>(m_allItems, m_filteredAndSortedItems);
    work->searchFailed = failed;
    if (search) {
        work->search = std::make_shared<ListWork::Search>(std::move(search));
    }
    startListWork(std::move(work), std::move(completion));
}

void TVKInnerLibraryItemsHelper::startListWork(std::shared_ptr<ListWork> work,
                                               Completion completion)
{
    if (completion) {
        work->completions.push_back(std::move(completion));
    }
    if (m_listWork) {
        std::vector<Completion> older = std::move(m_listWork->completions);
        dropListWork();
        work->completions.insert(work->completions.begin(), std::make_move_iterator(older.begin()),
                                 std::make_move_iterator(older.end()));
    }
    m_listWork = std::move(work);
    if (m_listWork->itemCount() < m_backgroundThreshold) {
        // A small list: all of it now.
        finishListWork();
        return;
    }
    postListWorkDidChange();
    if (m_listWork->phase == ListWork::Phase::Filtering) {
        startFiltering(m_listWork);
    } else {
        startReading(m_listWork);
    }
}

void TVKInnerLibraryItemsHelper::startFiltering(const std::shared_ptr<ListWork> &work)
{
    ListWork::Filter &filter = *work->filter;
    const TVKItemsStore &items = *work->items;
    filter.admitted.assign(items.rowCount(), 0);
    filter.loop = readingLoop(
        work->items, nullptr, items.rowCount(),
        [items = work->items, filter = work->filter](std::size_t first, std::size_t count) {
            for (std::size_t row = first; row < first + count; ++row) {
                filter->admitted[row]
                    = items->contains(Row(row)) && filter->test(items->item(Row(row))) ? 1 : 0;
            }
        },
        onMainThread(work, &TVKInnerLibraryItemsHelper::filteringEnded));
    filter.loop->start();
}

void TVKInnerLibraryItemsHelper::filteringEnded(const std::shared_ptr<ListWork> &work)
{
    if (work->phase != ListWork::Phase::Filtering || !work->filter->loop->hasEnded()) {
        return;
    }
    Rows passing;
    const std::vector<quint8> &admitted = work->filter->admitted;
    passing.reserve(std::size_t(std::count(admitted.cbegin(), admitted.cend(), quint8(1))));
    for (std::size_t row = 0; row < admitted.size(); ++row) {
        if (admitted[row] != 0) {
            passing.push_back(Row(row));
        }
    }
    work->base = std::make_shared<const Rows>(std::move(passing));
    work->filter = nullptr;
    startReading(work);
}

void TVKInnerLibraryItemsHelper::startReading(const std::shared_ptr<ListWork> &work)
{
    work->phase = ListWork::Phase::Reading;
    if (work->sort && work->sort->phase == ListWork::Sort::Phase::Waiting) {
        startSortPreparing(work);
    }
    if (work->search && !work->search->reading) {
        startSearchReading(work);
    }
    readingMayHaveEnded(work);
}

void TVKInnerLibraryItemsHelper::startSortPreparing(const std::shared_ptr<ListWork> &work)
{
    const std::shared_ptr<ListWork::Sort> sort = work->sort;
    if (work->base->size() < 2) {
        // One item or none keeps its order.
        sort->phase = ListWork::Sort::Phase::Ordered;
        return;
    }
    sort->phase = ListWork::Sort::Phase::Preparing;
    // beginReading reads no item, only the number of rows.
    sort->preparation
        = std::make_shared<ClaimedTask>([sort, items = work->items, base = work->base] {
              sort->keys->beginReading(*items, *base);
          });
    ClaimedTask::startOnWorker(
        sort->preparation,
        onMainThread(work, &TVKInnerLibraryItemsHelper::startSortReading, sort.get()));
}

void TVKInnerLibraryItemsHelper::startSortReading(const std::shared_ptr<ListWork> &work)
{
    const std::shared_ptr<ListWork::Sort> sort = work->sort;
    if (!sort || sort->phase != ListWork::Sort::Phase::Preparing) {
        return;
    }
    sort->phase = ListWork::Sort::Phase::Reading;
    std::function<void()> read
        = onMainThread(work, &TVKInnerLibraryItemsHelper::readingMayHaveEnded, sort.get());
    const std::size_t count = sort->keys->sliceCount() == 0 ? 0 : work->base->size();
    sort->reading = readingLoop(
        work->items, work->base, count,
        [sort](std::size_t first, std::size_t) { sort->keys->readSlice(first / kSliceSize); },
        std::move(read));
    sort->reading->start();
}

void TVKInnerLibraryItemsHelper::startSearchReading(const std::shared_ptr<ListWork> &work)
{
    const std::shared_ptr<ListWork::Search> search = work->search;
    search->admitted.assign(work->base->size(), 0);
    std::function<void()> read
        = onMainThread(work, &TVKInnerLibraryItemsHelper::readingMayHaveEnded, search.get());
    search->reading = readingLoop(
        work->items, work->base, work->base->size(),
        [search, items = work->items, base = work->base](std::size_t first, std::size_t count) {
            search->search->admit(*items, std::span<const Row>(*base).subspan(first, count),
                                  search->admitted.data() + first);
        },
        std::move(read));
    search->reading->start();
}

void TVKInnerLibraryItemsHelper::readingMayHaveEnded(const std::shared_ptr<ListWork> &work)
{
    if (work->phase != ListWork::Phase::Reading) {
        return;
    }
    using SortPhase = ListWork::Sort::Phase;
    ListWork::Sort *sort = work->sort.get();
    if (sort && sort->phase == SortPhase::Reading && sort->reading->hasEnded()) {
        // The ordering reads only the copies: it goes on while the search reads.
        startOrdering(work);
    }
    const bool sortRead
        = !sort || sort->phase == SortPhase::Ordering || sort->phase == SortPhase::Ordered;
    const bool searchRead = !work->search || work->search->reading->hasEnded();
    if (!sortRead || !searchRead) {
        return;
    }
    if (sort && sort->phase != SortPhase::Ordered) {
        work->phase = ListWork::Phase::Ordering;
        return;
    }
    // At a later turn: the caller may be about to change items, and the views must not be
    // reloaded under it.
    work->phase = ListWork::Phase::Showing;
    platform::Dispatch::mainAsync(onMainThread(work, &TVKInnerLibraryItemsHelper::showListWork));
}

void TVKInnerLibraryItemsHelper::startOrdering(const std::shared_ptr<ListWork> &work)
{
    const std::shared_ptr<ListWork::Sort> sort = work->sort;
    sort->phase = ListWork::Sort::Phase::Ordering;
    sort->ordering = std::make_shared<ClaimedTask>([sort, base = work->base] {
        sort->order = sort->keys->order(parallel, &sort->cancelled,
                                        TVKItemsSortKeys::Algorithm::ParallelMerge);
        if (!sort->order.empty() && !sort->cancelled) {
            sort->ordered = std::make_shared<Rows>(TVKItemsSortKeys::permuted(*base, sort->order));
        }
    });
    ClaimedTask::startOnWorker(
        sort->ordering, onMainThread(work, &TVKInnerLibraryItemsHelper::orderingEnded, sort.get()));
}

void TVKInnerLibraryItemsHelper::orderingEnded(const std::shared_ptr<ListWork> &work)
{
    ListWork::Sort &sort = *work->sort;
    if (sort.phase != ListWork::Sort::Phase::Ordering) {
        return;
    }
    sort.phase = ListWork::Sort::Phase::Ordered;
    if (work->phase == ListWork::Phase::Ordering) {
        work->phase = ListWork::Phase::Showing;
        showListWork(work);
    }
}

void TVKInnerLibraryItemsHelper::replaceListWorkSort(const std::shared_ptr<ListWork> &work,
                                                     const QList<TVKSortDescriptor> &descriptors)
{
    work->cancelSort();
    work->sort = std::make_shared<ListWork::Sort>(descriptors);
    if (work->phase != ListWork::Phase::Filtering) {
        startReading(work);
    }
}

void TVKInnerLibraryItemsHelper::replaceListWorkSearch(const std::shared_ptr<ListWork> &work,
                                                       std::unique_ptr<TVKItemsSearch> search,
                                                       bool failed)
{
    if (work->search && work->search->reading) {
        work->search->reading->cancel();
    }
    work->search = search ? std::make_shared<ListWork::Search>(std::move(search)) : nullptr;
    work->searchFailed = failed;
    if (work->phase != ListWork::Phase::Filtering && work->search) {
        startReading(work);
    } else if (work->phase == ListWork::Phase::Reading) {
        readingMayHaveEnded(work);
    }
}

void TVKInnerLibraryItemsHelper::finishReadingItems()
{
    if (const std::shared_ptr<ListWork> work = m_listWork) {
        // Here, beside the workers that read already; a phase not begun yet (a small list's
        // work) begins first.
        using SortPhase = ListWork::Sort::Phase;
        if (work->phase == ListWork::Phase::Filtering) {
            if (!work->filter->loop) {
                startFiltering(work);
            }
            work->filter->loop->finish();
            filteringEnded(work);
        }
        if (work->phase == ListWork::Phase::Reading) {
            startReading(work);
        }
        if (work->phase == ListWork::Phase::Reading) {
            if (ListWork::Sort *sort = work->sort.get()) {
                if (sort->phase == SortPhase::Preparing) {
                    sort->preparation->finish();
                    startSortReading(work);
                }
                if (sort->phase == SortPhase::Reading) {
                    sort->reading->finish();
                }
            }
            if (work->search) {
                work->search->reading->finish();
            }
            readingMayHaveEnded(work);
        }
    }
    // Stale work that was reading when it was dropped, too.
    m_allItems->waitForReaders();
}

void TVKInnerLibraryItemsHelper::finishListWork()
{
    while (const std::shared_ptr<ListWork> work = m_listWork) {
        finishReadingItems();
        if (m_listWork != work) {
            continue;
        }
        if (ListWork::Sort *sort = work->sort.get();
            sort && sort->phase == ListWork::Sort::Phase::Ordering) {
            sort->ordering->finish();
            sort->phase = ListWork::Sort::Phase::Ordered;
        }
        work->phase = ListWork::Phase::Showing;
        showListWork(work);
    }
}

void TVKInnerLibraryItemsHelper::showListWork(const std::shared_ptr<ListWork> &shownWork)
{
    // A copy: the argument may be m_listWork itself, which this clears.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::shared_ptr<ListWork> work = shownWork;
    // A newer request may have sent the work back to reading since this was queued.
    if (work->phase != ListWork::Phase::Showing) {
        return;
    }
    m_listWork = nullptr;
    ListWork::Sort *sort = work->sort.get();
    const bool reordered = sort && !sort->order.empty();
    std::shared_ptr<Rows> filtered;
    if (!reordered) {
        filtered = std::make_shared<Rows>(*work->base);
    } else if (sort->ordered) {
        filtered = std::move(sort->ordered);
    } else {
        filtered = std::make_shared<Rows>(TVKItemsSortKeys::permuted(*work->base, sort->order));
    }
    std::shared_ptr<Rows> searched;
    if (const ListWork::Search *search = work->search.get(); search && !work->searchFailed) {
        // The admitted rows in the new order.
        std::vector<quint8> admitted(filtered->size());
        for (std::size_t row = 0; row < filtered->size(); ++row) {
            admitted[row] = search->admitted[reordered ? sort->order[row] : row];
        }
        searched = std::make_shared<Rows>(admittedRows(*filtered, admitted));
    }
    // Items removed since the work began are shown no more.
    if (m_allItems->emptyRowCount() != work->emptyRowsAtStart) {
        const auto removed = [this](Row row) { return !m_allItems->contains(row); };
        std::erase_if(*filtered, removed);
        if (searched) {
            std::erase_if(*searched, removed);
        }
    }
    if (work->searchFailed) {
        show(std::move(filtered), Shown::Nothing, nullptr);
    } else if (searched) {
        show(std::move(filtered), Shown::Searched, std::move(searched));
    } else {
        show(std::move(filtered), Shown::Filtered, nullptr);
    }
    for (const Completion &completion : work->completions) {
        if (completion) {
            completion();
        }
    }
    postListWorkDidChange();
}

void TVKInnerLibraryItemsHelper::dropListWork()
{
    if (!m_listWork) {
        return;
    }
    m_listWork->cancel();
    m_listWork = nullptr;
    postListWorkDidChange();
}

void TVKInnerLibraryItemsHelper::postListWorkDidChange()
{
    const bool sorts = listWorkSorts();
    const bool searches = listWorkSearches();
    if (sorts == m_postedListWorkSorts && searches == m_postedListWorkSearches) {
        return;
    }
    m_postedListWorkSorts = sorts;
    m_postedListWorkSearches = searches;
    platform::NotificationCenter::defaultCenter()->post(
        kTVKInnerLibraryItemsHelperListWorkDidChangeNotification,
        m_innerLibraryViewController.data(),
        {{QStringLiteral("sorts"), sorts}, {QStringLiteral("searches"), searches}});
}
