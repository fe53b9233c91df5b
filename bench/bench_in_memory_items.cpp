// The in-memory items of a library with two text attributes and one number attribute: loading
// them from disk and the items of a smart list of three conditions, at 100,000 and at 1,000,000
// items; a text search that admits 1% of them and sorting by name and by the number attribute,
// at 100,000. Each benchmark's argument is its item count. Beside each run of
// ours, in the same iteration, a baseline does the same work on a flat std::vector of plain
// structs with the best tool that such a vector allows, which is the one our code uses: raw SQLite
// into structs, a linear scan with the same precompiled matcher, keys worked out once per item
// (the program's collation sort keys for names) and an index sort, the filters' own normalising
// functions. The counter "ratio" is our wall-clock time over the baseline's, so it measures what
// holding the items as shared objects with keyed values costs over the raw limit. Taking turns
// keeps a change in the machine's load from favouring either side.
//
// "bytes_per_item" is the heap that a loaded library takes per item: the items with their
// values, and the store that holds them and finds them by id.

#include "BenchItems.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKItemFilterEvaluation.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "platform/Collation.h"
#include "platform/Error.h"
#include "platform/PropertyList.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/filesystem/FileManagerTVKEnumerate.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKAppLevelTypeHelper.h"
#include "storage/types/TVKTypeItemFilter.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QStringMatcher>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace benchitems;
using benchlibrary::addTimes;
using benchlibrary::Times;

// The Library row.
class LibraryRow final : public TVKGeneralSidebarItemProtocol
{
public:
    std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
                                       TVKInnerLibraryControllerInterface *) override
    {
        return allItems.rows();
    }
};

// A smart list: its filter over all items.
class SmartListRow final : public TVKGeneralSidebarItemProtocol
{
public:
    explicit SmartListRow(std::shared_ptr<TVKCompoundItemFilter> filter)
        : m_filter(std::move(filter))
    {
    }
    std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
                                       TVKInnerLibraryControllerInterface *) override
    {
        const TVKItemFilter::Predicate accepts
            = m_filter->predicate(QLMKeyResolver::forType<TVKItem>());
        Rows passing;
        for (const TVKItemsStore::Row row : allItems.rows()) {
            if (accepts(allItems.item(row))) {
                passing.push_back(row);
            }
        }
        return passing;
    }

private:
    std::shared_ptr<TVKCompoundItemFilter> m_filter;
};

// --- Load
// -------------------------------------------------------------------------------------------

// Times a library's load as the program makes it: TVKInnerLibraryItemsHelper::
// loadAllItemsFromDiskWithProgressBlock() without progress block or cancel flag, which reads
// attributes.plist, makes a TVKItem of every row (repeated texts shared, file names composed of
// name and extension) and, for a table of at least two parts of 50,000 rows, reads up to four
// parts side by side on threads of their own; then the store of them by row and id. Baseline:
// one raw SQLite connection on one thread selecting the same 13 columns into a std::vector of
// plain structs (texts through QString::fromUtf8). Below 1 where the parts run side by side.
// bench_items_database's BM_LoadAllItems reads a file of 100,000 rows with three attributes
// (text, number, date) through the items file's row interface instead, against the same kind of
// baseline: the two time different paths.
void BM_LoadAllItems(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    const ItemsLibrary &lib = library(int(state.range(0)));
    // Warm: the interned keys and shared folder texts exist before memory is measured.
    ourLoad(lib);

    const size_t before = mallinfo2().uordblks;
    std::unique_ptr<ItemsHelper> measured = ourLoad(lib);
    const size_t after = mallinfo2().uordblks;
    measured.reset();

    Times ours;
    Times baseline;
    for (auto _ : state) {
        addTimes(&ours, [&] { benchmark::DoNotOptimize(ourLoad(lib)); });
        state.PauseTiming();
        addTimes(&baseline, [&] { benchmark::DoNotOptimize(rawLoad(lib)); });
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["bytes_per_item"] = after > before ? double(after - before) / lib.itemCount : 0;
    state.counters["items"] = lib.itemCount;
}

// --- Text search
// ------------------------------------------------------------------------------------

void BM_SearchOnePercent(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    const ItemsLibrary &lib = library(int(state.range(0)));
    std::unique_ptr<ItemsHelper> helper = ourLoad(lib);
    LibraryRow row;
    helper->filterAndSortForItem(&row, {});
    const std::vector<PlainItem> plain = rawLoad(lib);

    Times ours;
    Times baseline;
    size_t shown = 0;
    for (auto _ : state) {
        addTimes(&ours, [&] { helper->applySearchFilterString(kSearchText); });
        shown = helper->filteredAndSortedItemsPossiblySearchFiltered().size();
        state.PauseTiming();
        helper->applySearchFilterString(QString());
        std::vector<const PlainItem *> found;
        addTimes(&baseline, [&] {
            // Our search's test: one matcher made per search, empty texts skipped.
            const QStringMatcher matcher(kSearchText, Qt::CaseInsensitive);
            const auto contains = [&matcher](const QString &text) {
                return !text.isEmpty() && matcher.indexIn(text) >= 0;
            };
            for (const PlainItem &item : plain) {
                if (contains(item.name) || contains(item.fileName) || contains(item.filePath)
                    || contains(item.notes) || contains(item.keywords)) {
                    found.push_back(&item);
                }
            }
        });
        if (found.size() != shown) {
            std::abort();
        }
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["shown"] = double(shown);
}

// --- Sorting
// ----------------------------------------------------------------------------------------

enum class SortBy { Name, Rating };

// The items of `plain` ordered by `keys`, as our sort orders its items: a stable sort of indices
// that compares the keys worked out beforehand, then the items taken in that order.
template<typename Key, typename Before>
std::vector<const PlainItem *> indexSorted(const std::vector<PlainItem> &plain,
                                           const std::vector<Key> &keys, Before before)
{
    std::vector<quint32> order(plain.size());
    std::iota(order.begin(), order.end(), quint32(0));
    std::stable_sort(order.begin(), order.end(),
                     [&keys, &before](quint32 a, quint32 b) { return before(keys[a], keys[b]); });
    std::vector<const PlainItem *> sorted;
    sorted.reserve(order.size());
    for (const quint32 index : order) {
        sorted.push_back(&plain[index]);
    }
    return sorted;
}

std::vector<const PlainItem *> baselineSort(const std::vector<PlainItem> &plain, SortBy by,
                                            const platform::Collation &collation)
{
    if (by == SortBy::Name) {
        std::vector<platform::Collation::SortKey> keys;
        keys.reserve(plain.size());
        for (const PlainItem &item : plain) {
            keys.push_back(collation.sortKey(item.name));
        }
        return indexSorted(plain, keys,
                           [](const platform::Collation::SortKey &a,
                              const platform::Collation::SortKey &b) { return a.compare(b) < 0; });
    }
    std::vector<double> keys;
    keys.reserve(plain.size());
    for (const PlainItem &item : plain) {
        keys.push_back(item.rating);
    }
    return indexSorted(plain, keys, std::less<double>());
}

void sortBenchmark(benchmark::State &state, SortBy by)
{
    if (!haveTypes(state)) {
        return;
    }
    const ItemsLibrary &lib = library(int(state.range(0)));
    std::unique_ptr<ItemsHelper> helper = ourLoad(lib);
    LibraryRow row;
    const std::vector<PlainItem> plain = rawLoad(lib);
    const TVKSortDescriptor descriptor = by == SortBy::Name
        ? TVKSortDescriptor{u"name"_s, true, TVKSortComparison::LocalizedStandard}
        : TVKSortDescriptor{kRating, true, TVKSortComparison::Plain};

    const platform::Collation collation;

    Times ours;
    Times baseline;
    for (auto _ : state) {
        state.PauseTiming();
        helper->filterAndSortForItem(&row, {}); // back to load order
        state.ResumeTiming();
        addTimes(&ours, [&] { helper->sortExistingFilteredItems({descriptor}); });
        state.PauseTiming();
        std::vector<const PlainItem *> sorted;
        addTimes(&baseline, [&] { sorted = baselineSort(plain, by, collation); });
        const ItemsHelper::Rows &ourSorted = helper->filteredAndSortedItemsPossiblySearchFiltered();
        const TVKItemsStore &all = helper->allItemsSet();
        if (!std::equal(sorted.cbegin(), sorted.cend(), ourSorted.cbegin(), ourSorted.cend(),
                        [&all](const PlainItem *a, TVKItemsStore::Row b) {
                            return quint64(a->itemId) == all.itemIdAt(b);
                        })) {
            std::abort();
        }
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
}

void BM_SortByName(benchmark::State &state)
{
    sortBenchmark(state, SortBy::Name);
}

void BM_SortByNumberAttribute(benchmark::State &state)
{
    sortBenchmark(state, SortBy::Rating);
}

// --- Smart list
// -------------------------------------------------------------------------------------

constexpr double kRatingAbove = 5000;

// "Type is one of pdf, docx" and "name contains 'report 1'" and "rating > 5000".
std::shared_ptr<TVKCompoundItemFilter> smartListFilter()
{
    auto type = std::make_shared<TVKTypeItemFilter>(u"lastResolvedFileExtension"_s);
    type->setOperator(TVKTypeItemFilter::Operator::IsOneOf);
    type->setRightHandSide(QVariantList{u"pdf"_s, u"DOCX"_s});
    auto name = std::make_shared<TVKStringItemFilter>(u"name"_s);
    name->setOperator(TVKStringItemFilter::Operator::Contains);
    name->setRightHandSide(u"Report 1"_s);
    auto rating = std::make_shared<TVKNumberItemFilter>(kRating);
    rating->setOperator(TVKNumberItemFilter::Operator::IsGreaterThan);
    rating->setRightHandSide(kRatingAbove);
    auto root = std::make_shared<TVKCompoundItemFilter>();
    root->setMode(TVKCompoundItemFilter::Mode::AllOf);
    root->subfilters() = {type, name, rating};
    return root;
}

void BM_SmartListOfThreeConditions(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    const ItemsLibrary &lib = library(int(state.range(0)));
    std::unique_ptr<ItemsHelper> helper = ourLoad(lib);
    SmartListRow row(smartListFilter());
    const std::vector<PlainItem> plain = rawLoad(lib);

    Times ours;
    Times baseline;
    size_t shown = 0;
    for (auto _ : state) {
        addTimes(&ours, [&] { helper->filterAndSortForItem(&row, {}); });
        shown = helper->filteredAndSortedItemsPossiblySearchFiltered().size();
        state.PauseTiming();
        std::vector<const PlainItem *> found;
        addTimes(&baseline, [&] {
            // The same tests as the filters make: normalised extensions, folded texts.
            const QSet<QString> extensions
                = {FileManagerTVKEnumerate::lowercaseAndDecomposedExtension(u"pdf"_s),
                   FileManagerTVKEnumerate::lowercaseAndDecomposedExtension(u"DOCX"_s)};
            const QString needle = TVKItemFilterEvaluation::foldedForComparison(u"Report 1"_s);
            for (const PlainItem &item : plain) {
                if (!item.extension.isEmpty()
                    && extensions.contains(
                        FileManagerTVKEnumerate::lowercaseAndDecomposedExtension(item.extension))
                    && TVKItemFilterEvaluation::foldedForComparison(item.name).contains(needle)
                    && item.rating > kRatingAbove) {
                    found.push_back(&item);
                }
            }
        });
        if (found.size() != shown) {
            std::abort();
        }
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["shown"] = double(shown);
}

} // namespace

int main(int argc, char **argv)
{
    // The type plug-ins are Qt plug-ins; their loader wants the application object.
    QCoreApplication application(argc, argv);
    for (const int count : {kSmallCount, kLargeCount}) {
        const bool large = count == kLargeCount;
        registerAtSize("BM_LoadAllItems", BM_LoadAllItems, count, large ? 2 : 5);
        if (!large) {
            registerAtSize("BM_SearchOnePercent", BM_SearchOnePercent, count, 20);
            registerAtSize("BM_SortByName", BM_SortByName, count, 5);
            // The baseline sorts 100,000 numbers in about 2 ms: at 10 runs the ratio moved by a
            // third from one program run to the next, at 50 by a few percent.
            registerAtSize("BM_SortByNumberAttribute", BM_SortByNumberAttribute, count, 50);
        }
        registerAtSize("BM_SmartListOfThreeConditions", BM_SmartListOfThreeConditions, count,
                       large ? 3 : 10);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
