#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

class QLMSecurityScopedBookmarksArrayHelper;

// The folders granted in the preferences' Folder Access pane, once and for all: a folder list of
// [bookmark data, standardized path] entries under the user default
// "1.1-folderAccessSecurityScopedBookmarks", in the order of adding. The store holds
// security-scoped access to every granted folder open and answers whether a path lies inside one
// of them (the Quick Look previews and the item loops of the actions ask).
//
// The granted set is rebuilt lazily: every operation that reads or changes the stored list, and
// the application going inactive (the user may have moved folders meanwhile), mark it for a
// rebuild, which the next access question makes. Access started at a rebuild stays started until
// the next one.
//
// A stored value that is not a valid folder list (one malformed entry is enough) reads as no
// grant, and is never written over: adding or removing then fails, so that the user's other
// grants survive until the value is repaired.
//
// Widget-free and callable from any thread: one recursive lock guards the store for the whole of
// each operation, so that a rebuild and the questions after it are serialized.
class TVKAppLevelFolderAccessSecurityScopedBookmarksHelper final
{
public:
    static inline const QString kFolderAccessSecurityScopedBookmarksKey
        = QStringLiteral("1.1-folderAccessSecurityScopedBookmarks");

    // One stored entry as the pane shows it: the data as stored (the key of a removal) and the
    // path it resolves to now, or its stored path when it does not resolve.
    struct Entry
    {
        QByteArray bookmarkData;
        QString path;
    };

    // The one store, made on first use. It needs the application object (a broken invariant,
    // "app object expected", otherwise), whose going inactive asks for a rebuild.
    static TVKAppLevelFolderAccessSecurityScopedBookmarksHelper *sharedInstance();

    // Appends an entry for a folder just picked in an open panel and stores the list; the new
    // entry's data goes to `addedBookmarkData` when given. False, logged, with nothing stored,
    // when no bookmark data can be made, when the stored value was rejected, or when the list
    // cannot be stored; `error` (may be null) then says why, where a cause is known.
    bool addUrl(const QString &url, QByteArray *addedBookmarkData = nullptr,
                platform::Error *error = nullptr);
    // The number of stored entries, without resolving.
    qsizetype numberOfStoredUrls();
    // The stored list's paths after a refresh (resolved paths, stored ones where resolution
    // failed); the refreshed list is not written back.
    QStringList resolvedPathsOrOldPathsWhereResolutionFailed();
    // One entry per stored entry, in order: its stored data and its refreshed path.
    QList<Entry> storedEntries();
    // Removes the first stored entry whose data is byte-equal to `bookmarkData` and stores the
    // list. The rows of the pane keep their entry's data rather than a position, so a list that
    // changed since the pane read it never loses another grant than the one shown. False,
    // logged, with nothing removed, when no entry has that data, when the stored value was
    // rejected, or when the list cannot be stored; `error` (may be null) as for addUrl.
    bool removeEntryWithBookmarkData(const QByteArray &bookmarkData,
                                     platform::Error *error = nullptr);
    // YES when `path`, standardized, is a granted folder or lies inside one (by whole
    // components), and also when the file system lets the user reach it while the sandbox is not
    // enforced (platform::Sandbox::accessWithoutGrant). Rebuilds the granted set first when it
    // is marked.
    bool weHaveSandboxAccessToPath(const QString &path);

    // Marks the granted set for a rebuild at the next question.
    void setRefreshRequired();
    bool isRefreshRequired();
    // The folders whose access the last rebuild started, in list order.
    QStringList refreshedUrls();

private:
    TVKAppLevelFolderAccessSecurityScopedBookmarksHelper() = default;

    QLMSecurityScopedBookmarksArrayHelper arrayHelperFromUserDefaultsArray() const;
    bool saveToUserDefaultsArrayHelper(const QLMSecurityScopedBookmarksArrayHelper &helper,
                                       platform::Error *error);
    void refreshUrlsAndPathsFromUserDefaults();

    QRecursiveMutex m_lock;
    bool m_refreshRequired = true;
    QStringList m_refreshedUrls;
    QSet<QString> m_refreshedPaths;
};
