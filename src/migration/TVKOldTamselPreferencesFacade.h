#pragma once

#include <QString>

// The user default that records that the previous version's data was migrated once; the welcome
// window and the File menu then keep their migrate entries behind the Option key.
class TVKOldTamselPreferencesFacade
{
public:
    TVKOldTamselPreferencesFacade() = delete;

    static inline const QString kOldTamselDataHasAlreadyBeenSuccessfullyMigratedKey
        = QStringLiteral("1.0-oldTamselDataHasAlreadyBeenSuccessfullyMigrated");

    // The default's boolean value; NO when absent or not a boolean.
    static bool oldTamselDataHasAlreadyBeenSuccessfullyMigrated();
    // Sets it to YES; nothing sets it back.
    static void setOldTamselDataHasAlreadyBeenSuccessfullyMigrated();
};
