/*
 * Keeps one boolean user default that says whether the migration has already succeeded. The setter
 * reports nothing to its caller: a failed save is only logged, so a later run may still read the
 * flag as unset.
 */
#include "migration/TVKOldTamselPreferencesFacade.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"

bool TVKOldTamselPreferencesFacade::oldTamselDataHasAlreadyBeenSuccessfullyMigrated()
{
    return platform::UserDefaults::standardUserDefaults()->boolForKey(
        kOldTamselDataHasAlreadyBeenSuccessfullyMigratedKey);
}

void TVKOldTamselPreferencesFacade::setOldTamselDataHasAlreadyBeenSuccessfullyMigrated()
{
    platform::Error error;
    if (!platform::UserDefaults::standardUserDefaults()->setBool(
            true, kOldTamselDataHasAlreadyBeenSuccessfullyMigratedKey, &error)) {
        QLM_ERROR(u"Unable to save that the old data was migrated. Error: " + error.description());
    }
}
