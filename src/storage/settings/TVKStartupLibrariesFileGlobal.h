#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The app-level file "startup-libraries": the libraries reopened when the application launches.
// An XML property list whose root is an array of [date, bookmark data] entries in the order they
// were added; the date is when the entry was added or, once the library was found at a launch,
// the time of that launch.
//
// Every successful read cleans the file and writes it back: entries of the wrong shape are
// dropped with a warning, of two entries naming one library folder (by standardized path) the
// later one is dropped, and stale bookmark data is replaced by fresh data. Entries whose library
// cannot be found stay, unchanged, for a later run in which it is back.
//
// Stored data is outside input, and the list is read at every launch: one bad entry, or a file
// that cannot be read at all, must not keep the application from starting. So an entry whose
// stale data cannot be renewed keeps its old data (a warning), and an unreadable file reads as an
// empty list for the launch and for the menu check marks (a warning) while it is never written
// over: the operations that change the list fail instead, and the file keeps its content until a
// person repairs or removes it. A file that reads fine but cannot be written back (read-only, a
// full disk) gives its cleaned list all the same (a warning) and keeps its content.
//
// Class operations only, main thread only. Failures are logged and answered with false or
// nothing; `error` is cleared first and carries an underlying error where there is one.
class TVKStartupLibrariesFileGlobal
{
public:
    TVKStartupLibrariesFileGlobal() = delete;

    static inline const QString kStartupLibrariesFileName = QStringLiteral("startup-libraries");

    // The libraries to reopen: the URLs of the entries that resolve, in file order, after a
    // cleaning read that gives every resolved entry the current date. Security-scoped access is
    // not started. An unreadable file gives an empty list.
    static std::optional<QStringList> urlsFromStartupLibrariesFileWithError(platform::Error *error);

    // Appends the library at `url`, then cleans, which drops it again when it was listed already
    // (the earlier entry and its date stay).
    static bool addIntoStartupLibrariesFileLibraryAtUrl(const QString &url, platform::Error *error);
    // Removes every entry that resolves to the library's standardized path; true also when none
    // does.
    static bool removeFromStartupLibrariesFileLibraryAtUrl(const QString &url,
                                                           platform::Error *error);
    // The entry that `data`, got from an earlier read, stands for names the library at `url` from
    // now on, keeping its date and its place; when none does, the library is added. The entry
    // `data` stands for: when the data resolves, every entry naming that library; otherwise every
    // entry whose data is byte-equal to it. One write, so that the list never lacks the library
    // in between: a library moved far (its old data no longer leads to it) keeps its entry.
    static bool replaceInStartupLibrariesFileItemWithData(const QByteArray &data,
                                                          const QString &url,
                                                          platform::Error *error);
    // The library folder now at `url` was moved there while a window followed it: every entry
    // whose data names that very folder (by its identity on disk) names it at `url` from now on,
    // keeping its date and place, so that the next launch reopens it there. An unreadable file is
    // left as it is (true, a warning).
    static bool followLibraryToUrl(const QString &url, platform::Error *error);
    // `*exists` (must be given): whether an entry resolves to the library's standardized path;
    // `data` (may be null) receives that entry's bookmark data (null when none). An unreadable
    // file answers false.
    static bool exists(bool *exists, const QString &inStartupLibrariesFileLibraryAtUrl,
                       platform::Error *error, QByteArray *data = nullptr);

    static QString startupLibrariesFileUrlWithError(platform::Error *error);

    // Writes a whole list; an element that is not [date, data] is a broken invariant. False, with
    // the error, when the file cannot be written.
    static bool writeIntoStartupLibrariesFileDateAndDataArray(const QVariantList &dateAndDataArray,
                                                              platform::Error *error);

    // The cleaning read; with `updatingDates` every resolved entry gets the current date. Nothing
    // when the file cannot be read (left as it is); a clean list that cannot be written back is
    // answered all the same.
    static std::optional<QVariantList>
    dateAndDataArrayFromStartupLibrariesFileUpdatingDates(bool updatingDates,
                                                          platform::Error *error);

private:
    // `candidateUrl` as for TVKLibraryRegistryFile::resolve().
    static std::optional<QVariantList> cleaningRead(bool updatingDates, bool *fileIsUnreadable,
                                                    platform::Error *error,
                                                    const QString &candidateUrl = {});
    // Adds the library at `url` or, with `replacedData`, puts it in place of what that data
    // stands for.
    static bool putIntoStartupLibrariesFile(const QString &url, const QByteArray *replacedData,
                                            platform::Error *error);
};
