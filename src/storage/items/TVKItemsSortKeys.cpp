#include "storage/items/TVKItemsSortKeys.h"

#include "platform/Collation.h"
#include "storage/items/TVKItem.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <span>

namespace {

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

bool isCancelled(const std::atomic<bool> *cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

// A stable sort of `order` by `less` whose runs are sorted and then merged pairwise on the
// loop's threads; each merge is cut into pieces at the places where its two runs interleave
// (the first run's element decides a tie, as std::merge does), so that every level of merging
// keeps all threads busy. The result is std::stable_sort's: a stable sort has only one.
template<typename Less>
void stableSort(std::vector<quint32> &order, const Less &less, const TVKItemsSortKeys::Loop &loop,
                const std::atomic<bool> *cancelled, TVKItemsSortKeys::Algorithm algorithm)
{
    if (algorithm == TVKItemsSortKeys::Algorithm::StableSort) {
        std::stable_sort(order.begin(), order.end(), less);
        return;
    }
    const std::size_t count = order.size();
    // Runs of at least 16,384 indices, at most 64 of them: a power of two.
    constexpr std::size_t kShortestRun = 16384;
    constexpr std::size_t kMostRuns = 64;
    std::size_t runs = 1;
    while (runs < kMostRuns && runs * 2 * kShortestRun <= count) {
        runs *= 2;
    }
    if (runs == 1) {
        std::stable_sort(order.begin(), order.end(), less);
        return;
    }
    const auto bound = [count, runs](std::size_t run) { return count * run / runs; };
    loop(runs, [&](std::size_t run) {
        if (!isCancelled(cancelled)) {
            std::stable_sort(order.begin() + qsizetype(bound(run)),
                             order.begin() + qsizetype(bound(run + 1)), less);
        }
    });
    std::vector<quint32> buffer(count);
    std::vector<quint32> *from = &order;
    std::vector<quint32> *to = &buffer;
    for (std::size_t width = 1; width < runs; width *= 2) {
        // `runs` pieces at every level: 2 * width of them per merge of two runs.
        const std::size_t pieces = 2 * width;
        loop(runs, [&](std::size_t task) {
            if (isCancelled(cancelled)) {
                return;
            }
            const std::size_t pair = task / pieces;
            const std::size_t piece = task % pieces;
            const std::size_t a0 = bound(pair * 2 * width);
            const std::size_t a1 = bound(pair * 2 * width + width);
            const std::size_t b1 = bound(pair * 2 * width + 2 * width);
            const quint32 *source = from->data();
            // Cut the first run evenly; the second where the cut elements would go. Runs are
            // never empty, so every cut below a1 names an element of the first run.
            const std::size_t aBegin = a0 + (a1 - a0) * piece / pieces;
            const std::size_t aEnd = a0 + (a1 - a0) * (piece + 1) / pieces;
            const auto cut = [&](std::size_t a) {
                return std::size_t(std::lower_bound(source + a1, source + b1, source[a], less)
                                   - source);
            };
            const std::size_t bBegin = piece == 0 ? a1 : cut(aBegin);
            const std::size_t bEnd = piece + 1 == pieces ? b1 : cut(aEnd);
            std::merge(source + aBegin, source + aEnd, source + bBegin, source + bEnd,
                       to->data() + aBegin + (bBegin - a1), less);
        });
        std::swap(from, to);
    }
    if (from != &order) {
        order.swap(buffer);
    }
}

} // namespace

// One descriptor's values of the items being sorted, copied once per item.
//
// Numbers and dates are compared as doubles while every one of them is exact as a double, which
// is what a column of our number and date attributes always holds: the x87 long double is 16
// bytes and slow to load and compare, and with doubles a sort of 100,000 numbers takes about
// half the time. They are read as long doubles (slices of items are read at once, and any of
// them may hold an integer beyond 2^53) and made doubles when no value needs more.
class TVKItemsSortKeys::Column
{
public:
    explicit Column(const TVKSortDescriptor &descriptor)
        : m_key(TVKItem::resolveKey(descriptor.key))
        , m_ascending(descriptor.ascending)
        , m_comparison(descriptor.comparison)
        , m_locale(QLocale().collation())
    {
    }

    // What the sort compares when every value of the column has the same kind: doubles, texts
    // or sort keys, or nothing (all nil); Mixed when kinds differ or a number needs the long
    // double.
    enum class Uniform : quint8 { Nil, Doubles, Texts, SortKeys, Mixed };

    void prepare(std::size_t count)
    {
        m_ranks.assign(count, NilRank);
        const bool property = m_key.kind == QLMResolvedKey::Kind::Property;
        const auto builtIn = static_cast<TVKItem::Property>(m_key.property);
        using Property = TVKItem::Property;
        const bool textProperty = property
            && (builtIn == Property::Name || builtIn == Property::LastResolvedFileExtension
                || builtIn == Property::LastResolvedFileName
                || builtIn == Property::LastResolvedFilePath);
        // A built-in key holds one kind of value; an attribute may hold any.
        if (!textProperty) {
            m_numbers.assign(count, 0);
        }
        if (!property || textProperty) {
            m_texts.assign(count, QString());
        }
    }

    // Reads the values of the items at `rows`, those at `first` and after of the sort.
    void read(const TVKItemsStore &items, std::span<const TVKItemsStore::Row> rows,
              std::size_t first)
    {
        const auto itemAt
            = [&items, rows](std::size_t i) -> const TVKItem & { return items.item(rows[i]); };
        if (m_key.kind == QLMResolvedKey::Kind::Attribute) {
            // Read in place: a copy of every QVariant costs as much as the rest of the reading.
            TVKItem::forEachStoredAttributeValue(
                rows.size(), itemAt, m_key,
                [this, first](size_t i, const TVKItem::StoredAttributeValue &value) {
                    put(first + i, value);
                });
        } else if (m_key.kind == QLMResolvedKey::Kind::Property && m_key.property >= 0
                   && m_key.property < TVKItem::kPropertyCount) {
            const auto property = static_cast<TVKItem::Property>(m_key.property);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                readProperty(first + i, itemAt(i), property);
            }
        } else {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                put(first + i, itemAt(i).valueForResolvedKey(m_key));
            }
        }
    }

    // After every slice was read: the kind all values share, and the doubles when they are
    // exact. Then the sort keys of the texts for a localized comparison, slice by slice, each
    // slice with a collation of its own (a Collation serves one thread at a time).
    void finishReading(const Loop &loop, const std::atomic<bool> *cancelled)
    {
        const std::size_t count = m_ranks.size();
        m_uniformRank = count > 0 ? m_ranks[0] : quint8(NilRank);
        bool hasNumbers = false;
        bool hasTexts = false;
        for (std::size_t i = 0; i < count; ++i) {
            const quint8 rank = m_ranks[i];
            if (rank != m_uniformRank) {
                m_uniformRank = OtherRank;
            }
            hasNumbers = hasNumbers || rank == NumberRank || rank == DateRank;
            hasTexts = hasTexts || rank == TextRank;
        }
        if (!hasNumbers) {
            m_numbers = {};
        } else if (!m_inexact.load()) {
            m_doubles.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                m_doubles[i] = static_cast<double>(m_numbers[i]);
            }
            m_numbers = {};
        }
        if (!hasTexts) {
            m_texts = {};
        } else if (m_comparison != TVKSortComparison::Plain) {
            m_sortKeys.resize(count);
            loop(TVKItemsSortKeys::slicesOf(count), [this, count, cancelled](std::size_t slice) {
                if (isCancelled(cancelled)) {
                    return;
                }
                // Both localized comparisons are the program's one collation, which also orders
                // library and attribute names, so that a name sorts alike in the item list and
                // in the menus.
                const platform::Collation collation(m_locale);
                const std::size_t end = std::min(count, (slice + 1) * TVKItemsSortKeys::kSliceSize);
                for (std::size_t i = slice * TVKItemsSortKeys::kSliceSize; i < end; ++i) {
                    if (m_ranks[i] == TextRank) {
                        m_sortKeys[i] = collation.sortKey(m_texts[i]);
                    }
                }
            });
            m_texts = {};
        }
    }

    bool ascending() const { return m_ascending; }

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
    const double *doubles() const { return m_doubles.data(); }
    const QString *texts() const { return m_texts.data(); }
    const platform::Collation::SortKey *sortKeys() const { return m_sortKeys.data(); }

    // <0, 0 or >0 for the items at `a` and `b`, in the descriptor's direction.
    int compare(quint32 a, quint32 b) const
    {
        const int result = compareAscending(a, b);
        return m_ascending ? result : -result;
    }

private:
    // The built-in values, read from the items' fields: the values that valueForResolvedKey
    // gives, without a QVariant made and destroyed for each.
    void readProperty(std::size_t i, const TVKItem &item, TVKItem::Property property)
    {
        using Property = TVKItem::Property;
        switch (property) {
        case Property::ItemId:
            setInteger(i, NumberRank, item.itemId());
            return;
        case Property::Name:
            putText(i, item.name());
            return;
        case Property::DateAdded:
            putDate(i, item.dateAdded());
            return;
        case Property::LastResolvedExistenceStatus:
            // A flag compares as the number 0 or 1, as put() takes a boolean.
            setDouble(i, NumberRank, item.lastResolvedExistenceStatus() ? 1 : 0);
            return;
        case Property::LastResolvedFileContentModificationDate:
            putDate(i, item.lastResolvedFileContentModificationDate());
            return;
        case Property::LastResolvedFileCreationDate:
            putDate(i, item.lastResolvedFileCreationDate());
            return;
        case Property::LastResolvedFileExtension:
            putText(i, item.lastResolvedFileExtension());
            return;
        case Property::LastResolvedFileName:
            putText(i, item.lastResolvedFileName());
            return;
        case Property::LastResolvedFilePath:
            putText(i, item.lastResolvedFilePath());
            return;
        case Property::LastResolvedFileSize:
            if (const std::optional<qint64> size = item.lastResolvedFileSize()) {
                setInteger(i, NumberRank, *size);
            }
            return;
        }
    }

    // A null text is nil; the empty text is a text.
    void putText(std::size_t i, const QString &text)
    {
        if (!text.isNull()) {
            m_ranks[i] = TextRank;
            m_texts[i] = text;
        }
    }

    void putDate(std::size_t i, const QDateTime &date)
    {
        if (date.isValid()) {
            setInteger(i, DateRank, date.toMSecsSinceEpoch());
        }
    }

    void put(std::size_t i, const TVKItem::StoredAttributeValue &value)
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
            m_ranks[i] = TextRank;
            m_texts[i] = value.string();
            return;
        case Kind::Other:
            put(i, value.other());
            return;
        }
    }

    void put(std::size_t i, const QVariant &value)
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
        case QMetaType::QDateTime:
            putDate(i, *static_cast<const QDateTime *>(value.constData()));
            return;
        case QMetaType::QString:
            m_ranks[i] = TextRank;
            m_texts[i] = *static_cast<const QString *>(value.constData());
            return;
        default:
            m_ranks[i] = OtherRank;
            return;
        }
    }

    void setDouble(std::size_t i, Rank rank, double number)
    {
        m_ranks[i] = rank;
        m_numbers[i] = number;
    }

    template<typename Integer>
    void setInteger(std::size_t i, Rank rank, Integer integer)
    {
        const auto exact = static_cast<long double>(integer);
        if (static_cast<long double>(static_cast<double>(integer)) != exact) {
            m_inexact.store(true, std::memory_order_relaxed);
        }
        m_ranks[i] = rank;
        m_numbers[i] = exact;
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
    // The locale whose collation orders texts, taken where the sort was asked for: the slices'
    // collations, made on other threads, must all be the same one.
    QLocale m_locale;
    // The rank that every value has, or OtherRank when they differ.
    quint8 m_uniformRank = OtherRank;
    // Set by a reader that met an integer that a double cannot hold.
    std::atomic<bool> m_inexact = false;
    std::vector<quint8> m_ranks;
    // Numbers and dates (milliseconds since 1970): long doubles while reading, then doubles
    // unless one is not exact as a double (m_numbers then stays, m_doubles empty).
    std::vector<long double> m_numbers;
    std::vector<double> m_doubles;
    std::vector<QString> m_texts;
    std::vector<platform::Collation::SortKey> m_sortKeys;
};

TVKItemsSortKeys::TVKItemsSortKeys(const QList<TVKSortDescriptor> &descriptors)
{
    m_columns.reserve(std::size_t(descriptors.size()));
    for (const TVKSortDescriptor &descriptor : descriptors) {
        m_columns.push_back(std::make_unique<Column>(descriptor));
    }
}

TVKItemsSortKeys::~TVKItemsSortKeys() = default;

TVKItemsSortKeys::Loop TVKItemsSortKeys::sequentialLoop()
{
    return [](std::size_t count, const std::function<void(std::size_t)> &body) {
        for (std::size_t i = 0; i < count; ++i) {
            body(i);
        }
    };
}

void TVKItemsSortKeys::read(const TVKItemsStore &items, const Rows &rows, const Loop &loop)
{
    beginReading(items, rows);
    loop(sliceCount(), [this](std::size_t slice) { readSlice(slice); });
}

void TVKItemsSortKeys::beginReading(const TVKItemsStore &items, const Rows &rows)
{
    m_items = &items;
    m_rows = &rows;
    m_count = rows.size();
    if (m_count < 2) {
        return;
    }
    for (const std::unique_ptr<Column> &column : m_columns) {
        column->prepare(m_count);
    }
}

std::size_t TVKItemsSortKeys::sliceCount() const
{
    // One item or none orders nothing and is not read.
    return m_count < 2 || m_columns.empty() ? 0 : TVKItemsSortKeys::slicesOf(m_count);
}

void TVKItemsSortKeys::readSlice(std::size_t slice)
{
    const std::size_t first = slice * TVKItemsSortKeys::kSliceSize;
    const auto part = std::span<const TVKItemsStore::Row>(*m_rows).subspan(
        first, std::min(TVKItemsSortKeys::kSliceSize, m_count - first));
    for (const std::unique_ptr<Column> &column : m_columns) {
        column->read(*m_items, part, first);
    }
}

std::vector<quint32> TVKItemsSortKeys::order(const Loop &loop, const std::atomic<bool> *cancelled,
                                             Algorithm algorithm)
{
    std::vector<quint32> indices = orderedIndices(loop, cancelled, algorithm);
    // The copies go here, on the thread that ordered them: for a million texts, the collation
    // keys alone are two million blocks to free.
    m_columns.clear();
    return indices;
}

std::vector<quint32> TVKItemsSortKeys::orderedIndices(const Loop &loop,
                                                      const std::atomic<bool> *cancelled,
                                                      Algorithm algorithm)
{
    m_items = nullptr;
    m_rows = nullptr;
    if (m_columns.empty() || m_count < 2) {
        return {};
    }
    for (const std::unique_ptr<Column> &column : m_columns) {
        column->finishReading(loop, cancelled);
    }
    if (isCancelled(cancelled)) {
        return {};
    }

    // The columns whose values are all of one kind compare without looking at kinds; a column
    // of nil values orders nothing.
    struct UniformColumn
    {
        Column::Uniform kind;
        bool ascending;
        const double *doubles;
        const QString *texts;
        const platform::Collation::SortKey *sortKeys;
    };
    std::vector<UniformColumn> uniformColumns;
    bool allUniform = true;
    for (const std::unique_ptr<Column> &column : m_columns) {
        const Column::Uniform kind = column->uniform();
        allUniform = allUniform && kind != Column::Uniform::Mixed;
        if (kind != Column::Uniform::Nil) {
            uniformColumns.push_back({kind, column->ascending(), column->doubles(), column->texts(),
                                      column->sortKeys()});
        }
    }
    if (allUniform && uniformColumns.empty()) {
        return {};
    }

    std::vector<quint32> order(m_count);
    std::iota(order.begin(), order.end(), quint32(0));
    const double *keys = uniformColumns.size() == 1 && allUniform
            && uniformColumns.front().kind == Column::Uniform::Doubles
        ? uniformColumns.front().doubles
        : nullptr;
    if (keys && uniformColumns.front().ascending) {
        // One column of numbers or of dates: no kinds to tell apart, one comparison of doubles.
        stableSort(
            order, [keys](quint32 a, quint32 b) { return keys[a] < keys[b]; }, loop, cancelled,
            algorithm);
    } else if (keys) {
        stableSort(
            order, [keys](quint32 a, quint32 b) { return keys[b] < keys[a]; }, loop, cancelled,
            algorithm);
    } else if (allUniform) {
        stableSort(
            order,
            [&uniformColumns](quint32 a, quint32 b) {
                for (const UniformColumn &column : uniformColumns) {
                    int result = 0;
                    switch (column.kind) {
                    case Column::Uniform::Doubles:
                        result = compareNumbers(column.doubles[a], column.doubles[b]);
                        break;
                    case Column::Uniform::Texts:
                        result = column.texts[a].compare(column.texts[b]);
                        break;
                    case Column::Uniform::SortKeys:
                        result = column.sortKeys[a].compare(column.sortKeys[b]);
                        break;
                    case Column::Uniform::Nil:
                    case Column::Uniform::Mixed:
                        break;
                    }
                    if (result != 0) {
                        return column.ascending ? result < 0 : result > 0;
                    }
                }
                return false;
            },
            loop, cancelled, algorithm);
    } else {
        stableSort(
            order,
            [this](quint32 a, quint32 b) {
                for (const std::unique_ptr<Column> &column : m_columns) {
                    const int result = column->compare(a, b);
                    if (result != 0) {
                        return result < 0;
                    }
                }
                return false;
            },
            loop, cancelled, algorithm);
    }
    if (isCancelled(cancelled)) {
        return {};
    }
    return order;
}

TVKItemsSortKeys::Rows TVKItemsSortKeys::permuted(const Rows &rows,
                                                  const std::vector<quint32> &order)
{
    Rows sorted;
    sorted.reserve(order.size());
    for (const quint32 index : order) {
        sorted.push_back(rows[index]);
    }
    return sorted;
}

void TVKItemsSortKeys::sortItems(const TVKItemsStore &items, Rows *rows,
                                 const QList<TVKSortDescriptor> &descriptors)
{
    if (descriptors.isEmpty() || rows->size() < 2) {
        return;
    }
    const Loop loop = sequentialLoop();
    TVKItemsSortKeys keys(descriptors);
    keys.read(items, *rows, loop);
    const std::vector<quint32> order = keys.order(loop);
    if (!order.empty()) {
        *rows = permuted(*rows, order);
    }
}
