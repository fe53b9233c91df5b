#pragma once

#include "platform/Error.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class TVKLibraryWindowControllerInterface;

// Copies a library's data files into a dated folder under its "backups" folder before a change
// that rewrites much of the library (the attributes sheet's OK), and prunes old backups. Made
// for one request and dropped, while the window controller lives (null: every request fails);
// the caller reports failures to the user. Main thread.
class TVKLibraryBackupWeakHelper final
{
public:
    explicit TVKLibraryBackupWeakHelper(
        TVKLibraryWindowControllerInterface *libraryWindowController)
        : m_libraryWindowController(libraryWindowController)
    {
    }
    TVKLibraryBackupWeakHelper(const TVKLibraryBackupWeakHelper &) = delete;
    TVKLibraryBackupWeakHelper &operator=(const TVKLibraryBackupWeakHelper &) = delete;

    // Copies the data files into a new folder "<dateString>-<whenString>" (suffixed when taken).
    // `whenString` must not be empty.
    bool performBackupWithWhenString(const QString &whenString, platform::Error *error);
    // Removes the backups older than 30 days once at least six are younger.
    bool deleteOldBackupsWithError(platform::Error *error);
    // The library's "backups" folder, made when missing; null when it cannot be had.
    std::optional<QString> backupsFolderCreatingItIfItDoesNotExistWithError(platform::Error *error);
    // The current time as "yyyy-MM-dd_HH-mm-ss_GMT" in UTC.
    QString dateString() const;

    // Tests: the clock, and the creation date of a backup entry (null: none known). Null
    // restores the real ones.
    static void setCurrentDateTimeForTesting(std::function<QDateTime()> now);
    static void setCreationDateForTesting(
        std::function<std::optional<QDateTime>(const QString &path)> creationDate);

private:
    TVKLibraryWindowControllerInterface *m_libraryWindowController;
};
