/*
 * Keeps the app-level list of libraries, whose entries are pairs of a name and bookmark data.
 * Nearly every operation begins with cleaningRead, which drops malformed entries, has the registry
 * reduce them to one per library, refreshes names, sorts, and writes the result back. Changes are
 * then made on that cleaned list and written whole. No list is kept between calls; the file is the
 * shared state. An unreadable file counts as empty for listing, lookup and following a moved
 * library, but makes adding, replacing and removing fail.
 */
#include "storage/settings/TVKFileLibrariesFileGlobal.h"

#include "platform/Bookmark.h"
#include "platform/Collation.h"
#include "platform/Log.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/settings/TVKArrayFileHelper.h"
#include "storage/settings/TVKLibraryInfoObtainer.h"
#include "storage/settings/TVKLibraryRegistryFile.h"

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Registry = TVKLibraryRegistryFile;

namespace {

const QString &fileName()
{
    return TVKFileLibrariesFileGlobal::kFileLibrariesFileName;
}

// The form of an entry: exactly two elements, a string and then a byte array. The size is tested
// before the elements are indexed.
bool isNameAndData(const QVariant &element)
{
    if (element.typeId() != QMetaType::QVariantList) {
        return false;
    }
    const QVariantList entry = element.toList();
    return entry.size() == 2 && entry[0].typeId() == QMetaType::QString
        && entry[1].typeId() == QMetaType::QByteArray;
}

// A name of white space only counts as blank too, as it would show as an empty menu item.
bool isBlank(const QString &name)
{
    return name.trimmed().isEmpty();
}

// The library's current name, or `storedName` when it cannot be read or is blank.
QString refreshedName(const QString &url, const QString &storedName)
{
    // Access must be started before the library's info is read and stopped once afterwards. This
    // early return has nothing to stop.
    if (!Registry::startAccessingLibrary(url)) {
        // One library that cannot be reached now must not take the whole list down with it.
        QLM_WARNING(u"Unable to start accessing URL: " + url + u". Keeping its stored name.");
        return storedName;
    }
    QString name;
    platform::Error error;
    // Starts as the stored name, so the two warning branches below need no assignment and still
    // reach the stop call.
    QString result = storedName;
    if (!TVKLibraryInfoObtainer::name(&name, url, &error)) {
        QLM_WARNING(u"Unable to get name of library: " + url + u". Error: " + error.description());
    } else if (name.isNull() || isBlank(name)) {
        QLM_WARNING(u"Nil or empty name for library: " + url);
    } else {
        result = name;
    }
    Registry::stopAccessingLibrary(url);
    return result;
}

} // namespace

QString TVKFileLibrariesFileGlobal::fileLibrariesFileUrlWithError(platform::Error *error)
{
    return Registry::fileUrl(fileName(), error);
}

bool TVKFileLibrariesFileGlobal::writeIntoFileLibrariesFileNameAndDataArray(
    const QVariantList &nameAndDataArray, platform::Error *error)
{
    platform::setError(error, {});
    for (const QVariant &element : nameAndDataArray) {
        // Callers must pass well-formed entries; cleaningRead keeps to this by dropping the others
        // before it writes.
        QLM_ASSERT(isNameAndData(element), u"not proper form"_s);
    }
    return Registry::writeEntries(fileName(), nameAndDataArray, error);
}

// Returns the cleaned list, or nothing when the location or the content cannot be had.
// `fileIsUnreadable` tells the two failures apart, so that callers treat only the second as an
// empty list. Reading has a side effect: the file is rewritten with the cleaned entries.
std::optional<QVariantList> TVKFileLibrariesFileGlobal::cleaningRead(bool *fileIsUnreadable,
                                                                     platform::Error *error,
                                                                     const QString &candidateUrl)
{
    platform::setError(error, {});
    *fileIsUnreadable = false;
    // A failure here leaves the flag false, so callers report it as an error.
    const QString url = fileLibrariesFileUrlWithError(error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain file-libraries URL."_s);
        return std::nullopt;
    }
    const std::optional<QVariantList> stored = Registry::readArray(url, fileIsUnreadable);
    if (!stored) {
        QLM_ERROR(u"Unable to obtain array from libraries file: " + url);
        return std::nullopt;
    }

    QVariantList entries;
    for (const QVariant &element : *stored) {
        // One damaged entry costs only itself: of three entries with a bad second one, the first
        // and third go on. Since the list is written back below, the bad one also leaves the file.
        if (!isNameAndData(element)) {
            QLM_WARNING(u"Incorrect type or count in file-libraries. Skipping."_s);
            continue;
        }
        entries.append(element);
    }

    // The callback changes only the name; matching entries to libraries by their data is the
    // registry's part. The optional candidate is passed on as a further place to look for a
    // library.
    QVariantList cleaned = Registry::withOneEntryPerLibrary(
        entries, fileName(),
        [](QVariantList &entry, const QString &url) {
            entry[0] = refreshedName(url, entry[0].toString());
        },
        candidateUrl);

    // The File menu lists them in this order. Stable, so that libraries of equal names keep
    // their order in the file.
    const platform::Collation collation;
    // Sorting comes after the names are refreshed, so a renamed library moves to the place of its
    // new name.
    std::stable_sort(cleaned.begin(), cleaned.end(), [&](const QVariant &a, const QVariant &b) {
        return collation.compare(a.toList().at(0).toString(), b.toList().at(0).toString()) < 0;
    });

    platform::Error writeError;
    // The list is good even if it cannot be saved, so a failed write back is only warned about.
    // Its error stays in a local variable and does not reach the caller of a successful read.
    if (!writeIntoFileLibrariesFileNameAndDataArray(cleaned, &writeError)) {
        Registry::warnCleanedEntriesNotWrittenBack(url, writeError);
    }
    return cleaned;
}

std::optional<QVariantList>
TVKFileLibrariesFileGlobal::nameAndDataArrayFromFileLibrariesFileWithError(platform::Error *error)
{
    bool fileIsUnreadable = false;
    std::optional<QVariantList> entries = cleaningRead(&fileIsUnreadable, error);
    // Only an unreadable file is turned into an empty list; a location that could not be obtained
    // still returns nothing, with its error.
    if (!entries && fileIsUnreadable) {
        // The menu opens again and again; failing here would show an alert every time.
        Registry::takeUnreadableFileAsEmpty(fileName(), error);
        return QVariantList();
    }
    return entries;
}

bool TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(const QString &url,
                                                                      platform::Error *error)
{
    // A null pointer for the replaced data selects appending.
    return putIntoFileLibrariesFile(url, nullptr, error);
}

bool TVKFileLibrariesFileGlobal::replaceInFileLibrariesFileItemWithData(const QByteArray &data,
                                                                        const QString &url,
                                                                        platform::Error *error)
{
    // The name and bookmark data of the new entry are made from `url`; `data` only says which
    // entry gives way.
    return putIntoFileLibrariesFile(url, &data, error);
}

// Shared by adding and replacing: builds the new entry, reads the cleaned list, changes it, writes
// it and cleans once more.
bool TVKFileLibrariesFileGlobal::putIntoFileLibrariesFile(const QString &url,
                                                          const QByteArray *replacedData,
                                                          platform::Error *error)
{
    platform::setError(error, {});
    QString name;
    // The name and the bookmark are obtained before the list is touched, so a library that can
    // supply neither leaves the file as it was.
    if (!TVKLibraryInfoObtainer::name(&name, url, error)) {
        QLM_ERROR(u"Unable to get name of library: " + url);
        return false;
    }
    // Stricter than refreshedName, which can fall back on a stored name; a new entry has none.
    if (name.isNull() || isBlank(name)) {
        QLM_ERROR(u"Nil or empty name of library: " + url);
        return false;
    }
    const QByteArray data = UrlBookmarkData::bookmarkDataWithError(url, error);
    if (data.isNull()) {
        QLM_ERROR(u"Unable to create bookmark data from library: " + url);
        return false;
    }
    bool fileIsUnreadable = false;
    std::optional<QVariantList> entries = cleaningRead(&fileIsUnreadable, error);
    // An unreadable file is a failure here: going on with an empty list would write the new entry
    // over whatever the file holds.
    if (!entries) {
        QLM_ERROR(u"Unable to get name and data array."_s);
        return false;
    }
    const QVariant entry(QVariantList{name, data});
    // The replacement ignores the old entry it is offered and supplies the new one, so no old name
    // or data carries over.
    if (replacedData) {
        *entries = Registry::entriesReplacingItemWithData(
            *entries, *replacedData, fileName(), [&entry](const QVariant *) { return entry; });
    } else {
        // The position does not matter, since the cleaning read below sorts the list.
        entries->append(entry);
    }
    if (!writeIntoFileLibrariesFileNameAndDataArray(*entries, error)) {
        QLM_ERROR(u"Unable to write name and data."_s);
        return false;
    }
    // Drops the new entry again when the library was listed already, and sorts it into place.
    if (!cleaningRead(&fileIsUnreadable, error)) {
        QLM_ERROR(u"Unable to read again."_s);
        return false;
    }
    return true;
}

bool TVKFileLibrariesFileGlobal::removeFromFileLibrariesFileItemWithData(const QByteArray &data,
                                                                         platform::Error *error)
{
    bool fileIsUnreadable = false;
    const std::optional<QVariantList> entries = cleaningRead(&fileIsUnreadable, error);
    if (!entries) {
        QLM_ERROR(u"Unable to get name and data array."_s);
        return false;
    }
    // The caller's data comes from an earlier read; the cleaning read has since renewed it when
    // it was stale (the library was renamed or moved), so only data that no longer resolves is
    // still compared byte for byte.
    QVariantList kept;
    // The marks run parallel to the entries: false, true, false for three entries keeps the first
    // and the third.
    const QList<bool> marks = Registry::entriesStandingForData(*entries, data, fileName());
    for (qsizetype i = 0; i < entries->size(); ++i) {
        if (!marks[i]) {
            kept.append(entries->at(i));
        }
    }
    // Equal sizes mean nothing was marked. This is only a warning, and the unchanged list is
    // written as usual.
    if (kept.size() == entries->size()) {
        // Already removed, from another window for instance: what was asked for holds.
        QLM_WARNING(u"No entry of " + fileName() + u" matches the given bookmark data.");
    }
    if (!writeIntoFileLibrariesFileNameAndDataArray(kept, error)) {
        QLM_ERROR(u"Unable to write"_s);
        return false;
    }
    return true;
}

// Finds the entry by the library's location instead of by bookmark data held by the caller. A
// location that is not listed is no failure.
bool TVKFileLibrariesFileGlobal::removeFromFileLibrariesFileLibraryAtUrl(const QString &url,
                                                                         platform::Error *error)
{
    bool fileIsUnreadable = false;
    const std::optional<QVariantList> entries = cleaningRead(&fileIsUnreadable, error);
    if (!entries) {
        QLM_ERROR(u"Unable to get name and data array."_s);
        return false;
    }
    // The list comes from the cleaning read, so its entries have the proper form that the write
    // below asserts.
    const QVariantList kept = Registry::entriesWithoutLibraryAtUrl(*entries, url, fileName());
    if (!writeIntoFileLibrariesFileNameAndDataArray(kept, error)) {
        QLM_ERROR(u"Unable to write"_s);
        return false;
    }
    return true;
}

bool TVKFileLibrariesFileGlobal::followLibraryToUrl(const QString &url, platform::Error *error)
{
    // The cleaning read renews the data of every entry that the folder at `url` answers for.
    bool fileIsUnreadable = false;
    // The returned list is not needed: cleaningRead has already written the renewed entries back,
    // so its success is the answer.
    if (cleaningRead(&fileIsUnreadable, error, url)) {
        return true;
    }
    // With no readable list there is no entry to follow, so the move itself does not fail.
    if (fileIsUnreadable) {
        Registry::takeUnreadableFileAsEmpty(fileName(), error);
        return true;
    }
    QLM_ERROR(u"Unable to get name and data array."_s);
    return false;
}

// The return value says whether the question could be answered, and `*exists` holds the answer.
// Both results are reset before the file is read, so a failure leaves no stale values in them.
bool TVKFileLibrariesFileGlobal::exists(bool *exists,
                                        const QString &inFileLibrariesFileLibraryAtUrl,
                                        platform::Error *error, QByteArray *data)
{
    QLM_ASSERT(exists, u"pointer expected"_s);
    *exists = false;
    if (data) {
        *data = QByteArray();
    }
    bool fileIsUnreadable = false;
    const std::optional<QVariantList> entries = cleaningRead(&fileIsUnreadable, error);
    if (!entries) {
        // An unreadable list holds no known library, so the answer is a successful "not listed",
        // with `*exists` still false.
        if (fileIsUnreadable) {
            Registry::takeUnreadableFileAsEmpty(fileName(), error);
            return true;
        }
        QLM_ERROR(u"Unable to get name and data array."_s);
        return false;
    }
    // The lookup's null result is the mark for no match, so one call supplies both the answer and
    // the entry's data.
    const QByteArray found = Registry::dataOfEntryNamingLibraryAtUrl(
        *entries, inFileLibrariesFileLibraryAtUrl, fileName());
    *exists = !found.isNull();
    if (data) {
        *data = found;
    }
    return true;
}
