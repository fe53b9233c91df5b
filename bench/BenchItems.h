#pragma once

// The libraries that the item benchmarks share: 100,000 or 1,000,000 items with two text
// attributes and one number attribute, or with six attributes as a user's library has, each
// written at most once per run (by the first benchmark that asks for it) into a library folder of
// its own, loaded as the program loads it, and read back as plain structs by raw SQLite for the
// baselines.
//
// Files are made in the temporary folder ($TMPDIR); the type plug-ins come from the build tree's
// TypePlugIns folder next to bin/, as for the program.

#include "BenchLibrary.h"
#include "platform/PropertyList.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKAppLevelTypeHelper.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace benchitems {

using namespace Qt::StringLiterals;
using benchlibrary::columnText;
using benchlibrary::fileDate;
using benchlibrary::InnerLibraryController;
using benchlibrary::Library;

using ItemsHelper = TVKInnerLibraryItemsHelper;
using ItemsFile = TVKInnerLibrarySQLiteItemsFileWeakHelper;
// Items made to be written to a library.
using Items = std::vector<std::shared_ptr<TVKItem>>;

// The two library sizes. A benchmark that runs at both takes its size as its argument, so that
// `--benchmark_filter=/100000/` runs the smaller cases only and never makes the larger library.
constexpr int kSmallCount = 100000;
constexpr int kLargeCount = 1000000;

// Registers `run` as "<name>/<itemCount>[/<more>...]", run `iterations` times, timed in
// milliseconds. Fewer iterations at the larger size keep a whole run of the benchmarks short.
inline benchmark::internal::Benchmark *registerAtSize(const char *name,
                                                      void (*run)(benchmark::State &),
                                                      int itemCount, int iterations,
                                                      std::vector<int64_t> more = {})
{
    more.insert(more.begin(), itemCount);
    return benchmark::RegisterBenchmark(name, run)
        ->Args(more)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
}

inline const QString kNotes = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
inline const QString kKeywords = u"1A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
inline const QString kRating = u"2A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
inline const QString kAuthor = u"3A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
inline const QString kPages = u"4A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
inline const QString kReviewed = u"5A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
inline const QString kTextType = u"com.quillmarsh.Tamsel.type.builtin.text"_s;
inline const QString kNumberType = u"com.quillmarsh.Tamsel.type.builtin.number"_s;
inline const QString kDateType = u"com.quillmarsh.Tamsel.type.builtin.date"_s;

// A library's attributes in attributes.plist order.
struct Attributes
{
    QStringList uuids;
    QStringList types;
    QStringList names;
};

inline const Attributes kAttributes = {{kNotes, kKeywords, kRating},
                                       {kTextType, kTextType, kNumberType},
                                       {u"Notes"_s, u"Keywords"_s, u"Rating"_s}};
// A user's library: three texts, two numbers and a date.
inline const Attributes kUserAttributes
    = {{kNotes, kKeywords, kRating, kAuthor, kPages, kReviewed},
       {kTextType, kTextType, kNumberType, kTextType, kNumberType, kDateType},
       {u"Notes"_s, u"Keywords"_s, u"Rating"_s, u"Author"_s, u"Pages"_s, u"Reviewed"_s}};

// The search admits the items whose keywords hold it: every hundredth.
inline const QString kSearchText = u"needle"_s;

inline const QString &extensionOf(int i)
{
    static const QString extensions[] = {u"pdf"_s, u"jpg"_s, u"txt"_s, u"docx"_s, u"png"_s};
    return extensions[i % 5];
}

// Names and ratings follow a permutation of the ids, so that neither comes sorted (7919 is a
// prime, so it permutes any count that it does not divide).
inline int scrambled(int i, int itemCount)
{
    return int((qint64(i) * 7919) % itemCount);
}

// The item of row `i` with the values of `attributes`' first three or all six attributes. In a
// user's library a third of the items have no author and a seventh no date of review.
inline std::shared_ptr<TVKItem> libraryItem(int i, int itemCount, const Attributes &attributes)
{
    const QString name = u"Quarterly report "_s + QString::number(scrambled(i, itemCount));
    QVariantMap values{
        {kNotes, QString(u"Reviewed by the board on day "_s + QString::number(i % 365))},
        {kKeywords,
         QString((i % 100 == 0 ? u"haystack Needle "_s : u"haystack straw "_s)
                 + QString::number(i))},
        {kRating, double(scrambled(i, itemCount)) * 0.5}};
    if (attributes.uuids.contains(kAuthor)) {
        if (i % 3 != 0) {
            values.insert(kAuthor, QString(u"Author "_s + QString::number(i % 2000)));
        }
        values.insert(kPages, double(1 + i % 400));
        if (i % 7 != 0) {
            values.insert(
                kReviewed,
                QDateTime(QDate(2015, 1, 1).addDays(i % 4000), QTime(0, 0), QTimeZone::utc()));
        }
    }
    return std::make_shared<TVKItem>(
        quint64(i + 1), name, fileDate(i), i % 50 != 0,
        TVKFileSystemAttributes(
            fileDate(i), fileDate(i / 2), extensionOf(i), name + u'.' + extensionOf(i),
            u"/home/user/Documents/Reports/"_s + QString::number(i % 300), qint64(i) * 1013),
        std::move(values));
}

// A library folder with the number of items it holds and its attributes.
struct ItemsLibrary : Library
{
    ItemsLibrary(int count, const Attributes &with) : itemCount(count), attributes(with) { }
    int itemCount;
    Attributes attributes;
};

// Writes the library's attributes.plist, its items file's attribute columns and its items, a
// slice at a time, so that a million items are never all in memory at once.
inline void writeLibrary(ItemsLibrary *library)
{
    const Attributes &attributes = library->attributes;
    QVariantList stored;
    for (qsizetype i = 0; i < attributes.uuids.size(); ++i) {
        stored.append(QVariantMap{{u"uuid"_s, attributes.uuids[i]},
                                  {u"type"_s, attributes.types[i]},
                                  {u"name"_s, attributes.names[i]}});
        ItemsFile columns(&library->controller);
        if (!columns.addNewBlobColumnWithName(attributes.uuids[i], nullptr)) {
            std::abort();
        }
    }
    if (!platform::PropertyList::writeFile(library->path(u"attributes.plist"_s), stored)) {
        std::abort();
    }
    constexpr int kSlice = 50000;
    ItemsFile file(&library->controller);
    if (!file.openForReplacingItemsUsingAttributeUuidStrings(attributes.uuids, attributes.types,
                                                             nullptr)) {
        std::abort();
    }
    Items items;
    for (int start = 0; start < library->itemCount; start += kSlice) {
        items.clear();
        for (int i = start; i < std::min(library->itemCount, start + kSlice); ++i) {
            items.push_back(libraryItem(i, library->itemCount, attributes));
        }
        if (!file.replaceItems(items, nullptr)) {
            std::abort();
        }
    }
    if (!file.closeAfterReplacingItems()) {
        std::abort();
    }
}

// The library of `itemCount` items with `attributes` (kAttributes or kUserAttributes) on disk,
// made once per run.
inline const ItemsLibrary &library(int itemCount, const Attributes &attributes = kAttributes)
{
    static std::map<std::pair<int, const Attributes *>, std::unique_ptr<ItemsLibrary>> made;
    std::unique_ptr<ItemsLibrary> &slot = made[{itemCount, &attributes}];
    if (!slot) {
        auto library = std::make_unique<ItemsLibrary>(itemCount, attributes);
        writeLibrary(library.get());
        slot = std::move(library);
    }
    return *slot;
}

// A copy of `library` as a library folder that the program opens, named `name`.
inline bool copyAsLibraryFolder(const ItemsLibrary &library, const QString &folder,
                                const QString &name)
{
    if (!QDir().mkpath(folder)) {
        return false;
    }
    for (const QString &file : {ItemsFile::kItemsFileName, u"attributes.plist"_s}) {
        if (!QFile::copy(library.path(file), folder + u'/' + file)) {
            return false;
        }
    }
    return platform::PropertyList::writeFile(
        folder + u"/info.plist"_s, QVariantMap{{u"name"_s, name}, {u"dataVersion"_s, qint64(1)}});
}

inline InnerLibraryController *controllerOf(const Library &library)
{
    return const_cast<InnerLibraryController *>(&library.controller);
}

// The same rows as plain data.
struct PlainItem
{
    qint64 itemId = 0;
    QString name;
    double dateAdded = 0;
    bool status = false;
    double contentModificationDate = 0;
    double creationDate = 0;
    QString extension;
    QString fileName;
    QString filePath;
    qint64 size = 0;
    QString notes;
    QString keywords;
    double rating = 0;
    // Of a user's library only.
    QString author;
    double pages = 0;
    double reviewed = 0;
};

inline std::vector<PlainItem> rawLoad(const ItemsLibrary &library)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(library.path(ItemsFile::kItemsFileName)).constData(), &db)
        != SQLITE_OK) {
        std::abort();
    }
    QString query = u"select itemId, name, dateAdded, lastResolvedExistenceStatus, "
                    u"lastResolvedFileContentModificationDate, lastResolvedFileCreationDate, "
                    u"lastResolvedFileExtension, lastResolvedFileName, lastResolvedFilePath, "
                    u"lastResolvedFileSize"_s;
    for (const QString &uuid : library.attributes.uuids) {
        query += u", \""_s + uuid + u'"';
    }
    query += u" from Item"_s;
    const bool userLibrary = library.attributes.uuids.contains(kAuthor);
    sqlite3_stmt *select = nullptr;
    if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &select, nullptr) != SQLITE_OK) {
        std::abort();
    }
    std::vector<PlainItem> items;
    while (sqlite3_step(select) == SQLITE_ROW) {
        PlainItem item;
        item.itemId = sqlite3_column_int64(select, 0);
        item.name = columnText(select, 1);
        item.dateAdded = sqlite3_column_double(select, 2);
        item.status = sqlite3_column_int64(select, 3) != 0;
        item.contentModificationDate = sqlite3_column_double(select, 4);
        item.creationDate = sqlite3_column_double(select, 5);
        item.extension = columnText(select, 6);
        item.fileName = columnText(select, 7);
        item.filePath = columnText(select, 8);
        item.size = sqlite3_column_int64(select, 9);
        item.notes = columnText(select, 10);
        item.keywords = columnText(select, 11);
        item.rating = sqlite3_column_double(select, 12);
        if (userLibrary) {
            item.author = columnText(select, 13);
            item.pages = sqlite3_column_double(select, 14);
            item.reviewed = sqlite3_column_double(select, 15);
        }
        items.push_back(std::move(item));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    if (items.size() != size_t(library.itemCount)) {
        std::abort();
    }
    return items;
}

inline std::unique_ptr<ItemsHelper> ourLoad(const ItemsLibrary &library)
{
    auto helper = std::make_unique<ItemsHelper>(controllerOf(library));
    platform::Error error;
    if (!helper->loadAllItemsFromDiskWithProgressBlock({}, nullptr, &error)
        || helper->allItemsSet().size() != size_t(library.itemCount)) {
        std::abort();
    }
    return helper;
}

inline bool haveTypes(benchmark::State &state)
{
    if (!TVKAppLevelTypeHelper::sharedInstance()) {
        state.SkipWithError("the type plug-ins cannot be loaded");
        return false;
    }
    return true;
}

} // namespace benchitems
