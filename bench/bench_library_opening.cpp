// The opening of a user's library of 100,000 or 1,000,000 items (the benchmark's argument): six
// attributes (three texts, two numbers, a date) and three regular lists of 1/1000, 1/50 and the
// first tenth of the items. BM_OpenLibrary opens it in a library window offscreen, as the program
// does when the user opens the library, and stops the clock when the window's item list shows the
// rows: its table's model has every item and the table has painted them. "wait_ms" is that time,
// "max_stall_ms" the longest the main thread stayed away from its event loop meanwhile
// (BenchStall.h), "heap_mb" the heap that the open library holds. The window then closes down
// gracefully, outside the clock, and the next iteration opens the library again.
//
// Baseline, beside each opening in the same iteration: the fastest plain way to hold the same
// values in memory, which reads every column of every row of items.sqlite3 on four threads, each
// through a read-only connection of its own over a quarter of the rowids, into flat cells with
// the texts' bytes in one buffer per quarter. "ratio" is our wall-clock time over the baseline's,
// "memory_ratio" our heap over the baseline's, "faults_per_item" the page faults of our opening per
// item.
//
// Both sides start from a heap that has given its free memory back to the system, as the heap of
// a program just started has none: on a virtual machine the first touch of a page can cost more
// than the work done on it, and a heap kept warm by the iteration before would hide that.
//
// TAMSEL_BENCH_KEEP_LIBRARY=<folder ending in .tqlib> also writes the library of 1,000,000 items
// at <folder>, before any benchmark runs (`--benchmark_filter=^$` writes it and runs nothing), for
// `tamsel <folder>` and scripts/measure-opening.sh. A folder that exists already is left alone.
// TAMSEL_BENCH_KEEP_LIBRARY_ITEMS=<count> writes that many items in its place (100000 for the
// smaller library).

#include "BenchItems.h"
#include "BenchStall.h"
#include "BenchUserLibrary.h"
#include "BenchWindows.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/FileSystem.h"
#include "platform/PropertyList.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "views/list/TVKListTableView.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace benchitems;
using benchlibrary::addTimes;
using benchlibrary::Times;

using benchuserlibrary::closeDown;
using benchuserlibrary::fail;
using benchuserlibrary::openUntilListed;
using benchuserlibrary::writeUserLibrary;

// The user's library folder of `itemCount` items, made once per run.
QString libraryFolder(int itemCount)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    std::unique_ptr<QTemporaryDir> &slot = made[itemCount];
    if (!slot) {
        slot = std::make_unique<QTemporaryDir>();
        if (!writeUserLibrary(slot->filePath(u"Reports.tqlib"_s), itemCount)) {
            fail("the library cannot be made");
        }
    }
    return slot->filePath(u"Reports.tqlib"_s);
}

// Gives the heap's free pages back to the system: the work that follows touches fresh pages.
void giveFreeMemoryBack()
{
    malloc_trim(0);
}

// The bytes that the heap has given out, in its arenas and in blocks of their own.
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// One stored value as a plain reader keeps it: its SQLite type and its number, or where its bytes
// lie in its part's buffer.
struct RawCell
{
    int type = SQLITE_NULL;
    quint32 size = 0;
    union {
        qint64 integer = 0;
        double real;
        size_t offset;
    };
};

struct RawPart
{
    std::vector<RawCell> cells;
    std::string bytes;
    int columns = 0;
};

// Every column of every row of the items file at `path`, on four threads by rowid range.
std::vector<RawPart> rawReadOnFourThreads(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const auto open = [&file] {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK) {
            fail("the items file does not open");
        }
        return db;
    };
    sqlite3 *db = open();
    sqlite3_stmt *bounds = nullptr;
    // One query per bound: both in one query would read every row.
    if (sqlite3_prepare_v2(db,
                           "select (select min(rowid) from Item), (select max(rowid) from Item)",
                           -1, &bounds, nullptr)
            != SQLITE_OK
        || sqlite3_step(bounds) != SQLITE_ROW) {
        fail("the items file has no rowids");
    }
    const qint64 first = sqlite3_column_int64(bounds, 0);
    const qint64 last = sqlite3_column_int64(bounds, 1);
    sqlite3_finalize(bounds);
    sqlite3_close(db);

    constexpr int kParts = 4;
    std::vector<RawPart> parts(kParts);
    std::vector<std::thread> threads;
    const qint64 step = (last - first) / kParts + 1;
    for (int k = 0; k < kParts; ++k) {
        threads.emplace_back([&, k] {
            RawPart &part = parts[size_t(k)];
            sqlite3 *own = open();
            sqlite3_stmt *select = nullptr;
            if (sqlite3_prepare_v2(own, "select * from Item where rowid between ?1 and ?2", -1,
                                   &select, nullptr)
                != SQLITE_OK) {
                fail("the rows cannot be selected");
            }
            const qint64 from = first + k * step;
            const qint64 to = std::min(last, from + step - 1);
            sqlite3_bind_int64(select, 1, from);
            sqlite3_bind_int64(select, 2, to);
            part.columns = sqlite3_column_count(select);
            // Room for the part's cells at once: grown step by step, the vector would hold up to
            // twice their size.
            part.cells.reserve(size_t(std::max<qint64>(0, to - from + 1)) * size_t(part.columns));
            while (sqlite3_step(select) == SQLITE_ROW) {
                for (int column = 0; column < part.columns; ++column) {
                    RawCell cell;
                    cell.type = sqlite3_column_type(select, column);
                    switch (cell.type) {
                    case SQLITE_INTEGER:
                        cell.integer = sqlite3_column_int64(select, column);
                        break;
                    case SQLITE_FLOAT:
                        cell.real = sqlite3_column_double(select, column);
                        break;
                    case SQLITE_TEXT:
                    case SQLITE_BLOB: {
                        const auto *bytes = static_cast<const char *>(
                            cell.type == SQLITE_TEXT
                                ? static_cast<const void *>(sqlite3_column_text(select, column))
                                : sqlite3_column_blob(select, column));
                        cell.size = quint32(sqlite3_column_bytes(select, column));
                        cell.offset = part.bytes.size();
                        part.bytes.append(bytes, cell.size);
                        break;
                    }
                    default:
                        break;
                    }
                    part.cells.push_back(cell);
                }
            }
            sqlite3_finalize(select);
            sqlite3_close(own);
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    return parts;
}

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void BM_OpenLibrary(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    const int count = int(state.range(0));
    const QString folder = libraryFolder(count);
    const QString itemsFile = folder + u'/' + ItemsFile::kItemsFileName;
    benchstall::StallMeter stalls;
    Times ours;
    Times baseline;
    long faults = 0;
    double oursHeap = 0;
    double baselineHeap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        giveFreeMemoryBack();
        const long faultsBefore = pageFaults();
        const double heapBefore = heapBytes();
        state.ResumeTiming();
        std::unique_ptr<TVKLibraryWindowController> controller;
        stalls.start();
        addTimes(&ours, [&] { controller = openUntilListed(folder, count); });
        stalls.stop();
        state.PauseTiming();
        faults += pageFaults() - faultsBefore;
        oursHeap += heapBytes() - heapBefore;
        closeDown(std::move(controller));
        giveFreeMemoryBack();
        const double baselineBefore = heapBytes();
        std::vector<RawPart> raw;
        addTimes(&baseline, [&] { raw = rawReadOnFourThreads(itemsFile); });
        size_t cells = 0;
        for (const RawPart &part : raw) {
            cells += part.cells.size();
        }
        if (raw.empty() || cells / size_t(raw.front().columns) != size_t(count)) {
            fail("the baseline did not read every row");
        }
        baselineHeap += heapBytes() - baselineBefore;
        raw.clear();
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["memory_ratio"] = oursHeap / baselineHeap;
    state.counters["wait_ms"] = ours.wall / iterations * 1000;
    state.counters["max_stall_ms"] = stalls.maxStallMs();
    state.counters["heap_mb"] = oursHeap / iterations / (1024 * 1024);
    state.counters["baseline_ms"] = baseline.wall / iterations * 1000;
    state.counters["baseline_heap_mb"] = baselineHeap / iterations / (1024 * 1024);
    state.counters["faults_per_item"] = double(faults) / iterations / count;
    state.counters["items"] = count;
}

// Writes the larger library at $TAMSEL_BENCH_KEEP_LIBRARY when it is set; false when it cannot.
bool keepLibraryWhenAsked()
{
    const QString asked = qEnvironmentVariable("TAMSEL_BENCH_KEEP_LIBRARY");
    if (asked.isEmpty()) {
        return true;
    }
    const QString folder = QDir::current().absoluteFilePath(asked);
    if (!platform::FileSystem::libraryExtensions().contains(
            platform::FileSystem::pathExtension(folder))) {
        std::fprintf(stderr, "TAMSEL_BENCH_KEEP_LIBRARY: %s does not end in .tqlib\n",
                     qPrintable(folder));
        return false;
    }
    if (QFileInfo::exists(folder)) {
        std::fprintf(stderr, "TAMSEL_BENCH_KEEP_LIBRARY: %s exists, left as it is\n",
                     qPrintable(folder));
        return true;
    }
    const int askedCount = qEnvironmentVariableIntValue("TAMSEL_BENCH_KEEP_LIBRARY_ITEMS");
    const int count = askedCount > 0 ? askedCount : kLargeCount;
    if (!TVKAppLevelTypeHelper::sharedInstance() || !writeUserLibrary(folder, count)) {
        std::fprintf(stderr, "TAMSEL_BENCH_KEEP_LIBRARY: %s cannot be written\n",
                     qPrintable(folder));
        return false;
    }
    std::fprintf(stderr, "TAMSEL_BENCH_KEEP_LIBRARY: wrote %s (%d items)\n", qPrintable(folder),
                 count);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    return benchwindows::main(
        argc, argv,
        [] {
            registerAtSize("BM_OpenLibrary", BM_OpenLibrary, kSmallCount, 3);
            registerAtSize("BM_OpenLibrary", BM_OpenLibrary, kLargeCount, 2);
        },
        keepLibraryWhenAsked);
}
