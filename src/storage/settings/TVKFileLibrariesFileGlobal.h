#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>

// The app-level file "file-libraries": the libraries that the File menu lists besides those in
// the application's own Libraries folder. An XML property list whose root is an array of
// [name, bookmark data] entries, sorted by name (platform::Collation); the name is the library's
// "name" as last read from its info.plist.
//
// Every successful read cleans the file and writes it back: entries of the wrong shape are
// dropped with a warning, of two entries naming one library folder (by standardized path) the
// later one is dropped, stale bookmark data is replaced by fresh data, and the name of every
// library that can be reached is read again (a library renamed while it was closed so shows its
// new name). Entries whose library cannot be found stay, under their stored name, until the user
// deletes the reference.
//
// The File menu reads the list every time it opens, so one bad entry or an unreadable file must
// not break it for good: an entry whose access cannot be started or whose stale data cannot be
// renewed keeps its name or its old data (a warning), and an unreadable file reads as an empty
// list for the menu and the check marks (a warning) while it is never written over; the
// operations that change the list fail instead. A file that reads fine but cannot be written back
// (read-only, a full disk) gives its cleaned list all the same (a warning) and keeps its content.
// Reading names never writes into a library folder.
//
// Class operations only, main thread only. Failures are logged and answered with false or
// nothing; `error` is cleared first and carries an underlying error where there is one.
class TVKFileLibrariesFileGlobal
{
public:
    TVKFileLibrariesFileGlobal() = delete;

    static inline const QString kFileLibrariesFileName = QStringLiteral("file-libraries");

    // The cleaning read with names refreshed, sorted by name. An unreadable file gives an empty
    // list; a clean list that cannot be written back is answered all the same.
    static std::optional<QVariantList>
    nameAndDataArrayFromFileLibrariesFileWithError(platform::Error *error);

    // Appends the library at `url` under the "name" of its info.plist, then cleans, which drops
    // it again when it was listed already and sorts it into place. A library without a name
    // (absent, or only white space) is refused.
    static bool addIntoFileLibrariesFileLibraryAtUrl(const QString &url, platform::Error *error);
    // Removes the entry that `data`, got from an earlier read, stands for: when the data resolves,
    // every entry naming that library (by standardized path), since the read in between may have
    // renewed the entry's data; otherwise (the library is gone) every entry whose data is
    // byte-equal to it. True also when none matches (a warning).
    static bool removeFromFileLibrariesFileItemWithData(const QByteArray &data,
                                                        platform::Error *error);
    // Removes every entry that resolves to the library's standardized path; true also when none
    // does.
    static bool removeFromFileLibrariesFileLibraryAtUrl(const QString &url, platform::Error *error);
    // The entry that `data` stands for (as for removeFromFileLibrariesFileItemWithData) names the
    // library at `url` from now on, under that library's name; when none does, the library is
    // added. One write, so that the list never lacks the library in between: a library moved far
    // (its old data no longer leads to it) keeps its entry. A library without a name is refused
    // and the list stays as it is.
    static bool replaceInFileLibrariesFileItemWithData(const QByteArray &data, const QString &url,
                                                       platform::Error *error);
    // The library folder now at `url` was moved there while a window followed it: every entry
    // whose data names that very folder (by its identity on disk, wherever the data last saw it)
    // names it at `url` from now on, with fresh data. The bookmark's own search for a moved
    // folder is bounded, so without this a library moved far is "not found" in the File menu
    // though its window saved it at its new place. An unreadable file is left as it is (true, a
    // warning).
    static bool followLibraryToUrl(const QString &url, platform::Error *error);
    // `*exists` (must be given): whether an entry resolves to the library's standardized path;
    // `data` (may be null) receives that entry's bookmark data (null when none). An unreadable
    // file answers false.
    static bool exists(bool *exists, const QString &inFileLibrariesFileLibraryAtUrl,
                       platform::Error *error, QByteArray *data = nullptr);

    static QString fileLibrariesFileUrlWithError(platform::Error *error);

    // Writes a whole list; an element that is not [string, data] is a broken invariant. False, with
    // the error, when the file cannot be written.
    static bool writeIntoFileLibrariesFileNameAndDataArray(const QVariantList &nameAndDataArray,
                                                           platform::Error *error);

private:
    // `candidateUrl` as for TVKLibraryRegistryFile::resolve().
    static std::optional<QVariantList> cleaningRead(bool *fileIsUnreadable, platform::Error *error,
                                                    const QString &candidateUrl = {});
    // Adds the library at `url` or, with `replacedData`, puts it in place of what that data
    // stands for.
    static bool putIntoFileLibrariesFile(const QString &url, const QByteArray *replacedData,
                                         platform::Error *error);
};
