/*
 * Keeps the granted folders as a list in the user defaults and answers whether a path lies in one
 * of them. An operation on the list takes the lock, sets m_refreshRequired, reads the list afresh
 * and, for a change, writes it back whole. What stays in memory is the outcome of the last
 * rebuild, m_refreshedUrls and m_refreshedPaths, which refreshUrlsAndPathsFromUserDefaults() makes
 * once weHaveSandboxAccessToPath() finds the flag set. So a changed list takes effect for access
 * at the next question, not when it is stored.
 */
#include "services/TVKAppLevelFolderAccessSecurityScopedBookmarksHelper.h"

#include "platform/Bookmark.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Sandbox.h"
#include "platform/UserDefaults.h"
#include "services/TVKAppLevelSandboxPathsHelper.h"
#include "storage/bookmarks/QLMSecurityScopedBookmarksArrayHelper.h"

#include <QGuiApplication>

using Store = TVKAppLevelFolderAccessSecurityScopedBookmarksHelper;

Store *Store::sharedInstance()
{
    // The function static is initialised once even when several threads ask first. Nothing here
    // deletes the store, so the pointer captured by the connected lambda stays usable.
    static Store *instance = [] {
        auto *store = new Store;
        auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        QLM_ASSERT(application, QStringLiteral("app object expected"));
        // Direct: the handler only sets the flag under the lock, on the main thread that emits.
        QObject::connect(application, &QGuiApplication::applicationStateChanged,
                         [store](Qt::ApplicationState state) {
                             // Every state but active marks the store, so hidden and suspended
                             // count as well as inactive. Coming back needs no mark of its own,
                             // since leaving has already set the flag.
                             if (state != Qt::ApplicationActive) {
                                 store->setRefreshRequired();
                             }
                         });
        return store;
    }();
    return instance;
}

QLMSecurityScopedBookmarksArrayHelper Store::arrayHelperFromUserDefaultsArray() const
{
    // Each call gives a helper of its own, so a change made to it is lost unless
    // saveToUserDefaultsArrayHelper() writes it back.
    return QLMSecurityScopedBookmarksArrayHelper::readFromUserDefaults(
        *platform::UserDefaults::standardUserDefaults(), kFolderAccessSecurityScopedBookmarksKey);
}

bool Store::saveToUserDefaultsArrayHelper(const QLMSecurityScopedBookmarksArrayHelper &helper,
                                          platform::Error *error)
{
    // A rejected list is refused here as well (the helper answers no array for it): what it
    // holds in memory is empty, and writing it would drop every stored grant.
    platform::Error failure;
    if (!helper.writeToUserDefaults(*platform::UserDefaults::standardUserDefaults(),
                                    kFolderAccessSecurityScopedBookmarksKey, &failure)) {
        // `failure` is local so that the cause reaches the log even when the caller passed no
        // `error`.
        QLM_ERROR(u"Unable to store the granted folders. Error: " + failure.description());
        platform::setError(error, failure);
        return false;
    }
    return true;
}

namespace {

// The stored list holds what Tamsel cannot read: a change would drop it.
platform::Error rejectedListError()
{
    return {platform::ErrorDomain::Platform,
            platform::PropertyList::MalformedError,
            QStringLiteral("The stored granted folders are damaged."),
            {}};
}

} // namespace

bool Store::addUrl(const QString &url, QByteArray *addedBookmarkData, platform::Error *error)
{
    platform::setError(error, {});
    const QMutexLocker locker(&m_lock);
    // Set before the outcome is known: an add that fails costs one needless rebuild, whereas a
    // mark forgotten after a successful one would hide the new grant.
    m_refreshRequired = true;
    QLMSecurityScopedBookmarksArrayHelper helper = arrayHelperFromUserDefaultsArray();
    if (helper.isRejected()) {
        QLM_ERROR(u"The stored granted folders are damaged and are kept as they are; not adding: "
                  + url);
        platform::setError(error, rejectedListError());
        return false;
    }
    // A failure here leaves `error` as cleared above, so a caller can get false with an empty
    // error.
    if (!helper.addUrlThatIsAlreadyInSandbox(url)) {
        return false;
    }
    if (!saveToUserDefaultsArrayHelper(helper, error)) {
        return false;
    }
    // The helper appends, so the new entry is the last one, and element 0 of an entry is its
    // bookmark data. Read only after the list was stored, so the caller's buffer stays untouched
    // on failure.
    if (addedBookmarkData) {
        *addedBookmarkData = helper.entries().constLast().toList().at(0).toByteArray();
    }
    return true;
}

qsizetype Store::numberOfStoredUrls()
{
    const QMutexLocker locker(&m_lock);
    m_refreshRequired = true;
    return arrayHelperFromUserDefaultsArray().numberOfUrls();
}

QStringList Store::resolvedPathsOrOldPathsWhereResolutionFailed()
{
    const QMutexLocker locker(&m_lock);
    m_refreshRequired = true;
    return arrayHelperFromUserDefaultsArray().resolvedPathsOrOldPathsWhereResolutionFailed();
}

QList<Store::Entry> Store::storedEntries()
{
    const QMutexLocker locker(&m_lock);
    m_refreshRequired = true;
    QLMSecurityScopedBookmarksArrayHelper helper = arrayHelperFromUserDefaultsArray();
    // Taken as a copy before the paths are asked for, because that call refreshes the helper's
    // entries. The rows must carry the data as it is stored, or removeEntryWithBookmarkData()
    // would find no equal bytes later.
    const QVariantList stored = helper.entries();
    const QStringList paths = helper.resolvedPathsOrOldPathsWhereResolutionFailed();
    // The refresh keeps every entry, so the two lists line up entry by entry.
    QLM_ASSERT(paths.size() == stored.size(), QStringLiteral("count mismatch"));
    QList<Entry> entries;
    entries.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        entries.append({stored.at(i).toList().at(0).toByteArray(), paths.at(i)});
    }
    return entries;
}

bool Store::removeEntryWithBookmarkData(const QByteArray &bookmarkData, platform::Error *error)
{
    platform::setError(error, {});
    const QMutexLocker locker(&m_lock);
    m_refreshRequired = true;
    QLMSecurityScopedBookmarksArrayHelper helper = arrayHelperFromUserDefaultsArray();
    if (helper.isRejected()) {
        QLM_ERROR(QStringLiteral("The stored granted folders are damaged and are kept as they "
                                 "are; not removing."));
        platform::setError(error, rejectedListError());
        return false;
    }
    const QVariantList &entries = helper.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).toList().at(0).toByteArray() == bookmarkData) {
            helper.removeEntryAtIndex(i);
            // Returning at once keeps `entries` and `i` from being used after the removal. With
            // two entries of equal data, the second stays.
            return saveToUserDefaultsArrayHelper(helper, error);
        }
    }
    // Reached when no stored data matches, also for an empty list; `error` stays empty in this
    // case.
    QLM_ERROR(QStringLiteral("The granted folder to remove is no longer stored; nothing removed."));
    return false;
}

// Must run with m_lock held, as its caller does. It first ends the access that the previous
// rebuild started and then starts it for the list as stored now, so a folder that was removed from
// the list loses its access here.
void Store::refreshUrlsAndPathsFromUserDefaults()
{
    m_refreshRequired = false;
    for (const QString &url : std::as_const(m_refreshedUrls)) {
        platform::Bookmark::stopAccessingSecurityScopedResource(url);
    }
    QStringList urls;
    QSet<QString> paths;
    const QStringList resolved = arrayHelperFromUserDefaultsArray().resolvedUrls();
    for (const QString &url : resolved) {
        if (!platform::Bookmark::startAccessingSecurityScopedResource(url)) {
            QLM_WARNING(u"Unable to start accessing URL: " + url);
            // A folder whose access cannot be started goes into neither list, so the next rebuild
            // does not stop what was never started. The flag is already cleared, so it is tried
            // again only after something marks the store anew.
            continue;
        }
        urls.append(url);
        // A folder stored twice is started twice and stands twice in `urls` but once in `paths`:
        // the stops of the next rebuild then match the starts, while the lookup needs it only
        // once.
        paths.insert(platform::Paths::standardizedPath(url));
    }
    m_refreshedUrls = urls;
    m_refreshedPaths = paths;
}

bool Store::weHaveSandboxAccessToPath(const QString &path)
{
    {
        // The rebuild and the lookup share one hold of the lock, so no other thread can change the
        // set between them. The block ends before the fallback below, which needs none of the
        // store's state and so does not keep other threads waiting.
        const QMutexLocker locker(&m_lock);
        if (m_refreshRequired) {
            refreshUrlsAndPathsFromUserDefaults();
        }
        if (TVKAppLevelSandboxPathsHelper::pathLiesAtOrBelowOneOf(
                platform::Paths::standardizedPath(path), m_refreshedPaths)) {
            return true;
        }
    }
    return platform::Sandbox::accessWithoutGrant(path);
}

void Store::setRefreshRequired()
{
    const QMutexLocker locker(&m_lock);
    m_refreshRequired = true;
}

bool Store::isRefreshRequired()
{
    const QMutexLocker locker(&m_lock);
    return m_refreshRequired;
}

QStringList Store::refreshedUrls()
{
    const QMutexLocker locker(&m_lock);
    return m_refreshedUrls;
}
