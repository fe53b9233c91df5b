/*
 * Finds, compares and rewrites entries that name library folders by bookmark data. Matching goes
 * through resolve(), which turns data into a URL, and identityOfUrl(), which makes that URL
 * comparable; only entriesStandingForData() falls back to comparing bytes. The list functions
 * return a new list and leave their input alone, so a change reaches the disk only when a caller
 * hands the result to writeEntries(). Callers must drop entries of the wrong shape first, because
 * the list functions take the second element for granted. The only state kept between calls is the
 * replaceable start-access function.
 */
#include "storage/settings/TVKLibraryRegistryFile.h"

#include "platform/Bookmark.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/settings/TVKArrayFileHelper.h"
#include "storage/settings/TVKDictionaryFileHelper.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace TVKLibraryRegistryFile {

namespace {

// The static is built on first use and handed out by reference, so setStartAccessingForTesting()
// can assign through the result and startAccessingLibrary() sees the new function.
std::function<bool(const QString &)> &startAccessingForTesting()
{
    static std::function<bool(const QString &)> start;
    return start;
}

// Resolves without renewal, so testing an entry never produces new data for it, and an entry whose
// data does not resolve names no library.
bool entryNamesLibrary(const QVariant &entry, const QString &identity, const QString &fileName)
{
    const Resolution resolution = resolve(dataOfEntry(entry), false, fileName);
    return resolution.isResolved && identityOfUrl(resolution.url) == identity;
}

} // namespace

QString fileUrl(const QString &fileName, platform::Error *error)
{
    const QString folder = FileManagerAppSupportFolder::appSupportAppLevelFolderWithError(error);
    // Without this return an empty folder would give a path directly under the root, such as
    // "/startup-libraries".
    if (folder.isEmpty()) {
        QLM_ERROR(u"Unable to obtain app level folder."_s);
        return {};
    }
    return folder + u'/' + fileName;
}

bool writeEntries(const QString &fileName, const QVariantList &entries, platform::Error *error)
{
    const QString url = fileUrl(fileName, error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain " + fileName + u" URL.");
        return false;
    }
    if (!TVKArrayFileHelper::writeNewArray(entries, url, error)) {
        QLM_ERROR(u"Unable to write array to URL: " + url);
        return false;
    }
    return true;
}

void warnCleanedEntriesNotWrittenBack(const QString &path, const platform::Error &error)
{
    QLM_WARNING(u"Unable to write array back to file. Keeping " + path
                + u" as it is; the cleaned list is used as read. Error: " + error.description());
}

std::optional<QVariantList> readArray(const QString &path, bool *fileIsUnreadable,
                                      platform::Error *error)
{
    QLM_ASSERT(fileIsUnreadable, u"pointer expected"_s);
    // Only a file that was there can be unreadable; a missing one that could not be created is
    // a failure of the folder.
    const bool existed = TVKDictionaryFileHelper::somethingExistsAtPath(path);
    std::optional<QVariantList> array = TVKArrayFileHelper::arrayInArrayFile(path, error);
    *fileIsUnreadable = !array && existed;
    return array;
}

void takeUnreadableFileAsEmpty(const QString &fileName, platform::Error *error)
{
    QLM_WARNING(u"Unable to read " + fileName
                + u". Reading it as an empty list and leaving the file as it is.");
    // Callers go on to report success, so the error of the failed read must not stay behind.
    platform::setError(error, {});
}

bool startAccessingLibrary(const QString &url)
{
    const auto &start = startAccessingForTesting();
    return start ? start(url) : platform::Bookmark::startAccessingSecurityScopedResource(url);
}

void stopAccessingLibrary(const QString &url)
{
    platform::Bookmark::stopAccessingSecurityScopedResource(url);
}

void setStartAccessingForTesting(std::function<bool(const QString &url)> start)
{
    startAccessingForTesting() = std::move(start);
}

QString identityOfUrl(const QString &url)
{
    return platform::Paths::standardizedPath(url);
}

// An empty URL means failure, and the error then decides. BookmarkNotResolved is an ordinary miss
// and returns without a log line. After another failure with renewal on, the same data is tried
// once more with renewal off; that call cannot retry again, so the recursion is at most one level
// deep.
Resolution resolve(const QByteArray &data, bool renewStaleData, const QString &fileName,
                   const QString &candidateUrl)
{
    Resolution resolution;
    platform::Error error;
    const QString url = UrlBookmarkData::urlFromBookmarkData(
        data, renewStaleData ? &resolution.renewedData : nullptr, &error, candidateUrl);
    if (!url.isEmpty()) {
        resolution.isResolved = true;
        resolution.url = url;
        return resolution;
    }
    if (ErrorCustom::isSpecificWithCode(error, ErrorCustom::SpecificCode::BookmarkNotResolved)) {
        return resolution;
    }
    if (renewStaleData) {
        // The library was found, but no fresh data could be made for it: keep the stale data,
        // which still leads there, and try renewing again on the next read.
        QLM_WARNING(u"Unable to renew stale bookmark data in " + fileName + u". Error: "
                    + error.description() + u". Keeping the old data.");
        Resolution withOldData = resolve(data, false, fileName, candidateUrl);
        // Null `renewedData` tells withOneEntryPerLibrary() to leave the stored data as it is.
        withOldData.renewedData.clear();
        return withOldData;
    }
    QLM_WARNING(u"failed to get URL from bookmark data in " + fileName + u". Error: "
                + error.description() + u". Skipping the entry.");
    return resolution;
}

QByteArray dataOfEntry(const QVariant &entry)
{
    const QVariantList pair = entry.toList();
    // toList() gives an empty list for a value that is not a list, and the size is tested first so
    // that pair[1] is not reached on a short one.
    QLM_ASSERT(pair.size() == 2 && pair[1].typeId() == QMetaType::QByteArray, u"data expected"_s);
    return pair[1].toByteArray();
}

// Makes one pass with the set of identities met so far. Entries resolving to /a, /b and /a come
// out as the first two; the third is dropped along with any data renewed for it. Unresolved
// entries never enter the set, so two of them with identical data both stay.
QVariantList withOneEntryPerLibrary(
    const QVariantList &entries, const QString &fileName,
    const std::function<void(QVariantList &entry, const QString &url)> &refreshResolvedEntry,
    const QString &candidateUrl)
{
    QVariantList cleaned;
    QSet<QString> identities;
    for (const QVariant &element : entries) {
        // A copy, so renewed data and a refreshed first element end up in `cleaned` only.
        QVariantList entry = element.toList();
        const Resolution resolution = resolve(entry[1].toByteArray(), true, fileName, candidateUrl);
        if (resolution.isResolved) {
            const QString identity = identityOfUrl(resolution.url);
            if (identities.contains(identity)) {
                continue;
            }
            identities.insert(identity);
            if (!resolution.renewedData.isNull()) {
                entry[1] = resolution.renewedData;
            }
            refreshResolvedEntry(entry, resolution.url);
        }
        // The QVariant wrapper keeps the entry as one nested element; appending the list itself
        // would add its two values to `cleaned` separately.
        cleaned.append(QVariant(entry));
    }
    return cleaned;
}

QVariantList entriesWithoutLibraryAtUrl(const QVariantList &entries, const QString &url,
                                        const QString &fileName)
{
    const QString identity = identityOfUrl(url);
    QVariantList kept;
    for (const QVariant &entry : entries) {
        if (!entryNamesLibrary(entry, identity, fileName)) {
            kept.append(entry);
        }
    }
    return kept;
}

QByteArray dataOfEntryNamingLibraryAtUrl(const QVariantList &entries, const QString &url,
                                         const QString &fileName)
{
    const QString identity = identityOfUrl(url);
    for (const QVariant &entry : entries) {
        if (entryNamesLibrary(entry, identity, fileName)) {
            return dataOfEntry(entry);
        }
    }
    // Null is the answer for "no match", which callers can test with isNull().
    return {};
}

// Resolves `data` once and applies one rule to the whole list. If it leads to /a, an entry with
// other bytes that also leads to /a is marked; if it leads nowhere, only equal bytes count. There
// is one mark for each entry, in the same order, and entriesReplacingItemWithData() indexes by
// that.
QList<bool> entriesStandingForData(const QVariantList &entries, const QByteArray &data,
                                   const QString &fileName)
{
    QList<bool> marks;
    marks.reserve(entries.size());
    const Resolution resolution = resolve(data, false, fileName);
    const QString identity = resolution.isResolved ? identityOfUrl(resolution.url) : QString();
    for (const QVariant &entry : entries) {
        marks.append(resolution.isResolved ? entryNamesLibrary(entry, identity, fileName)
                                           : dataOfEntry(entry) == data);
    }
    return marks;
}

// With marks true, false, true over entries A, B, C the result is the replacement followed by B.
// With no mark set it is A, B, C and then the replacement, so the result holds exactly one
// replacement either way.
QVariantList
entriesReplacingItemWithData(const QVariantList &entries, const QByteArray &data,
                             const QString &fileName,
                             const std::function<QVariant(const QVariant *replaced)> &replacement)
{
    const QList<bool> marks = entriesStandingForData(entries, data, fileName);
    QVariantList result;
    bool replaced = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!marks[i]) {
            result.append(entries[i]);
        } else if (!replaced) {
            // The pointer leads into the caller's list and is meant for use during this call only.
            result.append(replacement(&entries[i]));
            replaced = true;
        }
    }
    if (!replaced) {
        result.append(replacement(nullptr));
    }
    return result;
}

} // namespace TVKLibraryRegistryFile
