/*
 * Locates the old data and runs one migration of it, reading everything before writing begins. The
 * check and the migration ask the same function for the folder, so a folder set for tests applies
 * to both.
 */
#include "migration/TVKOldTamselFacade.h"

#include "migration/TVKOldTamselMigrator.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QDir>

#include <QFileInfo>

namespace {

QString &folderForTesting()
{
    // Empty means that no test folder is set. As a local static it is made on first use.
    static QString folder;
    return folder;
}

} // namespace

QString TVKOldTamselFacade::oldTamselAppSupportFolderUrl()
{
    if (!folderForTesting().isEmpty()) {
        return folderForTesting();
    }
    return platform::Paths::previousVersionDataFolder();
}

void TVKOldTamselFacade::setOldTamselAppSupportFolderUrlForTesting(const QString &folder)
{
    folderForTesting() = folder;
}

bool TVKOldTamselFacade::thereIsOldData()
{
    return QFileInfo(oldTamselAppSupportFolderUrl()).isDir();
}

bool TVKOldTamselFacade::migrateOldData()
{
    const QDir folder(oldTamselAppSupportFolderUrl());
    TVKOldTamselMigrator migrator;
    platform::Error error;
    // The same migrator takes both calls in this order. When reading fails, the method returns
    // before the migration step, so no library is written from partial data.
    if (!migrator.obtainAllOldDataFromModelFileUrl(folder.filePath(QStringLiteral("Model")),
                                                   folder.filePath(QStringLiteral("Data")),
                                                   &error)) {
        QLM_ERROR(u"Obtain all old data error: " + error.description());
        return false;
    }
    if (!migrator.performMigrationWithError(&error)) {
        QLM_ERROR(u"Perform migration error: " + error.description());
        return false;
    }
    return true;
}
