/*
 * Keeps the list of libraries to reopen, as dated bookmark entries. Nearly every operation starts
 * with cleaningRead(), which loads the file, drops bad and duplicate entries, renews data and
 * writes the result back, so even a query such as exists() can change the file. Operations that
 * alter the list then build a new one with the shared registry functions and write it whole. No
 * list is held in memory between calls. When a read fails, `fileIsUnreadable` separates a damaged
 * file, which launch, lookup and following a move accept as an empty list, from other failures,
 * which they report.
 */
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"

#include "platform/Log.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/settings/TVKLibraryRegistryFile.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
namespace Registry = TVKLibraryRegistryFile;

namespace {

const QString &fileName()
{
    return TVKStartupLibrariesFileGlobal::kStartupLibrariesFileName;
}

// Compares exact type ids, so a date stored as text is refused although QVariant could convert it.
// The size is tested before the elements are indexed.
bool isDateAndData(const QVariant &element)
{
    if (element.typeId() != QMetaType::QVariantList) {
        return false;
    }
    const QVariantList entry = element.toList();
    return entry.size() == 2 && entry[0].typeId() == QMetaType::QDateTime
        && entry[1].typeId() == QMetaType::QByteArray;
}

} // namespace

QString TVKStartupLibrariesFileGlobal::startupLibrariesFileUrlWithError(platform::Error *error)
{
    return Registry::fileUrl(fileName(), error);
}

// Checks each element before the write begins, so a malformed one trips the assertion while the
// file is still untouched.
bool TVKStartupLibrariesFileGlobal::writeIntoStartupLibrariesFileDateAndDataArray(
    const QVariantList &dateAndDataArray, platform::Error *error)
{
    platform::setError(error, {});
    for (const QVariant &element : dateAndDataArray) {
        QLM_ASSERT(isDateAndData(element), u"not proper form"_s);
    }
    return Registry::writeEntries(fileName(), dateAndDataArray, error);
}

// The order matters: shape check, then one entry per library, then write-back. The write-back runs
// even when cleaning changed nothing. An empty list is still a successful read, so callers must
// test the optional and not the list's size.
std::optional<QVariantList> TVKStartupLibrariesFileGlobal::cleaningRead(bool updatingDates,
                                                                        bool *fileIsUnreadable,
                                                                        platform::Error *error,
                                                                        const QString &candidateUrl)
{
    platform::setError(error, {});
    *fileIsUnreadable = false;
    const QString url = startupLibrariesFileUrlWithError(error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain startup-libraries URL."_s);
        return std::nullopt;
    }
    const std::optional<QVariantList> stored = Registry::readArray(url, fileIsUnreadable);
    if (!stored) {
        QLM_ERROR(u"Unable to obtain array from libraries file: " + url);
        return std::nullopt;
    }

    // Must come before withOneEntryPerLibrary(), which indexes entry[1] without checking the size.
    QVariantList entries;
    for (const QVariant &element : *stored) {
        if (!isDateAndData(element)) {
            QLM_WARNING(u"Incorrect type or count in startup-libraries. Skipping."_s);
            continue;
        }
        entries.append(element);
    }

    // Taken once, so all entries refreshed by this read carry the same date.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QVariantList cleaned = Registry::withOneEntryPerLibrary(
        entries, fileName(),
        [updatingDates, &now](QVariantList &entry, const QString &) {
            if (updatingDates) {
                entry[0] = now;
            }
        },
        candidateUrl);

    // A local error keeps a failed write-back out of the caller's `error`, because the read itself
    // still succeeds.
    platform::Error writeError;
    if (!writeIntoStartupLibrariesFileDateAndDataArray(cleaned, &writeError)) {
        Registry::warnCleanedEntriesNotWrittenBack(url, writeError);
    }
    return cleaned;
}

std::optional<QVariantList>
TVKStartupLibrariesFileGlobal::dateAndDataArrayFromStartupLibrariesFileUpdatingDates(
    bool updatingDates, platform::Error *error)
{
    bool fileIsUnreadable = false;
    return cleaningRead(updatingDates, &fileIsUnreadable, error);
}

std::optional<QStringList>
TVKStartupLibrariesFileGlobal::urlsFromStartupLibrariesFileWithError(platform::Error *error)
{
    bool fileIsUnreadable = false;
    const std::optional<QVariantList> entries = cleaningRead(true, &fileIsUnreadable, error);
    if (!entries) {
        if (fileIsUnreadable) {
            // Ending the launch here would end every launch until someone found the file.
            Registry::takeUnreadableFileAsEmpty(fileName(), error);
            // An empty list lets the caller carry on, whereas std::nullopt would report a failure.
            return QStringList();
        }
        QLM_ERROR(u"Unable to obtain array"_s);
        return std::nullopt;
    }
    QStringList urls;
    for (const QVariant &entry : *entries) {
        // The cleaned entries hold data but no URLs, so each is resolved a second time, now
        // without renewal. Of three entries with one library gone, two URLs are returned while all
        // three entries stay listed.
        const Registry::Resolution resolution
            = Registry::resolve(Registry::dataOfEntry(entry), false, fileName());
        if (resolution.isResolved) {
            urls.append(resolution.url);
        }
    }
    return urls;
}

bool TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(const QString &url,
                                                                            platform::Error *error)
{
    return putIntoStartupLibrariesFile(url, nullptr, error);
}

// Writes twice: the cleaning read stores the cleaned list, then the shortened list follows. If the
// second write fails, the library is still listed.
bool TVKStartupLibrariesFileGlobal::removeFromStartupLibrariesFileLibraryAtUrl(
    const QString &url, platform::Error *error)
{
    bool fileIsUnreadable = false;
    const std::optional<QVariantList> entries = cleaningRead(false, &fileIsUnreadable, error);
    if (!entries) {
        QLM_ERROR(u"Unable to get name and data array."_s);
        return false;
    }
    const QVariantList kept = Registry::entriesWithoutLibraryAtUrl(*entries, url, fileName());
    if (!writeIntoStartupLibrariesFileDateAndDataArray(kept, error)) {
        QLM_ERROR(u"Unable to write"_s);
        return false;
    }
    return true;
}

bool TVKStartupLibrariesFileGlobal::replaceInStartupLibrariesFileItemWithData(
    const QByteArray &data, const QString &url, platform::Error *error)
{
    // A non-null pointer selects replacing, even if the data it points to is empty.
    return putIntoStartupLibrariesFile(url, &data, error);
}

// Creates the new bookmark data before reading the list, so a library that cannot be bookmarked
// leaves the file untouched. Then it reads, changes and writes the list, and cleans it once more.
bool TVKStartupLibrariesFileGlobal::putIntoStartupLibrariesFile(const QString &url,
                                                                const QByteArray *replacedData,
                                                                platform::Error *error)
{
    platform::setError(error, {});
    const QByteArray data = UrlBookmarkData::bookmarkDataWithError(url, error);
    if (data.isNull()) {
        QLM_ERROR(u"Unable to create bookmark data from library: " + url);
        return false;
    }
    bool fileIsUnreadable = false;
    std::optional<QVariantList> entries = cleaningRead(false, &fileIsUnreadable, error);
    if (!entries) {
        QLM_ERROR(u"Unable to get date and data array."_s);
        return false;
    }
    // A replaced entry hands on its date; an added one gets the current time. Index 0 is valid
    // because the cleaning read let through only two-element entries.
    const auto entryDated = [&data](const QVariant *replaced) {
        const QVariant date
            = replaced ? replaced->toList().at(0) : QVariant(QDateTime::currentDateTimeUtc());
        return QVariant(QVariantList{date, data});
    };
    // If the list is A, B and A's data is replaced by data for B's folder, two entries now name B.
    // The cleaning below keeps the first, which has A's date and place, and drops the old B entry.
    if (replacedData) {
        *entries = Registry::entriesReplacingItemWithData(*entries, *replacedData, fileName(),
                                                          entryDated);
    } else {
        // Appending at the end makes the new entry the later of two duplicates, which is the one
        // that cleaning drops.
        entries->append(entryDated(nullptr));
    }
    if (!writeIntoStartupLibrariesFileDateAndDataArray(*entries, error)) {
        QLM_ERROR(u"Unable to write name and data."_s);
        return false;
    }
    // Drops the new entry again when the library was listed already (the earlier entry stays).
    if (!cleaningRead(false, &fileIsUnreadable, error)) {
        // The changed list has already been written here, so false does not mean that the file is
        // as it was before the call.
        QLM_ERROR(u"Unable to read again."_s);
        return false;
    }
    return true;
}

bool TVKStartupLibrariesFileGlobal::followLibraryToUrl(const QString &url, platform::Error *error)
{
    // The cleaning read renews the data of every entry that the folder at `url` answers for.
    bool fileIsUnreadable = false;
    // Only the write-back inside the read matters here, so the returned list is ignored. Passing
    // false leaves the dates alone, since following a move is not a launch.
    if (cleaningRead(false, &fileIsUnreadable, error, url)) {
        return true;
    }
    if (fileIsUnreadable) {
        Registry::takeUnreadableFileAsEmpty(fileName(), error);
        return true;
    }
    QLM_ERROR(u"Unable to get date and data array."_s);
    return false;
}

// Both outputs are reset before the read, so after a failure they say "not listed" and hold no
// data from an earlier call.
bool TVKStartupLibrariesFileGlobal::exists(bool *exists,
                                           const QString &inStartupLibrariesFileLibraryAtUrl,
                                           platform::Error *error, QByteArray *data)
{
    QLM_ASSERT(exists, u"pointer expected"_s);
    *exists = false;
    if (data) {
        *data = QByteArray();
    }
    bool fileIsUnreadable = false;
    const std::optional<QVariantList> entries = cleaningRead(false, &fileIsUnreadable, error);
    if (!entries) {
        if (fileIsUnreadable) {
            Registry::takeUnreadableFileAsEmpty(fileName(), error);
            return true;
        }
        QLM_ERROR(u"Unable to get name and data array."_s);
        return false;
    }
    // Searches the cleaned list, so the data handed out is already the renewed data where renewal
    // took place. A caller can later pass it to replaceInStartupLibrariesFileItemWithData() to
    // find the same entry.
    const QByteArray found = Registry::dataOfEntryNamingLibraryAtUrl(
        *entries, inStartupLibrariesFileLibraryAtUrl, fileName());
    *exists = !found.isNull();
    if (data) {
        *data = found;
    }
    return true;
}
