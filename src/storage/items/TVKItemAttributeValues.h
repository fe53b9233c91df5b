#pragma once

#include <QString>
#include <QVariant>

#include <span>

// The attribute values of one item: entries of an interned key (TVKItem::internedAttributeKey)
// and a value, in the order the item keeps them, in one heap block of the exact size. A library
// holds a million items and more, and a std::vector would add its capacity to each of them.
//
// Values change one at a time (a user's edit), so inserting and erasing make a new block.
class TVKItemAttributeValues
{
public:
    struct Entry
    {
        const QString *key;
        QVariant value;
    };

    TVKItemAttributeValues() = default;
    // Moves the entries in; `entries` is left with moved-from values.
    explicit TVKItemAttributeValues(std::span<Entry> entries);
    TVKItemAttributeValues(TVKItemAttributeValues &&other) noexcept;
    TVKItemAttributeValues &operator=(TVKItemAttributeValues &&other) noexcept;
    TVKItemAttributeValues(const TVKItemAttributeValues &) = delete;
    TVKItemAttributeValues &operator=(const TVKItemAttributeValues &) = delete;
    ~TVKItemAttributeValues();

    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }
    Entry *begin() { return m_entries; }
    Entry *end() { return m_entries + m_count; }
    const Entry *begin() const { return m_entries; }
    const Entry *end() const { return m_entries + m_count; }
    const Entry *cbegin() const { return m_entries; }
    const Entry *cend() const { return m_entries + m_count; }
    const Entry *data() const { return m_entries; }
    const Entry &back() const { return m_entries[m_count - 1]; }

    // Puts `entry` before `position`; the new entry.
    Entry *insert(const Entry *position, Entry entry);
    // Removes the entry at `position`; the entry after it.
    Entry *erase(const Entry *position);

private:
    static Entry *allocate(size_t count);
    void release();

    Entry *m_entries = nullptr;
    quint32 m_count = 0;
};
