#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "platform/Log.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKInnerLibraryItemsHelperInternals.h"
#include "storage/items/TVKItem.h"

#include <algorithm>
#include <span>
#include <thread>
#include <utility>

// Loading every item of items.sqlite3 into memory, and saving the modified ones.

using namespace Qt::StringLiterals;
using TVKInnerLibraryItemsHelperInternals::Attributes;
using TVKInnerLibraryItemsHelperInternals::readAttributes;

namespace {

using ItemsFile = TVKInnerLibrarySQLiteItemsFileWeakHelper;

// The parts a large load is read in: one per core, up to four, beyond which the reading of the
// file and the allocator's locks gain little more.
int loadParts()
{
    return std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
}

} // namespace

bool TVKInnerLibraryItemsHelper::loadAllItemsFromDiskWithProgressBlock(
    const ProgressBlock &progressBlock, const std::atomic<bool> *cancelProgress,
    platform::Error *error)
{
    QLM_ASSERT(innerLibraryViewController(), u"controller expected"_s);
    std::optional<ReadItems> read = readAllItemsFromDisk(m_innerLibraryViewController.data(),
                                                         progressBlock, cancelProgress, error);
    if (!read) {
        return false;
    }
    putReadItemsInPlace(std::move(*read));
    return true;
}

std::optional<TVKInnerLibraryItemsHelper::ReadItems>
TVKInnerLibraryItemsHelper::readAllItemsFromDisk(QObject *controller,
                                                 const ProgressBlock &progressBlock,
                                                 const std::atomic<bool> *cancelProgress,
                                                 platform::Error *error)
{
    platform::setError(error, {});
    QLM_ASSERT(controller, u"controller expected"_s);

    ItemsFile itemsFile(controller);
    // Counting the rows reads the whole table once more, a tenth of a load: done only for a
    // progress block, which reports against the total.
    quint64 total = 0;
    if (progressBlock && !itemsFile.itemCount(&total, error)) {
        QLM_ERROR(u"Unable to obtain total count"_s);
        return std::nullopt;
    }
    Attributes attributes;
    if (!readAttributes(controller, &attributes, false, error)) {
        QLM_ERROR(u"Unable to obtain attribute uuids and names."_s);
        return std::nullopt;
    }
    if (!itemsFile.openForGettingAllItemsUsingAttributeUuidStrings(attributes.uuidStrings,
                                                                   attributes.types, error)) {
        QLM_ERROR(u"Unable to open"_s);
        return std::nullopt;
    }
    if (progressBlock) {
        progressBlock(0, total);
    }

    // Built aside: the items in memory change only when the whole file has been read. The ids
    // are kept beside the items as they come, so that the dictionary reads no item again.
    // Without a count the array grows as it fills; the room it has spare is never written to,
    // so it takes no memory, and shrinking it would copy the array once more.
    Items items;
    std::vector<quint64> ids;
    items.reserve(size_t(total));
    ids.reserve(size_t(total));
    quint64 count = 0;
    // Without a progress to report, a large table is read in parts side by side.
    bool readRowByRow = true;
    switch (progressBlock ? ItemsFile::PartsRead::NotSplit
                          : itemsFile.allItemsInParts(loadParts(), ItemsFile::kMinimumRowsPerPart,
                                                      &items, &ids, cancelProgress)) {
    case ItemsFile::PartsRead::NotSplit:
        break;
    case ItemsFile::PartsRead::Read:
        readRowByRow = false;
        count = items.size();
        break;
    case ItemsFile::PartsRead::Failed:
        itemsFile.closeAfterGettingAllItems();
        QLM_ERROR(u"Unable to get item."_s);
        return std::nullopt;
    case ItemsFile::PartsRead::Cancelled:
        if (!itemsFile.closeAfterGettingAllItems()) {
            QLM_ERROR(u"Unable to close before cancel."_s);
            return std::nullopt;
        }
        QLM_ERROR(u"Loading cancelled. The items in memory stay as they were."_s);
        return std::nullopt;
    }
    while (readRowByRow) {
        if (cancelProgress && cancelProgress->load()) {
            if (!itemsFile.closeAfterGettingAllItems()) {
                QLM_ERROR(u"Unable to close before cancel."_s);
                return std::nullopt;
            }
            QLM_ERROR(u"Loading cancelled. The items in memory stay as they were."_s);
            return std::nullopt;
        }
        bool available = false;
        std::shared_ptr<TVKItem> item;
        if (!itemsFile.itemAvailable(&available, &item)) {
            // The items file has given up its database already; there is nothing to close.
            QLM_ERROR(u"Unable to get item."_s);
            return std::nullopt;
        }
        if (!available) {
            break;
        }
        ids.push_back(item->itemId());
        items.push_back(std::move(item));
        ++count;
        if (progressBlock) {
            progressBlock(count, std::max(total, count));
            if (count > total) {
                QLM_ERROR(u"WARNING: More items encountered than expected. Did someone else add "
                          u"data during this process?"_s);
            }
        }
    }
    if (progressBlock && count < total) {
        QLM_ERROR(u"WARNING: Fewer items than expected. Did someone else delete data during this "
                  u"process?"_s);
    }
    if (!itemsFile.closeAfterGettingAllItems()) {
        QLM_ERROR(u"Unable to close at end."_s);
        return std::nullopt;
    }
    auto loaded = std::make_shared<const Items>(std::move(items));
    ItemsDictionary dictionary(loaded, std::move(ids));
    // A table of ours makes itemId its integer primary key, so no id can come twice; a table
    // that another program made can repeat one.
    if (qsizetype(loaded->size()) != dictionary.size()) {
        for (const quint64 itemId : dictionary.repeatedIds()) {
            QLM_WARNING(u"itemid already exists: "_s + QString::number(itemId)
                        + u". A count mismatch error is soon about to be produced."_s);
        }
        QLM_ERROR(u"Count mismatch. Set count: "_s + QString::number(loaded->size())
                  + u". Dictionary count: "_s + QString::number(dictionary.size()));
        return std::nullopt;
    }
    return ReadItems{std::move(loaded), std::move(dictionary)};
}

void TVKInnerLibraryItemsHelper::keepItemsUntilTheProcessEnds()
{
    // Never freed, and reachable from here to the end.
    static auto *const kept = new std::vector<ReadItems>;
    dropListWork();
    kept->push_back(
        ReadItems{std::exchange(m_allItemsSet, nullptr), std::exchange(m_allItemsDictionary, {})});
}

void TVKInnerLibraryItemsHelper::putReadItemsInPlace(ReadItems read)
{
    // The list's pending work sorts and searches the items being replaced: its result would show
    // them. Every caller filters again after loading.
    dropListWork();
    m_allItemsSet = std::move(read.items);
    m_allItemsDictionary = std::move(read.dictionary);
}

bool TVKInnerLibraryItemsHelper::saveAllModifiedItemsToDiskWithProgressBlock(
    const ProgressBlock &progressBlock, const std::atomic<bool> *cancelProgress,
    platform::Error *error, qsizetype sliceSize)
{
    QLM_ASSERT(sliceSize > 0, u"positive slice size expected"_s);
    platform::setError(error, {});
    Items modified;
    for (const std::shared_ptr<TVKItem> &item : allItemsSet()) {
        if (item->modified()) {
            modified.push_back(item);
        }
    }
    const auto total = quint64(modified.size());

    QObject *controller = m_innerLibraryViewController.data();
    Attributes attributes;
    if (!readAttributes(controller, &attributes, false, error)) {
        QLM_ERROR(u"Unable to obtain attribute uuids and names."_s);
        return false;
    }
    QLM_ASSERT(innerLibraryViewController(), u"controller expected"_s);

    ItemsFile itemsFile(controller);
    if (!itemsFile.openForReplacingItemsUsingAttributeUuidStrings(attributes.uuidStrings,
                                                                  attributes.types, error)) {
        QLM_ERROR(u"Unable to open"_s);
        return false;
    }
    if (total > 0 && progressBlock) {
        progressBlock(0, total);
    }

    const auto slice = size_t(sliceSize);
    const size_t wholeSlices = modified.size() / slice;
    const std::span<const std::shared_ptr<TVKItem>> all(modified);
    for (size_t k = 0; k < wholeSlices; ++k) {
        if (cancelProgress && cancelProgress->load()) {
            if (!itemsFile.closeAfterReplacingItems()) {
                QLM_ERROR(u"Unable to close before cancel."_s);
                return false;
            }
            return true;
        }
        if (!itemsFile.replaceItems(all.subspan(k * slice, slice), error)) {
            QLM_ERROR(u"Unable to replace items."_s);
            return false;
        }
        if (progressBlock) {
            progressBlock(quint64(k + 1) * slice, total);
        }
    }
    const std::span<const std::shared_ptr<TVKItem>> remainder = all.subspan(wholeSlices * slice);
    if (!remainder.empty() && !itemsFile.replaceItems(remainder, error)) {
        QLM_ERROR(u"Unable to replace items."_s);
        return false;
    }
    if (total > 0 && progressBlock) {
        progressBlock(total, total);
    }
    if (!itemsFile.closeAfterReplacingItems()) {
        QLM_ERROR(u"Unable to close at end."_s);
        return false;
    }
    for (const std::shared_ptr<TVKItem> &item : modified) {
        item->setModified(false);
    }
    return true;
}
