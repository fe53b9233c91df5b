#pragma once

#include "storage/items/TVKItemText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// The texts of one column that a read of the items file has converted, by their stored bytes,
// so that rows of equal texts share one buffer and skip the conversion: a library has a few dozen
// extensions, a folder holds many items, and attribute texts repeat.
//
// A table of its own rather than a QHash: the texts of a column tend to be alike ("Report 1",
// "Report 2", ...), and a QHash compares the bytes of every key on its probe path; this one keeps
// each key's hash and compares bytes only when the hashes agree. Holds at most kLimit texts; a
// column whose texts rarely repeat stops looking them up (isSharing() false) after its first
// kProbe texts, which saves a lookup per row.
class TVKSharedColumnTexts
{
public:
    static constexpr qsizetype kLimit = 4096;
    static constexpr qsizetype kProbe = 2 * kLimit;

    // A text as a QString and as the items keep it.
    struct Text
    {
        QString string;
        TVKItemText itemText;
    };

    bool isSharing() const { return m_sharing; }
    // The text stored for `bytes` (not empty); null when there is none. Counts the lookup.
    const Text *find(QByteArrayView bytes);
    // Keeps `text` for the `bytes` of the last find(), which found nothing. Decides whether to
    // go on sharing.
    void insert(QByteArrayView bytes, const Text &text);

private:
    struct Entry
    {
        size_t hash = 0;
        QByteArray bytes; // null for a free entry
        Text text;
    };
    void grow();
    Entry *slotFor(QByteArrayView bytes, size_t hash);

    std::vector<Entry> m_entries; // a power of two in size, at most half full
    qsizetype m_count = 0;
    qsizetype m_lookups = 0;
    qsizetype m_hits = 0;
    size_t m_lastHash = 0;
    bool m_sharing = true;
};
