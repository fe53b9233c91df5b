#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

// The steps that "startup-libraries" and "file-libraries" share (TVKStartupLibrariesFileGlobal,
// TVKFileLibrariesFileGlobal): both are arrays of two-element entries in the app-level folder,
// each entry naming a library folder by its bookmark data.
namespace TVKLibraryRegistryFile {

// The path of `fileName` in the app-level folder; a null QString, with the folder's error and
// "Unable to obtain app level folder." logged, when that folder cannot be had.
QString fileUrl(const QString &fileName, platform::Error *error);

// The array in the file at `path`: an empty one when nothing was there (the file is then created
// empty), nothing when the file cannot be read as an array. `fileIsUnreadable` (must be given)
// tells the second case from a missing file that could not be created.
std::optional<QVariantList> readArray(const QString &path, bool *fileIsUnreadable);

// Writes the checked `entries` into the file `fileName` atomically. False, with the error, when
// the file's URL cannot be had ("Unable to obtain <fileName> URL." logged) or the file cannot be
// written ("Unable to write array to URL: <path>" logged); the file is then unchanged.
bool writeEntries(const QString &fileName, const QVariantList &entries, platform::Error *error);

// The last step of a cleaning read, writing the clean list back to `path`, failed with `error`
// (a read-only file, a full disk). The list that was read is right all the same and is answered:
// failing here would end every launch and break the File menu each time it opens over a file
// that reads fine. The file keeps its content, and the next read cleans it again. Logged as a
// warning.
void warnCleanedEntriesNotWrittenBack(const QString &path, const platform::Error &error);

// A file that cannot be read at all is never written over: the operations that only read it (a
// launch, the menus, the check marks, a followed move) take it as an empty list, which this logs
// as a warning naming `fileName`, and clears `error`.
void takeUnreadableFileAsEmpty(const QString &fileName, platform::Error *error);

// Starts and stops security-scoped access to a listed library (the file-libraries reader around
// each name it reads, the launch around opening the startup libraries). Starting always succeeds
// on this platform; tests replace it with `setStartAccessingForTesting` (an empty function
// restores it).
bool startAccessingLibrary(const QString &url);
void stopAccessingLibrary(const QString &url);
void setStartAccessingForTesting(std::function<bool(const QString &url)> start);

// The identity of a library: its URL's standardized path, compared by exact string equality.
QString identityOfUrl(const QString &url);

struct Resolution
{
    bool isResolved = false;
    QString url; // standardized, when resolved
    QByteArray renewedData; // new data replacing stale data, when asked for and made
};

// Resolves one entry's bookmark data, renewing stale data when `renewStaleData` is set. Data
// that no longer resolves is not resolved. One entry must never stop the whole list: when stale
// data cannot be renewed the entry keeps its old data (a warning naming `fileName`), and any other
// failure leaves the entry unresolved (also a warning). `candidateUrl`, when given, is where the
// caller knows a library to be now (a library window that followed its folder's move): data
// naming that very folder resolves there, however far it went.
Resolution resolve(const QByteArray &data, bool renewStaleData, const QString &fileName,
                   const QString &candidateUrl = {});

// The steps below take entries that the file's reader has checked: two-element arrays with the
// bookmark data second. Warnings about data that no longer resolves name `fileName`.

// The bookmark data of a checked entry; anything else is a broken invariant ("data expected").
QByteArray dataOfEntry(const QVariant &entry);

// One entry per library, in order: an entry whose data resolves to a library met before is
// dropped, stale data is renewed in place, and `refreshResolvedEntry` is called on every kept
// entry that resolved, with its library's standardized URL (to update the first element).
// Entries whose data does not resolve are kept as they are. `candidateUrl` as for resolve().
QVariantList withOneEntryPerLibrary(
    const QVariantList &entries, const QString &fileName,
    const std::function<void(QVariantList &entry, const QString &url)> &refreshResolvedEntry,
    const QString &candidateUrl = {});

// The entries but those that name the library at `url` (by identity), in order; entries whose
// data does not resolve are kept.
QVariantList entriesWithoutLibraryAtUrl(const QVariantList &entries, const QString &url,
                                        const QString &fileName);

// The bookmark data of the first entry naming the library at `url` (by identity); a null
// QByteArray when none does.
QByteArray dataOfEntryNamingLibraryAtUrl(const QVariantList &entries, const QString &url,
                                         const QString &fileName);

// Whether each entry is one that `data`, got from an earlier read, stands for: when the data
// resolves, every entry naming that library (a read in between may have renewed the entry's
// data); otherwise (the library is gone from where the data leads) every entry whose data is
// byte-equal to it.
QList<bool> entriesStandingForData(const QVariantList &entries, const QByteArray &data,
                                   const QString &fileName);

// The entries with the first one that `data` stands for replaced by `replacement(that entry)` in
// its place and the others that it stands for dropped; when it stands for none,
// `replacement(nullptr)` is appended.
QVariantList
entriesReplacingItemWithData(const QVariantList &entries, const QByteArray &data,
                             const QString &fileName,
                             const std::function<QVariant(const QVariant *replaced)> &replacement);

} // namespace TVKLibraryRegistryFile
