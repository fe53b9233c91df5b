#pragma once

// An import worker on a disk that fills up: from its `fullFromBatch`-th batch on (1-based; 0:
// never), no connection that it opens for inserting bookmark rows may grow bookmarks.sqlite3,
// neither the one open already nor those of the second tries. SQLite then fails as it does on a
// full disk (SQLITE_FULL), without a full disk, which CI cannot make.

#include "actions/TVKInnerLibraryImportFilesWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace importtest {

class FullDiskWorker final : public TVKInnerLibraryImportFilesWeakHelper
{
public:
    FullDiskWorker(QObject *controller, int fullFromBatch,
                   const QString &appLevelBookmarksUuid = {})
        : TVKInnerLibraryImportFilesWeakHelper(controller, appLevelBookmarksUuid)
        , m_fullFromBatch(fullFromBatch)
    {
    }

    bool importFileUrls(const QStringList &urls, quint64 *countOfAlreadyExistingFiles,
                        platform::Error *error, QString *fileErrorString) override
    {
        if (++m_batches == m_fullFromBatch) {
            m_full = true;
            limit(m_bookmarks);
        }
        return TVKInnerLibraryImportFilesWeakHelper::importFileUrls(
            urls, countOfAlreadyExistingFiles, error, fileErrorString);
    }

protected:
    void openedForInserting(TVKSQLiteFile *file) override
    {
        if (file && file->tableName() == QStringLiteral("Bookmark")) {
            m_bookmarks = file;
            if (m_full) {
                limit(file);
            }
        }
    }

private:
    static void limit(TVKSQLiteFile *file)
    {
        ASSERT_NE(file, nullptr);
        // The file may not grow beyond the pages it has (the pragma answers a row).
        sqlite3_stmt *ps = nullptr;
        ASSERT_TRUE(file->prepareQuery(QStringLiteral("pragma max_page_count = 1"), &ps));
        bool gotResults = false;
        ASSERT_TRUE(file->executeNext(nullptr, &gotResults, nullptr, ps));
        ASSERT_TRUE(file->finalizePreparedStatement(ps));
    }

    int m_fullFromBatch;
    int m_batches = 0;
    bool m_full = false;
    TVKSQLiteFile *m_bookmarks = nullptr;
};

} // namespace importtest
