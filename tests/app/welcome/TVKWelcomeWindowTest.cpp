#include "app/TVKAppLevelPreferencesGlobal.h"
#include "app/TVKAppLevelWelcomeWindowHelper.h"
#include "app/TVKMainInterface.h"
#include "app/welcome/TVKWelcomeToTamselController.h"
#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "app/welcome/TVKWelcomeToTamselWindowContentView.h"
#include "app/welcome/TVKWelcomeToTamselWindowViewController.h"
#include "app/welcome/TVKWelcomeToTamselWindowViewImageView.h"
#include "app/welcome/TVKWelcomeToTamselWindowViewTextView.h"
#include "controls/QuestionButton.h"
#include "controls/WelcomeToTamselWindowViewCloseButton.h"
#include "migration/MigrationFixture.h"
#include "migration/TVKAppLevelMigrationWindowHelper.h"
#include "migration/TVKOldTamselMigrationWindowController.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/Modifiers.h"
#include "platform/widgets/WindowEvents.h"
#include "support/TestSupport.h"
#include "support/UrlRecorder.h"

#include <QCheckBox>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using migrationfixture::OldData;
using migrationfixture::OldDataPlace;
namespace Modifiers = platform::widgets::Modifiers;

namespace {

TVKAppLevelWelcomeWindowHelper *helper()
{
    return TVKAppLevelWelcomeWindowHelper::sharedInstance();
}

} // namespace

// The welcome window shown through the shared helper, over a clean preference.
class TVKWelcomeWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::widgets::WindowEvents::install();
        platform::UserDefaults::standardUserDefaults()->removeObject(
            QString::fromLatin1(TVKAppLevelPreferencesGlobal::kShowWelcomeWindowAtStartupKey));
        // The pointer far from where the window opens.
        QCursor::setPos(QGuiApplication::primaryScreen(), 1, 1);
    }
    void TearDown() override
    {
        Modifiers::setForTesting(std::nullopt);
        if (TVKWelcomeToTamselWindow *window = shownWindow()) {
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static TVKWelcomeToTamselWindow *show()
    {
        helper()->showWelcomeWindow();
        TVKWelcomeToTamselWindow *window = shownWindow();
        EXPECT_TRUE(window && QTest::qWaitForWindowExposed(window));
        return window;
    }
    static TVKWelcomeToTamselWindow *shownWindow()
    {
        TVKWelcomeToTamselController *controller = helper()->welcomeToTamselController();
        return controller ? controller->window() : nullptr;
    }
    static TVKWelcomeToTamselWindowViewController *viewController()
    {
        return helper()->welcomeToTamselController()->viewController();
    }
};

// A frameless, translucent window 5 points larger than its view on every side (the menu bar
// above the view), centred, with the check box on while the default is absent, and tall
// enough for its text.
TEST_F(TVKWelcomeWindow, IsAFramelessWindowAroundItsViewCentredWithTheCheckBoxOn)
{
    TVKWelcomeToTamselWindow *window = show();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    QWidget *view = viewController()->view();
    EXPECT_EQ(window->view(), view);
    const int menuBar = window->menuBar()->isVisible() ? window->menuBar()->height() : 0;
    EXPECT_EQ(window->size(), view->size() + QSize(10, 10 + menuBar));
    EXPECT_EQ(view->mapTo(window, QPoint(0, 0)), QPoint(5, 5 + menuBar));
    EXPECT_EQ(window->backgroundPath().boundingRect(), QRectF(window->rect()));
    EXPECT_FALSE(window->backgroundPath().contains(QPointF(0.5, 0.5))) << "rounded corner";
    EXPECT_TRUE(window->backgroundPath().contains(QPointF(5, 0.5)));
    const QPoint centre = window->frameGeometry().center();
    EXPECT_LE((centre - window->screen()->availableGeometry().center()).manhattanLength(), 10);
    EXPECT_TRUE(viewController()->showAtTamselStartupCheckbox()->isChecked());
    // The whole text and the link below it are shown, whatever the font.
    QWidget *text = viewController()->textView();
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    QWidget *link = viewController()->watchScreencastsButton();
    EXPECT_GE(link->y(), text->geometry().bottom());
    EXPECT_LE(link->geometry().bottom(), viewController()->showAtTamselStartupCheckbox()->y());
    EXPECT_TRUE(window->grab().save(testsupport::outputFolder() + u"/welcome-window.png"));
}

// The close button shows only while the pointer is over the window: checked when the window
// is shown, then told by the pointer entering and leaving.
TEST_F(TVKWelcomeWindow, TheCloseButtonShowsOnlyWhileThePointerIsOverTheWindow)
{
    TVKWelcomeToTamselWindow *window = show();
    ASSERT_NE(window, nullptr);
    WelcomeToTamselWindowViewCloseButton *close = viewController()->closeButton();
    EXPECT_TRUE(close->isHidden());

    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), window->mapToGlobal(QPointF(20, 20)));
    QCoreApplication::sendEvent(window->contentView(), &enter);
    EXPECT_FALSE(close->isHidden());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window->contentView(), &leave);
    EXPECT_TRUE(close->isHidden());

    // Brought forward with the pointer inside: the button shows at once.
    QCursor::setPos(window->screen(), window->frameGeometry().center());
    helper()->showWelcomeWindow();
    EXPECT_EQ(shownWindow(), window) << "a visible window is reused";
    EXPECT_FALSE(close->isHidden());

    // Another window's pointer state is not this one's.
    TVKWelcomeToTamselWindow other(new QWidget);
    other.postMouseIsOverNotification(false);
    EXPECT_FALSE(close->isHidden());

    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
}

// Any custom button inside the content closes the window; one elsewhere does not.
TEST_F(TVKWelcomeWindow, ACustomButtonInsideClosesTheWindowAndOneElsewhereDoesNot)
{
    TVKWelcomeToTamselWindow *window = show();
    ASSERT_NE(window, nullptr);
    QWidget elsewhere;
    auto *outside = new QuestionButton(&elsewhere);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_TRUE(window->isVisible());

    auto *inside = new QuestionButton(viewController()->view());
    inside->move(200, 250);
    inside->show();
    QTest::mouseClick(inside, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
}

// Once closed, the next showing builds a whole new controller, view controller and window,
// with the check box as the default says now.
TEST_F(TVKWelcomeWindow, AClosedWindowIsReplacedByANewOne)
{
    TVKWelcomeToTamselWindow *first = show();
    ASSERT_NE(first, nullptr);
    const QPointer<TVKWelcomeToTamselController> firstController
        = helper()->welcomeToTamselController();
    QCheckBox *checkbox = viewController()->showAtTamselStartupCheckbox();
    checkbox->click();
    EXPECT_FALSE(TVKAppLevelPreferencesGlobal::showWelcomeWindowAtStartup());
    first->performClose();
    EXPECT_FALSE(first->isVisible());

    TVKWelcomeToTamselWindow *second = show();
    EXPECT_TRUE(firstController.isNull());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(viewController()->showAtTamselStartupCheckbox()->isChecked());
    viewController()->showAtTamselStartupCheckbox()->click();
    EXPECT_TRUE(TVKAppLevelPreferencesGlobal::showWelcomeWindowAtStartup());
}

// Showing the window with the choice on by default writes nothing; a check box change that the
// settings file refuses is told, naming the file and the cause, and the choice holds for the run.
TEST_F(TVKWelcomeWindow, ACheckBoxChangeTheSettingsRefuseIsTold)
{
    const QString path = platform::UserDefaults::standardFilePath();
    platform::PropertyList::setWriteFailureForTesting(
        [path](const QString &written) { return written == path ? EACCES : 0; });
    const auto restore = qScopeGuard([] { platform::PropertyList::setWriteFailureForTesting({}); });
    testsupport::RecordingAlertPresenter alerts;
    TVKWelcomeToTamselWindow *window = show();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(viewController()->showAtTamselStartupCheckbox()->isChecked());
    EXPECT_TRUE(alerts.alerts.empty());

    viewController()->showAtTamselStartupCheckbox()->click();
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts.front().messageText,
              u"The choice to show this window when Tamsel starts could not be saved in the file "
              u"\u201c"_s
                  + path + u"\u201d."_s);
    EXPECT_EQ(alerts.alerts.front().informativeText,
              u"The file cannot be written. It holds until Tamsel quits."_s);
    EXPECT_FALSE(TVKAppLevelPreferencesGlobal::showWelcomeWindowAtStartup());
}

// The standard close command (Ctrl+W) closes the welcome window, which has no close button of
// the window manager's; its menu bar carries the application's menus.
TEST_F(TVKWelcomeWindow, CtrlWClosesItThroughTheMenuBarItHosts)
{
    std::unique_ptr<platform::ApplicationDelegate> owner = TVKMainInterface::load();
    TVKWelcomeToTamselWindow *window = show();
    ASSERT_NE(window, nullptr);
    QStringList titles;
    for (QAction *action : window->menuBar()->actions()) {
        titles.append(action->text());
    }
    EXPECT_EQ(titles,
              (QStringList{u"&Tamsel"_s, u"&File"_s, u"&Edit"_s, u"&Library"_s, u"&Help"_s}));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TVKWelcomeWindow, TheLinkOpensTheScreencastsAndTheTextMovesTheWindow)
{
    TVKWelcomeToTamselWindow *window = show();
    ASSERT_NE(window, nullptr);
    testsupport::UrlRecorder desktop;
    viewController()->watchScreencastsButton()->click();
    EXPECT_EQ(desktop.opened,
              QList<QUrl>{QUrl(platform::Bundle::mainBundle()
                                   ->objectForInfoDictionaryKey(u"TamselScreencastsURL"_s)
                                   .toString())});

    // The offscreen platform has no window manager to move the window: it follows the pointer.
    for (QWidget *grip : QList<QWidget *>{viewController()->textView(),
                                          viewController()->imageView(), window->contentView()}) {
        SCOPED_TRACE(qPrintable(grip->objectName()));
        const QPoint before = window->pos();
        QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(3, 3));
        QMouseEvent move(QEvent::MouseMove, QPointF(33, 23), grip->mapToGlobal(QPointF(33, 23)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grip, &move);
        QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(33, 23));
        EXPECT_EQ(window->pos(), before + QPoint(30, 20));
    }
}

// The migrate button by old data, the migrated flag, Option and the window's main state.
TEST_F(TVKWelcomeWindow, TheMigrateButtonFollowsOldDataTheFlagOptionAndMainState)
{
    OldDataPlace place;
    struct Case
    {
        const char *name;
        OldData oldData;
        bool migrated;
        bool option;
        bool main;
        bool shown;
    };
    const Case cases[] = {
        {"no old data", OldData::Missing, false, true, true, false},
        {"a plain file", OldData::File, false, false, true, false},
        {"not migrated", OldData::Folder, false, false, false, true},
        {"migrated", OldData::Folder, true, false, true, false},
        {"migrated, Option, main", OldData::Folder, true, true, true, true},
        {"migrated, Option, not main", OldData::Folder, true, true, false, false},
    };
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        place.make(c.oldData);
        OldDataPlace::setMigrated(c.migrated);
        Modifiers::setForTesting(c.option ? Qt::AltModifier : Qt::NoModifier);
        TVKWelcomeToTamselWindow *window = show();
        ASSERT_NE(window, nullptr);
        QWidget *active = c.main ? static_cast<QWidget *>(window) : &other;
        active->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(active));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return platform::widgets::WindowEvents::isMainWindow(window) == c.main; }));
        // Option went down or up.
        platform::NotificationCenter::defaultCenter()->post(
            c.option ? kTVKWelcomeToTamselWindowAltKeyDownNotification
                     : kTVKWelcomeToTamselWindowAltKeyUpNotification,
            static_cast<QObject *>(window));
        EXPECT_EQ(!viewController()->migrateDataFrom09xButton()->isHidden(), c.shown);
    }
}

// After a migration the button shows while Option is held on the main window, and hides when
// Option is released, when the window stops being main, and when a menu opens without Option.
TEST_F(TVKWelcomeWindow, TheMigrateButtonHidesAgainWhenOptionOrMainStateEnds)
{
    OldDataPlace place;
    place.make(OldData::Folder);
    OldDataPlace::setMigrated(true);
    std::unique_ptr<platform::ApplicationDelegate> owner = TVKMainInterface::load();
    TVKWelcomeToTamselWindow *window = show();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return platform::widgets::WindowEvents::isMainWindow(window); }));
    QPushButton *migrate = viewController()->migrateDataFrom09xButton();

    Modifiers::setForTesting(Qt::AltModifier);
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FALSE(migrate->isHidden());
    Modifiers::setForTesting(Qt::NoModifier);
    QTest::keyRelease(window, Qt::Key_Alt);
    EXPECT_TRUE(migrate->isHidden());

    Modifiers::setForTesting(Qt::AltModifier);
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_FALSE(migrate->isHidden());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(testsupport::waitUntil([&] { return migrate->isHidden(); }));

    window->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !migrate->isHidden(); }));
    Modifiers::setForTesting(Qt::NoModifier);
    QMenu *fileMenu = platform::widgets::MainMenu::sharedMenu()->menus().value(1);
    ASSERT_NE(fileMenu, nullptr);
    Q_EMIT fileMenu->aboutToShow();
    EXPECT_TRUE(migrate->isHidden());

    // The button opens the migration window.
    OldDataPlace::setMigrated(false);
    viewController()->updateMigrateDataFrom09xButtonVisibility();
    migrate->click();
    TVKOldTamselMigrationWindowController *migration
        = TVKAppLevelMigrationWindowHelper::sharedInstance()->migrationWindowController();
    ASSERT_NE(migration, nullptr);
    EXPECT_TRUE(migration->window()->isVisible());
    migration->closeOrCancel();
}
