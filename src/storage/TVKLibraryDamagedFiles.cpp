#include "storage/TVKLibraryDamagedFiles.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/filesystem/FileManagerSuffix.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"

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

bool canBeRead(const QString &path, Kind kind)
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
        return !TVKSQLiteFile::isDamagedDatabaseFile(path);
    }
    return true;
}

} // namespace

QString firstUnreadableFile(const QString &libraryFolder)
{
    static const NeededFile files[] = {
        {u"info.plist"_s, Kind::Dictionary},
        {TVKLibraryPreferencesFileFacade::kPreferencesFileName, Kind::Dictionary},
        {TVKInnerLibraryAttributesFileWeakHelper::kAttributesFileName, Kind::Array},
        {TVKInnerLibrarySQLiteItemsFileWeakHelper::kItemsFileName, Kind::Database},
        // The stored sidebar items, as the chef cooked them: an array at the top.
        {u"sidebar-items.plist"_s, Kind::Array},
    };
    for (const NeededFile &file : files) {
        const QString path = FileManagerSuffix::detail::joined(libraryFolder, file.name);
        if (platform::FileSystem::exists(path) && !canBeRead(path, file.kind)) {
            QLM_ERROR(u"Unable to read library file: "_s + path);
            return file.name;
        }
    }
    return {};
}

} // namespace TVKLibraryDamagedFiles
