/*
 * Packs an item's attribute values into one heap block of compact cells and interns the attribute
 * keys they refer to. A process-wide table gives each distinct key text a number, and a cell
 * stores that number together with the kind of its value. Values arrive as a span of entries or
 * one by one through a row buffer that is used again for the next row, and reading builds a
 * QVariant from the cell. A cell owns its text block or heap QVariant by raw pointer, so cells are
 * relocated by copying their bytes, and afterwards just one of the two places may be destroyed.
 */
#include "storage/items/TVKItemAttributeValues.h"

#include "platform/Log.h"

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

// The kind takes the low 4 bits of m_keyAndKind and the key number the 28 bits above: key 5 with
// Kind::Double (1) is stored as (5 << 4) | 1 = 81.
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

    // Equal texts get the same address and number, because the lookup and the append happen under
    // one lock.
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
        // The relaxed load is enough, as blocks are stored only under the mutex held here. The
        // release store pairs with the acquire loads in slot() and number(), so a reader that sees
        // the pointer also sees constructed strings.
        if (!keys) {
            keys = new QString[size_t(kFirstBlockSize) << block];
            m_blocks[block].store(keys, std::memory_order_release);
        }
        // The block may already be visible to other threads, but this slot's number and address
        // leave the method only once the text is in place.
        keys[index] = key;
        m_numbers.emplace(key, number);
        ++m_count;
        return keys + index;
    }

    // `number` must have been handed out by intern(); it is not checked here.
    const QString *slot(quint32 number) const
    {
        const auto [block, index] = position(number);
        return m_blocks[block].load(std::memory_order_acquire) + index;
    }

    // The number of `key` when it is one of the table's keys.
    std::optional<quint32> number(const QString *key) const
    {
        // std::less orders pointers into unrelated arrays, for which the built-in < promises no
        // result.
        const std::less<const QString *> before;
        // Tests addresses and reads no text, so it needs no lock; an equal string stored outside
        // the blocks is not found.
        for (int block = 0; block < kBlockCount; ++block) {
            const QString *keys = m_blocks[block].load(std::memory_order_acquire);
            const size_t size = size_t(kFirstBlockSize) << block;
            if (keys && !before(key, keys) && before(key, keys + size)) {
                // The inverse of position(): index 5 of block 1 is 1024 * (2 - 1) + 5 = 1029.
                return quint32(kFirstBlockSize * ((1u << block) - 1) + quint32(key - keys));
            }
        }
        return std::nullopt;
    }

private:
    // Block b holds the numbers from 1024 * (2^b - 1) on.
    static std::pair<int, quint32> position(quint32 number)
    {
        // For number 1029, scaled is 1029 / 1024 + 1 = 2, whose bit width of 2 gives block 1, and
        // the index is 1029 - 1024 = 5.
        const quint32 scaled = number / kFirstBlockSize + 1;
        const int block = int(std::bit_width(scaled)) - 1;
        // scaled >= 1, so block >= 0.
        // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
        return {block, number - kFirstBlockSize * ((1u << block) - 1)};
    }

    // Guards m_numbers, m_count and the filling of blocks; the lock-free readers touch only
    // m_blocks.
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
        // An invalid QVariant, which construct() turns into Undecoded again.
        return {};
    case Kind::Double:
        return QVariant(m_double);
    case Kind::LongLong:
        return QVariant(qlonglong(m_integer));
    case Kind::Int:
        // Narrowing loses nothing, since construct() fills an Int cell from an int.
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
        return TVKItemText::view(m_text);
    }
    // The pointer is not null, so the view is empty without being null.
    return QStringView(u"", 0);
}

QString TVKItemAttributeValues::Cell::string() const
{
    if (kind() != Kind::Text) {
        return QStringLiteral("");
    }
    return TVKItemText::string(m_text);
}

// Overwrites the cell without looking at what it held, so the cell must be raw memory or already
// destroyed. The type must match exactly for a compact kind; nothing is converted, and a type
// without a case of its own goes to the heap as Other.
void TVKItemAttributeValues::Cell::construct(Cell *cell, quint32 keyNumber, QVariant &&value)
{
    const auto set = [cell, keyNumber](Kind kind) {
        cell->m_keyAndKind = (keyNumber << kKindBits) | quint32(kind);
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
        // Only milliseconds are kept for a UtcDate, so an invalid date or one with another time
        // spec falls through to Other, which preserves it whole.
        if (date.isValid() && date.timeSpec() == Qt::UTC) {
            set(Kind::UtcDate);
            cell->m_integer = date.toMSecsSinceEpoch();
            return;
        }
        break;
    }
    case QMetaType::QString: {
        const auto &text = *static_cast<const QString *>(value.constData());
        // A null string is kept as Other, because EmptyText reads back as a "" that is not null.
        if (text.isNull()) {
            break;
        }
        if (text.isEmpty()) {
            set(Kind::EmptyText);
            cell->m_integer = 0;
            return;
        }
        constructText(cell, keyNumber, TVKItemText(text));
        return;
    }
    default:
        break;
    }
    set(Kind::Other);
    cell->m_other = new QVariant(std::move(value));
}

// The text's block passes from the parameter to the cell, which holds it until destroy() adopts it
// back.
void TVKItemAttributeValues::Cell::constructText(Cell *cell, quint32 keyNumber, TVKItemText text)
{
    cell->m_keyAndKind = (keyNumber << kKindBits) | quint32(Kind::Text);
    cell->m_text = text.release();
}

// Frees what the cell owns but leaves its kind and pointer as they were. The caller must overwrite
// or abandon the cell next, as a second call would free the same value again.
void TVKItemAttributeValues::Cell::destroy()
{
    switch (kind()) {
    case Kind::Text: {
        // Taken back, and let go of with the text.
        const TVKItemText text = TVKItemText::adopt(m_text);
        break;
    }
    case Kind::Other:
        delete m_other;
        break;
    default:
        break;
    }
}

// The count is set at once while the cells are still raw memory, so the caller has to fill all of
// them before release() walks over them. Three cells take 8 + 3 * 16 = 56 bytes.
TVKItemAttributeValues::Header *TVKItemAttributeValues::allocate(quint32 count)
{
    if (count == 0) {
        return nullptr;
    }
    static_assert(alignof(Header) >= alignof(Cell) && sizeof(Header) % alignof(Cell) == 0);
    void *memory = ::operator new(sizeof(Header) + size_t(count) * sizeof(Cell));
    auto *header = new (memory) Header;
    header->count = count;
    return header;
}

// Frees the memory only. insert() and erase() depend on this, since their new block has taken over
// what the old cells point to.
void TVKItemAttributeValues::deallocate(Header *header)
{
    ::operator delete(header);
}

// Without a block the count is 0 and deleting null does nothing, so an empty or moved-from object
// passes through unharmed.
void TVKItemAttributeValues::release()
{
    Cell *const first = cells();
    const quint32 n = count();
    for (quint32 i = 0; i < n; ++i) {
        first[i].destroy();
    }
    deallocate(std::exchange(m_header, nullptr));
}

// Cells follow the order of the entries, and a key listed twice gets two cells, unlike in
// RowCells. An empty span leaves m_header null.
TVKItemAttributeValues::TVKItemAttributeValues(std::span<Entry> entries)
{
    const auto n = quint32(entries.size());
    m_header = allocate(n);
    Cell *const first = cells();
    for (quint32 i = 0; i < n; ++i) {
        Cell::construct(first + i, keyNumber(entries[i].key), std::move(entries[i].value));
    }
}

TVKItemAttributeValues::RowCells::~RowCells()
{
    // Deallocating the buffer does not destroy cells, so those not taken are let go of first.
    clear();
    std::allocator<Cell>().deallocate(m_cells, m_capacity);
}

// Compares with the last cell only, so a repeated key is noticed only when it directly follows
// itself, which key order ensures. The cell returned is raw or destroyed, yet already counted, so
// the caller must fill it right away.
TVKItemAttributeValues::Cell *TVKItemAttributeValues::RowCells::slotFor(quint32 keyNumber,
                                                                        bool decoded)
{
    if (m_count > 0 && m_cells[m_count - 1].keyNumber() == keyNumber) {
        Cell &last = m_cells[m_count - 1];
        // If key 7 comes as 2.5 and then undecoded, 2.5 stays; in the other order, 2.5 takes the
        // undecoded cell's place.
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
        // The old cells are not destroyed, as the new buffer now owns their values.
        std::allocator<Cell>().deallocate(m_cells, m_capacity);
        m_cells = cells;
        m_capacity = capacity;
    }
    return m_cells + m_count++;
}

void TVKItemAttributeValues::RowCells::put(quint32 keyNumber, QVariant &&value)
{
    // Null comes back only for an undecoded repeat of a decoded key; the row then stays as it was.
    if (Cell *cell = slotFor(keyNumber, value.isValid())) {
        Cell::construct(cell, keyNumber, std::move(value));
    }
}

void TVKItemAttributeValues::RowCells::putNumber(quint32 keyNumber, double number)
{
    // Never null here, because slotFor() drops a value only when `decoded` is false.
    Cell *cell = slotFor(keyNumber, true);
    cell->m_keyAndKind = (keyNumber << kKindBits) | quint32(Kind::Double);
    cell->m_double = number;
}

void TVKItemAttributeValues::RowCells::putUtcDate(quint32 keyNumber, qint64 milliseconds)
{
    Cell *cell = slotFor(keyNumber, true);
    cell->m_keyAndKind = (keyNumber << kKindBits) | quint32(Kind::UtcDate);
    cell->m_integer = milliseconds;
}

void TVKItemAttributeValues::RowCells::putText(quint32 keyNumber, const TVKItemText &text)
{
    // An empty text has no block, and reading a Text cell goes straight to its block.
    Q_ASSERT(!text.isEmpty());
    Cell::constructText(slotFor(keyNumber, true), keyNumber, text);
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
    // Counted before allocating, because the block has the exact size. The copy below must apply
    // the same test, or cells of the block would stay unwritten. Of five cells with two undecoded,
    // three are kept.
    if (!withUndecoded) {
        kept = quint32(std::count_if(m_cells, m_cells + m_count,
                                     [](const Cell &cell) { return !cell.isUndecoded(); }));
    }
    TVKItemAttributeValues values;
    values.m_header = allocate(kept);
    // An undecoded cell holds nothing to let go of.
    std::copy_if(m_cells, m_cells + m_count, values.cells(), [withUndecoded](const Cell &cell) {
        return withUndecoded || !cell.isUndecoded();
    });
    // Forgets the cells without destroying them: the new block owns their values now.
    m_count = 0;
    return values;
}

TVKItemAttributeValues::TVKItemAttributeValues(TVKItemAttributeValues &&other) noexcept
    : m_header(std::exchange(other.m_header, nullptr))
{
}

TVKItemAttributeValues &TVKItemAttributeValues::operator=(TVKItemAttributeValues &&other) noexcept
{
    // Without this test, moving an object to itself would release its own values.
    if (this != &other) {
        release();
        m_header = std::exchange(other.m_header, nullptr);
    }
    return *this;
}

TVKItemAttributeValues::~TVKItemAttributeValues()
{
    release();
}

// Cells hold their texts by pointer, so a new block takes them over by copying their bytes.
const TVKItemAttributeValues::Cell *
TVKItemAttributeValues::insert(const Cell *position, const QString *key, const QVariant &value)
{
    Header *const old = m_header;
    Cell *const oldCells = cells();
    const quint32 n = count();
    // Taken while the old block is alive; `position` dangles after this call. For end() the index
    // is n, and the new cell is appended.
    const auto index = quint32(position - oldCells);
    m_header = allocate(n + 1);
    Cell *const fresh = cells();
    std::copy(oldCells, oldCells + index, fresh);
    // Works on a copy of the QVariant, since construct() may move from what it is given.
    Cell::construct(fresh + index, keyNumber(key), QVariant(value));
    std::copy(oldCells + index, oldCells + n, fresh + index + 1);
    deallocate(old);
    return fresh + index;
}

const TVKItemAttributeValues::Cell *TVKItemAttributeValues::erase(const Cell *position)
{
    Header *const old = m_header;
    Cell *const oldCells = cells();
    const quint32 n = count();
    // `position` must point at a cell, not at end().
    const auto index = quint32(position - oldCells);
    // Only the erased cell is destroyed; its neighbours live on in the new block.
    oldCells[index].destroy();
    // Erasing the only cell gives no block at all, so m_header becomes null.
    m_header = allocate(n - 1);
    Cell *const fresh = cells();
    std::copy(oldCells, oldCells + index, fresh);
    std::copy(oldCells + index + 1, oldCells + n, fresh + index);
    deallocate(old);
    return fresh + index;
}

void TVKItemAttributeValues::replace(const Cell *position, const QVariant &value)
{
    Cell &cell = cells()[position - cells()];
    // Read before the cell is rewritten, so the key stays the same. The block is kept, and
    // pointers to its cells stay valid.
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
    // intern() returns an address inside the table, so this second lookup finds a number.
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
