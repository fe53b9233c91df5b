#include "storage/items/TVKItemAttributeValues.h"

#include "platform/Log.h"

#include <QDateTime>
#include <QMutex>

#include <algorithm>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

using Cell = TVKItemAttributeValues::Cell;
using Kind = Cell::Kind;

// Attribute keys, one copy per run, numbered in the order they come. A library has a few dozen
// attributes, so the keys stay few; a std::deque keeps each at its address as more come.
class KeyTable
{
public:
    const QString *intern(const QString &key)
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_numbersByText.find(key);
        if (found != m_numbersByText.end()) {
            return &m_keys[found->second];
        }
        const auto number = quint32(m_keys.size());
        const QString *interned = &m_keys.emplace_back(key);
        m_numbersByText.emplace(key, number);
        m_numbersByAddress.emplace(interned, number);
        return interned;
    }

    const QString *key(quint32 number)
    {
        QMutexLocker locker(&m_mutex);
        return number < m_keys.size() ? &m_keys[number] : nullptr;
    }

    // The number of `key` when it is one of the table's keys.
    std::optional<quint32> number(const QString *key)
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_numbersByAddress.find(key);
        return found == m_numbersByAddress.end() ? std::nullopt : std::optional(found->second);
    }

    std::optional<quint32> numberOfText(const QString &key)
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_numbersByText.find(key);
        return found == m_numbersByText.end() ? std::nullopt : std::optional(found->second);
    }

private:
    QMutex m_mutex;
    std::deque<QString> m_keys;
    std::unordered_map<QString, quint32> m_numbersByText;
    std::unordered_map<const QString *, quint32> m_numbersByAddress;
};

KeyTable &keyTable()
{
    static KeyTable *table = new KeyTable; // never destroyed: items outlive static destruction
    return *table;
}

} // namespace

TVKItemAttributeValues::Cell::Cell(quint32 keyNumber, QVariant &&value) : Cell(keyNumber)
{
    set(std::move(value));
}

TVKItemAttributeValues::Cell::Cell(Cell &&other) noexcept : Cell(other.m_keyNumber)
{
    *this = std::move(other);
}

TVKItemAttributeValues::Cell &TVKItemAttributeValues::Cell::operator=(Cell &&other) noexcept
{
    if (this == &other) {
        return *this;
    }
    destroy();
    m_keyNumber = other.m_keyNumber;
    switch (other.m_kind) {
    case Kind::Text:
        new (&m_text) TVKItemText(std::move(other.m_text));
        break;
    case Kind::Other:
        m_other = std::exchange(other.m_other, nullptr);
        break;
    case Kind::Double:
        m_double = other.m_double;
        break;
    default:
        m_integer = other.m_integer;
        break;
    }
    m_kind = other.m_kind;
    other.destroy();
    return *this;
}

const QString *TVKItemAttributeValues::Cell::key() const
{
    return keyTable().key(m_keyNumber);
}

QVariant TVKItemAttributeValues::Cell::value() const
{
    switch (m_kind) {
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
    if (m_kind == Kind::Text) {
        return m_text.view();
    }
    return QStringView(u"", 0);
}

QString TVKItemAttributeValues::Cell::string() const
{
    if (m_kind != Kind::Text) {
        return QStringLiteral("");
    }
    return m_text.toString();
}

void TVKItemAttributeValues::Cell::set(QVariant &&value)
{
    destroy();
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return;
    case QMetaType::Double:
        setNumber(*static_cast<const double *>(value.constData()));
        return;
    case QMetaType::LongLong:
        m_integer = *static_cast<const qlonglong *>(value.constData());
        m_kind = Kind::LongLong;
        return;
    case QMetaType::Int:
        m_integer = *static_cast<const int *>(value.constData());
        m_kind = Kind::Int;
        return;
    case QMetaType::Bool:
        m_integer = *static_cast<const bool *>(value.constData()) ? 1 : 0;
        m_kind = Kind::Bool;
        return;
    case QMetaType::QDateTime: {
        const auto &date = *static_cast<const QDateTime *>(value.constData());
        if (date.isValid() && date.timeSpec() == Qt::UTC) {
            setUtcDate(date.toMSecsSinceEpoch());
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
            m_kind = Kind::EmptyText;
            return;
        }
        setText(TVKItemText(text));
        return;
    }
    default:
        break;
    }
    m_other = new QVariant(std::move(value));
    m_kind = Kind::Other;
}

void TVKItemAttributeValues::Cell::setNumber(double number)
{
    destroy();
    m_double = number;
    m_kind = Kind::Double;
}

void TVKItemAttributeValues::Cell::setUtcDate(qint64 milliseconds)
{
    destroy();
    m_integer = milliseconds;
    m_kind = Kind::UtcDate;
}

void TVKItemAttributeValues::Cell::setText(const TVKItemText &text)
{
    Q_ASSERT(!text.isEmpty());
    destroy();
    new (&m_text) TVKItemText(text);
    m_kind = Kind::Text;
}

void TVKItemAttributeValues::Cell::destroy() noexcept
{
    switch (m_kind) {
    case Kind::Text:
        m_text.~TVKItemText();
        break;
    case Kind::Other:
        delete m_other;
        break;
    default:
        break;
    }
    m_kind = Kind::Undecoded;
    m_integer = 0;
}

TVKItemAttributeValues::Cell *TVKItemAttributeValues::cells() const
{
    return m_header ? std::launder(reinterpret_cast<Cell *>(m_header + 1)) : nullptr;
}

TVKItemAttributeValues::Header *TVKItemAttributeValues::allocate(quint32 count)
{
    if (count == 0) {
        return nullptr;
    }
    static_assert(sizeof(Header) % alignof(Cell) == 0);
    void *memory = ::operator new(sizeof(Header) + size_t(count) * sizeof(Cell));
    return new (memory) Header{count};
}

void TVKItemAttributeValues::release() noexcept
{
    if (!m_header) {
        return;
    }
    std::destroy_n(cells(), count());
    ::operator delete(std::exchange(m_header, nullptr));
}

TVKItemAttributeValues::TVKItemAttributeValues(std::span<Entry> entries)
{
    const auto n = quint32(entries.size());
    m_header = allocate(n);
    Cell *const first = cells();
    for (quint32 i = 0; i < n; ++i) {
        new (first + i) Cell(keyNumber(entries[i].key), std::move(entries[i].value));
    }
}

TVKItemAttributeValues::Cell *TVKItemAttributeValues::RowCells::slotFor(quint32 keyNumber,
                                                                        bool decoded)
{
    if (!m_cells.empty() && m_cells.back().keyNumber() == keyNumber) {
        Cell &last = m_cells.back();
        return !decoded && !last.isUndecoded() ? nullptr : &last;
    }
    if (m_cells.capacity() == 0) {
        m_cells.reserve(8);
    }
    return &m_cells.emplace_back(keyNumber);
}

void TVKItemAttributeValues::RowCells::put(quint32 keyNumber, QVariant &&value)
{
    if (Cell *cell = slotFor(keyNumber, value.isValid())) {
        cell->set(std::move(value));
    }
}

void TVKItemAttributeValues::RowCells::putNumber(quint32 keyNumber, double number)
{
    slotFor(keyNumber, true)->setNumber(number);
}

void TVKItemAttributeValues::RowCells::putUtcDate(quint32 keyNumber, qint64 milliseconds)
{
    slotFor(keyNumber, true)->setUtcDate(milliseconds);
}

void TVKItemAttributeValues::RowCells::putText(quint32 keyNumber, const TVKItemText &text)
{
    slotFor(keyNumber, true)->setText(text);
}

TVKItemAttributeValues TVKItemAttributeValues::RowCells::take(bool withUndecoded)
{
    const auto kept
        = [withUndecoded](const Cell &cell) { return withUndecoded || !cell.isUndecoded(); };
    TVKItemAttributeValues values;
    values.m_header = allocate(quint32(std::count_if(m_cells.begin(), m_cells.end(), kept)));
    Cell *to = values.cells();
    for (Cell &cell : m_cells) {
        if (kept(cell)) {
            new (to++) Cell(std::move(cell));
        }
    }
    m_cells.clear();
    return values;
}

TVKItemAttributeValues::TVKItemAttributeValues(TVKItemAttributeValues &&other) noexcept
    : m_header(std::exchange(other.m_header, nullptr))
{
}

TVKItemAttributeValues &TVKItemAttributeValues::operator=(TVKItemAttributeValues &&other) noexcept
{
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

const TVKItemAttributeValues::Cell *
TVKItemAttributeValues::insert(const Cell *position, const QString *key, const QVariant &value)
{
    const auto index = quint32(position - cells());
    const quint32 n = count();
    TVKItemAttributeValues fresh;
    fresh.m_header = allocate(n + 1);
    Cell *const from = cells();
    Cell *const to = fresh.cells();
    std::uninitialized_move(from, from + index, to);
    new (to + index) Cell(keyNumber(key), QVariant(value));
    std::uninitialized_move(from + index, from + n, to + index + 1);
    *this = std::move(fresh);
    return cells() + index;
}

const TVKItemAttributeValues::Cell *TVKItemAttributeValues::erase(const Cell *position)
{
    const auto index = quint32(position - cells());
    const quint32 n = count();
    TVKItemAttributeValues fresh;
    fresh.m_header = allocate(n - 1);
    Cell *const from = cells();
    Cell *const to = fresh.cells();
    std::uninitialized_move(from, from + index, to);
    std::uninitialized_move(from + index + 1, from + n, to + index);
    *this = std::move(fresh);
    return cells() + index;
}

void TVKItemAttributeValues::replace(const Cell *position, const QVariant &value)
{
    cells()[position - cells()].set(QVariant(value));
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
    return keyTable().key(number);
}

std::optional<quint32> TVKItemAttributeValues::numberOfText(const QString &key)
{
    return keyTable().numberOfText(key);
}

const QString *TVKItemAttributeValues::internedKey(const QString &key)
{
    return keyTable().intern(key);
}
