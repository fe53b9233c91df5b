// The items database at library size: importing 100,000 items with their bookmarks in batches of
// 100, reading all of them back through the items file's row interface, and saving 10,000
// modified items, in a library with three custom
// attributes (text, number, date). Every iteration of ours is followed by one of a baseline that
// moves the same rows through raw SQLite prepared statements, copying each column into a plain
// struct, with as many transactions as ours: one per file for the load and the save, one per
// batch and file for the import. The counter "ratio" is our wall-clock time over the baseline's.
// Taking turns keeps a change in the machine's load from favouring either side.
//
// Files are made in the temporary folder ($TMPDIR); the type plug-ins come from the build tree's
// TypePlugIns folder next to bin/, as for the program.

#include "BenchLibrary.h"
#include "platform/Error.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKAppLevelTypeHelper.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using ItemsHelper = TVKInnerLibrarySQLiteItemsFileWeakHelper;
using BookmarksHelper = TVKInnerLibrarySQLiteBookmarksFileWeakHelper;

constexpr int kItemCount = 100000;
constexpr int kBatchSize = 100;
constexpr int kSavedCount = 10000;
constexpr int kBookmarkSize = 200;

const QString kBookmarksUuid = u"5B0F6B1E-1C44-4D8B-9C2A-7E7C1B2A3D4E"_s;
const QStringList kAttributeUuids
    = {u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s, u"1A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s,
       u"2A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s};
const QStringList kAttributeTypes
    = {u"com.quillmarsh.Tamsel.type.builtin.text"_s, u"com.quillmarsh.Tamsel.type.builtin.number"_s,
       u"com.quillmarsh.Tamsel.type.builtin.date"_s};

using benchlibrary::addTimes;
using benchlibrary::columnText;
using benchlibrary::fileDate;
using benchlibrary::InnerLibraryController;
using benchlibrary::Library;
using benchlibrary::Times;

// What an import reads of each file.
std::vector<TVKFileSystemAttributes> importedFiles()
{
    std::vector<TVKFileSystemAttributes> files;
    files.reserve(kItemCount);
    for (int i = 0; i < kItemCount; ++i) {
        files.emplace_back(fileDate(i), fileDate(i / 2), u"pdf"_s,
                           u"Quarterly report %1 (final).pdf"_s.arg(i),
                           u"/home/user/Documents/Reports/%1"_s.arg(i % 300), qint64(i) * 1013);
    }
    return files;
}

QByteArray bookmarkData(int i)
{
    QByteArray data(kBookmarkSize, char(i));
    data[0] = char(i >> 8);
    return data;
}

// The same rows as plain data, for the baseline.
struct PlainItem
{
    qint64 itemId = 0;
    QString name;
    double dateAdded = 0;
    qint64 status = 0;
    double contentModificationDate = 0;
    double creationDate = 0;
    QString extension;
    QString fileName;
    QString filePath;
    qint64 size = 0;
    QString text;
    double number = 0;
    double date = 0;
};

double seconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

void check(int rc, int expected, const char *what)
{
    if (rc != expected) {
        std::fprintf(stderr, "baseline: %s failed with %d\n", what, rc);
        std::abort();
    }
}

void bindText(sqlite3_stmt *ps, int parameter, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_bind_text(ps, parameter, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

class RawFile
{
public:
    explicit RawFile(const QString &path)
    {
        check(sqlite3_open(QFile::encodeName(path).constData(), &m_db), SQLITE_OK, "open");
    }
    ~RawFile() { sqlite3_close_v2(m_db); }
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    void exec(const char *sql)
    {
        check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), 0, sql);
    }
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *ps = nullptr;
        check(sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &ps, nullptr), SQLITE_OK,
              "prepare");
        return ps;
    }

private:
    sqlite3 *m_db = nullptr;
};

bool haveTypes(benchmark::State &state)
{
    if (!TVKAppLevelTypeHelper::sharedInstance()) {
        state.SkipWithError("the type plug-ins cannot be loaded");
        return false;
    }
    return true;
}

// A new library whose items file has the three attribute columns.
std::unique_ptr<Library> newLibrary()
{
    auto library = std::make_unique<Library>();
    for (const QString &uuid : kAttributeUuids) {
        ItemsHelper helper(&library->controller);
        if (!helper.addNewBlobColumnWithName(uuid, nullptr)) {
            std::abort();
        }
    }
    BookmarksHelper bookmarks(&library->controller);
    if (!bookmarks.onlyOpenWithError(nullptr)) {
        std::abort();
    }
    return library;
}

// --- Import
// ---------------------------------------------------------------------------------------

void ourImport(Library &library, const std::vector<TVKFileSystemAttributes> &files,
               const std::vector<QByteArray> &bookmarks)
{
    ItemsHelper items(&library.controller);
    BookmarksHelper bookmarkFile(&library.controller);
    platform::Error error;
    bool ok = items.openForInsertingNewItemsWithError(&error)
        && bookmarkFile.openForInsertingNewBookmarksWithError(&error);
    QList<TVKFileSystemAttributes> batch;
    QList<QByteArray> datas;
    QList<quint64> ids;
    for (int start = 0; ok && start < kItemCount; start += kBatchSize) {
        batch = QList<TVKFileSystemAttributes>(files.begin() + start,
                                               files.begin() + start + kBatchSize);
        datas
            = QList<QByteArray>(bookmarks.begin() + start, bookmarks.begin() + start + kBatchSize);
        ok = items.insertNewItemsWithFileSystemAttributesObjects(batch, &ids, &error)
            && bookmarkFile.insertNewBookmarkDatas(datas, kBookmarksUuid, ids, &error);
    }
    if (!ok || !items.closeAfterInsertingNewItems()
        || !bookmarkFile.closeAfterInsertingNewBookmarks()) {
        std::abort();
    }
}

// One transaction per file for all rows, or, with `transactionSize`, one per that many rows.
void rawImport(Library &library, const std::vector<PlainItem> &files,
               const std::vector<QByteArray> &bookmarks, int transactionSize = kItemCount)
{
    RawFile items(library.path(ItemsHelper::kItemsFileName));
    RawFile bookmarkFile(library.path(BookmarksHelper::kBookmarksFileName));
    sqlite3_stmt *insertItem
        = items.prepare(u"insert into Item (name, dateAdded, lastResolvedExistenceStatus, "
                        u"lastResolvedFileContentModificationDate, lastResolvedFileCreationDate, "
                        u"lastResolvedFileExtension, lastResolvedFileName, lastResolvedFilePath, "
                        u"lastResolvedFileSize) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"_s);
    sqlite3_stmt *insertBookmark = bookmarkFile.prepare(
        u"insert into Bookmark (appLevelBookmarksUuid, itemId, bookmark) values (?1, ?2, ?3)"_s);
    items.exec("begin transaction");
    bookmarkFile.exec("begin transaction");
    const double now = seconds(QDateTime::currentDateTimeUtc());
    for (int i = 0; i < kItemCount; ++i) {
        if (i > 0 && i % transactionSize == 0) {
            items.exec("commit");
            bookmarkFile.exec("commit");
            items.exec("begin transaction");
            bookmarkFile.exec("begin transaction");
        }
        const PlainItem &file = files[size_t(i)];
        bindText(insertItem, 1, file.name);
        sqlite3_bind_double(insertItem, 2, now);
        sqlite3_bind_int64(insertItem, 3, 1);
        sqlite3_bind_double(insertItem, 4, file.contentModificationDate);
        sqlite3_bind_double(insertItem, 5, file.creationDate);
        bindText(insertItem, 6, file.extension);
        bindText(insertItem, 7, file.fileName);
        bindText(insertItem, 8, file.filePath);
        sqlite3_bind_int64(insertItem, 9, file.size);
        check(sqlite3_step(insertItem), SQLITE_DONE, "insert item");
        sqlite3_reset(insertItem);
        const sqlite3_int64 itemId = sqlite3_last_insert_rowid(sqlite3_db_handle(insertItem));

        bindText(insertBookmark, 1, kBookmarksUuid);
        sqlite3_bind_int64(insertBookmark, 2, itemId);
        const QByteArray &data = bookmarks[size_t(i)];
        sqlite3_bind_blob(insertBookmark, 3, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(insertBookmark), SQLITE_DONE, "insert bookmark");
        sqlite3_reset(insertBookmark);
    }
    items.exec("commit");
    bookmarkFile.exec("commit");
    sqlite3_finalize(insertItem);
    sqlite3_finalize(insertBookmark);
}

std::vector<PlainItem> plainFiles(const std::vector<TVKFileSystemAttributes> &files)
{
    std::vector<PlainItem> plain;
    plain.reserve(files.size());
    for (const TVKFileSystemAttributes &file : files) {
        PlainItem item;
        item.name = file.fileName().chopped(4);
        item.contentModificationDate = seconds(file.fileContentModificationDate());
        item.creationDate = seconds(file.fileCreationDate());
        item.extension = file.fileExtension();
        item.fileName = file.fileName();
        item.filePath = file.filePath();
        item.size = file.fileSize().value_or(0);
        plain.push_back(std::move(item));
    }
    return plain;
}

// The import commits every batch, so that a cancelled or failed import keeps the batches it
// finished, and the baseline commits as often. On a disk every commit waits for the data to be
// synced: "ratio_cpu" compares processor time, which leaves that waiting out, and
// "commit_cost" is what committing every batch costs the baseline itself, over writing all rows
// in one transaction per file (a property of the disk, not of our code).
void BM_ImportItemsWithBookmarks(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    const std::vector<TVKFileSystemAttributes> files = importedFiles();
    const std::vector<PlainItem> plain = plainFiles(files);
    std::vector<QByteArray> bookmarks;
    for (int i = 0; i < kItemCount; ++i) {
        bookmarks.push_back(bookmarkData(i));
    }

    Times ours;
    Times baseline;
    Times oneTransaction;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Library> library = newLibrary();
        state.ResumeTiming();
        addTimes(&ours, [&] { ourImport(*library, files, bookmarks); });
        state.PauseTiming();
        library = newLibrary();
        addTimes(&baseline, [&] { rawImport(*library, plain, bookmarks, kBatchSize); });
        library = newLibrary();
        addTimes(&oneTransaction, [&] { rawImport(*library, plain, bookmarks); });
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["ratio_cpu"] = ours.cpu / baseline.cpu;
    state.counters["commit_cost"] = baseline.wall / oneTransaction.wall;
    state.counters["items"] = kItemCount;
}

// --- Load and save
// --------------------------------------------------------------------------------

QVariantMap attributeValues(int i, int generation)
{
    return {{kAttributeUuids[0], u"Note %1 of generation %2"_s.arg(i).arg(generation)},
            {kAttributeUuids[1], i * 0.5 + generation},
            {kAttributeUuids[2],
             QDateTime(QDate(2000, 1, 1).addDays((i + generation) % 9000), QTime(0, 0), Qt::UTC)}};
}

std::shared_ptr<TVKItem> modifiedItem(int i, int generation)
{
    const auto itemId = quint64(i + 1);
    auto item = std::make_shared<TVKItem>(
        itemId, u"Quarterly report %1, revised %2"_s.arg(i).arg(generation), fileDate(i),
        i % 7 != 0,
        TVKFileSystemAttributes(fileDate(i + generation), fileDate(i / 2), u"pdf"_s,
                                u"Quarterly report %1 (final).pdf"_s.arg(i),
                                u"/home/user/Documents/Reports/%1"_s.arg(i % 300),
                                qint64(i) * 1013 + generation),
        attributeValues(i, generation));
    item->setModified(true);
    return item;
}

// The library that load and save start from: 100,000 imported items, every one with its three
// attribute values. Made once per run; each save works on a copy.
const Library &loadedLibrary()
{
    static const std::unique_ptr<Library> library = [] {
        std::unique_ptr<Library> made = newLibrary();
        std::vector<QByteArray> bookmarks;
        for (int i = 0; i < kItemCount; ++i) {
            bookmarks.push_back(bookmarkData(i));
        }
        ourImport(*made, importedFiles(), bookmarks);
        std::vector<std::shared_ptr<TVKItem>> items;
        for (int i = 0; i < kItemCount; ++i) {
            items.push_back(modifiedItem(i, 0));
        }
        ItemsHelper helper(&made->controller);
        if (!helper.openForReplacingItemsUsingAttributeUuidStrings(kAttributeUuids, kAttributeTypes,
                                                                   nullptr)
            || !helper.replaceItems(items, nullptr) || !helper.closeAfterReplacingItems()) {
            std::abort();
        }
        return made;
    }();
    return *library;
}

quint64 ourLoad(const Library &library)
{
    ItemsHelper helper(const_cast<InnerLibraryController *>(&library.controller));
    platform::Error error;
    if (!helper.openForGettingAllItemsUsingAttributeUuidStrings(kAttributeUuids, kAttributeTypes,
                                                                &error)) {
        std::abort();
    }
    quint64 count = 0;
    for (;;) {
        bool available = false;
        quint64 itemId = 0;
        QString name;
        QDateTime dateAdded;
        bool status = false;
        TVKFileSystemAttributes attributes;
        TVKItemAttributeValues values;
        if (!helper.itemAvailable(&available, &itemId, &name, &dateAdded, &status, &attributes,
                                  &values)) {
            std::abort();
        }
        if (!available) {
            break;
        }
        benchmark::DoNotOptimize(values);
        ++count;
    }
    if (!helper.closeAfterGettingAllItems() || count != kItemCount) {
        std::abort();
    }
    return count;
}

quint64 rawLoad(const Library &library)
{
    RawFile file(library.path(ItemsHelper::kItemsFileName));
    QString query = u"select itemId, name, dateAdded, lastResolvedExistenceStatus, "
                    u"lastResolvedFileContentModificationDate, lastResolvedFileCreationDate, "
                    u"lastResolvedFileExtension, lastResolvedFileName, lastResolvedFilePath, "
                    u"lastResolvedFileSize"_s;
    for (const QString &uuid : kAttributeUuids) {
        query += u", \""_s + uuid + u'"';
    }
    sqlite3_stmt *select = file.prepare(query + u" from Item"_s);
    file.exec("begin transaction");
    quint64 count = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        PlainItem item;
        item.itemId = sqlite3_column_int64(select, 0);
        item.name = columnText(select, 1);
        item.dateAdded = sqlite3_column_double(select, 2);
        item.status = sqlite3_column_int64(select, 3);
        item.contentModificationDate = sqlite3_column_double(select, 4);
        item.creationDate = sqlite3_column_double(select, 5);
        item.extension = columnText(select, 6);
        item.fileName = columnText(select, 7);
        item.filePath = columnText(select, 8);
        item.size = sqlite3_column_int64(select, 9);
        item.text = columnText(select, 10);
        item.number = sqlite3_column_double(select, 11);
        item.date = sqlite3_column_double(select, 12);
        benchmark::DoNotOptimize(item);
        ++count;
    }
    file.exec("commit");
    sqlite3_finalize(select);
    if (count != kItemCount) {
        std::abort();
    }
    return count;
}

// Times the items file's read group as a caller of its row interface sees it: one
// TVKInnerLibrarySQLiteItemsFileWeakHelper opened for the three attributes, itemAvailable() with
// every out-parameter (id, name, date added, status, a TVKFileSystemAttributes and the
// attribute values) row by row on one thread until no row is left, then the close. The
// import's check for files already in the library reads through this interface (two of its
// out-parameters). A library's load does not: it makes items from the rows at once and reads a
// large table in parts side by side, which bench_in_memory_items' BM_LoadAllItems times.
// Baseline: one raw SQLite connection on one thread selecting the same 13 columns in one read
// transaction, each row copied into a plain struct (texts through QString::fromUtf8).
void BM_LoadAllItems(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    const Library &library = loadedLibrary();
    // Ours and the baseline take turns, so that a change in the machine's load affects both.
    Times ours;
    Times baseline;
    for (auto _ : state) {
        addTimes(&ours, [&] { benchmark::DoNotOptimize(ourLoad(library)); });
        state.PauseTiming();
        addTimes(&baseline, [&] { benchmark::DoNotOptimize(rawLoad(library)); });
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["items"] = kItemCount;
}

// A copy of the loaded library's items file in a library of its own.
std::unique_ptr<Library> copyOfLoadedLibrary()
{
    auto library = std::make_unique<Library>();
    if (!QFile::copy(loadedLibrary().path(ItemsHelper::kItemsFileName),
                     library->path(ItemsHelper::kItemsFileName))) {
        std::abort();
    }
    return library;
}

void ourSave(Library &library, const std::vector<std::shared_ptr<TVKItem>> &items)
{
    ItemsHelper helper(&library.controller);
    platform::Error error;
    if (!helper.openForReplacingItemsUsingAttributeUuidStrings(kAttributeUuids, kAttributeTypes,
                                                               &error)
        || !helper.replaceItems(items, &error) || !helper.closeAfterReplacingItems()) {
        std::abort();
    }
}

void rawSave(Library &library, const std::vector<PlainItem> &items)
{
    RawFile file(library.path(ItemsHelper::kItemsFileName));
    sqlite3_stmt *update = file.prepare(
        u"update Item set name=?2, dateAdded=?3, lastResolvedExistenceStatus=?4, "
        u"lastResolvedFileContentModificationDate=?5, lastResolvedFileCreationDate=?6, "
        u"lastResolvedFileExtension=?7, lastResolvedFileName=?8, lastResolvedFilePath=?9, "
        u"lastResolvedFileSize=?10, \"%1\"=?11, \"%2\"=?12, \"%3\"=?13 where itemId=?1"_s.arg(
            kAttributeUuids[0], kAttributeUuids[1], kAttributeUuids[2]));
    file.exec("begin transaction");
    for (const PlainItem &item : items) {
        sqlite3_bind_int64(update, 1, item.itemId);
        bindText(update, 2, item.name);
        sqlite3_bind_double(update, 3, item.dateAdded);
        sqlite3_bind_int64(update, 4, item.status);
        sqlite3_bind_double(update, 5, item.contentModificationDate);
        sqlite3_bind_double(update, 6, item.creationDate);
        bindText(update, 7, item.extension);
        bindText(update, 8, item.fileName);
        bindText(update, 9, item.filePath);
        sqlite3_bind_int64(update, 10, item.size);
        bindText(update, 11, item.text);
        sqlite3_bind_double(update, 12, item.number);
        sqlite3_bind_double(update, 13, item.date);
        check(sqlite3_step(update), SQLITE_DONE, "update");
        sqlite3_reset(update);
    }
    file.exec("commit");
    sqlite3_finalize(update);
}

void BM_SaveModifiedItems(benchmark::State &state)
{
    if (!haveTypes(state)) {
        return;
    }
    // Every tenth item, so that the rows written are spread over the whole file.
    std::vector<std::shared_ptr<TVKItem>> items;
    std::vector<PlainItem> plain;
    for (int i = 0; i < kItemCount; i += kItemCount / kSavedCount) {
        const std::shared_ptr<TVKItem> item = modifiedItem(i, 1);
        PlainItem row;
        row.itemId = qint64(item->itemId());
        row.name = item->name();
        row.dateAdded = seconds(item->dateAdded());
        row.status = item->lastResolvedExistenceStatus() ? 1 : 0;
        row.contentModificationDate = seconds(item->lastResolvedFileContentModificationDate());
        row.creationDate = seconds(item->lastResolvedFileCreationDate());
        row.extension = item->lastResolvedFileExtension();
        row.fileName = item->lastResolvedFileName();
        row.filePath = item->lastResolvedFilePath();
        row.size = item->lastResolvedFileSize().value_or(0);
        row.text = item->valueForKey(kAttributeUuids[0]).toString();
        row.number = item->valueForKey(kAttributeUuids[1]).toDouble();
        row.date = seconds(item->valueForKey(kAttributeUuids[2]).toDateTime());
        items.push_back(item);
        plain.push_back(row);
    }

    Times ours;
    Times baseline;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Library> library = copyOfLoadedLibrary();
        state.ResumeTiming();
        addTimes(&ours, [&] { ourSave(*library, items); });
        state.PauseTiming();
        library = copyOfLoadedLibrary();
        addTimes(&baseline, [&] { rawSave(*library, plain); });
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours.wall / baseline.wall;
    state.counters["items"] = double(items.size());
}

} // namespace

BENCHMARK(BM_ImportItemsWithBookmarks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadAllItems)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SaveModifiedItems)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // The type plug-ins are Qt plug-ins; their loader wants the application object.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
