/*
 * Checks the Help menu's addresses at two levels. One test builds them from a made-up bundle and
 * compares the exact text; the other loads the main interface, triggers the menu's actions by
 * object name and compares what the recorder caught with the addresses built without a bundle
 * argument.
 */
#include "TestBundle.h"

#include "app/TVKAppLevelWelcomeWindowHelper.h"
#include "app/TVKMainInterface.h"
#include "app/menus/TVKAppLevelHelpMenuItemsHelper.h"
#include "app/welcome/TVKWelcomeToTamselController.h"
#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "platform/widgets/MainMenu.h"
#include "support/UrlRecorder.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TVKAppLevelHelpMenuItemsHelper, TheSupportMailNamesTheVersionInItsEscapedSubject)
{
    const std::unique_ptr<platform::Bundle> bundle = apptest::makeVersion12Bundle();
    const QUrl mail = TVKAppLevelHelpMenuItemsHelper::supportMailUrl(bundle.get());
    EXPECT_EQ(mail.toEncoded(), "mailto:help@example.org?Subject=Tamsel%201.2%20Support%20Request");
    // Fully decoded, the subject has plain spaces again; escaped twice, "%2520" would still leave
    // "%20" here.
    EXPECT_EQ(mail.query(QUrl::FullyDecoded), u"Subject=Tamsel 1.2 Support Request"_s);
    // The addresses are taken as the bundle gives them.
    EXPECT_EQ(TVKAppLevelHelpMenuItemsHelper::websiteUrl(bundle.get()),
              QUrl(u"https://example.org/tamsel"_s));
    EXPECT_EQ(TVKAppLevelHelpMenuItemsHelper::screencastsUrl(bundle.get()).toString(),
              u"https://example.org/tamsel/screencasts?from=app"_s);
}

// The Help menu's items: the welcome window, the web site, the screencasts and the mail, each
// opened through the desktop with the main bundle's addresses.
TEST(TVKAppLevelHelpMenuItemsHelper, TheHelpMenuOpensTheWelcomeWindowAndTheAddresses)
{
    std::unique_ptr<platform::ApplicationDelegate> owner = TVKMainInterface::load();
    // constLast() needs a non-empty list, so the interface is loaded first.
    QMenu *help = platform::widgets::MainMenu::sharedMenu()->menus().constLast();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->title(), u"&Help"_s);
    // ASSERT_NE cannot be used in a lambda that returns a value, so a missing item is reported by
    // name with EXPECT_NE.
    const auto item = [help](const QString &name) {
        QAction *action = help->findChild<QAction *>(name);
        EXPECT_NE(action, nullptr) << qPrintable(name);
        return action;
    };

    testsupport::UrlRecorder desktop;
    item(u"visitTamselsWebsiteMenuItem"_s)->trigger();
    item(u"learnHowToUseTamselMenuItem"_s)->trigger();
    item(u"emailSupportMenuItem"_s)->trigger();
    // Stops here on a wrong count, as the indexes below, in trigger order, would be out of range.
    ASSERT_EQ(desktop.opened.size(), 3);
    EXPECT_EQ(desktop.opened[0], TVKAppLevelHelpMenuItemsHelper::websiteUrl());
    EXPECT_EQ(desktop.opened[1], TVKAppLevelHelpMenuItemsHelper::screencastsUrl());
    // Only the scheme and the subject's fixed end are compared, which leaves the main bundle's
    // version open.
    EXPECT_EQ(desktop.opened[2].scheme(), u"mailto"_s);
    EXPECT_TRUE(desktop.opened[2].toEncoded().contains("Support%20Request"));

    item(u"welcomeToTamselMenuItem"_s)->trigger();
    TVKWelcomeToTamselController *welcome
        = TVKAppLevelWelcomeWindowHelper::sharedInstance()->welcomeToTamselController();
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->window()->isVisible());
    // The controller comes from a shared instance that outlives this test, so its window is not
    // left showing.
    welcome->window()->close();
}
