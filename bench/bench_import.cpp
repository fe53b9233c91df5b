// Importing 10,000 small files of a folder tree into an empty library, as the import run does it
// without its sheet, on the program's pool of background threads while the main thread turns its
// event loop: the collection (the walk for importable files), then the worker's preparation and
// its batches of 100 (file-system attributes, bookmark data, item and bookmark rows). "wait_ms" is
// that run up to its end's arrival on the main thread, "max_stall_ms" the longest the main thread
// stayed away from its event loop meanwhile (BenchStall.h). Every iteration of ours is followed by
// one of a baseline doing the same work by the plainest means: a recursive readdir walk with one
// statx per entry, platform::Bookmark::create per file, and raw SQLite prepared inserts of the
// same item and bookmark rows in transactions of 100. The counter "ratio" is our wall-clock time
// over the baseline's.
//
// Two more runs import the same tree into a library folder, moving and copying each file there
// (the tree's 100 folders each hold "Notes 0.txt" to "Notes 99.txt", so most files take a
// suffixed name). Their baseline walks the same list with renameat2(RENAME_NOREPLACE) or
// O_EXCL and copy_file_range, under names counted per wanted name, then statx, the bookmark and
// the same inserts.

#include "BenchLibrary.h"
#include "BenchStall.h"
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
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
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

QStringList collect(const QString &tree)
{
    const Controller::Collection collection = Controller::collectFileUrls(
        {tree}, std::nullopt, Controller::forbiddenFolders(), nullptr, {});
    check(collection.endCode == 1 && collection.urls.size() == kFolders * kFilesPerFolder,
          "collection");
    return collection.urls;
}

// The worker's run over `urls`, moving or copying them into `folderAndCopy`'s folder if any.
void ourWorker(Library &library, const QStringList &urls,
               const std::optional<TVKFolderAndCopy> &folderAndCopy)
{
    TVKInnerLibraryImportFilesWeakHelper worker(&library.controller, kBookmarksUuid);
    check(worker.prepareFileImportationWithFolderAndCopy(folderAndCopy, {}, nullptr, nullptr)
              && worker.prepareForRefreshingPathsOfExistingItemsWithProgressBlock({}, nullptr,
                                                                                  nullptr),
          "preparation");
    worker.refreshPathsOfExistingItemsWithProgressBlock({}, nullptr);
    check(worker.finishPreparationWithError(nullptr), "finish preparation");
    for (qsizetype start = 0; start < urls.size(); start += kBatchSize) {
        quint64 existing = 0;
        QString message;
        check(worker.importFileUrls(urls.mid(start, kBatchSize), &existing, nullptr, &message),
              "batch");
    }
    check(worker.finalizeFileImportationWithError(nullptr), "finalize");
}

void ourImport(Library &library, const QString &tree)
{
    ourWorker(library, collect(tree), std::nullopt);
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

// The raw item and bookmark rows of a library, written batch by batch.
class RawRecorder
{
public:
    explicit RawRecorder(Library &library)
        : m_items(openRaw(library.path(ItemsHelper::kItemsFileName)))
        , m_bookmarks(openRaw(library.path(BookmarksHelper::kBookmarksFileName)))
        , m_insertItem(
              prepare(m_items,
                      "insert into Item (name, dateAdded, lastResolvedExistenceStatus, "
                      "lastResolvedFileContentModificationDate, lastResolvedFileCreationDate, "
                      "lastResolvedFileExtension, lastResolvedFileName, lastResolvedFilePath, "
                      "lastResolvedFileSize) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"))
        , m_insertBookmark(prepare(m_bookmarks,
                                   "insert into Bookmark (appLevelBookmarksUuid, itemId, "
                                   "bookmark) values (?1, ?2, ?3)"))
        , m_uuid(kBookmarksUuid.toUtf8())
    {
    }
    ~RawRecorder()
    {
        sqlite3_finalize(m_insertItem);
        sqlite3_finalize(m_insertBookmark);
        sqlite3_close_v2(m_items);
        sqlite3_close_v2(m_bookmarks);
    }
    RawRecorder(const RawRecorder &) = delete;
    RawRecorder &operator=(const RawRecorder &) = delete;

    // Bookmark data for each file, then its item rows and its bookmark rows, one transaction
    // each.
    void record(const PlainFile *begin, const PlainFile *end)
    {
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        std::vector<QByteArray> datas;
        for (const PlainFile *file = begin; file != end; ++file) {
            datas.push_back(platform::Bookmark::create(QFile::decodeName(file->path)));
            check(!datas.back().isNull(), "bookmark");
        }
        check(sqlite3_exec(m_items, "begin transaction", nullptr, nullptr, nullptr) == SQLITE_OK,
              "begin");
        std::vector<sqlite3_int64> ids;
        for (const PlainFile *file = begin; file != end; ++file) {
            const qsizetype dot = file->name.lastIndexOf('.');
            bindText(m_insertItem, 1, dot > 0 ? file->name.left(dot) : file->name);
            sqlite3_bind_double(m_insertItem, 2, now);
            sqlite3_bind_int64(m_insertItem, 3, 1);
            sqlite3_bind_double(m_insertItem, 4, seconds(file->facts.stx_mtime));
            sqlite3_bind_double(m_insertItem, 5, seconds(file->facts.stx_btime));
            bindText(m_insertItem, 6, dot > 0 ? file->name.mid(dot + 1) : QByteArray());
            bindText(m_insertItem, 7, file->name);
            bindText(m_insertItem, 8, file->folder);
            sqlite3_bind_int64(m_insertItem, 9, sqlite3_int64(file->facts.stx_size));
            check(sqlite3_step(m_insertItem) == SQLITE_DONE, "insert item");
            sqlite3_reset(m_insertItem);
            ids.push_back(sqlite3_last_insert_rowid(m_items));
        }
        check(sqlite3_exec(m_items, "commit", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
        check(sqlite3_exec(m_bookmarks, "begin transaction", nullptr, nullptr, nullptr)
                  == SQLITE_OK,
              "begin");
        for (size_t i = 0; i < ids.size(); ++i) {
            bindText(m_insertBookmark, 1, m_uuid);
            sqlite3_bind_int64(m_insertBookmark, 2, ids[i]);
            sqlite3_bind_blob(m_insertBookmark, 3, datas[i].constData(), int(datas[i].size()),
                              SQLITE_TRANSIENT);
            check(sqlite3_step(m_insertBookmark) == SQLITE_DONE, "insert bookmark");
            sqlite3_reset(m_insertBookmark);
        }
        check(sqlite3_exec(m_bookmarks, "commit", nullptr, nullptr, nullptr) == SQLITE_OK,
              "commit");
    }

private:
    sqlite3 *m_items;
    sqlite3 *m_bookmarks;
    sqlite3_stmt *m_insertItem;
    sqlite3_stmt *m_insertBookmark;
    QByteArray m_uuid;
};

void rawImport(Library &library, const QString &tree)
{
    std::vector<PlainFile> files;
    walk(QFile::encodeName(tree), &files);
    check(files.size() == size_t(kFolders * kFilesPerFolder), "baseline walk");
    RawRecorder recorder(library);
    for (size_t start = 0; start < files.size(); start += kBatchSize) {
        const size_t end = std::min(files.size(), start + kBatchSize);
        recorder.record(files.data() + start, files.data() + end);
    }
}

// Copies the file's contents with copy_file_range into `to`, made with O_EXCL; false when `to`
// exists.
bool plainCopy(const QByteArray &from, const QByteArray &to)
{
    const int source = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    check(source >= 0, "open source");
    const int target = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (target < 0) {
        check(errno == EEXIST, "create copy");
        ::close(source);
        return false;
    }
    while (::copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0) > 0) { }
    ::close(source);
    ::close(target);
    return true;
}

// Moves or copies each file of `files` into `folder` under its name, or "name N.ext" with the
// next number counted for that name, then records it as rawImport does.
void rawTransfer(Library &library, const std::vector<PlainFile> &files, const QByteArray &folder,
                 bool copy)
{
    RawRecorder recorder(library);
    std::map<QByteArray, int> lastNumbers;
    for (size_t start = 0; start < files.size(); start += kBatchSize) {
        const size_t end = std::min(files.size(), start + kBatchSize);
        std::vector<PlainFile> arrived;
        for (size_t i = start; i < end; ++i) {
            const PlainFile &file = files[i];
            const qsizetype dot = file.name.lastIndexOf('.');
            const QByteArray base = dot > 0 ? file.name.left(dot) : file.name;
            const QByteArray extension = dot > 0 ? file.name.mid(dot) : QByteArray();
            int &number = lastNumbers[file.name];
            for (;;) {
                const QByteArray name
                    = number == 0 ? file.name : base + ' ' + QByteArray::number(number) + extension;
                const QByteArray target = folder + '/' + name;
                number = number == 0 ? 2 : number + 1;
                const bool done = copy ? plainCopy(file.path, target)
                                       : ::renameat2(AT_FDCWD, file.path.constData(), AT_FDCWD,
                                                     target.constData(), RENAME_NOREPLACE)
                        == 0;
                if (!done) {
                    check(copy || errno == EEXIST, "rename");
                    continue;
                }
                PlainFile moved{target, folder, name, {}};
                check(statx(AT_FDCWD, target.constData(), AT_SYMLINK_NOFOLLOW,
                            STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &moved.facts)
                          == 0,
                      "statx");
                arrived.push_back(std::move(moved));
                break;
            }
        }
        recorder.record(arrived.data(), arrived.data() + arrived.size());
    }
}

void BM_ImportFolderTree(benchmark::State &state)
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
        addTimes(&ours,
                 [&] { benchstall::runInBackground([&] { ourImport(*library, tree.path()); }); });
        stalls.stop();
        state.PauseTiming();
        library = newLibrary();
        addTimes(&baseline, [&] { rawImport(*library, tree.path()); });
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["ratio_cpu"] = ours.cpu / baseline.cpu;
    state.counters["wait_ms"] = ours.wall / double(state.iterations()) * 1000;
    state.counters["max_stall_ms"] = stalls.maxStallMs();
    state.counters["files"] = kFolders * kFilesPerFolder;
}

} // namespace

// Moving (range 0) or copying (range 1) the tree's files into a library folder.
void BM_ImportFolderTreeIntoLibraryFolder(benchmark::State &state)
{
    const bool copy = state.range(0) == 1;
    benchstall::StallMeter stalls;
    Times ours;
    Times baseline;
    for (auto _ : state) {
        state.PauseTiming();
        for (const bool plain : {false, true}) {
            QTemporaryDir tree;
            makeTree(tree.path());
            const QStringList urls = collect(tree.path());
            QTemporaryDir folder;
            std::unique_ptr<Library> library = newLibrary();
            if (plain) {
                std::vector<PlainFile> files;
                walk(QFile::encodeName(tree.path()), &files);
                addTimes(&baseline, [&] {
                    rawTransfer(*library, files, QFile::encodeName(folder.path()), copy);
                });
            } else {
                stalls.start();
                addTimes(&ours, [&] {
                    benchstall::runInBackground(
                        [&] { ourWorker(*library, urls, TVKFolderAndCopy(folder.path(), copy)); });
                });
                stalls.stop();
            }
            check(QDir(folder.path()).count() == uint(kFolders * kFilesPerFolder) + 2,
                  "files in the library folder");
        }
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["ratio_cpu"] = ours.cpu / baseline.cpu;
    state.counters["wait_ms"] = ours.wall / double(state.iterations()) * 1000;
    state.counters["max_stall_ms"] = stalls.maxStallMs();
    state.counters["files"] = kFolders * kFilesPerFolder;
    state.SetLabel(copy ? "copy" : "move");
}

BENCHMARK(BM_ImportFolderTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportFolderTreeIntoLibraryFolder)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
