#include "app/TVKAboutWindowController.h"
#include "app/TVKAppDelegate.h"
#include "app/TVKMainInterface.h"
#include "platform/widgets/MainMenu.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct LoadedInterface
{
    std::unique_ptr<platform::ApplicationDelegate> owner = TVKMainInterface::load();
    TVKAppDelegate *delegate = static_cast<TVKAppDelegate *>(owner.get());
    QMenu *applicationMenu = platform::widgets::MainMenu::sharedMenu()->menus().value(0);
};

QStringList titles(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions()) {
        result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return result;
}

} // namespace

TEST(TVKAppDelegate, QuitIsRefusedWithABeepWhileAnyHolderDisallowsIt)
{
    testsupport::RecordingAlertPresenter presenter;
    LoadedInterface ui;
    using Reply = platform::ApplicationDelegate::TerminateReply;

    EXPECT_FALSE(ui.delegate->disallowTermination());
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Now);

    // A migration and a file move hold it at the same time.
    ui.delegate->setDisallowTermination(true);
    ui.delegate->setDisallowTermination(true);
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Cancel);
    ui.delegate->setDisallowTermination(false);
    EXPECT_TRUE(ui.delegate->disallowTermination());
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Cancel);
    EXPECT_EQ(presenter.beeps, 2);

    ui.delegate->setDisallowTermination(false);
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Now);

    // An unmatched release is logged and cannot make the count negative.
    testsupport::LogCapture log;
    ui.delegate->setDisallowTermination(false);
    EXPECT_TRUE(log.contains(QStringLiteral("UnlikelyContinue(")));
    ui.delegate->setDisallowTermination(true);
    EXPECT_TRUE(ui.delegate->disallowTermination());
}

TEST(TVKAppDelegate, CheckForUpdatesItemSitsDirectlyBelowAbout)
{
    LoadedInterface ui;
    // Whatever else the menu holds: put an item above About.
    ui.applicationMenu->insertAction(ui.delegate->aboutTamselMenuItem(),
                                     new QAction(QStringLiteral("Services"), ui.applicationMenu));
    ui.delegate->applicationDidFinishLaunching();

    const QStringList items = titles(ui.applicationMenu);
    const qsizetype about = items.indexOf(QStringLiteral("About Tamsel"));
    ASSERT_GE(about, 0);
    EXPECT_EQ(items.value(about + 1), QStringLiteral("Check for Updates…"));
    ASSERT_NE(ui.delegate->checkForUpdatesMenuItem(), nullptr);
    EXPECT_TRUE(ui.delegate->checkForUpdatesMenuItem()->shortcut().isEmpty());
}

TEST(TVKAppDelegateDeathTest, AboutItemOutsideAnyMenuIsABrokenInvariant)
{
    EXPECT_DEATH(
        {
            QAction orphan(QStringLiteral("About Tamsel"));
            TVKAppDelegate delegate(&orphan);
            delegate.applicationDidFinishLaunching();
        },
        "about tamsel menu item expected");
}

TEST(TVKAppDelegate, AboutReusesAVisibleWindowAndRebuildsAClosedOne)
{
    LoadedInterface ui;
    ui.delegate->about();
    TVKAboutWindowController *first = ui.delegate->aboutWindowController();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->window()->isVisible());
    EXPECT_TRUE(first->versionTextField()->text().startsWith(QStringLiteral("Version ")));
    EXPECT_FALSE(first->copyrightTextField()->text().isEmpty());

    ui.delegate->about();
    EXPECT_EQ(ui.delegate->aboutWindowController(), first);

    first->window()->close();
    ui.delegate->about();
    EXPECT_NE(ui.delegate->aboutWindowController(), nullptr);
    EXPECT_TRUE(ui.delegate->aboutWindowController()->window()->isVisible());
}

TEST(TVKAboutWindowController, AcknowledgmentsSheetClosesWithItsButton)
{
    TVKAboutWindowController controller;
    controller.showWindow();
    controller.acknowledgments();
    QDialog *sheet = controller.acknowledgmentsWindow();
    ASSERT_TRUE(testsupport::waitUntil([sheet] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    auto *close = sheet->findChild<QPushButton *>(QStringLiteral("closeAcknowledgmentsButton"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_TRUE(testsupport::waitUntil([sheet] { return !sheet->isVisible(); }));
    EXPECT_TRUE(controller.window()->isVisible());
}
