#pragma once

#include "platform/Error.h"

#include <QString>
#include <QStringList>

// What the user is told about a place that platform::RefusedLocations refuses: one wording for
// every chooser and for the import, so that a refusal always names the place and says why. The
// system's four folders are named as the import's "Invalid files" names them ("You cannot import
// files within the Library folder."); the kernel's virtual file systems are named by their path,
// with the reason that reading them can block or never end.
//
// A place refused without a word looks like a chooser that does not work: the open panels' validate
// hooks answer through validate(), whose message the panel shows on itself.
class TVKRefusedLocationText final
{
public:
    // What the refused place was chosen for; the sentence says it.
    enum class Use { Import, FolderAccess, LibraryFolder, Relocation };

    // The import's codes of the system's folders: 0 "System folder", 1 "Library folder",
    // 2 "Applications folder", 3 "Library folder that is in your user’s folder"; the empty string
    // for any other code.
    static QString systemFolderName(int code);
    // The code of a location of platform::RefusedLocations::systemPrefixes(), or -1 for any other
    // path (the virtual file systems among them).
    static int systemFolderCode(const QString &locationPath);
    // "You cannot import files within the %1." and its kin, for a system folder's code.
    static QString systemFolderText(int code, Use use);

    // Why `path` cannot be used for `use`, naming the place that refuses it; empty when no place
    // refuses it.
    static QString text(const QString &path, Use use);
    // The same for several paths: one paragraph per refusing place, in the order of the paths,
    // each naming at most kNamedPathsLimit of its paths and then how many more; empty when no
    // place refuses any of them.
    static QString text(const QStringList &paths, Use use);
    static constexpr qsizetype kNamedPathsLimit = 5;

    // Why "/" itself cannot be chosen for `use` (the folder choosers refuse the whole disk).
    static QString rootText(Use use);

    // The title of the alert that a chooser shows for a refused place: "Invalid files" for the
    // import, "Invalid location" for the others.
    static QString title(Use use);
    // A validate hook's error for the refusal `text`: the title as the message and `text` as the
    // recovery suggestion, which the open panel shows (platform::widgets::OpenPanel).
    static platform::Error refusal(const QString &text, Use use);
    // A validate hook's answer for `path`: false, with refusal() of text(), when a place refuses
    // it; true, with the error cleared, otherwise (`error` may be null).
    static bool validate(const QString &path, Use use, platform::Error *error);
};
