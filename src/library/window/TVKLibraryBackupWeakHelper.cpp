/*
 * Answers each backup request with a failure value: false, an empty optional or an empty string.
 * The error argument is left untouched, so callers must go by the return value.
 */
#include "library/window/TVKLibraryBackupWeakHelper.h"

// Placeholder until the backups are written: every request fails.

bool TVKLibraryBackupWeakHelper::performBackupWithWhenString(const QString &, platform::Error *)
{
    return false;
}

bool TVKLibraryBackupWeakHelper::deleteOldBackupsWithError(platform::Error *)
{
    return false;
}

std::optional<QString>
TVKLibraryBackupWeakHelper::backupsFolderCreatingItIfItDoesNotExistWithError(platform::Error *)
{
    return std::nullopt;
}

QString TVKLibraryBackupWeakHelper::dateString() const
{
    return {};
}

// Both test hooks drop the function passed to them, so dateString() stays empty whatever clock is
// set.
void TVKLibraryBackupWeakHelper::setCurrentDateTimeForTesting(std::function<QDateTime()>) {}

void TVKLibraryBackupWeakHelper::setCreationDateForTesting(
    std::function<std::optional<QDateTime>(const QString &)>)
{
}
