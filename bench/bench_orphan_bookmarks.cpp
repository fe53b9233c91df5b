// The opening's look for bookmark rows whose item is gone, in a library of 1,000,000 items with a
// bookmark each (200 bytes, as bench_items_database writes them), against the items in memory.
// BM_NoneGone is every opening: the item ids of the bookmark rows read and compared, nothing
// removed. BM_ThousandGone also finds 1,000 rows of gone items (written anew before each
// iteration, untimed), counts the items file's rows and removes them in one transaction. The
// baseline of each reads the same ids through raw SQLite (the same select, its own connection)
// and compares them with std::set_difference; "ratio" is our wall-clock time over the baseline's.
//
// The library is written once per run in the temporary folder ($TMPDIR), about 300 MB.

#include "BenchLibrary.h"
#include "storage/database/TVKInnerLibraryOrphanBookmarksWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "storage/items/TVKItemsStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using benchlibrary::addTimes;
using benchlibrary::fileDate;
using benchlibrary::Library;
using benchlibrary::Times;
using Sweeper = TVKInnerLibraryOrphanBookmarksWeakHelper;
using BookmarksFile = TVKInnerLibrarySQLiteBookmarksFileWeakHelper;

constexpr int kItemCount = 1000000;
constexpr int kSlice = 50000;
constexpr int kGoneCount = 1000;
constexpr int kBookmarkSize = 200;
const QString kBookmarksUuid = u"5B0F6B1E-1C44-4D8B-9C2A-7E7C1B2A3D4E"_s;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "benchmark: %s\n", what);
    std::abort();
}

// The library and its items in memory, made once.
struct Opened
{
    Library library;
    std::unique_ptr<TVKItemsStore> items;
    quint64 largestItemId = 0;
};

Opened &opened()
{
    static Opened *const made = [] {
        auto *o = new Opened;
        std::vector<std::unique_ptr<TVKItem>> items;
        items.reserve(kItemCount);
        for (int first = 0; first < kItemCount; first += kSlice) {
            QList<TVKFileSystemAttributes> files;
            for (int i = first; i < first + kSlice; ++i) {
                files.append(TVKFileSystemAttributes(
                    fileDate(i), fileDate(i / 2), u"pdf"_s,
                    u"Quarterly report %1 (final).pdf"_s.arg(i),
                    u"/home/user/Documents/Reports/%1"_s.arg(i % 300), qint64(i) * 1013));
            }
            QList<quint64> itemIds;
            TVKInnerLibrarySQLiteItemsFileWeakHelper itemsFile(&o->library.controller);
            if (!itemsFile.openForInsertingNewItemsWithError(nullptr)
                || !itemsFile.insertNewItemsWithFileSystemAttributesObjects(files, &itemIds,
                                                                            nullptr)
                || !itemsFile.closeAfterInsertingNewItems()) {
                fail("the items cannot be written");
            }
            QList<QByteArray> datas;
            for (int i = first; i < first + kSlice; ++i) {
                datas.append(QByteArray(kBookmarkSize, char(i)));
            }
            BookmarksFile bookmarks(&o->library.controller);
            if (!bookmarks.openForInsertingNewBookmarksWithError(nullptr)
                || !bookmarks.insertNewBookmarkDatas(datas, kBookmarksUuid, itemIds, nullptr)
                || !bookmarks.closeAfterInsertingNewBookmarks()) {
                fail("the bookmarks cannot be written");
            }
            for (const quint64 itemId : itemIds) {
                TVKItem::StoredValues values;
                values.itemId = itemId;
                items.push_back(std::make_unique<TVKItem>(std::move(values)));
                o->largestItemId = std::max(o->largestItemId, itemId);
            }
        }
        o->items = std::make_unique<TVKItemsStore>(std::move(items));
        return o;
    }();
    return *made;
}

// Bookmark rows of `count` items above every item id.
void addGoneRows(const Opened &o, int count)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(o.library.path(BookmarksFile::kBookmarksFileName)).constData(),
                 &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *ps = nullptr;
    sqlite3_prepare_v2(db, "insert into Bookmark values (?1, ?2, ?3)", -1, &ps, nullptr);
    const QByteArray uuid = kBookmarksUuid.toUtf8();
    const QByteArray data(kBookmarkSize, 'g');
    for (int i = 1; i <= count; ++i) {
        sqlite3_bind_text(ps, 1, uuid.constData(), int(uuid.size()), SQLITE_STATIC);
        sqlite3_bind_int64(ps, 2, qint64(o.largestItemId) + i * 3);
        sqlite3_bind_blob(ps, 3, data.constData(), int(data.size()), SQLITE_STATIC);
        if (sqlite3_step(ps) != SQLITE_DONE) {
            fail("a gone item's bookmark cannot be written");
        }
        sqlite3_reset(ps);
    }
    sqlite3_finalize(ps);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

// The fastest plain way to the ids of the gone items' rows.
std::size_t rawGoneRows(const Opened &o)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        QFile::encodeName(o.library.path(BookmarksFile::kBookmarksFileName)).constData(), &db,
        SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *ps = nullptr;
    sqlite3_prepare_v2(db, "select itemId from Bookmark order by itemId", -1, &ps, nullptr);
    std::vector<quint64> bookmarked;
    while (sqlite3_step(ps) == SQLITE_ROW) {
        bookmarked.push_back(quint64(sqlite3_column_int64(ps, 0)));
    }
    sqlite3_finalize(ps);
    sqlite3_close_v2(db);
    const std::vector<quint64> itemIds = Sweeper::ascendingItemIds(*o.items);
    std::vector<quint64> gone;
    std::set_difference(bookmarked.begin(), bookmarked.end(), itemIds.begin(), itemIds.end(),
                        std::back_inserter(gone));
    return gone.size();
}

void run(benchmark::State &state, int goneCount, Sweeper::Outcome expected)
{
    Opened &o = opened();
    Times ours;
    Times baseline;
    for (auto _ : state) {
        state.PauseTiming();
        addGoneRows(o, goneCount);
        addTimes(&baseline, [&] {
            if (rawGoneRows(o) != std::size_t(goneCount)) {
                fail("the baseline found another count");
            }
        });
        state.ResumeTiming();
        addTimes(&ours, [&] {
            if (Sweeper(&o.library.controller).removeBookmarksWithoutItem(o.items.get(), nullptr)
                != expected) {
                fail("the look ended otherwise");
            }
        });
    }
    state.counters["ours_ms"] = ours.wall * 1000 / double(state.iterations());
    state.counters["baseline_ms"] = baseline.wall * 1000 / double(state.iterations());
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["items"] = kItemCount;
}

void BM_NoneGone(benchmark::State &state)
{
    run(state, 0, Sweeper::Outcome::NoneFound);
}

void BM_ThousandGone(benchmark::State &state)
{
    run(state, kGoneCount, Sweeper::Outcome::Removed);
}

} // namespace

BENCHMARK(BM_NoneGone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ThousandGone)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
