#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

// What keeps a library from opening, found before anything is read into the window or written
// into the library. The library window reads its files while it opens; should one be unreadable
// it would stop half-way, with a generic error for each reader that met the file and the library
// marked open. Looked at first, the library is refused whole, with the file named, and nothing in
// it changes.
//
// A library package is outside input: it is copied, unzipped and shared. Its files are read and
// written only as the regular files they are: a symbolic link in the place of one (which would
// make the program rewrite whatever file it names), a pipe (whose opening waits for a writer for
// ever), a socket, a device or a folder refuses the library, and so does another program's
// database in the place of one of its own, which would be written into. A library that cannot be
// written at all (a read-only disk) is refused too: its window writes the open flag, its frame
// and every change.
//
// Damage that the look cannot see (a file damaged while the library opens) makes the opening fail
// later: the opening then looks again and refuses the library the same way, putting back what it
// had written (KeptFiles).
//
// The kind of every file is looked at before any file is read: SQLite opens the companions of a
// database (a journal to play back) as it reads it, and a pipe in a companion's place would make
// the look wait for ever.
//
// preferences.plist, types.plist and bookmarks.sqlite3 are looked at for their kind only (and the
// last for another program's tables): a library opens without them being readable (the default
// settings and types stand in, and the window tells the user; bookmarks are read when used, and
// their readers name the file when it is damaged), and they are left as they are.
namespace TVKLibraryDamagedFiles {

enum class Look {
    // Reads the property lists whole and the databases' schemas: a few milliseconds.
    Quick,
    // Also checks every page of items.sqlite3, about as long as reading all of its rows once: the
    // look of every opening, which must find damage deep in the file before it writes anything.
    Thorough,
};

// Why a library is refused.
struct Refusal
{
    enum class Reason {
        None,
        Damaged, // the file cannot be read: a damaged file, or one of the wrong kind
        NotARegularFile, // a link, a pipe, a socket, a device or a folder in the file's place
        OfAnotherProgram, // a database that holds tables of another program
        CannotBeWritten, // the library folder cannot be written (a read-only disk)
    };
    Reason reason = Reason::None;
    // The name of the file inside the library folder; empty for CannotBeWritten.
    QString file;
    // What is in the file's place, for NotARegularFile: "a symbolic link", "a folder", "a pipe",
    // "a socket" or "a device".
    QString what;
    // The system's reason, for CannotBeWritten.
    platform::Error cause;

    explicit operator bool() const { return reason != Reason::None; }
};

// The first reason to refuse the library in `libraryFolder`, looking at info.plist,
// preferences.plist, attributes.plist, items.sqlite3, sidebar-items.plist, folders.plist,
// types.plist and bookmarks.sqlite3 (the order in which the opening reads them) and at the
// databases' journals, then at whether the folder can be written. Files that are not there are
// fine (the opening makes them). Reads only, and logs what it found.
Refusal refusalOfLibrary(const QString &libraryFolder, Look look);
// What Look::Thorough adds to Look::Quick: damage deep in items.sqlite3 (a regular file, or not
// there), found by a read of every page. Reads only; may run on any thread.
Refusal deepRefusalOfItems(const QString &libraryFolder);

// The error that carries `refusal` to the caller of an opening, and the refusal that an error
// carries (a refusal with Reason::None for any other error).
platform::Error errorOfRefusal(const Refusal &refusal);
Refusal refusalOfError(const platform::Error &error);

// The alert of a refused library: "Library not opened", naming the library's folder and what
// keeps it from opening. Modal.
void runLibraryNotOpenedModalAlert(const QString &libraryFolder, const Refusal &refusal);
// The informative text of that alert.
QString libraryNotOpenedText(const QString &libraryFolder, const Refusal &refusal);

// The library's property-list files as they stood before an opening wrote into them (the open
// flag, an absent data version, a file that a first read creates, the window's frame), so that an
// opening refused half-way leaves the library as it found it.
class KeptFiles
{
public:
    // Keeps info.plist, preferences.plist, attributes.plist, sidebar-items.plist, types.plist and
    // folders.plist of `libraryFolder` as they are now, each file's bytes or its absence. Anything
    // but a regular file, or a file too large for a settings file, in one's place is not kept, and
    // never touched.
    static KeptFiles of(const QString &libraryFolder);

    bool isEmpty() const { return m_files.empty(); }

    // Puts every kept file of `libraryFolder` back as it stood where it differs now: the same
    // bytes, written atomically, or removed when it was not there. `except` (a file name, or
    // empty) is left as it is now: the damaged file is never written over. Failures are logged.
    void putBack(const QString &libraryFolder, const QString &except) const;

private:
    // File name to bytes; nothing for a file that was not there.
    std::map<QString, std::optional<QByteArray>> m_files;
};

} // namespace TVKLibraryDamagedFiles
