#pragma once

// The libraries that the item benchmarks share: 100,000 or 1,000,000 items with two text
// attributes and one number attribute, each size written at most once per run (by the first
// benchmark that asks for it) into a library folder of its own, loaded as the program loads it,
// and read back as plain structs by raw SQLite for the baselines.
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

#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace benchitems {

using namespace Qt::StringLiterals;
using benchlibrary::columnText;
using benchlibrary::fileDate;
using benchlibrary::InnerLibraryController;
using benchlibrary::Library;

using ItemsHelper = TVKInnerLibraryItemsHelper;
using ItemsFile = TVKInnerLibrarySQLiteItemsFileWeakHelper;
using Items = ItemsHelper::Items;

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
inline const QString kTextType = u"com.quillmarsh.Tamsel.type.builtin.text"_s;
inline const QString kNumberType = u"com.quillmarsh.Tamsel.type.builtin.number"_s;
inline const QStringList kAttributeUuids = {kNotes, kKeywords, kRating};
inline const QStringList kAttributeTypes = {kTextType, kTextType, kNumberType};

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

inline std::shared_ptr<TVKItem> libraryItem(int i, int itemCount)
{
    const QString name = u"Quarterly report "_s + QString::number(scrambled(i, itemCount));
    return std::make_shared<TVKItem>(
        quint64(i + 1), name, fileDate(i), i % 50 != 0,
        TVKFileSystemAttributes(
            fileDate(i), fileDate(i / 2), extensionOf(i), name + u'.' + extensionOf(i),
            u"/home/user/Documents/Reports/"_s + QString::number(i % 300), qint64(i) * 1013),
        QVariantMap{
            {kNotes, QString(u"Reviewed by the board on day "_s + QString::number(i % 365))},
            {kKeywords,
             QString((i % 100 == 0 ? u"haystack Needle "_s : u"haystack straw "_s)
                     + QString::number(i))},
            {kRating, double(scrambled(i, itemCount)) * 0.5}});
}

// A library folder with the number of items it holds.
struct ItemsLibrary : Library
{
    explicit ItemsLibrary(int count) : itemCount(count) { }
    int itemCount;
};

// Writes `itemCount` items made by `item` into `library`'s items file, a slice at a time, so that
// a million items are never all in memory at once.
template<typename MakeItem>
void writeItems(Library *library, int itemCount, const QStringList &uuids,
                const QStringList &types, MakeItem item)
{
    constexpr int kSlice = 50000;
    ItemsFile file(&library->controller);
    if (!file.openForReplacingItemsUsingAttributeUuidStrings(uuids, types, nullptr)) {
        std::abort();
    }
    Items items;
    for (int start = 0; start < itemCount; start += kSlice) {
        items.clear();
        for (int i = start; i < std::min(itemCount, start + kSlice); ++i) {
            items.push_back(item(i));
        }
        if (!file.replaceItems(items, nullptr)) {
            std::abort();
        }
    }
    if (!file.closeAfterReplacingItems()) {
        std::abort();
    }
}

// The library of `itemCount` items on disk, made once per run.
inline const ItemsLibrary &library(int itemCount)
{
    static std::map<int, std::unique_ptr<ItemsLibrary>> made;
    std::unique_ptr<ItemsLibrary> &slot = made[itemCount];
    if (!slot) {
        auto library = std::make_unique<ItemsLibrary>(itemCount);
        QVariantList attributes;
        const QStringList names = {u"Notes"_s, u"Keywords"_s, u"Rating"_s};
        for (qsizetype i = 0; i < kAttributeUuids.size(); ++i) {
            attributes.append(QVariantMap{{u"uuid"_s, kAttributeUuids[i]},
                                          {u"type"_s, kAttributeTypes[i]},
                                          {u"name"_s, names[i]}});
            ItemsFile columns(&library->controller);
            if (!columns.addNewBlobColumnWithName(kAttributeUuids[i], nullptr)) {
                std::abort();
            }
        }
        if (!platform::PropertyList::writeFile(library->path(u"attributes.plist"_s), attributes)) {
            std::abort();
        }
        writeItems(library.get(), itemCount, kAttributeUuids, kAttributeTypes,
                   [itemCount](int i) { return libraryItem(i, itemCount); });
        slot = std::move(library);
    }
    return *slot;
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
};

inline std::vector<PlainItem> rawLoad(const ItemsLibrary &library)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(library.path(ItemsFile::kItemsFileName)).constData(), &db)
        != SQLITE_OK) {
        std::abort();
    }
    const QString query = u"select itemId, name, dateAdded, lastResolvedExistenceStatus, "
                          u"lastResolvedFileContentModificationDate, lastResolvedFileCreationDate, "
                          u"lastResolvedFileExtension, lastResolvedFileName, lastResolvedFilePath, "
                          u"lastResolvedFileSize, \"%1\", \"%2\", \"%3\" from Item"_s.arg(
                              kNotes, kKeywords, kRating);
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
