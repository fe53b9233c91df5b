#include "platform/widgets/WindowEvents.h"

#include "platform/NotificationCenter.h"
#include "platform/widgets/Sheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace WindowEvents = platform::widgets::WindowEvents;
namespace Sheet = platform::widgets::Sheet;
using testsupport::waitUntil;

namespace {

struct Posted
{
    QString name;
    const void *object;
    bool operator==(const Posted &) const = default;
};

void PrintTo(const Posted &posted, std::ostream *os)
{
    *os << posted.name.toStdString() << " of " << posted.object;
}

// Records the five window notifications of every window.
class Recorder
{
public:
    Recorder()
    {
        WindowEvents::install();
        for (const QString &name : {WindowEvents::kWindowWillCloseNotification,
                                    WindowEvents::kWindowDidBecomeMainNotification,
                                    WindowEvents::kWindowDidResignMainNotification,
                                    WindowEvents::kWindowDidEndLiveResizeNotification,
                                    WindowEvents::kWindowDidMoveNotification}) {
            m_tokens.push_back(platform::NotificationCenter::defaultCenter()->addObserver(
                name, nullptr, platform::NotificationQueue::Main,
                [this](const platform::Notification &n) {
                    posted.push_back({n.name, n.object});
                }));
        }
    }

    std::vector<Posted> of(const QString &name) const
    {
        std::vector<Posted> result;
        for (const Posted &p : posted) {
            if (p.name == name) {
                result.push_back(p);
            }
        }
        return result;
    }

    // The did-become-main and did-resign-main notifications, in order.
    std::vector<Posted> mainChanges() const
    {
        std::vector<Posted> result;
        for (const Posted &p : posted) {
            if (p.name == WindowEvents::kWindowDidBecomeMainNotification
                || p.name == WindowEvents::kWindowDidResignMainNotification) {
                result.push_back(p);
            }
        }
        return result;
    }

    std::vector<Posted> posted;

private:
    std::vector<platform::NotificationToken> m_tokens;
};

std::unique_ptr<QWidget> shownWindow(const QString &title)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    window->resize(300, 200);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get())) << qPrintable(title);
    return window;
}

// Lets the scheduled main-window update run.
void settle()
{
    QTest::qWait(0);
    QCoreApplication::processEvents();
}

class RefusingWindow final : public QWidget
{
public:
    // Hides at the next turn, as a window does that refuses to close until its work is done.
    bool hidesForItsWork = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        if (hidesForItsWork) {
            QMetaObject::invokeMethod(
                qApp, [this] { hide(); }, Qt::QueuedConnection);
        }
    }
};

} // namespace

// Main changes only when another window (or none) becomes the one the user works in: a sheet, an
// application-modal alert and a tool window leave it where it is.
TEST(WindowEvents, MainFollowsTheWindowAndNotItsSheetsAlertsOrPanels)
{
    Recorder recorder;
    const auto books = shownWindow(QStringLiteral("Books"));
    ASSERT_TRUE(waitUntil([&] { return WindowEvents::mainWindow() == books.get(); }));
    ASSERT_TRUE(waitUntil(
        [&] { return !recorder.of(WindowEvents::kWindowDidBecomeMainNotification).empty(); }));
    EXPECT_TRUE(WindowEvents::isMainWindow(books.get()));
    EXPECT_EQ(recorder.of(WindowEvents::kWindowDidBecomeMainNotification).back(),
              (Posted{WindowEvents::kWindowDidBecomeMainNotification, books.get()}));
    recorder.posted.clear();

    // A sheet on it, and a sheet on that sheet.
    auto *sheet = new QDialog;
    Sheet::begin(books.get(), sheet, {});
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    auto *inner = new QDialog;
    Sheet::begin(sheet, inner, {});
    ASSERT_TRUE(QTest::qWaitForWindowActive(inner));
    settle();
    EXPECT_TRUE(WindowEvents::isMainWindow(books.get()));
    EXPECT_FALSE(WindowEvents::isMainWindow(inner)) << "a sheet is not main itself";
    inner->accept();
    sheet->accept();
    ASSERT_TRUE(QTest::qWaitForWindowActive(books.get()));

    // An application-modal alert, and a tool window.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(waitUntil(
            [] { return qobject_cast<QMessageBox *>(QApplication::activeWindow()) != nullptr; }));
        settle();
        EXPECT_EQ(WindowEvents::mainWindow()->windowTitle(), QStringLiteral("Books"));
        QApplication::activeWindow()->close();
    });
    QMessageBox::information(nullptr, QStringLiteral("Alert"), QStringLiteral("Text"));
    QWidget tool(nullptr, Qt::Tool);
    tool.show();
    tool.activateWindow();
    // Whether the platform activates tool windows at all is its own choice.
    waitUntil([&] { return QApplication::activeWindow() == &tool; }, 300);
    settle();
    EXPECT_TRUE(WindowEvents::isMainWindow(books.get()));
    tool.hide();
    books->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(books.get()));
    settle();
    EXPECT_TRUE(recorder.of(WindowEvents::kWindowDidResignMainNotification).empty());
    EXPECT_TRUE(recorder.of(WindowEvents::kWindowDidBecomeMainNotification).empty());

    // Another window: one resignation, then one arrival.
    const auto notes = shownWindow(QStringLiteral("Notes"));
    ASSERT_TRUE(waitUntil([&] { return recorder.mainChanges().size() == 2; }));
    EXPECT_EQ(WindowEvents::mainWindow(), notes.get());
    EXPECT_EQ(recorder.mainChanges(),
              (std::vector<Posted>{{WindowEvents::kWindowDidResignMainNotification, books.get()},
                                   {WindowEvents::kWindowDidBecomeMainNotification, notes.get()}}));
    EXPECT_FALSE(WindowEvents::isMainWindow(books.get()));

    // The main window hidden: no main window until another is activated.
    recorder.posted.clear();
    notes->hide();
    ASSERT_TRUE(waitUntil([&] { return !recorder.mainChanges().empty(); }));
    EXPECT_EQ(recorder.mainChanges().front(),
              (Posted{WindowEvents::kWindowDidResignMainNotification, notes.get()}));
}

// Will-close comes with a close that the window accepts, also for a window that was never shown,
// and never with a refused close or a plain hide.
TEST(WindowEvents, WillCloseComesOnlyWithAcceptedCloses)
{
    Recorder recorder;
    const auto closing = shownWindow(QStringLiteral("Closing"));
    RefusingWindow refusing;
    refusing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&refusing));
    const auto hiding = shownWindow(QStringLiteral("Hiding"));
    QWidget neverShown;

    EXPECT_FALSE(WindowEvents::closeWindow(&refusing));
    hiding->hide();
    settle();
    EXPECT_TRUE(WindowEvents::closeWindow(closing.get()));
    EXPECT_TRUE(WindowEvents::closeWindow(&neverShown));
    settle();
    EXPECT_EQ(recorder.of(WindowEvents::kWindowWillCloseNotification),
              (std::vector<Posted>{{WindowEvents::kWindowWillCloseNotification, closing.get()},
                                   {WindowEvents::kWindowWillCloseNotification, &neverShown}}));
    // A refused close leaves no mark for the next hide, not even for one that the window posted
    // while refusing.
    refusing.hide();
    settle();
    EXPECT_EQ(recorder.of(WindowEvents::kWindowWillCloseNotification).size(), 2u);
    refusing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&refusing));
    refusing.hidesForItsWork = true;
    EXPECT_FALSE(WindowEvents::closeWindow(&refusing));
    ASSERT_TRUE(waitUntil([&] { return refusing.isHidden(); }));
    settle();
    EXPECT_EQ(recorder.of(WindowEvents::kWindowWillCloseNotification).size(), 2u);
}

// A run of moves, or of resizes, of a visible window is told once, after it stopped.
TEST(WindowEvents, MovesAndResizesAreDebounced)
{
    WindowEvents::setDebounceIntervalForTesting(30);
    Recorder recorder;
    const auto window = shownWindow(QStringLiteral("Moving"));
    settle();
    ASSERT_TRUE(testsupport::drainEventLoop(WindowEvents::hasPendingNotifications));
    recorder.posted.clear();
    for (int step = 1; step <= 5; ++step) {
        window->move(window->pos() + QPoint(3, 2));
        window->resize(window->size() + QSize(4, 1));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] {
        return !recorder.of(WindowEvents::kWindowDidMoveNotification).empty()
            && !recorder.of(WindowEvents::kWindowDidEndLiveResizeNotification).empty();
    }));
    ASSERT_TRUE(testsupport::drainEventLoop(WindowEvents::hasPendingNotifications));
    EXPECT_EQ(recorder.of(WindowEvents::kWindowDidMoveNotification),
              (std::vector<Posted>{{WindowEvents::kWindowDidMoveNotification, window.get()}}));
    EXPECT_EQ(recorder.of(WindowEvents::kWindowDidEndLiveResizeNotification).size(), 1u);

    // A hidden window tells nothing.
    recorder.posted.clear();
    window->hide();
    window->move(window->pos() + QPoint(10, 10));
    ASSERT_TRUE(testsupport::drainEventLoop(WindowEvents::hasPendingNotifications));
    EXPECT_TRUE(recorder.of(WindowEvents::kWindowDidMoveNotification).empty());
    WindowEvents::setDebounceIntervalForTesting(300);
}

// The move and resize still waiting when a window hides or closes are told then, before the
// will-close, and never again; a controller may ask for them earlier.
TEST(WindowEvents, TheLastMoveAndResizeAreToldWhenTheWindowGoes)
{
    // Longer than any test: nothing is told because the interval ran out.
    WindowEvents::setDebounceIntervalForTesting(3600 * 1000);
    const auto restore = qScopeGuard([] { WindowEvents::setDebounceIntervalForTesting(300); });
    Recorder recorder;
    const auto closing = shownWindow(QStringLiteral("Closing late"));
    const auto hiding = shownWindow(QStringLiteral("Hiding late"));
    const auto asked = shownWindow(QStringLiteral("Asked"));
    settle();
    // What their showing left waiting is told now.
    for (QWidget *window : {closing.get(), hiding.get(), asked.get()}) {
        WindowEvents::flushPendingNotifications(window);
    }
    recorder.posted.clear();
    const auto moveAndResize = [](QWidget *window) {
        window->move(window->pos() + QPoint(7, 5));
        window->resize(window->size() + QSize(9, 3));
        QCoreApplication::processEvents();
    };
    const auto of = [&](const QWidget *window) {
        std::vector<QString> names;
        for (const Posted &p : recorder.posted) {
            if (p.object == window && p.name != WindowEvents::kWindowDidBecomeMainNotification
                && p.name != WindowEvents::kWindowDidResignMainNotification) {
                names.push_back(p.name);
            }
        }
        return names;
    };

    moveAndResize(closing.get());
    EXPECT_TRUE(of(closing.get()).empty());
    EXPECT_TRUE(WindowEvents::closeWindow(closing.get()));
    EXPECT_EQ(of(closing.get()),
              (std::vector<QString>{WindowEvents::kWindowDidEndLiveResizeNotification,
                                    WindowEvents::kWindowDidMoveNotification,
                                    WindowEvents::kWindowWillCloseNotification}));

    moveAndResize(hiding.get());
    hiding->hide();
    EXPECT_EQ(of(hiding.get()),
              (std::vector<QString>{WindowEvents::kWindowDidEndLiveResizeNotification,
                                    WindowEvents::kWindowDidMoveNotification}));

    asked->move(asked->pos() + QPoint(1, 1));
    QCoreApplication::processEvents();
    WindowEvents::flushPendingNotifications(asked.get());
    WindowEvents::flushPendingNotifications(asked.get());
    EXPECT_EQ(of(asked.get()), (std::vector<QString>{WindowEvents::kWindowDidMoveNotification}));
    settle();
    EXPECT_EQ(recorder.of(WindowEvents::kWindowDidMoveNotification).size()
                  + recorder.of(WindowEvents::kWindowDidEndLiveResizeNotification).size(),
              5u)
        << "nothing is told twice";
}

// Windows shown and activated one after another in one turn (libraries opened together) each
// become main in their turn, in order.
TEST(WindowEvents, WindowsActivatedInOneTurnEachBecomeMain)
{
    Recorder recorder;
    std::vector<std::unique_ptr<QWidget>> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(std::make_unique<QWidget>());
        windows.back()->resize(200, 100);
    }
    for (const auto &window : windows) {
        window->show();
        window->activateWindow();
    }
    ASSERT_TRUE(waitUntil(
        [&] { return recorder.of(WindowEvents::kWindowDidBecomeMainNotification).size() >= 3; }));
    settle();
    std::vector<Posted> expected;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (i > 0) {
            expected.push_back(
                {WindowEvents::kWindowDidResignMainNotification, windows[i - 1].get()});
        }
        expected.push_back({WindowEvents::kWindowDidBecomeMainNotification, windows[i].get()});
    }
    const std::vector<Posted> changes = recorder.mainChanges();
    ASSERT_GE(changes.size(), expected.size());
    EXPECT_EQ(std::vector<Posted>(changes.end() - qsizetype(expected.size()), changes.end()),
              expected);
    EXPECT_EQ(WindowEvents::mainWindow(), windows.back().get());
}
