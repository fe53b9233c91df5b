#include "platform/widgets/Sheet.h"

#include "platform/NotificationCenter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace Sheet = platform::widgets::Sheet;

namespace {

struct ShownWindow
{
    ShownWindow()
    {
        window->show();
        exposed = QTest::qWaitForWindowExposed(window.get());
    }
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    bool exposed = false;
};

} // namespace

TEST(Sheet, BeginsWindowModalAndEndsWithItsCompletion)
{
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    QWidget *window = shown.window.get();
    EXPECT_FALSE(Sheet::hasAttachedSheet(window));

    auto *dialog = new QDialog;
    std::vector<int> codes;
    Sheet::begin(window, dialog, [&codes](int code) { codes.push_back(code); });
    EXPECT_TRUE(Sheet::hasAttachedSheet(window));
    EXPECT_EQ(Sheet::attachedSheet(window), dialog);
    EXPECT_EQ(dialog->parentWidget(), window);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(codes.empty());

    Sheet::end(window, 42);
    EXPECT_EQ(codes, std::vector<int>{42});
    EXPECT_FALSE(Sheet::hasAttachedSheet(window));
    EXPECT_FALSE(dialog->isVisible());

    // The dialog's own ending works as well, and a completion may begin the next sheet.
    auto *next = new QDialog(window);
    Sheet::begin(window, dialog, [&](int code) {
        codes.push_back(code);
        Sheet::begin(window, next, [&codes](int nextCode) { codes.push_back(nextCode); });
    });
    dialog->accept();
    EXPECT_EQ(Sheet::attachedSheet(window), next);
    next->reject();
    EXPECT_EQ(codes, (std::vector<int>{42, QDialog::Accepted, QDialog::Rejected}));
    EXPECT_FALSE(Sheet::hasAttachedSheet(window));

    // Ending a window without a sheet does nothing.
    Sheet::end(window, 1);
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_FALSE(Sheet::hasAttachedSheet(nullptr));
}

TEST(Sheet, CompletionIsDroppedWhenTheWindowOrTheDialogGoesFirst)
{
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    bool called = false;

    QPointer<QDialog> dialog = new QDialog;
    Sheet::begin(shown.window.get(), dialog, [&called](int) { called = true; });
    delete dialog.data();
    EXPECT_FALSE(Sheet::hasAttachedSheet(shown.window.get()));

    dialog = new QDialog;
    Sheet::begin(shown.window.get(), dialog, [&called](int) { called = true; });
    shown.window.reset();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_FALSE(called);
}

// A sheet begun on a window that shows one waits for its turn: the sheets come one after another
// in the order they were begun, each at the turn after the one before ended, and queued sheets
// that are destroyed meanwhile, or whose window goes, are dropped.
TEST(Sheet, ASheetBegunWhileAnotherShowsWaitsForItsTurn)
{
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    QWidget *window = shown.window.get();
    std::vector<QString> ended;
    auto *first = new QDialog;
    auto *second = new QDialog;
    QPointer<QDialog> dropped = new QDialog;
    auto *third = new QDialog;
    Sheet::begin(window, first, [&ended](int) { ended.push_back(QStringLiteral("first")); });
    Sheet::begin(window, second, [&ended](int) { ended.push_back(QStringLiteral("second")); });
    Sheet::begin(window, dropped, [&ended](int) { ended.push_back(QStringLiteral("dropped")); });
    Sheet::begin(window, third, [&ended](int) { ended.push_back(QStringLiteral("third")); });
    EXPECT_EQ(Sheet::attachedSheet(window), first);
    EXPECT_EQ(Sheet::queuedSheetCount(window), 3);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(second->parentWidget(), window);
    delete dropped.data();
    EXPECT_EQ(Sheet::queuedSheetCount(window), 2);

    first->accept();
    EXPECT_EQ(ended, std::vector<QString>{QStringLiteral("first")});
    // Not in the same turn: whatever ended the sheet goes first.
    EXPECT_FALSE(Sheet::hasAttachedSheet(window));
    ASSERT_TRUE(testsupport::waitUntil([&] { return Sheet::attachedSheet(window) == second; }));
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->windowModality(), Qt::WindowModal);
    second->reject();
    ASSERT_TRUE(testsupport::waitUntil([&] { return Sheet::attachedSheet(window) == third; }));
    third->accept();
    EXPECT_EQ(ended,
              (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second"),
                                    QStringLiteral("third")}));
    EXPECT_EQ(Sheet::queuedSheetCount(window), 0);

    // The queue of a window that closes while a sheet is up is dropped.
    bool begun = false;
    auto *up = new QDialog;
    QPointer<QDialog> behind = new QDialog;
    Sheet::begin(window, up, [window](int) { window->hide(); });
    Sheet::begin(window, behind, [&begun](int) { begun = true; });
    up->accept();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Sheet::hasAttachedSheet(window));
    EXPECT_EQ(Sheet::queuedSheetCount(window), 0);
    EXPECT_FALSE(behind->isVisible());
    EXPECT_FALSE(begun);
    window->show();

    // The queue of a window that goes is dropped with it.
    bool called = false;
    Sheet::begin(window, new QDialog, [&called](int) { called = true; });
    QPointer<QDialog> waiting = new QDialog;
    Sheet::begin(window, waiting, [&called](int) { called = true; });
    shown.window.reset();
    EXPECT_TRUE(waiting.isNull());
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// A queued sheet that its work finishes before its turn is never shown: its completion runs
// with the code then, and the sheets behind it keep their turns.
TEST(Sheet, AQueuedSheetFinishedBeforeItsTurnCompletesUnshown)
{
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    QWidget *window = shown.window.get();
    std::vector<QString> ended;
    auto *up = new QDialog;
    auto *finishedEarly = new QDialog;
    auto *behind = new QDialog;
    Sheet::begin(window, up, [&ended](int) { ended.push_back(QStringLiteral("up")); });
    Sheet::begin(window, finishedEarly, [&ended](int code) {
        ended.push_back(QStringLiteral("early ") + QString::number(code));
    });
    Sheet::begin(window, behind, [&ended](int) { ended.push_back(QStringLiteral("behind")); });

    finishedEarly->done(7);
    EXPECT_EQ(ended, std::vector<QString>{QStringLiteral("early 7")});
    EXPECT_EQ(Sheet::attachedSheet(window), up);
    EXPECT_EQ(Sheet::queuedSheetCount(window), 1);

    up->accept();
    ASSERT_TRUE(testsupport::waitUntil([&] { return Sheet::attachedSheet(window) == behind; }));
    EXPECT_FALSE(finishedEarly->isVisible());
    behind->accept();
    EXPECT_EQ(ended,
              (std::vector<QString>{QStringLiteral("early 7"), QStringLiteral("up"),
                                    QStringLiteral("behind")}));
    EXPECT_FALSE(Sheet::hasAttachedSheet(window));
    EXPECT_EQ(Sheet::queuedSheetCount(window), 0);
}

// However a sheet ends without its completion running, the completion is destroyed then, and
// with it what it holds (a hold on quitting, say).
TEST(Sheet, ADroppedCompletionReleasesWhatItHoldsAtOnce)
{
    struct Case
    {
        const char *name;
        bool queued;
        bool windowGoes; // else the dialog
    };
    const Case cases[] = {
        {"shown, its dialog destroyed", false, false},
        {"queued, its dialog destroyed", true, false},
        {"shown, its window destroyed", false, true},
        {"queued, its window destroyed", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownWindow shown;
        ASSERT_TRUE(shown.exposed);
        QWidget *window = shown.window.get();
        bool called = false;
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = held;
        // A sheet in front that stays up while the one under test waits behind it.
        QPointer<QDialog> front = c.queued ? new QDialog : nullptr;
        if (front) {
            Sheet::begin(window, front, [](int) {});
        }
        QPointer<QDialog> dialog = new QDialog;
        Sheet::begin(window, dialog, [&called, held = std::move(held)](int) { called = true; });
        ASSERT_FALSE(watch.expired());
        if (c.windowGoes) {
            shown.window.reset();
        } else {
            delete dialog.data();
        }
        EXPECT_TRUE(watch.expired());
        EXPECT_FALSE(called);
        if (!c.windowGoes) {
            EXPECT_EQ(Sheet::queuedSheetCount(window), 0);
            delete front.data();
        }
    }
}

// Will-begin when a sheet shows (a queued one at its turn), did-end before its completion runs.
TEST(Sheet, BeginAndEndAreToldWithTheWindowAsObject)
{
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    QWidget *window = shown.window.get();
    QStringList told;
    std::vector<platform::NotificationToken> tokens;
    for (const QString &name :
         {Sheet::kWindowWillBeginSheetNotification, Sheet::kWindowDidEndSheetNotification}) {
        tokens.push_back(platform::NotificationCenter::defaultCenter()->addObserver(
            name, static_cast<QObject *>(window), platform::NotificationQueue::Main,
            [&told](const platform::Notification &n) { told.append(n.name.mid(8, 9)); }));
    }
    auto *first = new QDialog;
    auto *second = new QDialog;
    Sheet::begin(window, first, [&told](int) { told.append(QStringLiteral("completion")); });
    Sheet::begin(window, second, [](int) {});
    EXPECT_EQ(told, QStringList{QStringLiteral("WillBegin")});
    first->accept();
    EXPECT_EQ(told,
              (QStringList{QStringLiteral("WillBegin"), QStringLiteral("DidEndShe"),
                           QStringLiteral("completion")}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return Sheet::attachedSheet(window) == second; }));
    EXPECT_EQ(told.size(), 4);
    EXPECT_EQ(told.last(), QStringLiteral("WillBegin"));
    delete second;
    EXPECT_EQ(told.last(), QStringLiteral("DidEndShe"));
    delete first;
}
