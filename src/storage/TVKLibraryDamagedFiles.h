#pragma once

#include <QString>

// The library files whose damage keeps a library from opening, looked at before it opens. The
// library window reads them while it opens; should one be unreadable it would stop half-way, with
// a generic error for each reader that met the file and the library marked open. Looked at first,
// the library is refused whole, with the file named, before anything is written into it.
//
// Only files that are there are looked at (the opening makes a missing one). types.plist,
// folders.plist and bookmarks.sqlite3 are not among them: a library opens without them (defaults
// stand in, or they are read when used), and they are left as they are.
namespace TVKLibraryDamagedFiles {

// The name of the first of info.plist, preferences.plist, attributes.plist, items.sqlite3 and
// sidebar-items.plist (the order in which the opening reads them) that is there in
// `libraryFolder` and cannot be read: a damaged property list or one whose top level is of the
// wrong kind, a folder in the file's place, no SQLite database or a damaged one. A null QString
// when they all can. Reads only, and logs the file it found.
QString firstUnreadableFile(const QString &libraryFolder);

} // namespace TVKLibraryDamagedFiles
