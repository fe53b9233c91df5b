#include "storage/TVKLibraryDamagedFiles.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "storage/AlertCustom.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/filesystem/FileManagerSuffix.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"

#include <QFile>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace TVKLibraryDamagedFiles {

namespace {

enum class Kind { Dictionary, Array, Database };

struct NeededFile
{
    QString name;
    Kind kind;
};

// The stored sidebar items, as the chef cooked them: an array at the top.
const QString kSidebarItemsFileName = u"sidebar-items.plist"_s;
const QString kFoldersFileName = u"folders.plist"_s;

bool canBeRead(const QString &path, Kind kind, Look look)
{
    if (platform::FileSystem::isDirectory(path)) {
        return false;
    }
    switch (kind) {
    case Kind::Dictionary:
        return platform::PropertyList::readFile(path).typeId() == QMetaType::QVariantMap;
    case Kind::Array:
        return platform::PropertyList::readFile(path).typeId() == QMetaType::QVariantList;
    case Kind::Database:
        return !TVKSQLiteFile::isDamagedDatabaseFile(path, look == Look::Thorough);
    }
    return true;
}

QString pathIn(const QString &libraryFolder, const QString &name)
{
    return FileManagerSuffix::detail::joined(libraryFolder, name);
}

// The bytes of the file at `path`, nothing when there is none; false when something is there
// that is not a settings file that can be read whole.
bool readKept(const QString &path, std::optional<QByteArray> *bytes)
{
    if (!platform::FileSystem::exists(path)) {
        *bytes = std::nullopt;
        return true;
    }
    if (platform::FileSystem::isDirectory(path)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > platform::PropertyList::MaximumFileSize) {
        return false;
    }
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace

QString firstUnreadableFile(const QString &libraryFolder, Look look)
{
    static const NeededFile files[] = {
        {TVKLibraryInfoFileFacade::kInfoFileName, Kind::Dictionary},
        {TVKLibraryPreferencesFileFacade::kPreferencesFileName, Kind::Dictionary},
        {TVKInnerLibraryAttributesFileWeakHelper::kAttributesFileName, Kind::Array},
        {TVKInnerLibrarySQLiteItemsFileWeakHelper::kItemsFileName, Kind::Database},
        {kSidebarItemsFileName, Kind::Array},
    };
    for (const NeededFile &file : files) {
        const QString path = pathIn(libraryFolder, file.name);
        if (platform::FileSystem::exists(path) && !canBeRead(path, file.kind, look)) {
            QLM_ERROR(u"Unable to read library file: "_s + path);
            return file.name;
        }
    }
    return {};
}

void runLibraryNotOpenedModalAlert(const QString &libraryFolder, const QString &unreadableFile)
{
    AlertCustom::modalAlertWithMessage(
        u"Library not opened"_s,
        u"The library “%1” was not opened because its file “%2” could not be read; the file "
        u"may be damaged. Nothing in the library was changed."_s.arg(libraryFolder,
                                                                     unreadableFile));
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
