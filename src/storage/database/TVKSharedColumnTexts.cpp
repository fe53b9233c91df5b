/*
 * Looks up converted texts in an open-addressing table with linear probing. find() hashes the
 * bytes and leaves the hash in m_lastHash, and insert() files the text under it, so insert() must
 * directly follow the find() that missed on the same bytes.
 */
#include "storage/database/TVKSharedColumnTexts.h"

#include <QHashFunctions>

#include <cstring>

TVKSharedColumnTexts::Entry *TVKSharedColumnTexts::slotFor(QByteArrayView bytes, size_t hash)
{
    const size_t mask = m_entries.size() - 1;
    // Wraps at the end of the table and ends because grow() keeps at least half the entries free.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Entry &entry = m_entries[i];
        if (entry.bytes.isNull()
            || (entry.hash == hash && entry.bytes.size() == bytes.size()
                && std::memcmp(entry.bytes.constData(), bytes.data(), size_t(bytes.size())) == 0)) {
            return &entry;
        }
    }
}

const TVKSharedColumnTexts::Text *TVKSharedColumnTexts::find(QByteArrayView bytes)
{
    ++m_lookups;
    m_lastHash = qHash(bytes, 0);
    if (m_entries.empty()) {
        return nullptr;
    }
    const Entry *entry = slotFor(bytes, m_lastHash);
    if (entry->bytes.isNull()) {
        return nullptr;
    }
    ++m_hits;
    return &entry->text;
}

void TVKSharedColumnTexts::insert(QByteArrayView bytes, const Text &text)
{
    // With 8192 lookups, 2047 hits end the sharing and 2048 let it go on.
    if (m_lookups >= kProbe && m_hits * 4 < m_lookups) {
        // Mostly different texts: looking them up costs more than it saves.
        m_sharing = false;
        m_entries = {};
        m_count = 0;
        return;
    }
    if (m_count >= kLimit) {
        return;
    }
    // In a table of 64, the 33rd text doubles it to 128.
    if (2 * (m_count + 1) > qsizetype(m_entries.size())) {
        grow();
    }
    Entry *entry = slotFor(bytes, m_lastHash);
    entry->hash = m_lastHash;
    entry->bytes = bytes.toByteArray();
    entry->text = text;
    ++m_count;
}

void TVKSharedColumnTexts::grow()
{
    std::vector<Entry> old(std::max<size_t>(64, 2 * m_entries.size()));
    old.swap(m_entries);
    for (Entry &entry : old) {
        if (!entry.bytes.isNull()) {
            *slotFor(entry.bytes, entry.hash) = std::move(entry);
        }
    }
}
