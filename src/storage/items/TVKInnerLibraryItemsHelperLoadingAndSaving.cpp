#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKInnerLibraryItemsHelperInternals.h"
#include "storage/items/TVKItem.h"
#include "storage/items/TVKItemsStore.h"

#include <algorithm>
#include <span>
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
    return std::clamp(platform::Dispatch::usableProcessorCount(), 1, 4);
}

// Ends a cancelled load.
void loadCancelled(ItemsFile &itemsFile)
{
    if (!itemsFile.closeAfterGettingAllItems()) {
        QLM_ERROR(u"Unable to close before cancel."_s);
        return;
    }
    QLM_ERROR(u"Loading cancelled. The items in memory stay as they were."_s);
}

enum class RowsRead { Read, Failed, Cancelled };

// The open group's items one by one to its end, each made at the end of `items`, then `made` (may
// be empty) told; `cancel` (may be null) is read before each row. A failed read has given up the
// group's database already.
RowsRead readEachRow(ItemsFile &itemsFile, const std::atomic<bool> *cancel,
                     TVKItemsStore::Items *items, const std::function<void()> &made)
{
    for (;;) {
        if (cancel && cancel->load()) {
            return RowsRead::Cancelled;
        }
        bool available = false;
        if (!itemsFile.itemAvailable(&available, items)) {
            QLM_ERROR(u"Unable to get item."_s);
            return RowsRead::Failed;
        }
        if (!available) {
            return RowsRead::Read;
        }
        if (made) {
            made();
        }
    }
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

    // Built aside: the items in memory change only when the whole file has been read.
    std::vector<TVKItemsStore::Items> parts;
    quint64 count = 0;
    // Without a progress to report, a large table is read in parts side by side.
    bool readRowByRow = true;
    switch (progressBlock ? ItemsFile::PartsRead::NotSplit
                          : itemsFile.allItemsInParts(loadParts(), ItemsFile::kMinimumRowsPerPart,
                                                      &parts, cancelProgress)) {
    case ItemsFile::PartsRead::NotSplit:
        break;
    case ItemsFile::PartsRead::Read:
        readRowByRow = false;
        break;
    case ItemsFile::PartsRead::Failed:
        itemsFile.closeAfterGettingAllItems();
        QLM_ERROR(u"Unable to get item."_s);
        return std::nullopt;
    case ItemsFile::PartsRead::Cancelled:
        loadCancelled(itemsFile);
        return std::nullopt;
    }
    const auto made = [&] {
        ++count;
        if (progressBlock) {
            progressBlock(count, std::max(total, count));
            if (count > total) {
                QLM_ERROR(u"WARNING: More items encountered than expected. Did someone else add "
                          u"data during this process?"_s);
            }
        }
    };
    RowsRead read = RowsRead::Read;
    if (readRowByRow) {
        read = readEachRow(itemsFile, cancelProgress, &parts.emplace_back(), made);
    }
    if (read == RowsRead::Failed) {
        // The items file has given up its database already; there is nothing to close.
        return std::nullopt;
    }
    if (read == RowsRead::Cancelled) {
        loadCancelled(itemsFile);
        return std::nullopt;
    }
    if (progressBlock && count < total) {
        QLM_ERROR(u"WARNING: Fewer items than expected. Did someone else delete data during this "
                  u"process?"_s);
    }
    if (!itemsFile.closeAfterGettingAllItems()) {
        QLM_ERROR(u"Unable to close at end."_s);
        return std::nullopt;
    }
    auto loaded = std::make_shared<TVKItemsStore>(std::move(parts));
    // A table of ours makes itemId its integer primary key, so no id can come twice; a table
    // that another program made can repeat one.
    if (const std::vector<quint64> repeated = loaded->repeatedIds(); !repeated.empty()) {
        for (const quint64 itemId : repeated) {
            QLM_WARNING(u"itemid already exists: "_s + QString::number(itemId)
                        + u". A count mismatch error is soon about to be produced."_s);
        }
        const TVKItemsStore::Rows rows = loaded->rows();
        std::vector<quint64> distinct;
        distinct.reserve(rows.size());
        for (const TVKItemsStore::Row row : rows) {
            distinct.push_back(loaded->item(row).itemId());
        }
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        QLM_ERROR(u"Count mismatch. Set count: "_s + QString::number(loaded->size())
                  + u". Dictionary count: "_s + QString::number(distinct.size()));
        return std::nullopt;
    }
    return ReadItems{std::move(loaded)};
}

void TVKInnerLibraryItemsHelper::keepItemsUntilTheProcessEnds()
{
    // Never freed, and reachable from here to the end.
    static auto *const kept = new std::vector<std::shared_ptr<const TVKItemsStore>>;
    dropListWork();
    kept->push_back(std::exchange(m_allItems, std::make_shared<TVKItemsStore>()));
    show(std::make_shared<const Rows>(), Shown::NotBuilt, nullptr);
}

void TVKInnerLibraryItemsHelper::putReadItemsInPlace(ReadItems read)
{
    // The list's pending work sorts and searches the items being replaced: its result would show
    // them. The shown arrays hold rows of the old store, which name other items in the new one:
    // the list shows nothing until the caller filters again, as every caller does after loading.
    // Work still reading the old items, and selections taken before, keep them alive.
    dropListWork();
    m_allItems = std::move(read.items);
    show(std::make_shared<const Rows>(), Shown::NotBuilt, nullptr);
}

bool TVKInnerLibraryItemsHelper::addItemsFromDiskAfterItemId(quint64 itemId, platform::Error *error)
{
    platform::setError(error, {});
    QLM_ASSERT(innerLibraryViewController(), u"controller expected"_s);
    QObject *controller = m_innerLibraryViewController.data();
    Attributes attributes;
    if (!readAttributes(controller, &attributes, false, error)) {
        QLM_ERROR(u"Unable to obtain attribute uuids and names."_s);
        return false;
    }
    ItemsFile itemsFile(controller);
    if (!itemsFile.openForGettingItemsAfterItemIdUsingAttributeUuidStrings(
            itemId, attributes.uuidStrings, attributes.types, error)) {
        QLM_ERROR(u"Unable to open"_s);
        return false;
    }
    TVKItemsStore::Items items;
    if (readEachRow(itemsFile, nullptr, &items, {}) != RowsRead::Read) {
        return false;
    }
    if (!itemsFile.closeAfterGettingAllItems()) {
        QLM_ERROR(u"Unable to close at end."_s);
        return false;
    }
    finishReadingItems();
    m_allItems->add(std::move(items));
    return true;
}

void TVKInnerLibraryItemsHelper::removeItemsWithIds(const QList<quint64> &itemIds)
{
    finishReadingItems();
    if (m_allItems->remove(itemIds).empty()) {
        return;
    }
    const auto pruned = [this](const std::shared_ptr<const Rows> &rows) {
        Rows kept = *rows;
        std::erase_if(kept, [this](TVKItemsStore::Row row) { return !m_allItems->contains(row); });
        return std::make_shared<const Rows>(std::move(kept));
    };
    m_filteredAndSortedItems = pruned(m_filteredAndSortedItems);
    m_searchedItems = pruned(m_searchedItems);
}

std::vector<TVKItem *> TVKInnerLibraryItemsHelper::changeableItems(const Rows &rows)
{
    finishReadingItems();
    std::vector<TVKItem *> items;
    items.reserve(rows.size());
    for (const TVKItemsStore::Row row : rows) {
        if (m_allItems->contains(row)) {
            items.push_back(&m_allItems->changeItem(row));
        }
    }
    return items;
}

TVKInnerLibraryItemsHelper::ItemChanger TVKInnerLibraryItemsHelper::itemChanger()
{
    struct Hold
    {
        std::shared_ptr<const TVKItemsStore> items;
        TVKItemsStore::Holding holding;
    };
    auto hold = std::make_shared<const Hold>(Hold{m_allItems, m_allItems->beginHolding()});
    return
        [this, hold, alive = std::weak_ptr<int>(m_lifeToken)](const std::function<void()> &change) {
            if (!alive.expired()) {
                finishReadingItems();
            }
            change();
        };
}

bool TVKInnerLibraryItemsHelper::saveAllModifiedItemsToDiskWithProgressBlock(
    const ProgressBlock &progressBlock, const std::atomic<bool> *cancelProgress,
    platform::Error *error, qsizetype sliceSize)
{
    QLM_ASSERT(sliceSize > 0, u"positive slice size expected"_s);
    platform::setError(error, {});
    // The flags are cleared at the end: a change, which the list's readers must not meet.
    finishReadingItems();
    TVKItemsStore::Rows modifiedRows;
    std::vector<const TVKItem *> modified;
    for (TVKItemsStore::Row row = 0; row < m_allItems->rowCount(); ++row) {
        if (const TVKItem *item = m_allItems->itemAt(row); item && item->modified()) {
            modifiedRows.push_back(row);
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
    const std::span<const TVKItem *const> all(modified);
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
    const std::span<const TVKItem *const> remainder = all.subspan(wholeSlices * slice);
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
    for (const TVKItemsStore::Row row : modifiedRows) {
        m_allItems->changeItem(row).setModified(false);
    }
    return true;
}
