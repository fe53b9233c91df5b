#include "storage/items/TVKItemAttributeValues.h"

#include <memory>
#include <new>
#include <utility>

TVKItemAttributeValues::Entry *TVKItemAttributeValues::allocate(size_t count)
{
    return count == 0 ? nullptr : std::allocator<Entry>().allocate(count);
}

void TVKItemAttributeValues::release()
{
    if (m_entries) {
        std::destroy_n(m_entries, m_count);
        std::allocator<Entry>().deallocate(m_entries, m_count);
    }
    m_entries = nullptr;
    m_count = 0;
}

TVKItemAttributeValues::TVKItemAttributeValues(std::span<Entry> entries)
    : m_entries(allocate(entries.size()))
    , m_count(quint32(entries.size()))
{
    std::uninitialized_move(entries.begin(), entries.end(), m_entries);
}

TVKItemAttributeValues::TVKItemAttributeValues(TVKItemAttributeValues &&other) noexcept
    : m_entries(std::exchange(other.m_entries, nullptr))
    , m_count(std::exchange(other.m_count, 0))
{
}

TVKItemAttributeValues &TVKItemAttributeValues::operator=(TVKItemAttributeValues &&other) noexcept
{
    if (this != &other) {
        release();
        m_entries = std::exchange(other.m_entries, nullptr);
        m_count = std::exchange(other.m_count, 0);
    }
    return *this;
}

TVKItemAttributeValues::~TVKItemAttributeValues()
{
    release();
}

TVKItemAttributeValues::Entry *TVKItemAttributeValues::insert(const Entry *position, Entry entry)
{
    const size_t index = size_t(position - m_entries);
    Entry *entries = allocate(m_count + 1);
    std::uninitialized_move(m_entries, m_entries + index, entries);
    new (entries + index) Entry(std::move(entry));
    std::uninitialized_move(m_entries + index, m_entries + m_count, entries + index + 1);
    const quint32 count = m_count + 1;
    release();
    m_entries = entries;
    m_count = count;
    return m_entries + index;
}

TVKItemAttributeValues::Entry *TVKItemAttributeValues::erase(const Entry *position)
{
    const size_t index = size_t(position - m_entries);
    Entry *entries = allocate(m_count - 1);
    std::uninitialized_move(m_entries, m_entries + index, entries);
    std::uninitialized_move(m_entries + index + 1, m_entries + m_count, entries + index);
    const quint32 count = m_count - 1;
    release();
    m_entries = entries;
    m_count = count;
    return m_entries + index;
}
