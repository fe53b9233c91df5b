#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

// The library files whose damage keeps a library from opening. The library window reads them
// while it opens; should one be unreadable it would stop half-way, with a generic error for each
// reader that met the file and the library marked open. Looked at first, the library is refused
// whole, with the file named, before anything is written into it. Damage that the first look
// cannot see (pages of items.sqlite3 past its schema, which only a read of every page finds) makes
// the opening fail later: the opening then looks again, thoroughly, and refuses the library the
// same way, putting back what it had written (KeptFiles).
//
// Only files that are there are looked at (the opening makes a missing one). types.plist,
// folders.plist and bookmarks.sqlite3 are not among them: a library opens without them (defaults
// stand in, or they are read when used), and they are left as they are.
namespace TVKLibraryDamagedFiles {

enum class Look {
    // Reads the property lists whole and the database's schema: cheap enough for every opening.
    Quick,
    // Also checks every page of items.sqlite3, about as long as reading all of its rows once: for
    // an opening that has failed, to find the file it failed on.
    Thorough,
};

// The name of the first of info.plist, preferences.plist, attributes.plist, items.sqlite3 and
// sidebar-items.plist (the order in which the opening reads them) that is there in
// `libraryFolder` and cannot be read: a damaged property list or one whose top level is of the
// wrong kind, a folder in the file's place, no SQLite database or a damaged one. A null QString
// when they all can. Reads only, and logs the file it found.
QString firstUnreadableFile(const QString &libraryFolder, Look look = Look::Quick);

// The alert of a library refused because its file `unreadableFile` (a name inside the folder)
// could not be read: "Library not opened", naming the library's folder and the file. Modal.
void runLibraryNotOpenedModalAlert(const QString &libraryFolder, const QString &unreadableFile);

// The library's property-list files as they stood before an opening wrote into them (the open
// flag, an absent data version, a file that a first read creates, the window's frame), so that an
// opening refused half-way leaves the library as it found it.
class KeptFiles
{
public:
    // Keeps info.plist, preferences.plist, attributes.plist, sidebar-items.plist, types.plist and
    // folders.plist of `libraryFolder` as they are now, each file's bytes or its absence. A folder
    // or a file too large for a settings file in one's place is not kept, and never touched.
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
