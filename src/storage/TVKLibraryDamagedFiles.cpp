#include "storage/TVKLibraryDamagedFiles.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/QLMSecurityScopedBookmarksArrayHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/filesystem/FileManagerSuffix.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"

#include <QFile>
#include <QVariant>

#include <cerrno>
#include <vector>

using namespace Qt::StringLiterals;

namespace TVKLibraryDamagedFiles {

namespace {

// What the look reads of each file beyond its kind.
enum class Kind {
    Dictionary,
    Array,
    FolderList, // folders.plist: an array of valid entries
    ItemsDatabase,
    BookmarksDatabase, // its damage is left to its readers; another program's database is not
    // preferences.plist, types.plist and the databases' journals: a regular file, whatever it
    // holds
    KindOnly,
};

struct PackageFile
{
    QString name;
    Kind kind;
};

// The stored sidebar items, as the chef cooked them: an array at the top.
const QString kSidebarItemsFileName = u"sidebar-items.plist"_s;
const QString kFoldersFileName = u"folders.plist"_s;

const QString kRefusalErrorDomain = u"com.quillmarsh.Tamsel.libraryRefused"_s;
const QString kRefusedFileKey = u"file"_s;
const QString kRefusedWhatKey = u"what"_s;

QString pathIn(const QString &libraryFolder, const QString &name)
{
    return FileManagerSuffix::detail::joined(libraryFolder, name);
}

// Every file of a library that the opening or the window reads, in the order of the opening.
const std::vector<PackageFile> &packageFiles()
{
    static const std::vector<PackageFile> files = [] {
        const QString items = TVKInnerLibrarySQLiteItemsFileWeakHelper::kItemsFileName;
        const QString bookmarks = TVKInnerLibrarySQLiteBookmarksFileWeakHelper::kBookmarksFileName;
        std::vector<PackageFile> list{
            {TVKLibraryInfoFileFacade::kInfoFileName, Kind::Dictionary},
            // Window settings only: the defaults stand in for a file that cannot be read.
            {TVKLibraryPreferencesFileFacade::kPreferencesFileName, Kind::KindOnly},
            {TVKInnerLibraryAttributesFileWeakHelper::kAttributesFileName, Kind::Array},
            {items, Kind::ItemsDatabase},
        };
        for (const QString &suffix : TVKSQLiteFile::companionFileSuffixes()) {
            list.push_back({items + suffix, Kind::KindOnly});
        }
        list.push_back({kSidebarItemsFileName, Kind::Array});
        list.push_back({kFoldersFileName, Kind::FolderList});
        list.push_back({TVKInnerLibraryTypesHelper::kTypesFileName, Kind::KindOnly});
        list.push_back({bookmarks, Kind::BookmarksDatabase});
        for (const QString &suffix : TVKSQLiteFile::companionFileSuffixes()) {
            list.push_back({bookmarks + suffix, Kind::KindOnly});
        }
        // Read by the opening when a deletion was left unfinished; one that cannot be read is
        // dropped there.
        list.push_back({TVKInnerLibrarySQLiteItemsFileWeakHelper::kUnfinishedDeletionFileName,
                        Kind::KindOnly});
        return list;
    }();
    return files;
}

// The refusal for the file at `path` (a regular one), Reason::None when it can be read.
Refusal::Reason contentRefusal(const QString &path, Kind kind, Look look)
{
    using Reason = Refusal::Reason;
    switch (kind) {
    case Kind::Dictionary:
        return platform::PropertyList::readFile(path).typeId() == QMetaType::QVariantMap
            ? Reason::None
            : Reason::Damaged;
    case Kind::Array:
        return platform::PropertyList::readFile(path).typeId() == QMetaType::QVariantList
            ? Reason::None
            : Reason::Damaged;
    case Kind::FolderList: {
        // A list with one malformed entry is never written back, and the library would seem to
        // have no folders: it is damaged as much as one that cannot be read.
        const std::optional<QLMSecurityScopedBookmarksArrayHelper> list
            = QLMSecurityScopedBookmarksArrayHelper::readFromFile(path, nullptr);
        return list && !list->isRejected() ? Reason::None : Reason::Damaged;
    }
    case Kind::ItemsDatabase:
        if (TVKSQLiteFile::isDamagedDatabaseFile(path, look == Look::Thorough)) {
            return Reason::Damaged;
        }
        return TVKSQLiteFile::holdsObjectsOfAnotherProgram(
                   path, TVKInnerLibrarySQLiteItemsFileWeakHelper::kTableName)
            ? Reason::OfAnotherProgram
            : Reason::None;
    case Kind::BookmarksDatabase:
        return TVKSQLiteFile::holdsObjectsOfAnotherProgram(
                   path, TVKInnerLibrarySQLiteBookmarksFileWeakHelper::kTableName)
            ? Reason::OfAnotherProgram
            : Reason::None;
    case Kind::KindOnly:
        return Reason::None;
    }
    return Reason::None;
}

// The bytes of the file at `path`, nothing when there is none; false when something is there
// that is not a settings file that can be read whole (a link, a pipe, a folder are never read).
bool readKept(const QString &path, std::optional<QByteArray> *bytes)
{
    platform::Error error;
    const std::optional<platform::FileFacts> facts
        = platform::FileSystem::facts(path, platform::FileSystem::Links::DontFollow, &error);
    if (!facts) {
        if (platform::posixCodeOf(error) == ENOENT) {
            *bytes = std::nullopt;
            return true;
        }
        return false;
    }
    if (!facts->isRegular() || facts->size > platform::PropertyList::MaximumFileSize) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// The refusal for what stands at `path` when it is there as anything but a regular file
// (lstat's view, nothing is opened); Reason::None otherwise, also when nothing is there.
Refusal kindRefusal(const QString &libraryFolder, const QString &name)
{
    const QString path = pathIn(libraryFolder, name);
    platform::Error error;
    const std::optional<platform::FileFacts> facts
        = platform::FileSystem::facts(path, platform::FileSystem::Links::DontFollow, &error);
    // Not there: the opening makes it. Anything else that keeps lstat from answering (no
    // access) the reading meets as it would have.
    if (!facts || facts->isRegular()) {
        return {};
    }
    Refusal refusal;
    refusal.file = name;
    refusal.reason = Refusal::Reason::NotARegularFile;
    refusal.what = platform::FileSystem::kindOfItem(facts->type);
    QLM_ERROR(u"Library file is "_s + refusal.what + u", not a regular file: "_s + path);
    return refusal;
}

// The first refusal for the kind of one of `names` in `libraryFolder`.
Refusal kindRefusalOfAny(const QString &libraryFolder, const QStringList &names)
{
    for (const QString &name : names) {
        if (Refusal refusal = kindRefusal(libraryFolder, name)) {
            return refusal;
        }
    }
    return {};
}

QStringList databaseAndCompanions(const QString &name)
{
    QStringList names{name};
    for (const QString &suffix : TVKSQLiteFile::companionFileSuffixes()) {
        names.append(name + suffix);
    }
    return names;
}

} // namespace

Refusal deepRefusalOfItems(const QString &libraryFolder)
{
    const QString name = TVKInnerLibrarySQLiteItemsFileWeakHelper::kItemsFileName;
    // Looked at again: this look runs on its own, later than the quick one, and SQLite would open
    // a pipe in a journal's place and wait on it for ever.
    if (Refusal refusal = kindRefusalOfAny(libraryFolder, databaseAndCompanions(name))) {
        return refusal;
    }
    Refusal refusal;
    refusal.file = name;
    const QString path = pathIn(libraryFolder, name);
    if (platform::FileSystem::exists(path) && TVKSQLiteFile::isDamagedDatabaseFile(path, true)) {
        QLM_ERROR(u"Unable to read library file: "_s + path);
        refusal.reason = Refusal::Reason::Damaged;
    }
    return refusal;
}

Refusal refusalOfLibrary(const QString &libraryFolder, Look look)
{
    // Every file's kind first, with nothing opened: reading a database opens the companions beside
    // it (a journal to play back), whose kinds must be known before.
    QStringList names;
    for (const PackageFile &file : packageFiles()) {
        names.append(file.name);
    }
    if (Refusal refusal = kindRefusalOfAny(libraryFolder, names)) {
        return refusal;
    }
    for (const PackageFile &file : packageFiles()) {
        const QString path = pathIn(libraryFolder, file.name);
        if (!platform::FileSystem::exists(path)) {
            continue;
        }
        Refusal refusal;
        refusal.file = file.name;
        refusal.reason = contentRefusal(path, file.kind, look);
        if (refusal) {
            QLM_ERROR((refusal.reason == Refusal::Reason::OfAnotherProgram
                           ? u"Library file is a database of another program: "_s
                           : u"Unable to read library file: "_s)
                      + path);
            return refusal;
        }
    }
    // A folder that is not there is the tracker's to report ("Library not found").
    platform::Error cause;
    if (!platform::FileSystem::isWritableFolder(libraryFolder, &cause)
        && platform::posixCodeOf(cause) != ENOENT && platform::posixCodeOf(cause) != ENOTDIR) {
        QLM_ERROR(u"Library folder cannot be written: "_s + libraryFolder + u" Error: "_s
                  + cause.description());
        Refusal refusal;
        refusal.reason = Refusal::Reason::CannotBeWritten;
        refusal.cause = cause;
        return refusal;
    }
    return {};
}

platform::Error errorOfRefusal(const Refusal &refusal)
{
    platform::Error error{kRefusalErrorDomain,
                          qint64(refusal.reason),
                          u"The library was refused: "_s
                              + (refusal.file.isEmpty() ? refusal.cause.message : refusal.file),
                          {{kRefusedFileKey, refusal.file}, {kRefusedWhatKey, refusal.what}}};
    return platform::withPosixCode(std::move(error), platform::posixCodeOf(refusal.cause));
}

Refusal refusalOfError(const platform::Error &error)
{
    if (error.domain != kRefusalErrorDomain || error.code <= 0
        || error.code > qint64(Refusal::Reason::CannotBeWritten)) {
        return {};
    }
    Refusal refusal;
    refusal.reason = Refusal::Reason(error.code);
    refusal.file = error.userInfo.value(kRefusedFileKey).toString();
    refusal.what = error.userInfo.value(kRefusedWhatKey).toString();
    if (const int code = platform::posixCodeOf(error); code != 0) {
        refusal.cause = platform::posixError(code, error.message);
    }
    return refusal;
}

QString libraryNotOpenedText(const QString &libraryFolder, const Refusal &refusal)
{
    const QString library = AlertCustom::quoted(libraryFolder);
    const QString file = AlertCustom::quoted(refusal.file);
    const QString unchanged = u"Nothing in the library was changed."_s;
    switch (refusal.reason) {
    case Refusal::Reason::None:
    case Refusal::Reason::Damaged:
        break;
    case Refusal::Reason::NotARegularFile: {
        using Type = platform::FileFacts::Type;
        // Why such a thing is never opened, as it is for the thing that is there.
        QString why = u"Tamsel reads and writes only regular files inside a library."_s;
        if (refusal.what == platform::FileSystem::kindOfItem(Type::SymbolicLink)) {
            why = u"Tamsel reads and writes only the files inside a library, never a file that a "
                  u"link leads to."_s;
        } else if (refusal.what == platform::FileSystem::kindOfItem(Type::Fifo)) {
            why = u"Reading from a pipe waits until another program writes into it, so Tamsel "
                  u"never opens one."_s;
        }
        return AlertCustom::failureText(
            u"The library %1 was not opened because its file %2 is %3, not a regular file. "_s.arg(
                library, file, refusal.what)
                + why,
            {}, unchanged);
    }
    case Refusal::Reason::OfAnotherProgram:
        return AlertCustom::failureText(
            u"The library %1 was not opened because its file %2 is a database of another "
            u"program, which Tamsel does not write into."_s.arg(library, file),
            {}, unchanged);
    case Refusal::Reason::CannotBeWritten: {
        QString cause
            = ErrorCustom::causeSentence(refusal.cause, u"library"_s, ErrorCustom::Access::Write);
        if (cause.isEmpty()) {
            cause = u"The library cannot be written."_s;
        }
        return AlertCustom::failureText(u"The library %1 was not opened."_s.arg(library), cause,
                                        u"Tamsel needs to write to a library while it is open. "_s
                                            + unchanged);
    }
    }
    return AlertCustom::failureText(
        u"The library %1 was not opened because its file %2 could not be read; the file may be "
        u"damaged."_s.arg(library, file),
        {}, unchanged);
}

void runLibraryNotOpenedModalAlert(const QString &libraryFolder, const Refusal &refusal)
{
    AlertCustom::modalAlertWithMessage(u"Library not opened"_s,
                                       libraryNotOpenedText(libraryFolder, refusal));
}

KeptFiles KeptFiles::of(const QString &libraryFolder)
{
    static const QString names[] = {
        TVKLibraryInfoFileFacade::kInfoFileName,
        TVKLibraryPreferencesFileFacade::kPreferencesFileName,
        TVKInnerLibraryAttributesFileWeakHelper::kAttributesFileName,
        kSidebarItemsFileName,
        TVKInnerLibraryTypesHelper::kTypesFileName,
        kFoldersFileName,
    };
    KeptFiles kept;
    for (const QString &name : names) {
        std::optional<QByteArray> bytes;
        if (readKept(pathIn(libraryFolder, name), &bytes)) {
            kept.m_files.emplace(name, std::move(bytes));
        }
    }
    return kept;
}

void KeptFiles::putBack(const QString &libraryFolder, const QString &except) const
{
    for (const auto &[name, before] : m_files) {
        if (name == except) {
            continue;
        }
        const QString path = pathIn(libraryFolder, name);
        std::optional<QByteArray> now;
        if (!readKept(path, &now)) {
            // Something else took the file's place meanwhile: not ours to undo.
            continue;
        }
        if (now == before) {
            continue;
        }
        platform::Error error;
        if (!before) {
            if (!platform::FileSystem::removeItem(path, &error)) {
                QLM_ERROR(u"Unable to remove the file that the opening made: "_s + path
                          + u" Error: "_s + error.description());
            }
        } else if (!platform::PropertyList::writeDataAtomically(path, *before, &error)) {
            QLM_ERROR(u"Unable to put back the file as it was before the opening: "_s + path
                      + u" Error: "_s + error.description());
        }
    }
}

} // namespace TVKLibraryDamagedFiles
