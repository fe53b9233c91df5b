/*
 * Checks what is settled before a migration starts: whether old data exists, whether the migrated
 * flag counts as set, and which view the window opens with. Each test changes the old path through
 * OldDataPlace and then asks the facades or the shared window helper. That helper outlives a
 * single test, so the last test closes its window and runs the pending deletions before it ends.
 */
#include "MigrationFixture.h"

#include "migration/TVKAppLevelMigrationWindowHelper.h"
#include "migration/TVKOldTamselMigrationWindowController.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

using migrationfixture::OldData;
using migrationfixture::OldDataPlace;
using namespace Qt::StringLiterals;

TEST(TVKOldTamselFacade, TheOldDataIsAFolderAtTheOldPlace)
{
    // Asked before an OldDataPlace is made, because its constructor redirects this folder and the
    // default could no longer be seen.
    EXPECT_EQ(TVKOldTamselFacade::oldTamselAppSupportFolderUrl(),
              platform::Paths::previousVersionDataFolder());

    OldDataPlace place;
    EXPECT_EQ(TVKOldTamselFacade::oldTamselAppSupportFolderUrl(), place.folder());
    struct Case
    {
        const char *name;
        OldData kind;
        bool oldData;
    };
    const Case cases[] = {
        {"missing", OldData::Missing, false},
        {"folder", OldData::Folder, true},
        {"plain file", OldData::File, false},
        {"link to a folder", OldData::LinkToFolder, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        place.make(c.kind);
        EXPECT_EQ(TVKOldTamselFacade::thereIsOldData(), c.oldData);
    }
}

TEST(TVKOldTamselPreferencesFacade, TheMigratedFlagIsNoUntilSet)
{
    OldDataPlace place;
    platform::UserDefaults *defaults = platform::UserDefaults::standardUserDefaults();
    const QString key
        = TVKOldTamselPreferencesFacade::kOldTamselDataHasAlreadyBeenSuccessfullyMigratedKey;
    EXPECT_EQ(key, u"1.0-oldTamselDataHasAlreadyBeenSuccessfullyMigrated"_s);
    EXPECT_FALSE(TVKOldTamselPreferencesFacade::oldTamselDataHasAlreadyBeenSuccessfullyMigrated());
    // The text "YES" under the key does not read as migrated; the setter leaves the boolean true
    // there, which does.
    ASSERT_TRUE(defaults->setObject(u"YES"_s, key));
    EXPECT_FALSE(TVKOldTamselPreferencesFacade::oldTamselDataHasAlreadyBeenSuccessfullyMigrated());
    TVKOldTamselPreferencesFacade::setOldTamselDataHasAlreadyBeenSuccessfullyMigrated();
    EXPECT_TRUE(TVKOldTamselPreferencesFacade::oldTamselDataHasAlreadyBeenSuccessfullyMigrated());
    EXPECT_EQ(defaults->objectForKey(key), QVariant(true));
}

// The first state follows the old data at the moment the window is made; a visible window is
// brought forward unchanged, a closed one is replaced by a fresh one.
TEST(TVKAppLevelMigrationWindowHelper, ShowsTheFirstStateAndReusesOnlyAVisibleWindow)
{
    OldDataPlace place;
    place.make(OldData::Folder);
    TVKAppLevelMigrationWindowHelper *helper = TVKAppLevelMigrationWindowHelper::sharedInstance();
    ASSERT_EQ(helper, TVKAppLevelMigrationWindowHelper::sharedInstance());

    helper->showMigrationWindow();
    // The QPointer turns null when the controller is deleted, which is how the replacement is
    // noticed further down.
    QPointer<TVKOldTamselMigrationWindowController> first = helper->migrationWindowController();
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first->window()));
    EXPECT_EQ(first->box()->currentWidget(), first->giveAccessView());
    EXPECT_EQ(first->giveAccessView()->objectName(), u"giveAccessView"_s);

    // The old data vanishes while the window is visible. Showing it again must not choose the
    // state anew, or the view would change under the user.
    place.make(OldData::Missing);
    helper->showMigrationWindow();
    EXPECT_EQ(helper->migrationWindowController(), first.data());
    EXPECT_EQ(first->box()->currentWidget(), first->giveAccessView()) << "state kept";

    first->closeOrCancel();
    EXPECT_FALSE(first->window()->isVisible());
    // The old controller is gone by the time this returns, and the new one looks at the folder
    // again, finding nothing there.
    helper->showMigrationWindow();
    EXPECT_TRUE(first.isNull());
    TVKOldTamselMigrationWindowController *second = helper->migrationWindowController();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->window()->isVisible());
    EXPECT_EQ(second->box()->currentWidget(), second->noOldDataView());
    EXPECT_EQ(second->noOldDataView()->objectName(), u"noOldDataView"_s);
    second->closeOrCancel();
    // No event loop is running here, so deletions that were put off have to be sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
