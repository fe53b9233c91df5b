// Relocation by last known file name over a tree of 100,000 files (1,000 folders of 100) for
// 1,000 selected items whose names occur once, as the relocation worker does it without its
// sheet, on the program's pool of background threads while the main thread turns its event loop:
// the walk for importable files, the name index, and batches of 50 (bookmark data, file-system
// attributes, one bookmark insert per batch), the items' changes applied at once. "wait_ms" is
// that run up to its end's arrival on the main thread, "max_stall_ms" the longest the main thread
// stayed away from its event loop meanwhile (BenchStall.h).
// Every iteration of ours is followed by one of a baseline doing the same work by the plainest
// means: a recursive readdir walk with one statx per entry into an unordered_map by name, then
// for the 1,000 files platform::Bookmark::create, one statx and raw SQLite inserts in
// transactions of 50. The counter "ratio" is our wall-clock time over the baseline's.

#include "BenchLibrary.h"
#include "BenchStall.h"
#include "actions/list/TVKRelocationByNameWorker.h"
#include "platform/Bookmark.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/items/TVKItem.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using BookmarksHelper = TVKInnerLibrarySQLiteBookmarksFileWeakHelper;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
constexpr int kItems = 1000;
constexpr int kBatchSize = 50;
const QString kBookmarksUuid = u"5B0F6B1E-1C44-4D8B-9C2A-7E7C1B2A3D4E"_s;

using benchlibrary::addTimes;
using benchlibrary::Library;
using benchlibrary::Times;

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "benchmark: %s failed\n", what);
        std::abort();
    }
}

QString fileName(int folder, int file)
{
    return u"File %1-%2.txt"_s.arg(folder).arg(file);
}

// 10 folders of 100 folders of 100 files of a few bytes each, every name once.
void makeTree(const QString &root)
{
    for (int folder = 0; folder < kFolders; ++folder) {
        const QString path = u"%1/Area %2/Box %3"_s.arg(root).arg(folder / 100).arg(folder % 100);
        check(QDir().mkpath(path), "mkpath");
        for (int file = 0; file < kFilesPerFolder; ++file) {
            QFile out(path + u'/' + fileName(folder, file));
            check(out.open(QIODevice::WriteOnly) && out.write("small file") > 0, "write file");
        }
    }
}

// 1,000 missing items, one file name from every folder.
std::vector<std::shared_ptr<TVKItem>> missingItems()
{
    std::vector<std::shared_ptr<TVKItem>> items;
    for (int i = 0; i < kItems; ++i) {
        const QString name = fileName(i, i % kFilesPerFolder);
        items.push_back(std::make_shared<TVKItem>(
            quint64(i + 1), name, QDateTime::currentDateTimeUtc(), false,
            TVKFileSystemAttributes({}, {}, u"txt"_s, name, u"/gone"_s, std::nullopt),
            QVariantMap()));
    }
    return items;
}

std::unique_ptr<Library> newLibrary()
{
    auto library = std::make_unique<Library>();
    BookmarksHelper bookmarks(&library->controller);
    check(bookmarks.onlyOpenWithError(nullptr), "bookmarks file");
    return library;
}

void ourRelocation(Library &library, const QString &tree)
{
    TVKRelocationByNameWorker::Callbacks callbacks;
    callbacks.apply = [](std::function<void()> change) { change(); };
    const std::vector<std::shared_ptr<TVKItem>> items = missingItems();
    std::vector<TVKItem *> addresses;
    for (const std::shared_ptr<TVKItem> &item : items) {
        addresses.push_back(item.get());
    }
    TVKRelocationByNameWorker worker(&library.controller, tree, std::move(addresses), nullptr,
                                     callbacks);
    check(worker.run() == TVKRelocationByNameWorker::Outcome::Done, "relocation");
    check(worker.relocatedCount() == kItems, "relocated count");
}

// --- Baseline

void walk(const std::string &folder, std::unordered_map<std::string, std::string> *index)
{
    DIR *dir = opendir(folder.c_str());
    check(dir != nullptr, "opendir");
    std::vector<std::string> names;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        const std::string path = folder + '/' + name;
        struct statx facts;
        check(statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE, &facts)
                  == 0,
              "statx");
        if (S_ISDIR(facts.stx_mode)) {
            walk(path, index);
        } else if (S_ISREG(facts.stx_mode)) {
            index->emplace(name, path);
        }
    }
}

sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *ps = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &ps, nullptr) == SQLITE_OK, "prepare");
    return ps;
}

void rawRelocation(Library &library, const QString &tree)
{
    std::unordered_map<std::string, std::string> index;
    walk(QFile::encodeName(tree).toStdString(), &index);
    check(index.size() == size_t(kFolders * kFilesPerFolder), "baseline walk");
    sqlite3 *db = nullptr;
    check(sqlite3_open(
              QFile::encodeName(library.path(BookmarksHelper::kBookmarksFileName)).constData(), &db)
              == SQLITE_OK,
          "open");
    sqlite3_stmt *insert = prepare(db,
                                   "insert or replace into Bookmark (appLevelBookmarksUuid, "
                                   "itemId, bookmark) values (?1, ?2, ?3)");
    const QByteArray uuid = kBookmarksUuid.toUtf8();
    const std::vector<std::shared_ptr<TVKItem>> items = missingItems();
    for (int start = 0; start < kItems; start += kBatchSize) {
        check(sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr) == SQLITE_OK,
              "begin");
        for (int i = start; i < std::min(kItems, start + kBatchSize); ++i) {
            const auto found = index.find(items[i]->lastResolvedFileName().toStdString());
            check(found != index.end(), "lookup");
            const QByteArray data
                = platform::Bookmark::create(QFile::decodeName(found->second.c_str()));
            check(!data.isNull(), "bookmark");
            struct statx facts;
            check(statx(AT_FDCWD, found->second.c_str(), 0,
                        STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &facts)
                      == 0,
                  "statx");
            sqlite3_bind_text(insert, 1, uuid.constData(), int(uuid.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, sqlite3_int64(items[i]->itemId()));
            sqlite3_bind_blob(insert, 3, data.constData(), int(data.size()), SQLITE_TRANSIENT);
            check(sqlite3_step(insert) == SQLITE_DONE, "insert");
            sqlite3_reset(insert);
        }
        check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
    }
    sqlite3_finalize(insert);
    sqlite3_close_v2(db);
}

void BM_RelocationByName(benchmark::State &state)
{
    QTemporaryDir tree;
    makeTree(tree.path());
    benchstall::StallMeter stalls;
    Times ours;
    Times baseline;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Library> library = newLibrary();
        state.ResumeTiming();
        stalls.start();
        addTimes(&ours, [&] {
            benchstall::runInBackground([&] { ourRelocation(*library, tree.path()); });
        });
        stalls.stop();
        state.PauseTiming();
        library = newLibrary();
        addTimes(&baseline, [&] { rawRelocation(*library, tree.path()); });
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["ratio_cpu"] = ours.cpu / baseline.cpu;
    state.counters["wait_ms"] = ours.wall / double(state.iterations()) * 1000;
    state.counters["max_stall_ms"] = stalls.maxStallMs();
    state.counters["files"] = kFolders * kFilesPerFolder;
}

} // namespace

BENCHMARK(BM_RelocationByName)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
