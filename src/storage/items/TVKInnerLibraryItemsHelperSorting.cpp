#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "platform/Collation.h"
#include "storage/items/TVKInnerLibraryItemsHelperInternals.h"
#include "storage/items/TVKItem.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

// Sorting the filtered items by the item list's sort descriptors.

namespace {

using Items = TVKInnerLibraryItemsHelper::Items;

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
    // gives, without a QVariant made and destroyed for each.
    void fillProperty(const Items &items, TVKItem::Property property)
    {
        using Property = TVKItem::Property;
        const auto each = [this, &items](auto read, auto store) {
            for (size_t i = 0; i < m_count; ++i) {
                store(i, read(*items[i]));
            }
        };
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
                 [this](size_t i, quint64 id) { setInteger(i, NumberRank, id); });
            return;
        case Property::Name:
            each([](const TVKItem &item) { return item.name(); }, text);
            return;
        case Property::DateAdded:
            each([](const TVKItem &item) -> decltype(auto) { return item.dateAdded(); }, date);
            return;
        case Property::LastResolvedExistenceStatus:
            // A flag compares as the number 0 or 1, as put() takes a boolean.
            each([](const TVKItem &item) { return item.lastResolvedExistenceStatus(); },
                 [this](size_t i, bool flag) { setDouble(i, NumberRank, flag ? 1 : 0); });
            return;
        case Property::LastResolvedFileContentModificationDate:
            each(
                [](const TVKItem &item) -> decltype(auto) {
                    return item.lastResolvedFileContentModificationDate();
                },
                date);
            return;
        case Property::LastResolvedFileCreationDate:
            each(
                [](const TVKItem &item) -> decltype(auto) {
                    return item.lastResolvedFileCreationDate();
                },
                date);
            return;
        case Property::LastResolvedFileExtension:
            each([](const TVKItem &item) { return item.lastResolvedFileExtension(); }, text);
            return;
        case Property::LastResolvedFileName:
            // Composed for most items: a text of their own, not a field.
            each([](const TVKItem &item) { return item.lastResolvedFileName(); }, text);
            return;
        case Property::LastResolvedFilePath:
            each([](const TVKItem &item) { return item.lastResolvedFilePath(); }, text);
            return;
        case Property::LastResolvedFileSize:
            each([](const TVKItem &item) { return item.lastResolvedFileSize(); },
                 [this](size_t i, std::optional<qint64> size) {
                     if (size) {
                         setInteger(i, NumberRank, *size);
                     }
                 });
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

} // namespace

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

    const size_t count = order.size();
    Items sorted;
    sorted.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        sorted.push_back(std::move((*items)[order[i]]));
    }
    items->swap(sorted);
}
