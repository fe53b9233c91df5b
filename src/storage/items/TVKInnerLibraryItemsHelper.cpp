#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "companion/QLMUuid.h"
#include "platform/Collation.h"
#include "platform/Log.h"
#include "platform/UndoManager.h"
#include "platform/ValueEquality.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"

#include <QDateTime>
#include <QStringMatcher>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <thread>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// The parts a large load is read in: one per core, up to four, beyond which the reading of the
// file and the allocator's locks gain little more.
int loadParts()
{
    return std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
}

// Asks for every cache line of `item`, for the loops over every item that read its fields.
void prefetchItem(const TVKItem *item)
{
    const auto *bytes = reinterpret_cast<const char *>(item);
    for (size_t offset = 0; offset < sizeof(TVKItem); offset += 64) {
        __builtin_prefetch(bytes + offset);
    }
}

using Items = TVKInnerLibraryItemsHelper::Items;
using ItemsFile = TVKInnerLibrarySQLiteItemsFileWeakHelper;
using AttributesFile = TVKInnerLibraryAttributesFileWeakHelper;

// The attributes of attributes.plist as the items file and the search take them.
struct Attributes
{
    QStringList uuidStrings;
    QStringList types;
    QStringList names;
};

bool readAttributes(QObject *controller, Attributes *attributes, bool withNames,
                    platform::Error *error)
{
    QList<QUuid> uuids;
    const AttributesFile file(controller);
    if (!file.attributeUuids(&uuids, &attributes->types, withNames ? &attributes->names : nullptr,
                             error)) {
        return false;
    }
    attributes->uuidStrings.reserve(uuids.size());
    for (const QUuid &uuid : uuids) {
        attributes->uuidStrings.append(QLMUuid::canonicalString(uuid));
    }
    return true;
}

QString errorText(const platform::Error &error)
{
    return error.isNull() ? u"(null)"_s : error.description();
}

// --- Sorting
// ---------------------------------------------------------------------------------------------

// Every int64, uint64 and double is exact in the x86-64 and AArch64 long double, so numbers of
// mixed types compare exactly; comparing them as doubles would make 2^53 and 2^53 + 1 equal to
// the double 2^53 but not to each other, which is no strict weak order.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "long double must hold every 64-bit integer exactly");

// The kinds of values in the order in which they sort, ascending.
enum Rank : quint8 {
    NilRank,
    NaNRank,
    NumberRank,
    DateRank,
    TextRank,
    OtherRank, // data, lists, dictionaries: equal among themselves, so they keep their order
};

template<typename Number>
int compareNumbers(Number a, Number b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// One descriptor's values of the items being sorted, worked out once per item.
//
// Numbers and dates are kept as doubles while every one of them is exact as a double, which is
// what a column of our number and date attributes always holds: the x87 long double is 16 bytes
// and slow to load and compare, and with doubles a sort of 100,000 numbers takes about half the
// time. The first integer that a double cannot hold (beyond 2^53) moves the column to long double,
// so the order stays exact. Texts and sort keys take memory only when the column holds a text.
class SortColumn
{
public:
    SortColumn(const TVKSortDescriptor &descriptor, const platform::Collation *collation)
        : m_key(TVKItem::resolveKey(descriptor.key))
        , m_ascending(descriptor.ascending)
        , m_comparison(descriptor.comparison)
        , m_collation(collation)
    {
    }

    void fill(const Items &items)
    {
        m_count = items.size();
        m_ranks.assign(m_count, NilRank);
        m_doubles.assign(m_count, 0);
        m_numbers.clear();
        m_texts.clear();
        m_sortKeys.clear();
        if (m_key.kind == QLMResolvedKey::Kind::Attribute) {
            // Read in place: a copy of every QVariant costs as much as the rest of the reading.
            TVKItem::forEachStoredAttributeValue(
                items, m_key,
                [this](size_t i, const TVKItem::StoredAttributeValue &value) { put(i, value); });
        } else if (m_key.kind == QLMResolvedKey::Kind::Property && m_key.property >= 0
                   && m_key.property < TVKItem::kPropertyCount) {
            fillProperty(items, static_cast<TVKItem::Property>(m_key.property));
        } else {
            for (size_t i = 0; i < m_count; ++i) {
                put(i, items[i]->valueForResolvedKey(m_key));
            }
        }
        m_uniformRank = m_count > 0 ? m_ranks[0] : quint8(NilRank);
        for (size_t i = 1; i < m_count && m_uniformRank != OtherRank; ++i) {
            if (m_ranks[i] != m_uniformRank) {
                m_uniformRank = OtherRank;
            }
        }
    }

    // The keys of a column whose values are all numbers, or all dates, each exact as a double:
    // the order of the column is then the order of these keys. Null otherwise.
    const double *uniformDoubles() const
    {
        const bool uniform = m_uniformRank == NumberRank || m_uniformRank == DateRank;
        return uniform && m_numbers.empty() ? m_doubles.data() : nullptr;
    }
    bool ascending() const { return m_ascending; }

    // <0, 0 or >0 for the items at `a` and `b`, in the descriptor's direction.
    int compare(quint32 a, quint32 b) const
    {
        const int result = compareAscending(a, b);
        return m_ascending ? result : -result;
    }

    // What the sort compares when every value of the column has the same kind: doubles, texts
    // or sort keys, or nothing (all nil); Mixed when kinds differ or a number needs the long
    // double.
    enum class Uniform : quint8 { Nil, Doubles, Texts, SortKeys, Mixed };
    Uniform uniform() const
    {
        switch (m_uniformRank) {
        case NilRank:
            return Uniform::Nil;
        case NumberRank:
        case DateRank:
            return m_numbers.empty() ? Uniform::Doubles : Uniform::Mixed;
        case TextRank:
            return m_comparison == TVKSortComparison::Plain ? Uniform::Texts : Uniform::SortKeys;
        default:
            return Uniform::Mixed;
        }
    }
    const std::vector<double> &doubles() const { return m_doubles; }
    const std::vector<QString> &texts() const { return m_texts; }
    const std::vector<platform::Collation::SortKey> &sortKeys() const { return m_sortKeys; }

private:
    // The built-in values, read from the items' fields: the values that valueForResolvedKey
    // gives, without a QVariant made and destroyed for each. The items come in the list's
    // order, anywhere in memory: the loop asks for each item's fields kItemAhead items ahead,
    // and for the characters of its text kTextAhead ahead.
    void fillProperty(const Items &items, TVKItem::Property property)
    {
        using Property = TVKItem::Property;
        // `prefetch` asks for the characters of a text that `read` will share.
        const auto each = [this, &items](auto read, auto store, auto prefetch) {
            constexpr size_t kItemAhead = 16;
            constexpr size_t kTextAhead = 8;
            for (size_t i = 0; i < m_count; ++i) {
                if (i + kItemAhead < m_count) {
                    prefetchItem(items[i + kItemAhead].get());
                }
                if (i + kTextAhead < m_count) {
                    prefetch(*items[i + kTextAhead]);
                }
                store(i, read(*items[i]));
            }
        };
        const auto none = [](const TVKItem &) {};
        const auto text = [this](size_t i, const QString &value) {
            if (!value.isNull()) {
                putText(i, value);
            }
        };
        const auto date = [this](size_t i, const QDateTime &value) {
            if (value.isValid()) {
                setInteger(i, DateRank, value.toMSecsSinceEpoch());
            }
        };
        switch (property) {
        case Property::ItemId:
            each([](const TVKItem &item) { return item.itemId(); },
                 [this](size_t i, quint64 id) { setInteger(i, NumberRank, id); }, none);
            return;
        case Property::Name:
            each([](const TVKItem &item) { return item.name(); }, text,
                 [](const TVKItem &item) { __builtin_prefetch(item.nameView().data()); });
            return;
        case Property::DateAdded:
            each([](const TVKItem &item) -> decltype(auto) { return item.dateAdded(); }, date,
                 none);
            return;
        case Property::LastResolvedExistenceStatus:
            // A flag compares as the number 0 or 1, as put() takes a boolean.
            each([](const TVKItem &item) { return item.lastResolvedExistenceStatus(); },
                 [this](size_t i, bool flag) { setDouble(i, NumberRank, flag ? 1 : 0); }, none);
            return;
        case Property::LastResolvedFileContentModificationDate:
            each(
                [](const TVKItem &item) -> decltype(auto) {
                    return item.lastResolvedFileContentModificationDate();
                },
                date, none);
            return;
        case Property::LastResolvedFileCreationDate:
            each(
                [](const TVKItem &item) -> decltype(auto) {
                    return item.lastResolvedFileCreationDate();
                },
                date, none);
            return;
        case Property::LastResolvedFileExtension:
            each([](const TVKItem &item) { return item.lastResolvedFileExtension(); }, text,
                 [](const TVKItem &item) {
                     __builtin_prefetch(item.lastResolvedFileExtensionView().data());
                 });
            return;
        case Property::LastResolvedFileName:
            // Composed for most items: a text of their own, not a field.
            each([](const TVKItem &item) { return item.lastResolvedFileName(); }, text, none);
            return;
        case Property::LastResolvedFilePath:
            each([](const TVKItem &item) { return item.lastResolvedFilePath(); }, text,
                 [](const TVKItem &item) {
                     __builtin_prefetch(item.lastResolvedFilePathView().data());
                 });
            return;
        case Property::LastResolvedFileSize:
            each([](const TVKItem &item) { return item.lastResolvedFileSize(); },
                 [this](size_t i, std::optional<qint64> size) {
                     if (size) {
                         setInteger(i, NumberRank, *size);
                     }
                 },
                 none);
            return;
        }
    }

    void putText(size_t i, const QString &text)
    {
        m_ranks[i] = TextRank;
        if (m_comparison == TVKSortComparison::Plain) {
            if (m_texts.empty()) {
                m_texts.resize(m_count);
            }
            m_texts[i] = text;
        } else {
            if (m_sortKeys.empty()) {
                m_sortKeys.resize(m_count);
            }
            m_sortKeys[i] = m_collation->sortKey(text);
        }
    }

    void put(size_t i, const TVKItem::StoredAttributeValue &value)
    {
        using Kind = TVKItem::StoredAttributeValue::Kind;
        switch (value.kind()) {
        case Kind::Undecoded:
            return;
        case Kind::Double:
            if (std::isnan(value.number())) {
                m_ranks[i] = NaNRank;
            } else {
                setDouble(i, NumberRank, value.number());
            }
            return;
        case Kind::LongLong:
        case Kind::Int:
            setInteger(i, NumberRank, value.integer());
            return;
        case Kind::Bool:
            // A boolean compares as the number 0 or 1, the way the original's numbers did.
            setDouble(i, NumberRank, value.integer() != 0 ? 1 : 0);
            return;
        case Kind::UtcDate:
            setInteger(i, DateRank, value.integer());
            return;
        case Kind::Text:
        case Kind::EmptyText:
            putText(i, value.string());
            return;
        case Kind::Other:
            put(i, value.other());
            return;
        }
    }

    void put(size_t i, const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            return;
        case QMetaType::Bool:
            // A boolean compares as the number 0 or 1, the way the original's numbers did.
            setDouble(i, NumberRank, value.toBool() ? 1 : 0);
            return;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar:
            setInteger(i, NumberRank, value.toLongLong());
            return;
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar:
            setInteger(i, NumberRank, value.toULongLong());
            return;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double number = value.typeId() == QMetaType::Double
                ? *static_cast<const double *>(value.constData())
                : value.toDouble();
            if (std::isnan(number)) {
                m_ranks[i] = NaNRank;
            } else {
                setDouble(i, NumberRank, number);
            }
            return;
        }
        case QMetaType::QDateTime: {
            const auto &date = *static_cast<const QDateTime *>(value.constData());
            if (date.isValid()) {
                setInteger(i, DateRank, date.toMSecsSinceEpoch());
            }
            return;
        }
        case QMetaType::QString:
            putText(i, *static_cast<const QString *>(value.constData()));
            return;
        default:
            m_ranks[i] = OtherRank;
            return;
        }
    }

    void setDouble(size_t i, Rank rank, double number)
    {
        m_ranks[i] = rank;
        if (m_numbers.empty()) {
            m_doubles[i] = number;
        } else {
            m_numbers[i] = number;
        }
    }

    template<typename Integer>
    void setInteger(size_t i, Rank rank, Integer integer)
    {
        const auto exact = static_cast<long double>(integer);
        if (m_numbers.empty() && static_cast<long double>(static_cast<double>(integer)) != exact) {
            // The numbers so far are exact as doubles and stay so as long doubles.
            m_numbers.assign(m_doubles.cbegin(), m_doubles.cend());
            m_doubles = {};
        }
        m_ranks[i] = rank;
        if (m_numbers.empty()) {
            m_doubles[i] = static_cast<double>(integer);
        } else {
            m_numbers[i] = exact;
        }
    }

    int compareAscending(quint32 a, quint32 b) const
    {
        const quint8 rankA = m_ranks[a];
        const quint8 rankB = m_ranks[b];
        if (rankA != rankB) {
            return rankA < rankB ? -1 : 1;
        }
        switch (rankA) {
        case NumberRank:
        case DateRank:
            if (m_numbers.empty()) {
                return compareNumbers(m_doubles[a], m_doubles[b]);
            }
            return compareNumbers(m_numbers[a], m_numbers[b]);
        case TextRank:
            if (m_comparison == TVKSortComparison::Plain) {
                return m_texts[a].compare(m_texts[b]);
            }
            return m_sortKeys[a].compare(m_sortKeys[b]);
        default:
            return 0;
        }
    }

    QLMResolvedKey m_key;
    bool m_ascending;
    TVKSortComparison m_comparison;
    const platform::Collation *m_collation;
    size_t m_count = 0;
    // The rank that every value has, or OtherRank when they differ.
    quint8 m_uniformRank = OtherRank;
    std::vector<quint8> m_ranks;
    // Numbers and dates (milliseconds since 1970) as doubles, or, once one is not exact as a
    // double, all of them as long doubles (m_doubles then empty).
    std::vector<double> m_doubles;
    std::vector<long double> m_numbers;
    std::vector<QString> m_texts;
    std::vector<platform::Collation::SortKey> m_sortKeys;
};

// --- Undoable changes
// ------------------------------------------------------------------------------------

// NSString's capitalizedString: the first character of every word in upper case and the others
// in lower case; words are separated by white space.
QString capitalizedString(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            result.append(text.at(i));
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace()) {
            ++end;
        }
        const qsizetype firstLength
            = text.at(i).isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate() ? 2
                                                                                             : 1;
        result.append(text.mid(i, firstLength).toUpper());
        result.append(text.mid(i + firstLength, end - i - firstLength).toLower());
        i = end;
    }
    return result;
}

QString changeActionName(const QString &name)
{
    return u"\u201C"_s + name + u"\u201D Change"_s;
}

} // namespace

TVKInnerLibraryItemsHelper::~TVKInnerLibraryItemsHelper() = default;

// --- Loading and saving
// -----------------------------------------------------------------------------------

bool TVKInnerLibraryItemsHelper::loadAllItemsFromDiskWithProgressBlock(
    const ProgressBlock &progressBlock, const std::atomic<bool> *cancelProgress,
    platform::Error *error)
{
    platform::setError(error, {});
    QLM_ASSERT(innerLibraryViewController(), u"controller expected"_s);
    QObject *controller = m_innerLibraryViewController.data();

    ItemsFile itemsFile(controller);
    // Counting the rows reads the whole table once more, a tenth of a load: done only for a
    // progress block, which reports against the total.
    quint64 total = 0;
    if (progressBlock && !itemsFile.itemCount(&total, error)) {
        QLM_ERROR(u"Unable to obtain total count"_s);
        return false;
    }
    Attributes attributes;
    if (!readAttributes(controller, &attributes, false, error)) {
        QLM_ERROR(u"Unable to obtain attribute uuids and names."_s);
        return false;
    }
    if (!itemsFile.openForGettingAllItemsUsingAttributeUuidStrings(attributes.uuidStrings,
                                                                   attributes.types, error)) {
        QLM_ERROR(u"Unable to open"_s);
        return false;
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
        return false;
    case ItemsFile::PartsRead::Cancelled:
        if (!itemsFile.closeAfterGettingAllItems()) {
            QLM_ERROR(u"Unable to close before cancel."_s);
            return false;
        }
        QLM_ERROR(u"Loading cancelled. The items in memory stay as they were."_s);
        return false;
    }
    while (readRowByRow) {
        if (cancelProgress && cancelProgress->load()) {
            if (!itemsFile.closeAfterGettingAllItems()) {
                QLM_ERROR(u"Unable to close before cancel."_s);
                return false;
            }
            QLM_ERROR(u"Loading cancelled. The items in memory stay as they were."_s);
            return false;
        }
        bool available = false;
        std::shared_ptr<TVKItem> item;
        if (!itemsFile.itemAvailable(&available, &item)) {
            // The items file has given up its database already; there is nothing to close.
            QLM_ERROR(u"Unable to get item."_s);
            return false;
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
        return false;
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
        return false;
    }
    m_allItemsSet = std::move(loaded);
    m_allItemsDictionary = std::move(dictionary);
    return true;
}

const TVKInnerLibraryItemsHelper::Items &TVKInnerLibraryItemsHelper::allItemsSet() const
{
    static const Items none;
    return m_allItemsSet ? *m_allItemsSet : none;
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
            progressBlock(quint64((k + 1) * slice), total);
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

// --- The shown list
// ---------------------------------------------------------------------------------------

void TVKInnerLibraryItemsHelper::filterAndSortForItem(
    TVKGeneralSidebarItemProtocol *item, const QList<TVKSortDescriptor> &sortDescriptors)
{
    m_filteredAndSortedItems.clear();
    if (item && !allItemsSet().empty()
        && qsizetype(allItemsSet().size()) == m_allItemsDictionary.size()) {
        std::optional<Items> filtered = item->filterAllItems(allItemsSet(), m_allItemsDictionary,
                                                             innerLibraryViewController());
        if (filtered && !filtered->empty()) {
            // A row that breaks its contract with a null entry must not bring the list down.
            std::erase(*filtered, nullptr);
            m_filteredAndSortedItems = std::move(*filtered);
            sortItems(&m_filteredAndSortedItems, sortDescriptors);
        }
    }
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

void TVKInnerLibraryItemsHelper::sortExistingFilteredItems(
    const QList<TVKSortDescriptor> &sortDescriptors)
{
    sortItems(&m_filteredAndSortedItems, sortDescriptors);
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

void TVKInnerLibraryItemsHelper::applySearchFilterString(const QString &searchFilterString)
{
    m_searchFilterString = searchFilterString;
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

void TVKInnerLibraryItemsHelper::
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString()
{
    m_searchedItems.clear();
    if (m_searchFilterString.isEmpty()) {
        m_shown = Shown::Filtered;
        return;
    }
    TVKInnerLibraryControllerInterface *controller = innerLibraryViewController();
    QLM_ASSERT(controller, u"ilvc expected"_s);
    Attributes attributes;
    platform::Error error;
    if (!readAttributes(m_innerLibraryViewController.data(), &attributes, false, &error)) {
        QLM_ERROR(u"Unable to obtain attribute uuids and types. Error: "_s + errorText(error));
        controller->genericShouldNotHaveOccurredModalAlert();
        m_shown = Shown::Nothing;
        return;
    }
    std::vector<QLMResolvedKey> textAttributes;
    for (qsizetype i = 0; i < attributes.uuidStrings.size(); ++i) {
        if (attributes.types.at(i) == kTextTypeIdentifier) {
            textAttributes.push_back(TVKItem::resolveKey(attributes.uuidStrings.at(i)));
        }
    }

    // Case-insensitive and nothing else: diacritics and character widths count.
    const QStringMatcher matcher(m_searchFilterString, Qt::CaseInsensitive);
    const auto contains = [&matcher](QStringView text) {
        return !text.isEmpty() && matcher.indexIn(text) >= 0;
    };
    // Each text of an item lies in a heap block of its own, and the items, in the list's order,
    // lie anywhere in memory; read one after the other, every text is a wait for memory, which
    // took half the time of a search in a list sorted by name. So the items are searched in
    // blocks: first the texts of the block's text attributes are looked up, by the items' own
    // prefetching walk; then, while one item is searched, the loop asks for the fields of the
    // item kItemAhead ahead and for the characters of the item kTextsAhead ahead, whose fields
    // have arrived by then. Only prefetches look ahead: a plain read of memory that has not
    // arrived would hold the loop up as long as the wait it is meant to hide.
    constexpr size_t kBlock = 1024;
    constexpr size_t kItemAhead = 16;
    constexpr size_t kTextsAhead = 8;
    const auto prefetchText = [](QStringView text) { __builtin_prefetch(text.data()); };
    const size_t attributeCount = textAttributes.size();
    // Null views for the texts an item does not have.
    std::vector<QStringView> attributeTexts(kBlock * attributeCount);
    const std::span<const std::shared_ptr<TVKItem>> all(m_filteredAndSortedItems);
    for (size_t start = 0; start < all.size(); start += kBlock) {
        const std::span<const std::shared_ptr<TVKItem>> block
            = all.subspan(start, std::min(kBlock, all.size() - start));
        const size_t count = block.size();
        // Item i's text of attribute k at i * attributeCount + k; null when it has none.
        std::fill(attributeTexts.begin(), attributeTexts.end(), QStringView());
        for (size_t k = 0; k < attributeCount; ++k) {
            TVKItem::forEachStoredAttributeValue(
                block, textAttributes[k],
                [&attributeTexts, attributeCount, k](size_t i,
                                                     const TVKItem::StoredAttributeValue &value) {
                    // Only a text with characters can hold the pattern.
                    if (value.kind() == TVKItem::StoredAttributeValue::Kind::Text) {
                        attributeTexts[i * attributeCount + k] = value.text();
                    }
                });
        }
        for (size_t i = 0; i < count; ++i) {
            // The file name is mostly composed of the name and the extension; one that is not
            // is a text that only a copy would reach, so it is not asked for.
            if (i + kItemAhead < count) {
                prefetchItem(block[i + kItemAhead].get());
            }
            if (i + kTextsAhead < count) {
                const TVKItem &ahead = *block[i + kTextsAhead];
                prefetchText(ahead.nameView());
                prefetchText(ahead.lastResolvedFileExtensionView());
                prefetchText(ahead.lastResolvedFilePathView());
                for (size_t k = 0; k < attributeCount; ++k) {
                    if (const QStringView text
                        = attributeTexts[(i + kTextsAhead) * attributeCount + k];
                        !text.isNull()) {
                        prefetchText(text);
                    }
                }
            }
            const TVKItem &item = *block[i];
            bool admitted = item.nameOrLastResolvedFileNameContains(matcher)
                || contains(item.lastResolvedFilePathView());
            for (size_t k = 0; !admitted && k < attributeCount; ++k) {
                admitted = contains(attributeTexts[i * attributeCount + k]);
            }
            if (admitted) {
                m_searchedItems.push_back(block[i]);
            }
        }
    }
    m_shown = Shown::Searched;
}

const Items &TVKInnerLibraryItemsHelper::filteredAndSortedItemsPossiblySearchFiltered() const
{
    static const Items none;
    switch (m_shown) {
    case Shown::Filtered:
        return m_filteredAndSortedItems;
    case Shown::Searched:
        return m_searchedItems;
    case Shown::NotBuilt:
    case Shown::Nothing:
        break;
    }
    return none;
}

bool TVKInnerLibraryItemsHelper::atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent() const
{
    return std::any_of(
        m_filteredAndSortedItems.cbegin(), m_filteredAndSortedItems.cend(),
        [](const std::shared_ptr<TVKItem> &item) { return !item->lastResolvedExistenceStatus(); });
}

void TVKInnerLibraryItemsHelper::sortItems(Items *items,
                                           const QList<TVKSortDescriptor> &sortDescriptors)
{
    if (sortDescriptors.isEmpty() || items->size() < 2) {
        return;
    }
    // Both localized comparisons are the program's one collation, which also orders library and
    // attribute names, so that a name sorts alike in the item list and in the menus.
    const platform::Collation collation;
    std::vector<SortColumn> columns;
    columns.reserve(size_t(sortDescriptors.size()));
    for (const TVKSortDescriptor &descriptor : sortDescriptors) {
        columns.emplace_back(descriptor, &collation).fill(*items);
    }

    // The columns whose values are all of one kind compare without looking at kinds; a column
    // of nil values orders nothing.
    struct UniformColumn
    {
        SortColumn::Uniform kind;
        bool ascending;
        const double *doubles;
        const QString *texts;
        const platform::Collation::SortKey *sortKeys;
    };
    std::vector<UniformColumn> uniformColumns;
    bool allUniform = true;
    for (const SortColumn &column : columns) {
        const SortColumn::Uniform kind = column.uniform();
        allUniform = allUniform && kind != SortColumn::Uniform::Mixed;
        if (kind != SortColumn::Uniform::Nil) {
            uniformColumns.push_back({kind, column.ascending(), column.doubles().data(),
                                      column.texts().data(), column.sortKeys().data()});
        }
    }
    if (allUniform && uniformColumns.empty()) {
        return;
    }

    std::vector<quint32> order(items->size());
    std::iota(order.begin(), order.end(), quint32(0));
    const double *keys = columns.size() == 1 ? columns.front().uniformDoubles() : nullptr;
    if (keys && columns.front().ascending()) {
        // One column of numbers or of dates: no kinds to tell apart, one comparison of doubles.
        std::stable_sort(order.begin(), order.end(),
                         [keys](quint32 a, quint32 b) { return keys[a] < keys[b]; });
    } else if (keys) {
        std::stable_sort(order.begin(), order.end(),
                         [keys](quint32 a, quint32 b) { return keys[b] < keys[a]; });
    } else if (allUniform) {
        std::stable_sort(order.begin(), order.end(), [&uniformColumns](quint32 a, quint32 b) {
            for (const UniformColumn &column : uniformColumns) {
                int result = 0;
                switch (column.kind) {
                case SortColumn::Uniform::Doubles:
                    result = compareNumbers(column.doubles[a], column.doubles[b]);
                    break;
                case SortColumn::Uniform::Texts:
                    result = column.texts[a].compare(column.texts[b]);
                    break;
                case SortColumn::Uniform::SortKeys:
                    result = column.sortKeys[a].compare(column.sortKeys[b]);
                    break;
                case SortColumn::Uniform::Nil:
                case SortColumn::Uniform::Mixed:
                    break;
                }
                if (result != 0) {
                    return column.ascending ? result < 0 : result > 0;
                }
            }
            return false;
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&columns](quint32 a, quint32 b) {
            for (const SortColumn &column : columns) {
                const int result = column.compare(a, b);
                if (result != 0) {
                    return result < 0;
                }
            }
            return false;
        });
    }

    // The items are taken in random order from an array larger than the processor's caches
    // (16 bytes each): asking for them 16 ahead hides most of the wait.
    constexpr size_t kAhead = 16;
    const size_t count = order.size();
    Items sorted;
    sorted.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            __builtin_prefetch(items->data() + order[i + kAhead], 1);
        }
        sorted.push_back(std::move((*items)[order[i]]));
    }
    items->swap(sorted);
}

// --- Undoable changes
// ------------------------------------------------------------------------------------

void TVKInnerLibraryItemsHelper::
    recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(
        const QVariant &value, const QList<quint64> &itemIds, const QString &key)
{
    if (itemIds.isEmpty()) {
        QLM_WARNING(u"No item ids. Should probably never occur."_s);
        return;
    }
    recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValues(
        QVariantList(itemIds.size(), value), itemIds, key);
}

void TVKInnerLibraryItemsHelper::
    recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValues(
        const QVariantList &values, const QList<quint64> &itemIds, const QString &key)
{
    QLM_ASSERT(values.size() == itemIds.size(), u"same count expected"_s);
    const QLMResolvedKey resolvedKey = TVKItem::resolveKey(key);
    QList<quint64> ids;
    QVariantList oldValues;
    bool changed = false;
    for (qsizetype i = 0; i < itemIds.size(); ++i) {
        const std::shared_ptr<TVKItem> item = m_allItemsDictionary.value(itemIds.at(i));
        if (!item) {
            QLM_WARNING(u"Item with id "_s + QString::number(itemIds.at(i))
                        + u" not found. Should probably never happen."_s);
            continue;
        }
        const QVariant oldValue = item->valueForResolvedKey(resolvedKey);
        ids.append(itemIds.at(i));
        oldValues.append(oldValue);
        // Whether storing the value changes nothing, by the rule of TVKItem's setters.
        if (platform::ValueEquality::isEqual(oldValue, values.at(i))) {
            continue;
        }
        item->setValue(values.at(i), resolvedKey);
        // A value that the item refused (a read-only key, a value of the wrong kind) changed
        // nothing and needs no undo step.
        if (!platform::ValueEquality::isEqual(oldValue, item->valueForResolvedKey(resolvedKey))) {
            changed = true;
        }
    }
    if (!changed) {
        return;
    }

    TVKInnerLibraryControllerInterface *controller = innerLibraryViewController();
    if (!controller) {
        return;
    }
    if (platform::UndoManager *undoManager = controller->undoManager()) {
        const std::weak_ptr<int> alive = m_lifeToken;
        undoManager->registerUndoWithTarget(this, [this, alive, oldValues, ids, key] {
            if (!alive.expired()) {
                recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValues(oldValues,
                                                                                        ids, key);
            }
        });
        undoManager->setActionName(actionNameForKey(key, controller));
    }
    controller->refreshValuesOfExistingTextFieldsInRightPane();
}

QString TVKInnerLibraryItemsHelper::actionNameForKey(const QString &key,
                                                     TVKInnerLibraryControllerInterface *controller)
{
    if (!QLMUuid::isUuidString(key)) {
        return changeActionName(capitalizedString(key));
    }
    Attributes attributes;
    platform::Error error;
    if (!readAttributes(m_innerLibraryViewController.data(), &attributes, true, &error)) {
        QLM_ERROR(u"Unable to obtain attribute uuids and names. Error: "_s + errorText(error));
        controller->genericShouldNotHaveOccurredModalAlert();
        return QString();
    }
    const qsizetype index = attributes.uuidStrings.indexOf(key);
    if (index < 0) {
        QLM_ERROR(u"uuidStrings should contain key."_s);
        controller->genericShouldNotHaveOccurredModalAlert();
        return QString();
    }
    return changeActionName(attributes.names.at(index));
}
