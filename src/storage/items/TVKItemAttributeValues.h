#pragma once

#include "storage/items/TVKItemText.h"

#include <QString>
#include <QVariant>

#include <span>

// The attribute values of one item, in the order the item keeps them, in one heap block of the
// exact size. A library holds a million items and more, and a std::vector would add its capacity
// to each of them.
//
// Each value is a Cell of 16 bytes: the interned key's number, the value's kind and the value
// itself. Numbers, flags and dates in UTC are kept as they are; a text is a TVKItemText, shared
// with the equal texts of other items; anything else, rare in a library, keeps a QVariant of its
// own on the heap. A QVariant and a key pointer per value would take 40 bytes, and the values are
// most of what a library holds in memory. The block starts with the count of its cells.
//
// Values are read back as the QVariant that was stored: the same type and value (a date as the
// same moment in UTC, a text with the same characters, "" apart from nil).
//
// Values change one at a time (a user's edit), so inserting and erasing make a new block.
class TVKItemAttributeValues
{
public:
    // A value to store: the attribute's key, interned (TVKItem::internedAttributeKey), and the
    // value; an invalid value stands for a stored value that could not be decoded.
    struct Entry
    {
        const QString *key;
        QVariant value;
    };

    class Cell
    {
    public:
        enum class Kind : quint8 {
            Undecoded, // no value: the stored one could not be decoded
            Double,
            LongLong,
            Int,
            Bool,
            UtcDate, // milliseconds since 1970 in UTC
            Text, // a TVKItemText
            EmptyText, // "", which is not nil
            Other, // a QVariant on the heap
        };

        Kind kind() const { return Kind(m_keyAndKind & 0xf); }
        quint32 keyNumber() const { return m_keyAndKind >> 4; }
        // The interned key.
        const QString *key() const;
        bool isUndecoded() const { return kind() == Kind::Undecoded; }
        // The value as it was stored; nil for Undecoded.
        QVariant value() const;

        // For Double.
        double number() const { return m_double; }
        // For LongLong, Int and Bool (0 or 1), and for UtcDate the milliseconds.
        qint64 integer() const { return m_integer; }
        // For Text and EmptyText; valid until the cell changes.
        QStringView text() const;
        // For Text and EmptyText: a copy of the text.
        QString string() const;
        // For Other.
        const QVariant &other() const { return *m_other; }

    private:
        friend class TVKItemAttributeValues;
        friend class RowCells;
        Cell() = default;
        // `value` may be left moved from.
        static void construct(Cell *cell, quint32 keyNumber, QVariant &&value);
        static void constructText(Cell *cell, quint32 keyNumber, TVKItemText text);
        void destroy();

        // Cells are moved by copying their bytes: a text is kept by its block, given up by its
        // TVKItemText (TVKItemText::release) and taken back when the cell is destroyed.
        quint32 m_keyAndKind; // the key's number << 4 | the kind
        union {
            double m_double;
            qint64 m_integer;
            const TVKItemText::Block *m_text;
            QVariant *m_other;
        };
    };
    static_assert(sizeof(Cell) == 16);

    // The values of one stored row as its reader decodes them, each made into its cell as it
    // comes, in a buffer that serves row after row; take() hands them out in a block of the exact
    // size. A library's load reads 100,000 rows and more, and a QVariant per value held until
    // the row ends, moved and destroyed on the way, costs as much as the cells themselves.
    class RowCells
    {
    public:
        RowCells() = default;
        RowCells(const RowCells &) = delete;
        RowCells &operator=(const RowCells &) = delete;
        ~RowCells();

        bool empty() const { return m_count == 0; }
        const Cell *begin() const { return m_cells; }
        const Cell *end() const { return m_cells + m_count; }
        // Puts a cell of the key numbered `keyNumber` (TVKItemAttributeValues::keyNumber) and
        // `value` (invalid: undecoded) at the end; `value` may be left moved from. The values
        // come in key order, and a key that comes again (an attribute listed twice) keeps its
        // last value, except that an undecoded one never replaces one that was decoded.
        void put(quint32 keyNumber, QVariant &&value);
        // The same for a double, for a valid date in UTC by its milliseconds since 1970 and for a
        // text that is not empty: what put() makes of such a QVariant. A text given so stays
        // shared with the texts it shares with.
        void putNumber(quint32 keyNumber, double number);
        void putUtcDate(quint32 keyNumber, qint64 milliseconds);
        void putText(quint32 keyNumber, const TVKItemText &text);
        // Drops the cells; the buffer stays for the next row.
        void clear();
        // The cells in a block of their own, without the undecoded ones unless `withUndecoded`
        // (which are dropped); leaves this empty.
        TVKItemAttributeValues take(bool withUndecoded);

    private:
        // The cell to make for `keyNumber`, its predecessor destroyed; null when the value, which
        // is `decoded` or not, is to be dropped.
        Cell *slotFor(quint32 keyNumber, bool decoded);

        Cell *m_cells = nullptr;
        quint32 m_count = 0;
        quint32 m_capacity = 0;
    };

    TVKItemAttributeValues() = default;
    // Moves the values in; `entries` is left with moved-from values.
    explicit TVKItemAttributeValues(std::span<Entry> entries);
    TVKItemAttributeValues(TVKItemAttributeValues &&other) noexcept;
    TVKItemAttributeValues &operator=(TVKItemAttributeValues &&other) noexcept;
    TVKItemAttributeValues(const TVKItemAttributeValues &) = delete;
    TVKItemAttributeValues &operator=(const TVKItemAttributeValues &) = delete;
    ~TVKItemAttributeValues();

    bool empty() const { return count() == 0; }
    size_t size() const { return count(); }
    const Cell *begin() const { return cells(); }
    const Cell *end() const { return cells() + count(); }
    const Cell *cbegin() const { return begin(); }
    const Cell *cend() const { return end(); }
    const Cell *data() const { return cells(); }

    // Puts a cell of `key` and `value` before `position`; the new cell.
    const Cell *insert(const Cell *position, const QString *key, const QVariant &value);
    // Removes the cell at `position`; the cell after it.
    const Cell *erase(const Cell *position);
    // Gives the cell at `position` a new value (invalid: undecoded).
    void replace(const Cell *position, const QVariant &value);

    // The number of an interned key (thread-safe; a key that was not interned is, with a
    // warning), and the key of a number.
    static quint32 keyNumber(const QString *internedKey);
    static const QString *keyOfNumber(quint32 number);
    // The run-wide copy of `key` (thread-safe): one per run, at one address for the rest of it.
    static const QString *internedKey(const QString &key);

private:
    // What the block of the cells starts with. Its 8 bytes cost no room: glibc's blocks hold 8
    // bytes more than a multiple of 16, and the cells are 16 bytes each.
    struct alignas(8) Header
    {
        quint32 count = 0;
    };

    Cell *cells() const { return m_header ? reinterpret_cast<Cell *>(m_header + 1) : nullptr; }
    quint32 count() const { return m_header ? m_header->count : 0; }
    // Room for `count` cells after their header (null for none).
    static Header *allocate(quint32 count);
    static void deallocate(Header *header);
    void release();

    Header *m_header = nullptr;
};
