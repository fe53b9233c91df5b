#pragma once

// The folder-access store with the sandbox enforced, as it would be where grants matter, over an
// empty stored list and folders of the test's own.

#include "platform/Paths.h"
#include "platform/Sandbox.h"
#include "platform/UserDefaults.h"
#include "services/TVKAppLevelFolderAccessSecurityScopedBookmarksHelper.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QUuid>
#include <QVariantList>

#include <gtest/gtest.h>

namespace folderaccessfixture {

using Store = TVKAppLevelFolderAccessSecurityScopedBookmarksHelper;

inline platform::UserDefaults *defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

inline QVariant storedValue()
{
    return defaults()->objectForKey(Store::kFolderAccessSecurityScopedBookmarksKey);
}

inline void setStoredValue(const QVariant &value)
{
    ASSERT_TRUE(defaults()->setObject(value, Store::kFolderAccessSecurityScopedBookmarksKey));
    Store::sharedInstance()->setRefreshRequired();
}

// A stored entry for `folder`, as the store writes it.
inline QVariant entryFor(const QString &folder)
{
    return QVariantList{UrlBookmarkData::bookmarkDataWithError(folder, nullptr),
                        platform::Paths::standardizedPath(folder)};
}

class FolderAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Sandbox::setEnforcedForTesting(true);
        defaults()->removeObject(Store::kFolderAccessSecurityScopedBookmarksKey);
        store()->setRefreshRequired();
        m_root = testsupport::processTemporaryFolder() + u"/folder-access-"
            + QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(QDir().mkpath(m_root));
    }
    void TearDown() override
    {
        platform::Sandbox::setEnforcedForTesting(false);
        defaults()->removeObject(Store::kFolderAccessSecurityScopedBookmarksKey);
        store()->setRefreshRequired();
        QDir(m_root).removeRecursively();
    }

    static Store *store() { return Store::sharedInstance(); }

    // A folder `name` made in the test's own folder.
    QString folder(const QString &name) const
    {
        const QString path = m_root + u'/' + name;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    QString m_root;
};

} // namespace folderaccessfixture
