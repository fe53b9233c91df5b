#include "app/TVKAppDelegate.h"
#include "app/TVKAboutWindowController.h"
#include "app/TVKMainInterface.h"
#include "platform/Bundle.h"
#include "platform/widgets/MainMenu.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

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

// About while the window is visible brings that same window to the front, its texts as they
// were; once it has been closed, About builds a new controller with a new window.
TEST(TVKAppDelegate, AboutReusesAVisibleWindowAndRebuildsAClosedOne)
{
    LoadedInterface ui;
    const platform::Bundle *bundle = platform::Bundle::mainBundle();
    const QString version = u"Version "_s + bundle->shortVersionString();
    const QString copyright
        = bundle->objectForInfoDictionaryKey(u"NSHumanReadableCopyright"_s).toString();
    ASSERT_FALSE(copyright.isEmpty());
    QWidget other;
    other.show();

    ui.delegate->about();
    const QPointer<TVKAboutWindowController> first = ui.delegate->aboutWindowController();
    ASSERT_FALSE(first.isNull());
    const QPointer<QWidget> firstWindow = first->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(firstWindow));
    EXPECT_EQ(first->versionTextField()->text(), version);
    EXPECT_EQ(first->copyrightTextField()->text(), copyright);

    // Visible behind another window: the same controller and window come to the front.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ui.delegate->about();
    ASSERT_FALSE(first.isNull()) << "replaced while its window was visible";
    EXPECT_EQ(ui.delegate->aboutWindowController(), first.data());
    EXPECT_EQ(ui.delegate->aboutWindowController()->window(), firstWindow.data());
    EXPECT_TRUE(QTest::qWaitForWindowActive(firstWindow));
    EXPECT_EQ(first->versionTextField()->text(), version);

    // Closed: the next About replaces the controller and its window by new ones.
    firstWindow->close();
    ui.delegate->about();
    EXPECT_TRUE(first.isNull()) << "a closed about window was shown again";
    TVKAboutWindowController *second = ui.delegate->aboutWindowController();
    ASSERT_NE(second, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstWindow.isNull()) << "the old window went with its controller";
    ASSERT_NE(second->window(), nullptr);
    EXPECT_TRUE(second->window()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(second->window()));
    EXPECT_EQ(second->versionTextField()->text(), version);
    EXPECT_EQ(second->copyrightTextField()->text(), copyright);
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
