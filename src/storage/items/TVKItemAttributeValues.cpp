#include "storage/items/TVKItemAttributeValues.h"

#include <QDateTime>
#include <QMutex>

#include <atomic>
#include <bit>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

namespace {

using Cell = TVKItemAttributeValues::Cell;
using Kind = Cell::Kind;
using TextData = QTypedArrayData<char16_t>;

constexpr quint32 kKindBits = 4;
constexpr quint32 kKindMask = (1u << kKindBits) - 1;
static_assert(quint32(Kind::Other) <= kKindMask);

char16_t *textStart(QArrayData *data)
{
    return TextData::dataStart(data, alignof(TextData::AlignmentDummy));
}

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

    quint32 number(const QString *key) const
    {
        for (int block = 0; block < kBlockCount; ++block) {
            const QString *keys = m_blocks[block].load(std::memory_order_acquire);
            const size_t size = size_t(kFirstBlockSize) << block;
            if (keys && key >= keys && key < keys + size) {
                return quint32(kFirstBlockSize * ((1u << block) - 1) + quint32(key - keys));
            }
        }
        Q_UNREACHABLE();
        return 0;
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
        return QStringView(textStart(m_text), qsizetype(m_size));
    }
    return QStringView(u"", 0);
}

QString TVKItemAttributeValues::Cell::string() const
{
    if (kind() != Kind::Text) {
        return QStringLiteral("");
    }
    m_text->ref();
    return QString(QString::DataPointer(static_cast<TextData *>(m_text), textStart(m_text),
                                        qsizetype(m_size)));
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
        QString text = *static_cast<const QString *>(value.constData());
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
        // A buffer of its own whose characters start where its allocation puts them: a literal
        // or raw data has no buffer, and a text that grew at its front starts further on.
        if (!text.data_ptr().d_ptr() || text.data_ptr().freeSpaceAtBegin() != 0) {
            text = QString(text.constData(), text.size());
            if (!text.data_ptr().d_ptr() || text.data_ptr().freeSpaceAtBegin() != 0) {
                break;
            }
        }
        set(Kind::Text);
        QString::DataPointer &data = text.data_ptr();
        cell->m_size = quint32(data.size);
        cell->m_text = std::exchange(data.d, nullptr);
        data.ptr = nullptr;
        data.size = 0;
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
    case Kind::Text: {
        // Takes the reference over and lets it go.
        QString::DataPointer(static_cast<TextData *>(m_text), textStart(m_text), qsizetype(m_size));
        break;
    }
    case Kind::Other:
        delete m_other;
        break;
    default:
        break;
    }
}

TVKItemAttributeValues::Cell *TVKItemAttributeValues::allocate(size_t count)
{
    return count == 0 ? nullptr : std::allocator<Cell>().allocate(count);
}

void TVKItemAttributeValues::release()
{
    if (m_cells) {
        for (quint32 i = 0; i < m_count; ++i) {
            m_cells[i].destroy();
        }
        std::allocator<Cell>().deallocate(m_cells, m_count);
    }
    m_cells = nullptr;
    m_count = 0;
}

TVKItemAttributeValues::TVKItemAttributeValues(std::span<Entry> entries)
    : m_cells(allocate(entries.size()))
    , m_count(quint32(entries.size()))
{
    for (size_t i = 0; i < entries.size(); ++i) {
        Cell::construct(m_cells + i, keyNumber(entries[i].key), std::move(entries[i].value));
    }
}

TVKItemAttributeValues::TVKItemAttributeValues(TVKItemAttributeValues &&other) noexcept
    : m_cells(std::exchange(other.m_cells, nullptr))
    , m_count(std::exchange(other.m_count, 0))
{
}

TVKItemAttributeValues &TVKItemAttributeValues::operator=(TVKItemAttributeValues &&other) noexcept
{
    if (this != &other) {
        release();
        m_cells = std::exchange(other.m_cells, nullptr);
        m_count = std::exchange(other.m_count, 0);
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
    const size_t index = size_t(position - m_cells);
    Cell *cells = allocate(m_count + 1);
    std::copy(m_cells, m_cells + index, cells);
    Cell::construct(cells + index, keyNumber(key), QVariant(value));
    std::copy(m_cells + index, m_cells + m_count, cells + index + 1);
    if (m_cells) {
        std::allocator<Cell>().deallocate(m_cells, m_count);
    }
    m_cells = cells;
    ++m_count;
    return m_cells + index;
}

const TVKItemAttributeValues::Cell *TVKItemAttributeValues::erase(const Cell *position)
{
    const size_t index = size_t(position - m_cells);
    m_cells[index].destroy();
    Cell *cells = allocate(m_count - 1);
    std::copy(m_cells, m_cells + index, cells);
    std::copy(m_cells + index + 1, m_cells + m_count, cells + index);
    std::allocator<Cell>().deallocate(m_cells, m_count);
    m_cells = cells;
    --m_count;
    return m_cells + index;
}

void TVKItemAttributeValues::replace(const Cell *position, const QVariant &value)
{
    Cell &cell = m_cells[position - m_cells];
    const quint32 number = cell.keyNumber();
    cell.destroy();
    Cell::construct(&cell, number, QVariant(value));
}

quint32 TVKItemAttributeValues::keyNumber(const QString *internedKey)
{
    return keyTable().number(internedKey);
}

const QString *TVKItemAttributeValues::keyOfNumber(quint32 number)
{
    return keyTable().slot(number);
}

const QString *TVKItemAttributeValues::internedKey(const QString &key)
{
    return keyTable().intern(key);
}
