#include "storage/items/TVKItemAttributeValues.h"

#include "platform/Log.h"
#include "storage/items/TVKPackedText.h"

#include <QDateTime>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

using Cell = TVKItemAttributeValues::Cell;
using Kind = Cell::Kind;

constexpr quint32 kKindBits = 4;
constexpr quint32 kKindMask = (1u << kKindBits) - 1;
static_assert(quint32(Kind::Other) <= kKindMask);

// Attribute keys, one copy per run, numbered in the order they come. A library has a few dozen
// attributes, so the keys stay few; they live in blocks that never move, the first of 1024 keys
// and each next one twice as large, so that a key's number finds its text without a lock.
class KeyTable
{
public:
    static constexpr quint32 kFirstBlockSize = 1024;
    // 2^28 keys in all, the numbers that a cell has room for.
    static constexpr int kBlockCount = 18;

    const QString *intern(const QString &key)
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_numbers.find(key);
        if (found != m_numbers.end()) {
            return slot(found->second);
        }
        const quint32 number = m_count;
        const auto [block, index] = position(number);
        QString *keys = m_blocks[block].load(std::memory_order_relaxed);
        if (!keys) {
            keys = new QString[size_t(kFirstBlockSize) << block];
            m_blocks[block].store(keys, std::memory_order_release);
        }
        keys[index] = key;
        m_numbers.emplace(key, number);
        ++m_count;
        return keys + index;
    }

    const QString *slot(quint32 number) const
    {
        const auto [block, index] = position(number);
        return m_blocks[block].load(std::memory_order_acquire) + index;
    }

    // The number of `key` when it is one of the table's keys.
    std::optional<quint32> number(const QString *key) const
    {
        const std::less<const QString *> before;
        for (int block = 0; block < kBlockCount; ++block) {
            const QString *keys = m_blocks[block].load(std::memory_order_acquire);
            const size_t size = size_t(kFirstBlockSize) << block;
            if (keys && !before(key, keys) && before(key, keys + size)) {
                return quint32(kFirstBlockSize * ((1u << block) - 1) + quint32(key - keys));
            }
        }
        return std::nullopt;
    }

private:
    // Block b holds the numbers from 1024 * (2^b - 1) on.
    static std::pair<int, quint32> position(quint32 number)
    {
        const quint32 scaled = number / kFirstBlockSize + 1;
        const int block = std::bit_width(scaled) - 1;
        return {block, number - kFirstBlockSize * ((1u << block) - 1)};
    }

    QMutex m_mutex;
    std::unordered_map<QString, quint32> m_numbers;
    quint32 m_count = 0;
    std::atomic<QString *> m_blocks[kBlockCount] = {};
};

KeyTable &keyTable()
{
    static KeyTable *table = new KeyTable; // never destroyed: items outlive static destruction
    return *table;
}

} // namespace

const QString *TVKItemAttributeValues::Cell::key() const
{
    return keyTable().slot(keyNumber());
}

QVariant TVKItemAttributeValues::Cell::value() const
{
    switch (kind()) {
    case Kind::Undecoded:
        return {};
    case Kind::Double:
        return QVariant(m_double);
    case Kind::LongLong:
        return QVariant(qlonglong(m_integer));
    case Kind::Int:
        return QVariant(int(m_integer));
    case Kind::Bool:
        return QVariant(m_integer != 0);
    case Kind::UtcDate:
        return QVariant(QDateTime::fromMSecsSinceEpoch(m_integer, Qt::UTC));
    case Kind::Text:
    case Kind::EmptyText:
        return QVariant(string());
    case Kind::Other:
        return *m_other;
    }
    return {};
}

QStringView TVKItemAttributeValues::Cell::text() const
{
    if (kind() == Kind::Text) {
        return TVKPackedText::view(m_text, m_size);
    }
    return QStringView(u"", 0);
}

QString TVKItemAttributeValues::Cell::string() const
{
    if (kind() != Kind::Text) {
        return QStringLiteral("");
    }
    return TVKPackedText::share(m_text, m_size);
}

void TVKItemAttributeValues::Cell::construct(Cell *cell, quint32 keyNumber, QVariant &&value)
{
    const auto set = [cell, keyNumber](Kind kind) {
        cell->m_keyAndKind = (keyNumber << kKindBits) | quint32(kind);
        cell->m_size = 0;
    };
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        set(Kind::Undecoded);
        cell->m_integer = 0;
        return;
    case QMetaType::Double:
        set(Kind::Double);
        cell->m_double = *static_cast<const double *>(value.constData());
        return;
    case QMetaType::LongLong:
        set(Kind::LongLong);
        cell->m_integer = *static_cast<const qlonglong *>(value.constData());
        return;
    case QMetaType::Int:
        set(Kind::Int);
        cell->m_integer = *static_cast<const int *>(value.constData());
        return;
    case QMetaType::Bool:
        set(Kind::Bool);
        cell->m_integer = *static_cast<const bool *>(value.constData()) ? 1 : 0;
        return;
    case QMetaType::QDateTime: {
        const auto &date = *static_cast<const QDateTime *>(value.constData());
        if (date.isValid() && date.timeSpec() == Qt::UTC) {
            set(Kind::UtcDate);
            cell->m_integer = date.toMSecsSinceEpoch();
            return;
        }
        break;
    }
    case QMetaType::QString: {
        const auto &text = *static_cast<const QString *>(value.constData());
        if (text.isNull()) {
            break;
        }
        if (text.isEmpty()) {
            set(Kind::EmptyText);
            cell->m_integer = 0;
            return;
        }
        if (text.size() > qsizetype(std::numeric_limits<quint32>::max())) {
            break;
        }
        set(Kind::Text);
        // Taken from the value, which the caller gives up: a copy would cost a reference count
        // up here and down again when the value is destroyed, for every text of a load.
        TVKPackedText::take(std::move(*static_cast<QString *>(value.data())), &cell->m_text,
                            &cell->m_size);
        return;
    }
    default:
        break;
    }
    set(Kind::Other);
    cell->m_other = new QVariant(std::move(value));
}

void TVKItemAttributeValues::Cell::destroy()
{
    switch (kind()) {
    case Kind::Text:
        TVKPackedText::release(m_text, m_size);
        break;
    case Kind::Other:
        delete m_other;
        break;
    default:
        break;
    }
}

TVKItemAttributeValues::Cell *TVKItemAttributeValues::allocate(quint32 count)
{
    if (count == 0) {
        return nullptr;
    }
    if (count < kCountInHeader) {
        return std::allocator<Cell>().allocate(count);
    }
    Cell *block = std::allocator<Cell>().allocate(size_t(count) + 1);
    block->m_size = count;
    return block + 1;
}

void TVKItemAttributeValues::deallocate(Cell *cells, quint32 count)
{
    if (count == 0) {
        return;
    }
    if (count < kCountInHeader) {
        std::allocator<Cell>().deallocate(cells, count);
    } else {
        std::allocator<Cell>().deallocate(cells - 1, size_t(count) + 1);
    }
}

void TVKItemAttributeValues::adopt(Cell *cells, quint32 count)
{
    Q_ASSERT((reinterpret_cast<quintptr>(cells) & kCountBits) == 0);
    m_bits = count == 0
        ? 0
        : reinterpret_cast<quintptr>(cells) | std::min<quintptr>(count, kCountInHeader);
}

void TVKItemAttributeValues::release()
{
    Cell *const first = cells();
    const quint32 n = count();
    for (quint32 i = 0; i < n; ++i) {
        first[i].destroy();
    }
    deallocate(first, n);
    m_bits = 0;
}

TVKItemAttributeValues::TVKItemAttributeValues(std::span<Entry> entries)
{
    const auto n = quint32(entries.size());
    Cell *const first = allocate(n);
    for (quint32 i = 0; i < n; ++i) {
        Cell::construct(first + i, keyNumber(entries[i].key), std::move(entries[i].value));
    }
    adopt(first, n);
}

TVKItemAttributeValues::RowCells::~RowCells()
{
    clear();
    std::allocator<Cell>().deallocate(m_cells, m_capacity);
}

TVKItemAttributeValues::Cell *TVKItemAttributeValues::RowCells::slotFor(quint32 keyNumber,
                                                                        bool decoded)
{
    if (m_count > 0 && m_cells[m_count - 1].keyNumber() == keyNumber) {
        Cell &last = m_cells[m_count - 1];
        if (!decoded && !last.isUndecoded()) {
            return nullptr;
        }
        last.destroy();
        return &last;
    }
    if (m_count == m_capacity) {
        // Cells hold their buffers by pointer, so a larger buffer takes them over by their bytes.
        const quint32 capacity = std::max<quint32>(8, 2 * m_capacity);
        Cell *const cells = std::allocator<Cell>().allocate(capacity);
        std::copy(m_cells, m_cells + m_count, cells);
        std::allocator<Cell>().deallocate(m_cells, m_capacity);
        m_cells = cells;
        m_capacity = capacity;
    }
    return m_cells + m_count++;
}

void TVKItemAttributeValues::RowCells::put(quint32 keyNumber, QVariant &&value)
{
    if (Cell *cell = slotFor(keyNumber, value.isValid())) {
        Cell::construct(cell, keyNumber, std::move(value));
    }
}

void TVKItemAttributeValues::RowCells::putNumber(quint32 keyNumber, double number)
{
    Cell *cell = slotFor(keyNumber, true);
    cell->m_keyAndKind = (keyNumber << kKindBits) | quint32(Kind::Double);
    cell->m_size = 0;
    cell->m_double = number;
}

void TVKItemAttributeValues::RowCells::putUtcDate(quint32 keyNumber, qint64 milliseconds)
{
    Cell *cell = slotFor(keyNumber, true);
    cell->m_keyAndKind = (keyNumber << kKindBits) | quint32(Kind::UtcDate);
    cell->m_size = 0;
    cell->m_integer = milliseconds;
}

void TVKItemAttributeValues::RowCells::clear()
{
    for (quint32 i = 0; i < m_count; ++i) {
        m_cells[i].destroy();
    }
    m_count = 0;
}

TVKItemAttributeValues TVKItemAttributeValues::RowCells::take(bool withUndecoded)
{
    quint32 kept = m_count;
    if (!withUndecoded) {
        kept = quint32(std::count_if(m_cells, m_cells + m_count,
                                     [](const Cell &cell) { return !cell.isUndecoded(); }));
    }
    TVKItemAttributeValues values;
    Cell *const block = allocate(kept);
    // An undecoded cell holds nothing to let go of.
    std::copy_if(m_cells, m_cells + m_count, block, [withUndecoded](const Cell &cell) {
        return withUndecoded || !cell.isUndecoded();
    });
    values.adopt(block, kept);
    m_count = 0;
    return values;
}

TVKItemAttributeValues::TVKItemAttributeValues(TVKItemAttributeValues &&other) noexcept
    : m_bits(std::exchange(other.m_bits, 0))
{
}

TVKItemAttributeValues &TVKItemAttributeValues::operator=(TVKItemAttributeValues &&other) noexcept
{
    if (this != &other) {
        release();
        m_bits = std::exchange(other.m_bits, 0);
    }
    return *this;
}

TVKItemAttributeValues::~TVKItemAttributeValues()
{
    release();
}

// Cells hold their buffers by pointer, so a new block takes them over by copying their bytes.
const TVKItemAttributeValues::Cell *
TVKItemAttributeValues::insert(const Cell *position, const QString *key, const QVariant &value)
{
    Cell *const old = cells();
    const quint32 n = count();
    const auto index = quint32(position - old);
    Cell *const fresh = allocate(n + 1);
    std::copy(old, old + index, fresh);
    Cell::construct(fresh + index, keyNumber(key), QVariant(value));
    std::copy(old + index, old + n, fresh + index + 1);
    deallocate(old, n);
    adopt(fresh, n + 1);
    return fresh + index;
}

const TVKItemAttributeValues::Cell *TVKItemAttributeValues::erase(const Cell *position)
{
    Cell *const old = cells();
    const quint32 n = count();
    const auto index = quint32(position - old);
    old[index].destroy();
    Cell *const fresh = allocate(n - 1);
    std::copy(old, old + index, fresh);
    std::copy(old + index + 1, old + n, fresh + index);
    deallocate(old, n);
    adopt(fresh, n - 1);
    return fresh + index;
}

void TVKItemAttributeValues::replace(const Cell *position, const QVariant &value)
{
    Cell &cell = cells()[position - cells()];
    const quint32 number = cell.keyNumber();
    cell.destroy();
    Cell::construct(&cell, number, QVariant(value));
}

quint32 TVKItemAttributeValues::keyNumber(const QString *internedKey)
{
    KeyTable &table = keyTable();
    if (const std::optional<quint32> number = table.number(internedKey)) {
        return *number;
    }
    // A caller's error; the key's text still finds its number.
    QLM_UNLIKELY_CONTINUE(u"Attribute key '" + *internedKey + u"' was not interned.");
    return *table.number(table.intern(*internedKey));
}

const QString *TVKItemAttributeValues::keyOfNumber(quint32 number)
{
    return keyTable().slot(number);
}

const QString *TVKItemAttributeValues::internedKey(const QString &key)
{
    return keyTable().intern(key);
}
