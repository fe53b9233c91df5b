#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "storage/items/TVKInnerLibraryItemsHelperInternals.h"
#include "storage/items/TVKItem.h"
#include "storage/items/TVKItemsSearch.h"
#include "storage/items/TVKItemsSortKeys.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <future>
#include <numeric>
#include <span>

// The list's work in the background: the three operations of the list for a large list, in the
// steps that the class comment describes.

using TVKInnerLibraryItemsHelperInternals::letGoOf;

namespace {

// The main thread reads items for at most about this long per turn of its event loop: a frame
// at 60 Hz, so that the window paints, and keys typed meanwhile are taken, between two turns.
constexpr qint64 kTurnMilliseconds = 16;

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

// The slices of `count` items from slice `*read` on, read through `body(first, count)` (the
// slice's first item and its number of items), a batch at a time with one slice for each thread
// that takes part, until all are read or `turn` has run out (null: until all are read).
void readSlices(std::size_t count, std::size_t *read, const QElapsedTimer *turn,
                const std::function<void(std::size_t first, std::size_t count)> &body)
{
    constexpr std::size_t kSize = TVKItemsSortKeys::kSliceSize;
    const std::size_t slices = TVKItemsSortKeys::slicesOf(count);
    const std::size_t batch = std::size_t(std::max(1, QThread::idealThreadCount())) + 1;
    while (*read < slices) {
        const std::size_t first = *read;
        parallel(std::min(batch, slices - first), [&](std::size_t i) {
            const std::size_t start = (first + i) * kSize;
            body(start, std::min(kSize, count - start));
        });
        *read = std::min(slices, first + batch);
        if (turn && turn->elapsed() >= kTurnMilliseconds) {
            return;
        }
    }
}

// at(i) for every i below `count` for which admitted(i) holds, in order: counted per slice,
// then copied, on all threads.
template<typename Admitted, typename At>
TVKInnerLibraryItemsHelper::Items admittedItems(std::size_t count, const Admitted &admitted,
                                                const At &at)
{
    constexpr std::size_t kSize = TVKItemsSortKeys::kSliceSize;
    const std::size_t slices = TVKItemsSortKeys::slicesOf(count);
    std::vector<std::size_t> starts(slices + 1, 0);
    parallel(slices, [&](std::size_t slice) {
        const std::size_t end = std::min(count, (slice + 1) * kSize);
        std::size_t found = 0;
        for (std::size_t i = slice * kSize; i < end; ++i) {
            found += admitted(i) ? 1 : 0;
        }
        starts[slice + 1] = found;
    });
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    TVKInnerLibraryItemsHelper::Items passing(starts.back());
    parallel(slices, [&](std::size_t slice) {
        const std::size_t end = std::min(count, (slice + 1) * kSize);
        std::size_t next = starts[slice];
        for (std::size_t i = slice * kSize; i < end; ++i) {
            if (admitted(i)) {
                passing[next++] = at(i);
            }
        }
    });
    return passing;
}

} // namespace

struct TVKInnerLibraryItemsHelper::ListWork
{
    // The items of a sidebar row that tests each of the library's items: the test of every item,
    // on the main thread, before the sort and the search read what passed.
    struct Filter
    {
        Filter(std::shared_ptr<const Items> items, ItemTest itemTest)
            : source(std::move(items)), test(std::move(itemTest)), admitted(source->size(), 0)
        {
        }

        std::shared_ptr<const Items> source;
        ItemTest test;
        std::vector<quint8> admitted;
        std::size_t slicesRead = 0;
    };

    // The sort of the base: its reading, on the main thread, then its ordering on a worker.
    struct Sort
    {
        explicit Sort(const QList<TVKSortDescriptor> &sortDescriptors)
            : descriptors(sortDescriptors)
            , keys(std::make_unique<TVKItemsSortKeys>(sortDescriptors))
        {
        }
        ~Sort()
        {
            // The keys of a million texts take longer to let go of than a frame.
            if (slices * TVKItemsSortKeys::kSliceSize >= kBackgroundThreshold) {
                platform::Dispatch::releaseAsync([keys = keys.release()] { delete keys; });
            }
        }
        Sort(const Sort &) = delete;
        Sort &operator=(const Sort &) = delete;

        // Whether the base of `count` items has still to be read for this sort.
        bool readsPending(std::size_t count) const
        {
            return count >= 2 && !descriptors.isEmpty() && (!prepared || slicesRead < slices);
        }

        QList<TVKSortDescriptor> descriptors;
        std::unique_ptr<TVKItemsSortKeys> keys;
        // The slices to read, as keys->sliceCount() gives them once reading has begun.
        std::size_t slices = 0;
        bool readingBegun = false;
        // Set, with `slices`, once the keys have room for the values (beginReading, which for a
        // million items faults in tens of megabytes, longer than a frame: a worker does it while
        // the main thread goes on).
        std::atomic<bool> prepared = false;
        std::promise<void> preparation;
        std::future<void> preparedFuture = preparation.get_future();
        std::size_t slicesRead = 0;
        bool orderingStarted = false;
        // Set on the main thread once the ordering's result may be read there.
        bool ordered = false;
        // Set when a newer sort made this one stale: its worker stops at the next slice.
        std::atomic<bool> cancelled = false;
        // Written by the worker before `done` is ready: the indices of the base in their new
        // order (empty: the order of the base), and the base in that order.
        std::vector<quint32> order;
        Items sorted;
        std::promise<void> promise;
        std::future<void> done = promise.get_future();
    };

    // The search of the base, read on the main thread: admitted[i] for the base's item i (sized
    // when the reading begins).
    struct Search
    {
        explicit Search(std::unique_ptr<TVKItemsSearch> itemsSearch)
            : search(std::move(itemsSearch))
        {
        }

        std::unique_ptr<TVKItemsSearch> search;
        std::vector<quint8> admitted;
        std::size_t slicesRead = 0;
    };

    explicit ListWork(std::shared_ptr<const Items> items) : base(std::move(items)) { }
    explicit ListWork(std::unique_ptr<Filter> rowFilter) : filter(std::move(rowFilter)) { }
    ~ListWork()
    {
        letGoOf(std::move(base), kBackgroundThreshold);
        if (filter) {
            letGoOf(std::move(filter->source), kBackgroundThreshold);
        }
    }
    ListWork(const ListWork &) = delete;
    ListWork &operator=(const ListWork &) = delete;

    // The search of `itemsSearch` (null: none); failed: its text's attributes could not be read.
    void setSearch(std::unique_ptr<TVKItemsSearch> itemsSearch, bool failed)
    {
        search = itemsSearch ? std::make_unique<Search>(std::move(itemsSearch)) : nullptr;
        searchFailed = failed;
    }

    // The items the work reads: those the filter tests, or the base.
    std::size_t itemCount() const { return filter ? filter->source->size() : base->size(); }

    // Whether the next reading waits for a worker to make room for the sort's values.
    bool waitsForRoom() const
    {
        return !filter && sort && sort->readingBegun && !sort->prepared
            && sort->readsPending(base->size());
    }

    bool readsPending() const
    {
        return filter || (sort && sort->readsPending(base->size()))
            || (search && search->slicesRead < TVKItemsSortKeys::slicesOf(base->size()));
    }

    // The items the work sorts and searches, as they were when it was asked for; shared, never
    // changed. Null while the filter runs: then what passes it.
    std::shared_ptr<const Items> base;
    // Null once the base is known.
    std::unique_ptr<Filter> filter;
    // Null: the work keeps the base's order.
    std::shared_ptr<Sort> sort;
    // Null: no search (no text, or the attributes could not be read: see searchFailed).
    std::unique_ptr<Search> search;
    // The attributes file could not be read for the search: the list is to show nothing.
    bool searchFailed = false;
    // In request order; they run once the result is shown.
    std::vector<Completion> completions;
    bool turnQueued = false;
};

TVKInnerLibraryItemsHelper::~TVKInnerLibraryItemsHelper()
{
    // Without a word to the views: they go with the controller that is ending this helper. A
    // worker still ordering stops at its next slice; what it hands back is dropped.
    if (m_listWork && m_listWork->sort) {
        m_listWork->sort->cancelled = true;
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
        work = std::make_shared<ListWork>(
            std::make_unique<ListWork::Filter>(m_allItemsSet, std::move(test)));
    } else {
        work = std::make_shared<ListWork>(std::make_shared<const Items>(itemsOfSidebarItem(item)));
    }
    if (!sortDescriptors.isEmpty()) {
        work->sort = std::make_shared<ListWork::Sort>(sortDescriptors);
    }
    work->completions = std::move(completions);
    if (!m_searchFilterString.isEmpty()) {
        std::unique_ptr<TVKItemsSearch> search = makeSearch(m_searchFilterString);
        const bool failed = !search;
        work->setSearch(std::move(search), failed);
    }
    startListWork(std::move(work), {});
}

void TVKInnerLibraryItemsHelper::sortExistingFilteredItemsWithCompletion(
    const QList<TVKSortDescriptor> &sortDescriptors, Completion completion)
{
    if (const std::shared_ptr<ListWork> work = m_listWork) {
        // Sorting what the pending work will give: its items by the new descriptors, then by
        // the ones it sorts by. The search's reading stays valid: it is by item of the base.
        if (!sortDescriptors.isEmpty() || work->sort) {
            const QList<TVKSortDescriptor> descriptors = work->sort
                ? composedDescriptors(sortDescriptors, work->sort->descriptors)
                : sortDescriptors;
            if (work->sort) {
                work->sort->cancelled = true;
            }
            work->sort = std::make_shared<ListWork::Sort>(descriptors);
        }
        work->completions.push_back(std::move(completion));
        postListWorkDidChange();
        continueListWork(work);
        return;
    }
    if (m_filteredAndSortedItems->size() < m_backgroundThreshold || sortDescriptors.isEmpty()) {
        sortExistingFilteredItems(sortDescriptors);
        if (completion) {
            completion();
        }
        return;
    }
    auto work = std::make_shared<ListWork>(m_filteredAndSortedItems);
    work->sort = std::make_shared<ListWork::Sort>(sortDescriptors);
    if (!m_searchFilterString.isEmpty()) {
        std::unique_ptr<TVKItemsSearch> search = makeSearch(m_searchFilterString);
        const bool failed = !search;
        work->setSearch(std::move(search), failed);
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
        work->setSearch(std::move(search), failed);
        work->completions.push_back(std::move(completion));
        postListWorkDidChange();
        continueListWork(work);
        return;
    }
    auto newWork = std::make_shared<ListWork>(m_filteredAndSortedItems);
    newWork->setSearch(std::move(search), failed);
    startListWork(std::move(newWork), std::move(completion));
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
    continueListWork(m_listWork);
}

void TVKInnerLibraryItemsHelper::readListWorkSlices(const std::shared_ptr<ListWork> &work, bool all)
{
    // The filter's slices first (the others read what passes it), then the sort's (its ordering
    // can start on a worker while the search reads), then the search's.
    QElapsedTimer turn;
    turn.start();
    const QElapsedTimer *const until = all ? nullptr : &turn;
    if (ListWork::Filter *filter = work->filter.get()) {
        const std::span<const std::shared_ptr<TVKItem>> items(*filter->source);
        readSlices(items.size(), &filter->slicesRead, until,
                   [filter, items](std::size_t first, std::size_t count) {
                       for (std::size_t i = first; i < first + count; ++i) {
                           filter->admitted[i] = items[i] && filter->test(*items[i]) ? 1 : 0;
                       }
                   });
        if (filter->slicesRead < TVKItemsSortKeys::slicesOf(items.size())) {
            return;
        }
        // Every item passed (the Library row): the library's own array, shared.
        work->base = std::find(filter->admitted.cbegin(), filter->admitted.cend(), 0)
                == filter->admitted.cend()
            ? filter->source
            : std::make_shared<const Items>(admittedItems(
                items.size(), [filter](std::size_t i) { return filter->admitted[i] != 0; },
                [&items](std::size_t i) { return items[i]; }));
        work->filter = nullptr;
        if (until && turn.elapsed() >= kTurnMilliseconds) {
            return;
        }
    }
    if (const std::shared_ptr<ListWork::Sort> sort = work->sort;
        sort && sort->readsPending(work->base->size())) {
        if (!sort->readingBegun) {
            sort->readingBegun = true;
            if (until) {
                prepareListWorkSort(work);
                return;
            }
            sort->keys->beginReading(*work->base);
            sort->slices = sort->keys->sliceCount();
            sort->prepared = true;
        } else if (!sort->prepared) {
            if (until) {
                return;
            }
            sort->preparedFuture.wait();
        }
        readSlices(work->base->size(), &sort->slicesRead, until,
                   [&sort](std::size_t first, std::size_t) {
                       sort->keys->readSlice(first / TVKItemsSortKeys::kSliceSize);
                   });
        if (sort->readsPending(work->base->size())) {
            return;
        }
    }
    if (ListWork::Search *search = work->search.get()) {
        const std::span<const std::shared_ptr<TVKItem>> items(*work->base);
        if (search->slicesRead == 0) {
            search->admitted.assign(items.size(), 0);
        }
        readSlices(items.size(), &search->slicesRead, until,
                   [search, items](std::size_t first, std::size_t count) {
                       search->search->admit(items.subspan(first, count),
                                             search->admitted.data() + first);
                   });
    }
}

void TVKInnerLibraryItemsHelper::prepareListWorkSort(const std::shared_ptr<ListWork> &work)
{
    // beginReading reads no item, only the array's size: a worker may do it. Its end comes back
    // to the main thread, where it is dropped when the helper is gone or the sort was replaced.
    const std::shared_ptr<ListWork::Sort> sort = work->sort;
    std::function<void()> prepared = [this, life = std::weak_ptr<int>(m_lifeToken), work, sort] {
        if (life.lock() && m_listWork == work && work->sort == sort) {
            continueListWork(work);
        }
    };
    platform::Dispatch::globalAsync(
        [sort, base = work->base, prepared = std::move(prepared)]() mutable {
            sort->keys->beginReading(*base);
            sort->slices = sort->keys->sliceCount();
            sort->prepared = true;
            sort->preparation.set_value();
            platform::Dispatch::mainAsync(std::move(prepared));
        });
}

void TVKInnerLibraryItemsHelper::continueListWork(const std::shared_ptr<ListWork> &work)
{
    if (m_listWork != work) {
        return;
    }
    if (work->readsPending() && !work->waitsForRoom()) {
        if (!work->turnQueued) {
            work->turnQueued = true;
            platform::Dispatch::mainAfter(0, [this, life = std::weak_ptr<int>(m_lifeToken), work] {
                if (!life.lock()) {
                    return;
                }
                work->turnQueued = false;
                if (m_listWork == work) {
                    readListWorkSlices(work, false);
                    continueListWork(work);
                }
            });
        }
    }
    const std::shared_ptr<ListWork::Sort> sort = work->sort;
    if (sort && !sort->orderingStarted && !work->filter
        && !sort->readsPending(work->base->size())) {
        // Ordering reads only the copies and the base array: a worker may do it while the main
        // thread goes on. Its end comes back to the main thread, where it is dropped when the
        // helper is gone or the sort was replaced meanwhile.
        sort->orderingStarted = true;
        std::function<void()> arrived = [this, life = std::weak_ptr<int>(m_lifeToken), work, sort] {
            if (!life.lock() || m_listWork != work || work->sort != sort || sort->ordered) {
                return;
            }
            sort->ordered = true;
            continueListWork(work);
        };
        platform::Dispatch::globalAsync(
            [sort, base = work->base, arrived = std::move(arrived)]() mutable {
                sort->order = sort->keys->order(parallel, &sort->cancelled,
                                                TVKItemsSortKeys::Algorithm::ParallelMerge);
                if (!sort->cancelled && !sort->order.empty()) {
                    sort->sorted = TVKItemsSortKeys::permuted(*base, sort->order, parallel);
                }
                sort->promise.set_value();
                platform::Dispatch::mainAsync(std::move(arrived));
            });
    }
    if (work->readsPending() || (sort && !sort->ordered)) {
        return;
    }
    showListWork(work);
}

void TVKInnerLibraryItemsHelper::finishReadingItems()
{
    if (const std::shared_ptr<ListWork> work = m_listWork; work && work->readsPending()) {
        readListWorkSlices(work, true);
        // What follows (the ordering, the showing) at a later turn: the caller is about to
        // change items, and the views must not be reloaded under it.
        if (!work->turnQueued) {
            work->turnQueued = true;
            platform::Dispatch::mainAfter(0, [this, life = std::weak_ptr<int>(m_lifeToken), work] {
                if (life.lock()) {
                    work->turnQueued = false;
                    continueListWork(work);
                }
            });
        }
    }
}

void TVKInnerLibraryItemsHelper::finishListWork()
{
    while (const std::shared_ptr<ListWork> work = m_listWork) {
        readListWorkSlices(work, true);
        if (const std::shared_ptr<ListWork::Sort> sort = work->sort; sort && !sort->ordered) {
            if (sort->orderingStarted) {
                sort->done.wait();
            } else {
                sort->orderingStarted = true;
                sort->order = sort->keys->order(parallel, nullptr,
                                                TVKItemsSortKeys::Algorithm::ParallelMerge);
                if (!sort->order.empty()) {
                    sort->sorted = TVKItemsSortKeys::permuted(*work->base, sort->order, parallel);
                }
            }
            sort->ordered = true;
        }
        showListWork(work);
    }
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value, see the declaration.
void TVKInnerLibraryItemsHelper::showListWork(std::shared_ptr<ListWork> work)
{
    m_listWork = nullptr;
    const ListWork::Sort *sort = work->sort.get();
    const bool reordered = sort && !sort->order.empty();
    std::shared_ptr<const Items> filtered
        = reordered ? std::make_shared<const Items>(std::move(work->sort->sorted)) : work->base;
    if (work->searchFailed) {
        show(std::move(filtered), Shown::Nothing, nullptr);
    } else if (const ListWork::Search *search = work->search.get()) {
        // The admitted items in the new order.
        Items searched = admittedItems(
            filtered->size(),
            [&](std::size_t row) {
                return search->admitted[reordered ? sort->order[row] : row] != 0;
            },
            [&filtered](std::size_t row) { return (*filtered)[row]; });
        show(std::move(filtered), Shown::Searched,
             std::make_shared<const Items>(std::move(searched)));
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
    if (m_listWork->sort) {
        m_listWork->sort->cancelled = true;
    }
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
