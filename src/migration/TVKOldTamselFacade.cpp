#include "migration/TVKOldTamselFacade.h"

#include "platform/Paths.h"

#include <QFileInfo>

namespace {

QString &folderForTesting()
{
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
