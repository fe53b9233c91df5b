/*
 * Makes the package folder for a new library and, in a separate pass, deletes such packages that
 * were given up before they got a name. Both passes work in the same temporary folder, which is
 * derived from the app support libraries folder. The removal pass narrows its candidates in
 * stages: first by file name, then against the registry lists and the open windows, and last by
 * the package's own info.plist. Doubt at one of these stages keeps the package, and a list that
 * cannot be read ends the pass before anything is deleted.
 */
#include "library/window/TVKNewLibraryCreator.h"

#include "companion/QLMUuid.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/filesystem/FileManagerSuffix.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKLibraryRegistryFile.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Held without the dot: creation puts the dot in itself, and the removal pass compares this with
// what pathExtension returns.
const QString kNewLibraryExtension = u"tqlib"_s;

QString temporaryFolderWithError(platform::Error *error)
{
    // When this first lookup fails, the second is not tried, so the error that the caller sees is
    // the one from here.
    const QString librariesFolder
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(error);
    return librariesFolder.isEmpty()
        ? QString()
        : platform::Paths::temporaryFolderForNewLibraries(librariesFolder, error);
}

// The libraries that the two lists name and the open windows hold, by identity; nothing when a
// list cannot be read, since a library it may name must not go. The lists are only read here,
// never cleaned or written.
std::optional<QSet<QString>> listedOrHeldLibraries()
{
    QSet<QString> libraries;
    for (const QString &fileName : {TVKStartupLibrariesFileGlobal::kStartupLibrariesFileName,
                                    TVKFileLibrariesFileGlobal::kFileLibrariesFileName}) {
        platform::Error error;
        const QString path = TVKLibraryRegistryFile::fileUrl(fileName, &error);
        bool unreadable = false;
        // An empty path, which means that the list's place could not be found, counts as a list
        // that cannot be read and not as an empty list.
        const std::optional<QVariantList> entries
            = path.isEmpty() ? std::nullopt : TVKLibraryRegistryFile::readArray(path, &unreadable);
        if (!entries) {
            QLM_WARNING(u"Unable to read "_s + fileName
                        + u". Unfinished new libraries are kept."_s);
            return std::nullopt;
        }
        for (const QVariant &entry : *entries) {
            const QVariantList pair = entry.toList();
            // A usable entry is a list of exactly two values whose second is a byte array. Others
            // are passed over one by one, so a malformed entry does not make the whole list count
            // as unreadable.
            if (entry.typeId() != QMetaType::QVariantList || pair.size() != 2
                || pair.at(1).typeId() != QMetaType::QByteArray) {
                continue;
            }
            const TVKLibraryRegistryFile::Resolution resolution
                = TVKLibraryRegistryFile::resolve(pair.at(1).toByteArray(), false, fileName);
            if (resolution.isResolved) {
                // Identities are stored instead of paths, because removeUnfinishedNewLibraries
                // looks its packages up by identityOfUrl too. Both sides must keep using the same
                // function or a listed library would no longer match.
                libraries.insert(TVKLibraryRegistryFile::identityOfUrl(resolution.url));
            }
        }
    }
    // Without a shared instance the two lists alone decide.
    if (const TVKAppLevelOpenLibrariesHelper *openSet
        = TVKAppLevelOpenLibrariesHelper::sharedInstance()) {
        for (const TVKLibraryWindowController *controller :
             openSet->allLibraryWindowControllers()) {
            const TVKFileOrFolderTracker *tracker = controller->libraryFolderTracker();
            // The getter below assumes a current URL, so this test has to come first.
            if (tracker && !tracker->currentUrlIsNil()) {
                libraries.insert(TVKLibraryRegistryFile::identityOfUrl(
                    tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil()));
            }
        }
    }
    return libraries;
}

// The name sheet's Create writes the name into info.plist before anything else: a library without
// one never got past the sheet, and holds nothing but its empty files. An info.plist that cannot
// be read tells nothing, and its library stays.
bool wasNeverNamed(const QString &library)
{
    const QString info = FileManagerSuffix::detail::joined(library, u"info.plist"_s);
    // This must be asked before reading: a missing file means that the library was never named,
    // while a file that is there but yields no map gives false below.
    if (!platform::FileSystem::exists(info)) {
        return true;
    }
    const QVariant root = platform::PropertyList::readFile(info);
    // A map without "name" gives an empty string and counts as never named, and so does a name of
    // blanks: "  " is trimmed to "". A name such as " A " keeps the library.
    return root.typeId() == QMetaType::QVariantMap
        && root.toMap().value(u"name"_s).toString().trimmed().isEmpty();
}

} // namespace

QString TVKNewLibraryCreator::newLibraryFolderWithError(platform::Error *error)
{
    // Clears what an earlier call left behind. The failure to make a UUID below therefore returns
    // null with this blank error, and only the log tells of it.
    if (error) {
        *error = {};
    }
    const QString uuid = QLMUuid::createUuidString();
    if (uuid.isEmpty()) {
        QLM_ERROR(u"Unable to create uuid"_s);
        return {};
    }
    const QString name = uuid + u'.' + kNewLibraryExtension;
    const QString temporaryFolder = temporaryFolderWithError(error);
    if (temporaryFolder.isEmpty()) {
        QLM_ERROR(u"Unable to obtain temporary folder"_s);
        return {};
    }
    const QString url = FileManagerSuffix::detail::joined(temporaryFolder, name);
    if (!platform::FileSystem::createDirectory(url, true, 0777, error)) {
        QLM_ERROR(u"Unable to create new library folder at URL: "_s + url);
        return {};
    }
    return url;
}

int TVKNewLibraryCreator::removeUnfinishedNewLibraries()
{
    platform::Error error;
    const QString temporaryFolder = temporaryFolderWithError(&error);
    if (temporaryFolder.isEmpty()) {
        QLM_WARNING(u"Unable to obtain temporary folder. Error: "_s + error.description());
        return 0;
    }
    const std::optional<QStringList> names
        = platform::FileSystem::contentsOfDirectory(temporaryFolder, &error);
    if (!names) {
        QLM_WARNING(u"Unable to list temporary folder. Error: "_s + error.description());
        return 0;
    }
    QStringList packages;
    for (const QString &name : *names) {
        const QString path = FileManagerSuffix::detail::joined(temporaryFolder, name);
        // The name must be a UUID plus the extension, the form that newLibraryFolderWithError
        // gives, so a package such as "Music.tqlib" in this folder is left alone.
        if (platform::FileSystem::pathExtension(name) == kNewLibraryExtension
            && QLMUuid::isUuidString(platform::FileSystem::deletingPathExtension(name))
            && platform::FileSystem::isPackage(path)) {
            packages.append(path);
        }
    }
    // With no candidate the lists and their bookmarks are not resolved at all.
    if (packages.isEmpty()) {
        return 0;
    }
    const std::optional<QSet<QString>> kept = listedOrHeldLibraries();
    if (!kept) {
        return 0;
    }
    int removed = 0;
    for (const QString &package : std::as_const(packages)) {
        // The set is asked first, so info.plist is read only for packages that nothing lists or
        // holds.
        if (kept->contains(TVKLibraryRegistryFile::identityOfUrl(package))
            || !wasNeverNamed(package)) {
            continue;
        }
        // One failed removal does not stop the others and is not counted: of three candidates with
        // one listed, one removed and one failing, the result is 1.
        if (platform::FileSystem::removeItem(package, &error)) {
            QLM_WARNING(u"Removed unfinished new library: "_s + package);
            ++removed;
        } else {
            QLM_WARNING(u"Unable to remove unfinished new library: "_s + package + u". Error: "_s
                        + error.description());
        }
    }
    return removed;
}
