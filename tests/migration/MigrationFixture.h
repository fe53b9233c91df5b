/*
 * Gives a migration test its own old data for as long as an object lives: the facade's old folder
 * is pointed into the process's temporary folder, and the migrated flag is removed. The
 * constructor starts from an empty root, and the destructor takes back the redirect, the flag and
 * the files, so the next test starts afresh. These are shared by the process, so two places must
 * not be alive at once.
 */
#pragma once

// The previous version's data folder moved into the test's own folder, made a folder, a file or
// nothing on demand, and the migrated flag cleared.

#include "migration/TVKOldTamselFacade.h"
#include "migration/TVKOldTamselPreferencesFacade.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace migrationfixture {

enum class OldData { Missing, Folder, File, LinkToFolder };

class OldDataPlace
{
public:
    OldDataPlace()
    {
        QDir(m_root).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(m_root));
        TVKOldTamselFacade::setOldTamselAppSupportFolderUrlForTesting(folder());
        setMigrated(false);
    }
    ~OldDataPlace()
    {
        TVKOldTamselFacade::setOldTamselAppSupportFolderUrlForTesting({});
        setMigrated(false);
        QDir(m_root).removeRecursively();
    }
    OldDataPlace(const OldDataPlace &) = delete;
    OldDataPlace &operator=(const OldDataPlace &) = delete;

    QString folder() const { return m_root + u"/Library/Application Support/Tamsel"; }

    void make(OldData kind) const
    {
        // Removing it as a file first takes away a plain file or the link itself; otherwise the
        // recursive removal could follow the link and empty its target.
        QFile::remove(folder());
        QDir(folder()).removeRecursively();
        QDir().mkpath(m_root + u"/Library/Application Support");
        switch (kind) {
        case OldData::Missing:
            break;
        case OldData::Folder:
            EXPECT_TRUE(QDir().mkpath(folder()));
            break;
        case OldData::File: {
            QFile file(folder());
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            break;
        }
        case OldData::LinkToFolder:
            EXPECT_TRUE(QDir().mkpath(m_root + u"/elsewhere"));
            EXPECT_TRUE(QFile::link(m_root + u"/elsewhere", folder()));
            break;
        }
    }

    static void setMigrated(bool migrated)
    {
        platform::UserDefaults *defaults = platform::UserDefaults::standardUserDefaults();
        if (migrated) {
            TVKOldTamselPreferencesFacade::setOldTamselDataHasAlreadyBeenSuccessfullyMigrated();
        } else {
            // The key is removed rather than set to false, which leaves the defaults as they are
            // before a first migration.
            defaults->removeObject(
                TVKOldTamselPreferencesFacade::kOldTamselDataHasAlreadyBeenSuccessfullyMigratedKey);
        }
    }

private:
    QString m_root = testsupport::processTemporaryFolder() + u"/old-data-home";
};

} // namespace migrationfixture
