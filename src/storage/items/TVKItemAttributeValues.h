#pragma once

#include "storage/items/TVKItemText.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <span>
#include <vector>

// The attribute values of one item, in the order the item keeps them, in one heap block of the
// exact size that starts with the count of its cells, so that an item keeps one pointer for them.
// A library holds a million items and more, and a std::vector would add its capacity and its end
// to each of them.
//
// Each value is a Cell of 16 bytes: the number of its interned key, the value's kind and the
// value itself. Numbers, flags and dates in UTC are kept as they are; a text is a TVKItemText,
// shared with the equal texts of other items; anything else, rare in a library, keeps a QVariant of
// its own on the heap. The values are most of what a library holds in memory, and a QVariant and a
// key pointer per value would take 40 bytes.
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

        // An undecoded value of the key numbered `keyNumber`.
        explicit Cell(quint32 keyNumber = 0) noexcept : m_keyNumber(keyNumber), m_integer(0) { }
        // `value` (invalid: undecoded) may be left moved from.
        Cell(quint32 keyNumber, QVariant &&value);
        Cell(Cell &&other) noexcept;
        Cell &operator=(Cell &&other) noexcept;
        Cell(const Cell &) = delete;
        Cell &operator=(const Cell &) = delete;
        ~Cell() { destroy(); }

        Kind kind() const { return m_kind; }
        quint32 keyNumber() const { return m_keyNumber; }
        // The interned key.
        const QString *key() const;
        bool isUndecoded() const { return m_kind == Kind::Undecoded; }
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
        // Gives the cell a new value of its key.
        void set(QVariant &&value);
        void setNumber(double number);
        void setUtcDate(qint64 milliseconds);
        // `text` is not empty.
        void setText(const TVKItemText &text);
        // Lets go of the value, leaving the cell undecoded.
        void destroy() noexcept;

        quint32 m_keyNumber;
        Kind m_kind = Kind::Undecoded;
        union {
            double m_double;
            qint64 m_integer;
            TVKItemText m_text;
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

        bool empty() const { return m_cells.empty(); }
        const Cell *begin() const { return m_cells.data(); }
        const Cell *end() const { return m_cells.data() + m_cells.size(); }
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
        void clear() { m_cells.clear(); }
        // The cells in a block of their own, without the undecoded ones unless `withUndecoded`
        // (which are dropped); leaves this empty.
        TVKItemAttributeValues take(bool withUndecoded);

    private:
        // The cell to give the value of `keyNumber`, which is `decoded` or not; null when the
        // value is to be dropped.
        Cell *slotFor(quint32 keyNumber, bool decoded);

        std::vector<Cell> m_cells;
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
    // The number of the key whose text is `key`, when it was interned (thread-safe).
    static std::optional<quint32> numberOfText(const QString &key);
    // The run-wide copy of `key` (thread-safe): one per run, at one address for the rest of it.
    static const QString *internedKey(const QString &key);

private:
    struct alignas(Cell) Header
    {
        quint32 count = 0;
    };

    Cell *cells() const;
    quint32 count() const { return m_header ? m_header->count : 0; }
    // A block for `count` cells (null for none); the cells are constructed by the caller.
    static Header *allocate(quint32 count);
    // Destroys the cells and frees the block.
    void release() noexcept;

    Header *m_header = nullptr;
};
