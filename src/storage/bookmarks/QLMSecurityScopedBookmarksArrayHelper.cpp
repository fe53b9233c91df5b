/*
 * Turns a stored value or a property-list file into a list of entries in memory, lets callers add,
 * remove and refresh entries, and hands the list back for storing. The constructor classifies its
 * input once, and that state decides later whether array() yields a list; both write functions ask
 * array() first. Refreshing resolves each entry through UrlBookmarkData and changes the list in
 * memory only, so renewed data lasts only if the caller writes the list afterwards.
 */
#include "storage/bookmarks/QLMSecurityScopedBookmarksArrayHelper.h"

#include "platform/Bookmark.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/UrlBookmarkData.h"

#include <QFileInfo>

#include <algorithm>

using platform::Bookmark;

const QString QLMSecurityScopedBookmarksArrayHelper::ErrorDomain
    = QStringLiteral("QLMSecurityScopedBookmarksArrayHelper");

namespace {

platform::Error rejectedListError()
{
    return platform::Error{QLMSecurityScopedBookmarksArrayHelper::ErrorDomain,
                           QLMSecurityScopedBookmarksArrayHelper::RejectedListError,
                           QStringLiteral("The stored folder list was rejected when it was read; "
                                          "it is not written back, so that its entries are kept."),
                           {}};
}

// The order is the stored format: data at index 0, path at index 1, as isValidEntry() checks and
// the methods below read it.
QVariantList entry(const QByteArray &data, const QString &path)
{
    return QVariantList{data, path};
}

} // namespace

QLMSecurityScopedBookmarksArrayHelper::QLMSecurityScopedBookmarksArrayHelper(const QVariant &array)
    : m_storedList(StoredList::Valid)
{
    if (isValidArray(array)) {
        m_array = array.toList();
        return;
    }
    // isValidArray() also refuses an invalid QVariant, so absence has to be told apart here before
    // the value counts as rejected. m_array stays empty in both cases.
    if (!array.isValid()) {
        m_storedList = StoredList::Absent;
        return;
    }
    m_storedList = StoredList::Rejected;
    QLM_ERROR(QStringLiteral("Invalid array passed in. Gracefully skipping."));
}

bool QLMSecurityScopedBookmarksArrayHelper::isValidEntry(const QVariant &entry)
{
    // toList() also converts other types, such as a QStringList, so the type itself is compared
    // and only a real QVariantList goes on.
    if (entry.metaType().id() != QMetaType::QVariantList) {
        return false;
    }
    const QVariantList pair = entry.toList();
    // The size is tested first, so pair[0] and pair[1] are read only when both exist.
    return pair.size() == 2 && pair[0].metaType().id() == QMetaType::QByteArray
        && pair[1].metaType().id() == QMetaType::QString;
}

bool QLMSecurityScopedBookmarksArrayHelper::isValidArray(const QVariant &array)
{
    if (array.metaType().id() != QMetaType::QVariantList) {
        return false;
    }
    const QVariantList list = array.toList();
    // all_of is true for an empty range, which makes an empty list valid.
    return std::all_of(list.begin(), list.end(), &isValidEntry);
}

bool QLMSecurityScopedBookmarksArrayHelper::addUrlThatIsAlreadyInSandbox(const QString &url)
{
    platform::Error error;
    const QByteArray data = UrlBookmarkData::bookmarkDataWithError(url, &error);
    if (data.isNull()) {
        QLM_ERROR(u"Unable to create bookmark data from URL: " + url);
        QLM_ERROR(u"Error:\n" + error.description());
        return false;
    }
    // The QVariant wrapper matters: append() given a bare QVariantList would add the data and the
    // path as two separate elements instead of one nested entry.
    m_array.append(QVariant(entry(data, Bookmark::standardizedPath(url))));
    return true;
}

void QLMSecurityScopedBookmarksArrayHelper::removeEntryAtIndex(qsizetype index)
{
    QLM_ASSERT(!m_array.isEmpty(), QStringLiteral("data expected when calling this method"));
    QLM_ASSERT(index >= 0 && index < m_array.size(), QStringLiteral("index out of bounds"));
    // Later entries move down by one: removing index 1 of [A, B, C] leaves C at index 1, so
    // indexes a caller took earlier must be adjusted.
    m_array.removeAt(index);
}

void QLMSecurityScopedBookmarksArrayHelper::refreshArray()
{
    // The loop appends one entry for each old one, resolved or not, so count and order stay the
    // same and an index still names the same entry.
    QVariantList refreshed;
    refreshed.reserve(m_array.size());
    for (const QVariant &value : std::as_const(m_array)) {
        QLM_ASSERT(isValidEntry(value), QStringLiteral("data and string expected"));
        const QVariantList pair = value.toList();
        const QByteArray data = pair[0].toByteArray();
        const QString storedPath = pair[1].toString();
        QByteArray newData;
        platform::Error error;
        const QString url = UrlBookmarkData::urlFromBookmarkData(data, &newData, &error);
        if (!url.isNull()) {
            // newData is set only when stale data was renewed; otherwise the old data goes back
            // in, beside the path where the folder was found now.
            refreshed.append(QVariant(
                entry(newData.isNull() ? data : newData, Bookmark::standardizedPath(url))));
            continue;
        }
        // Data that does not resolve is an expected state and passes without this warning; either
        // way the entry reaches the append below.
        if (!ErrorCustom::isSpecificWithCode(error,
                                             ErrorCustom::SpecificCode::BookmarkNotResolved)) {
            // Stale data whose renewal failed. The data still leads to the folder, so the entry
            // stays: dropping it would lose the folder for good once the list is stored, and
            // would shift every later entry against the rows that show the list by index.
            QLM_ERROR(u"Warning. Real error resolving bookmark data. Keeping the entry with its "
                      u"old data. Old path: "
                      + storedPath + u". Error: " + error.description());
        }
        refreshed.append(QVariant(entry(data, Bookmark::standardizedPath(storedPath))));
    }
    m_array = refreshed;
}

QStringList QLMSecurityScopedBookmarksArrayHelper::resolvedPathsOrOldPathsWhereResolutionFailed()
{
    // No entry is dropped by the refresh, so the path at index i belongs to entry i.
    refreshArray();
    QStringList paths;
    for (const QVariant &value : std::as_const(m_array)) {
        paths.append(Bookmark::standardizedPath(value.toList().at(1).toString()));
    }
    return paths;
}

QStringList QLMSecurityScopedBookmarksArrayHelper::resolvedUrls()
{
    refreshArray();
    QStringList urls;
    for (const QVariant &value : std::as_const(m_array)) {
        platform::Error error;
        // After the refresh an unresolved entry still has a path, so each entry is resolved again
        // to tell which ones lead somewhere now. The nullptr asks for no renewal, so data that is
        // still stale counts as resolved. If one of three entries fails, two URLs come back and
        // their indexes no longer match the entries.
        const QString url = UrlBookmarkData::urlFromBookmarkData(value.toList().at(0).toByteArray(),
                                                                 nullptr, &error);
        if (!url.isNull()) {
            urls.append(url);
        }
    }
    return urls;
}

std::optional<QVariantList> QLMSecurityScopedBookmarksArrayHelper::array() const
{
    if (isRejected()) {
        return std::nullopt;
    }
    return m_array;
}

std::optional<QLMSecurityScopedBookmarksArrayHelper>
QLMSecurityScopedBookmarksArrayHelper::readFromFile(const QString &path, platform::Error *error)
{
    platform::setError(error, {});
    // exists() follows symbolic links and is false for one whose target is missing. The second
    // test sends such a link on to the read instead of passing it off as an empty list.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        return QLMSecurityScopedBookmarksArrayHelper(QVariantList());
    }
    platform::Error failure;
    const QVariant value = platform::PropertyList::readFile(path, &failure);
    if (!value.isValid()) {
        platform::setError(
            error, ErrorCustom::withConditionOfPath(failure, path, ErrorCustom::Access::Read));
        return std::nullopt;
    }
    if (value.metaType().id() != QMetaType::QVariantList) {
        // A property list of another shape than a folder list: damaged, as a file that does not
        // parse is.
        platform::setError(error,
                           platform::Error{platform::ErrorDomain::Platform,
                                           platform::PropertyList::MalformedError,
                                           u"The root of \"" + path + u"\" is not an array.",
                                           {}});
        return std::nullopt;
    }
    // Only the root was checked here. An array with a malformed entry still returns a helper and
    // no error, so callers must also look at isRejected().
    return QLMSecurityScopedBookmarksArrayHelper(value);
}

bool QLMSecurityScopedBookmarksArrayHelper::writeToFile(const QString &path,
                                                        platform::Error *error) const
{
    const std::optional<QVariantList> list = array();
    // This tests whether there is a list, not whether it has entries, so an empty list is written
    // like any other.
    if (!list) {
        platform::setError(error, rejectedListError());
        return false;
    }
    platform::Error failure;
    if (!platform::PropertyList::writeFile(path, QVariant(*list), &failure)) {
        platform::setError(
            error, ErrorCustom::withConditionOfPath(failure, path, ErrorCustom::Access::Write));
        return false;
    }
    platform::setError(error, {});
    return true;
}

QLMSecurityScopedBookmarksArrayHelper
QLMSecurityScopedBookmarksArrayHelper::readFromUserDefaults(const platform::UserDefaults &defaults,
                                                            const QString &key)
{
    // The constructor judges whatever is stored, so a value of the wrong type gives a rejected
    // helper here, where readFromFile() gives an error.
    return QLMSecurityScopedBookmarksArrayHelper(defaults.objectForKey(key));
}

bool QLMSecurityScopedBookmarksArrayHelper::writeToUserDefaults(platform::UserDefaults &defaults,
                                                                const QString &key,
                                                                platform::Error *error) const
{
    const std::optional<QVariantList> list = array();
    if (!list) {
        platform::setError(error, rejectedListError());
        return false;
    }
    return defaults.setObject(QVariant(*list), key, error);
}
