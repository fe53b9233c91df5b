// Importing 10,000 small files of a folder tree into an empty library, as the import run does it
// without its sheet: the collection (the walk for importable files), then the worker's
// preparation and its batches of 100 (file-system attributes, bookmark data, item and bookmark
// rows). Every iteration of ours is followed by one of a baseline doing the same work by the
// plainest means: a recursive readdir walk with one statx per entry, platform::Bookmark::create
// per file, and raw SQLite prepared inserts of the same item and bookmark rows in transactions of
// 100. The counter "ratio" is our wall-clock time over the baseline's.

#include "BenchLibrary.h"
#include "actions/TVKInnerLibraryImportFilesWeakHelper.h"
#include "actions/TVKInnerLibraryImportProgressWindowController.h"
#include "platform/Bookmark.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using ItemsHelper = TVKInnerLibrarySQLiteItemsFileWeakHelper;
using BookmarksHelper = TVKInnerLibrarySQLiteBookmarksFileWeakHelper;
using Controller = TVKInnerLibraryImportProgressWindowController;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kBatchSize = 100;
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

// 10 folders of 10 folders of 100 files of a few bytes each.
void makeTree(const QString &root)
{
    for (int folder = 0; folder < kFolders; ++folder) {
        const QString path
            = u"%1/Projects %2/Part %3"_s.arg(root).arg(folder / 10).arg(folder % 10);
        check(QDir().mkpath(path), "mkpath");
        for (int file = 0; file < kFilesPerFolder; ++file) {
            QFile out(u"%1/Notes %2.txt"_s.arg(path).arg(file));
            check(out.open(QIODevice::WriteOnly) && out.write("small file") > 0, "write file");
        }
    }
}

// A new library whose two files exist, as the worker's preparation leaves them.
std::unique_ptr<Library> newLibrary()
{
    auto library = std::make_unique<Library>();
    check(ItemsHelper(&library->controller).onlyOpenWithError(nullptr), "items file");
    check(BookmarksHelper(&library->controller).onlyOpenWithError(nullptr), "bookmarks file");
    return library;
}

void ourImport(Library &library, const QString &tree)
{
    const Controller::Collection collection = Controller::collectFileUrls(
        {tree}, std::nullopt, Controller::forbiddenFolders(), nullptr, {});
    check(collection.endCode == 1 && collection.urls.size() == kFolders * kFilesPerFolder,
          "collection");
    TVKInnerLibraryImportFilesWeakHelper worker(&library.controller, kBookmarksUuid);
    check(worker.prepareFileImportationWithFolderAndCopy(std::nullopt, {}, nullptr, nullptr)
              && worker.prepareForRefreshingPathsOfExistingItemsWithProgressBlock({}, nullptr,
                                                                                  nullptr),
          "preparation");
    worker.refreshPathsOfExistingItemsWithProgressBlock({}, nullptr);
    check(worker.finishPreparationWithError(nullptr), "finish preparation");
    for (qsizetype start = 0; start < collection.urls.size(); start += kBatchSize) {
        quint64 existing = 0;
        QString message;
        check(worker.importFileUrls(collection.urls.mid(start, kBatchSize), &existing, nullptr,
                                    &message),
              "batch");
    }
    check(worker.finalizeFileImportationWithError(nullptr), "finalize");
}

// --- Baseline

struct PlainFile
{
    QByteArray path;
    QByteArray folder;
    QByteArray name;
    struct statx facts;
};

void walk(const QByteArray &folder, std::vector<PlainFile> *files)
{
    DIR *dir = opendir(folder.constData());
    check(dir != nullptr, "opendir");
    std::vector<QByteArray> names;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : names) {
        PlainFile file{folder + '/' + name, folder, name, {}};
        check(statx(AT_FDCWD, file.path.constData(), AT_SYMLINK_NOFOLLOW,
                    STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &file.facts)
                  == 0,
              "statx");
        if (S_ISDIR(file.facts.stx_mode)) {
            walk(file.path, files);
        } else if (S_ISREG(file.facts.stx_mode)) {
            files->push_back(std::move(file));
        }
    }
}

double seconds(const statx_timestamp &time)
{
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

void bindText(sqlite3_stmt *ps, int parameter, const QByteArray &text)
{
    sqlite3_bind_text(ps, parameter, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK, "open");
    return db;
}

sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *ps = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &ps, nullptr) == SQLITE_OK, "prepare");
    return ps;
}

void rawImport(Library &library, const QString &tree)
{
    std::vector<PlainFile> files;
    walk(QFile::encodeName(tree), &files);
    check(files.size() == size_t(kFolders * kFilesPerFolder), "baseline walk");
    sqlite3 *items = openRaw(library.path(ItemsHelper::kItemsFileName));
    sqlite3 *bookmarks = openRaw(library.path(BookmarksHelper::kBookmarksFileName));
    sqlite3_stmt *insertItem
        = prepare(items,
                  "insert into Item (name, dateAdded, lastResolvedExistenceStatus, "
                  "lastResolvedFileContentModificationDate, lastResolvedFileCreationDate, "
                  "lastResolvedFileExtension, lastResolvedFileName, lastResolvedFilePath, "
                  "lastResolvedFileSize) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    sqlite3_stmt *insertBookmark = prepare(
        bookmarks,
        "insert into Bookmark (appLevelBookmarksUuid, itemId, bookmark) values (?1, ?2, ?3)");
    const QByteArray uuid = kBookmarksUuid.toUtf8();
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    for (size_t start = 0; start < files.size(); start += kBatchSize) {
        const size_t end = std::min(files.size(), start + kBatchSize);
        std::vector<QByteArray> datas;
        for (size_t i = start; i < end; ++i) {
            datas.push_back(platform::Bookmark::create(QFile::decodeName(files[i].path)));
            check(!datas.back().isNull(), "bookmark");
        }
        check(sqlite3_exec(items, "begin transaction", nullptr, nullptr, nullptr) == SQLITE_OK,
              "begin");
        std::vector<sqlite3_int64> ids;
        for (size_t i = start; i < end; ++i) {
            const PlainFile &file = files[i];
            const qsizetype dot = file.name.lastIndexOf('.');
            bindText(insertItem, 1, dot > 0 ? file.name.left(dot) : file.name);
            sqlite3_bind_double(insertItem, 2, now);
            sqlite3_bind_int64(insertItem, 3, 1);
            sqlite3_bind_double(insertItem, 4, seconds(file.facts.stx_mtime));
            sqlite3_bind_double(insertItem, 5, seconds(file.facts.stx_btime));
            bindText(insertItem, 6, dot > 0 ? file.name.mid(dot + 1) : QByteArray());
            bindText(insertItem, 7, file.name);
            bindText(insertItem, 8, file.folder);
            sqlite3_bind_int64(insertItem, 9, sqlite3_int64(file.facts.stx_size));
            check(sqlite3_step(insertItem) == SQLITE_DONE, "insert item");
            sqlite3_reset(insertItem);
            ids.push_back(sqlite3_last_insert_rowid(items));
        }
        check(sqlite3_exec(items, "commit", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
        check(sqlite3_exec(bookmarks, "begin transaction", nullptr, nullptr, nullptr) == SQLITE_OK,
              "begin");
        for (size_t i = start; i < end; ++i) {
            bindText(insertBookmark, 1, uuid);
            sqlite3_bind_int64(insertBookmark, 2, ids[i - start]);
            const QByteArray &data = datas[i - start];
            sqlite3_bind_blob(insertBookmark, 3, data.constData(), int(data.size()),
                              SQLITE_TRANSIENT);
            check(sqlite3_step(insertBookmark) == SQLITE_DONE, "insert bookmark");
            sqlite3_reset(insertBookmark);
        }
        check(sqlite3_exec(bookmarks, "commit", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
    }
    sqlite3_finalize(insertItem);
    sqlite3_finalize(insertBookmark);
    sqlite3_close_v2(items);
    sqlite3_close_v2(bookmarks);
}

void BM_ImportFolderTree(benchmark::State &state)
{
    QTemporaryDir tree;
    makeTree(tree.path());
    Times ours;
    Times baseline;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Library> library = newLibrary();
        state.ResumeTiming();
        addTimes(&ours, [&] { ourImport(*library, tree.path()); });
        state.PauseTiming();
        library = newLibrary();
        addTimes(&baseline, [&] { rawImport(*library, tree.path()); });
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["ratio_cpu"] = ours.cpu / baseline.cpu;
    state.counters["files"] = kFolders * kFilesPerFolder;
}

} // namespace

BENCHMARK(BM_ImportFolderTree)->Unit(benchmark::kMillisecond)->Iterations(3);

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
