#pragma once

#include "platform/Error.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace platform {
class UserDefaults;
}

// A folder list in memory: an ordered array of [bookmark data, standardized path] entries, the
// format of a library's folders.plist and of the user default
// "1.1-folderAccessSecurityScopedBookmarks". The same folder may appear twice; entries are
// addressed by index. Made for one task (one read, an optional change, one write back) and never
// shared between threads.
//
// A stored list with one malformed entry is rejected as a whole and reads as empty. A rejected
// list must never be written back: the entries it still holds would be lost. So the helper
// remembers that its list was rejected, array() then answers nothing to store, and the storing
// functions below refuse; the stored list stays as it was until someone repairs it.
class QLMSecurityScopedBookmarksArrayHelper
{
public:
    enum class StoredList {
        Valid, // a valid list (an empty one included)
        Absent, // no stored value at all: an empty list that may be stored
        Rejected, // a value that is not a valid list: empty here, and never stored back
    };

    // initWithArray: a copy of `array` when it is a valid list; otherwise an empty list. Only a
    // value that is there but not a valid list logs "Invalid array passed in. Gracefully
    // skipping."; an absent value (no folder granted yet) is the normal road and logs nothing.
    explicit QLMSecurityScopedBookmarksArrayHelper(const QVariant &array);
    // init is forbidden: a list always comes from a stored value.
    QLMSecurityScopedBookmarksArrayHelper() = delete;

    // An array whose every entry is valid; an entry is an array of a data value and a string.
    static bool isValidArray(const QVariant &array);
    static bool isValidEntry(const QVariant &entry);

    StoredList storedList() const { return m_storedList; }
    bool isRejected() const { return m_storedList == StoredList::Rejected; }

    // Appends [bookmark data, standardized path] for a URL that the program can reach now; false,
    // logged, when no bookmark data can be made.
    bool addUrlThatIsAlreadyInSandbox(const QString &url);
    // Resolves nothing.
    qsizetype numberOfUrls() const { return m_array.size(); }
    // An empty list or an index out of bounds is a broken invariant.
    void removeEntryAtIndex(qsizetype index);
    // Resolves every entry: a resolved entry takes its resolved path (and new data when its data
    // was stale); any other entry keeps its data and its stored path, standardized.
    void refreshArray();
    // Refreshes, then the path of every entry.
    QStringList resolvedPathsOrOldPathsWhereResolutionFailed();
    // Refreshes, then the URLs of the entries that resolve now, in list order. Access to them is
    // not started.
    QStringList resolvedUrls();

    // The current list, for the owner to store back; nothing when the list was rejected.
    std::optional<QVariantList> array() const;
    // The entries in memory, whatever their origin (an empty list for a rejected one).
    const QVariantList &entries() const { return m_array; }

    // Reads a folder-list file (such as folders.plist) without changing it: a missing file is a
    // valid empty list; a file that cannot be read gives nothing, with the error (a file whose
    // root is not an array counts as damaged: platform::PropertyList::MalformedError).
    static std::optional<QLMSecurityScopedBookmarksArrayHelper>
    readFromFile(const QString &path, platform::Error *error);
    // Writes array() to the file atomically. Refused (false, RejectedListError, the file left as
    // it was) for a rejected list.
    bool writeToFile(const QString &path, platform::Error *error) const;
    static QLMSecurityScopedBookmarksArrayHelper
    readFromUserDefaults(const platform::UserDefaults &defaults, const QString &key);
    // Stores array() under `key`; refused like writeToFile for a rejected list.
    bool writeToUserDefaults(platform::UserDefaults &defaults, const QString &key,
                             platform::Error *error) const;

    static const QString ErrorDomain;
    enum ErrorCode : qint64 {
        RejectedListError = 1,
    };

private:
    QVariantList m_array;
    StoredList m_storedList;
};
