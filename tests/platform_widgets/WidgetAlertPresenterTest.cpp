#include "platform/widgets/WidgetAlertPresenter.h"

#include "platform/Application.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/Sheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSessionManager>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;
using platform::Alert;
using platform::widgets::WidgetAlertPresenter;
namespace Sheet = platform::widgets::Sheet;
using testsupport::waitUntil;

namespace {

QMessageBox *shownMessageBox()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Once a message box shows, does `act` to it; polls from the event loop that the box runs.
void whenShown(std::function<void(QMessageBox *)> act)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        if (QMessageBox *box = shownMessageBox()) {
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    timer->start(5);
}

QAbstractButton *buttonTitled(QMessageBox *box, const QString &title)
{
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

void clickWhenShown(const QString &title)
{
    whenShown([title](QMessageBox *box) {
        QAbstractButton *button = buttonTitled(box, title);
        ASSERT_NE(button, nullptr) << qPrintable(title);
        button->click();
    });
}

Alert threeButtonAlert()
{
    Alert alert;
    alert.messageText = QStringLiteral("Do you want to save the changes made to <b>Books</b>?");
    alert.informativeText
        = QStringLiteral("Your changes will be lost if you don't save them & <i>quit</i>.");
    alert.buttonTitles
        = {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")};
    return alert;
}

} // namespace

TEST(WidgetAlertPresenter, MessageBoxShowsPlainTextTheStylesIconAndTheFirstButtonAsDefault)
{
    struct Case
    {
        Alert::Style style;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {Alert::Style::Warning, QMessageBox::Warning},
        {Alert::Style::Informational, QMessageBox::Information},
        {Alert::Style::Critical, QMessageBox::Critical},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.style));
        Alert alert = threeButtonAlert();
        alert.style = c.style;
        std::unique_ptr<QMessageBox> box(WidgetAlertPresenter::makeMessageBox(alert, nullptr));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), alert.messageText);
        auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(informative, nullptr);
        EXPECT_EQ(informative->textFormat(), Qt::PlainText);
        EXPECT_EQ(informative->text(), alert.informativeText);

        ASSERT_EQ(box->buttons().size(), 3);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), u"Save");
        for (int i = 0; i < 3; ++i) {
            QAbstractButton *button = buttonTitled(box.get(), alert.buttonTitles.at(i));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(WidgetAlertPresenter::returnCodeForButton(box.get(), button), 1000 + i);
        }
    }

    // No titles: a single "OK".
    std::unique_ptr<QMessageBox> box(WidgetAlertPresenter::makeMessageBox(Alert{}, nullptr));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().at(0)->text(), u"OK");
}

TEST(WidgetAlertPresenter, ModalAlertAnswersTheReturnCodeOfTheButtonPressed)
{
    WidgetAlertPresenter presenter;
    const Alert alert = threeButtonAlert();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        clickWhenShown(alert.buttonTitles.at(i));
        EXPECT_EQ(presenter.runModalNestedEventLoop(alert), 1000 + i);
        EXPECT_EQ(shownMessageBox(), nullptr);
    }

    Alert single;
    single.messageText = QStringLiteral("The library could not be opened.");
    clickWhenShown(QStringLiteral("OK"));
    EXPECT_EQ(presenter.runModalNestedEventLoop(single), platform::AlertFirstButtonReturn);

    // Escape answers "Cancel"; with one button, that one.
    whenShown([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(presenter.runModalNestedEventLoop(alert), platform::AlertSecondButtonReturn);
    whenShown([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(presenter.runModalNestedEventLoop(single), platform::AlertFirstButtonReturn);

    // A question whose first button is "Cancel": Escape cancels rather than confirms.
    Alert question;
    question.messageText = QStringLiteral("Delete type groups?");
    question.buttonTitles = {QStringLiteral("Cancel"), QStringLiteral("Yes")};
    whenShown([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(presenter.runModalNestedEventLoop(question), platform::AlertFirstButtonReturn);
    clickWhenShown(QStringLiteral("Yes"));
    EXPECT_EQ(presenter.runModalNestedEventLoop(question), platform::AlertSecondButtonReturn);
}

// Escape and the window manager's close box never confirm: they answer only a button titled
// "Cancel", wherever it stands, or the one button of a one-button alert. On any other question
// they do nothing and the question stays up. A box that ends without a click (the program or the
// session ends, the window system takes it away) answers the same button, and on a question
// without one it answers no button at all. Every question and notice the program shows, by its
// buttons.
TEST(WidgetAlertPresenter, EscapeAndTheCloseBoxAnswerOnlyCancelOrTheOneButton)
{
    struct Case
    {
        const char *message;
        QStringList buttons;
        std::optional<int> escapeAnswer; // none: Escape and the close box leave it up
    };
    const Case cases[] = {
        {"Library already open?", {u"Close"_s, u"Proceed"_s}, std::nullopt},
        {"Library not found (window)", {u"Locate…"_s, u"Close"_s}, std::nullopt},
        {"A new version of Tamsel is available!",
         {u"Open Download Page"_s, u"Later"_s},
         std::nullopt},
        {"Delete this library?", {u"Cancel"_s, u"Move to Trash"_s}, 1000},
        {"sidebar item deletion", {u"Cancel"_s, u"Delete"_s}, 1000},
        {"Delete these items?", {u"Cancel"_s, u"Delete"_s, u"Also Move to Trash"_s}, 1000},
        {"Library not found (File menu)", {u"Cancel"_s, u"Delete Reference"_s}, 1000},
        {"Delete an attribute that is in use?", {u"Cancel"_s, u"Yes"_s}, 1000},
        {"Delete type groups?", {u"Cancel"_s, u"Yes"_s}, 1000},
        {"Sync names to file names?", {u"Cancel"_s, u"Sync"_s}, 1000},
        {"Open these items?", {u"Open"_s, u"Cancel"_s}, 1001},
        {"Permission required", {u"Continue…"_s, u"Cancel"_s}, 1001},
        {"Do you want to save?", {u"Save"_s, u"Cancel"_s, u"Don't Save"_s}, 1001},
        {"Tamsel Is Already Running", {u"Quit"_s}, 1000},
        {"Tamsel version too old", {u"Close"_s}, 1000},
        {"An error occurred", {u"OK"_s}, 1000},
    };
    const auto alertOf = [](const Case &c) {
        Alert alert;
        alert.messageText = QString::fromUtf8(c.message);
        alert.buttonTitles = c.buttons;
        return alert;
    };
    const auto showBox = [&alertOf](const Case &c) {
        auto box = std::unique_ptr<QMessageBox>(
            WidgetAlertPresenter::makeMessageBox(alertOf(c), nullptr));
        box->show();
        return box;
    };
    WidgetAlertPresenter presenter;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const std::unique_ptr<QMessageBox> escaped = showBox(c);
        QTest::keyClick(escaped.get(), Qt::Key_Escape);
        const std::unique_ptr<QMessageBox> closed = showBox(c);
        const bool closedByTheCloseBox = closed->close();
        for (QMessageBox *box : {escaped.get(), closed.get()}) {
            if (c.escapeAnswer) {
                EXPECT_FALSE(box->isVisible());
                EXPECT_EQ(WidgetAlertPresenter::returnCodeForButton(box, box->clickedButton()),
                          *c.escapeAnswer);
            } else {
                EXPECT_TRUE(box->isVisible());
                EXPECT_EQ(box->clickedButton(), nullptr);
            }
        }
        EXPECT_EQ(closedByTheCloseBox, c.escapeAnswer.has_value());
        escaped->hide();
        closed->hide();

        // Ended without a click while it runs modally: taken away from its nested loop.
        whenShown([](QMessageBox *box) { box->hide(); });
        EXPECT_EQ(presenter.runModalNestedEventLoop(alertOf(c)),
                  c.escapeAnswer.value_or(platform::AlertAbortReturn));
    }

    // As a sheet the question stays too, and its completion waits for a click.
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Alert question;
    question.messageText = u"Library already open?"_s;
    question.buttonTitles = {u"Close"_s, u"Proceed"_s};
    std::optional<int> answer;
    presenter.beginSheet(question, &window, [&answer](int code) { answer = code; });
    auto *box = qobject_cast<QMessageBox *>(Sheet::attachedSheet(&window));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(waitUntil([box] { return box->isVisible(); }));
    QTest::keyClick(box, Qt::Key_Escape);
    box->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer);
    EXPECT_TRUE(box->isVisible());
    buttonTitled(box, u"Close"_s)->click();
    EXPECT_EQ(answer, platform::AlertFirstButtonReturn);
}

TEST(WidgetAlertPresenter, SheetAlertIsAWindowModalBoxOnItsWindow)
{
    WidgetAlertPresenter presenter;
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::optional<int> answer;
    presenter.beginSheet(threeButtonAlert(), &window, [&answer](int code) { answer = code; });
    EXPECT_FALSE(answer);
    auto *box = qobject_cast<QMessageBox *>(Sheet::attachedSheet(&window));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(waitUntil([box] { return box->isVisible(); }));

    // An alert about the sheet's own work goes on the sheet.
    std::optional<int> nestedAnswer;
    Alert nested;
    nested.messageText = QStringLiteral("The file could not be moved.");
    presenter.beginSheet(nested, box, [&nestedAnswer](int code) { nestedAnswer = code; });
    auto *nestedBox = qobject_cast<QMessageBox *>(Sheet::attachedSheet(box));
    ASSERT_NE(nestedBox, nullptr);
    buttonTitled(nestedBox, QStringLiteral("OK"))->click();
    EXPECT_EQ(nestedAnswer, platform::AlertFirstButtonReturn);

    // One begun on the window meanwhile waits until the window's sheet has ended.
    std::optional<int> laterAnswer;
    Alert later;
    later.messageText = QStringLiteral("Library not found");
    presenter.beginSheet(later, &window, [&laterAnswer](int code) { laterAnswer = code; });
    EXPECT_EQ(Sheet::attachedSheet(&window), box);
    EXPECT_EQ(Sheet::queuedSheetCount(&window), 1);

    QPointer<QMessageBox> guard(box);
    buttonTitled(box, QStringLiteral("Don't Save"))->click();
    EXPECT_EQ(answer, platform::AlertThirdButtonReturn);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    ASSERT_TRUE(waitUntil([&window] { return Sheet::hasAttachedSheet(&window); }));
    auto *laterBox = qobject_cast<QMessageBox *>(Sheet::attachedSheet(&window));
    ASSERT_NE(laterBox, nullptr);
    EXPECT_EQ(laterBox->text(), later.messageText);
    buttonTitled(laterBox, QStringLiteral("OK"))->click();
    EXPECT_EQ(laterAnswer, platform::AlertFirstButtonReturn);
    EXPECT_FALSE(Sheet::hasAttachedSheet(&window));
}

TEST(WidgetAlertPresenter, SheetWithoutAWindowRunsModally)
{
    WidgetAlertPresenter presenter;
    std::optional<int> answer;
    clickWhenShown(QStringLiteral("Cancel"));
    presenter.beginSheet(threeButtonAlert(), nullptr, [&answer](int code) { answer = code; });
    EXPECT_EQ(answer, platform::AlertSecondButtonReturn);
}

namespace {

// Shows the already-running alert before the event loop, then ends the launch with the alert's
// own exit code, as the program does; a second alert follows.
class AlertingDelegate final : public platform::ApplicationDelegate
{
public:
    void applicationWillFinishLaunching() override
    {
        Alert alert;
        alert.messageText = QStringLiteral("Tamsel Is Already Running");
        alert.buttonTitles = {QStringLiteral("Quit")};
        firstAnswer = platform::Alerts::runModalNestedEventLoop(alert);
        platform::Application::sharedApplication()->terminate(4);
        secondAnswer = platform::Alerts::runModalNestedEventLoop(threeButtonAlert());
        Alert update;
        update.messageText = QStringLiteral("A new version of Tamsel is available!");
        update.buttonTitles = {QStringLiteral("Open Download Page"), QStringLiteral("Later")};
        thirdAnswer = platform::Alerts::runModalNestedEventLoop(update);
    }
    TerminateReply applicationShouldTerminate() override
    {
        ++decisions;
        return TerminateReply::Now;
    }

    int firstAnswer = 0;
    int secondAnswer = 0;
    int thirdAnswer = 0;
    int decisions = 0;
};

// Counts the message boxes that show.
class ShowCounter final : public QObject
{
public:
    ShowCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShowCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched)) {
            ++shown;
        }
        return false;
    }
    int shown = 0;
};

} // namespace

// Before the event loop a quit request (a signal, the session's end) is handled inside the alert's
// own nested loop: it must end the alert at once, not wait for a click that may never come.
TEST(WidgetAlertPresenter, AnAlertOfTheLaunchEndsWhenTheProgramIsToldToQuit)
{
    struct Case
    {
        const char *name;
        std::function<void()> request;
    };
    const Case cases[] = {
        {"SIGTERM", [] { ::kill(::getpid(), SIGTERM); }},
        {"the session's end",
         [] {
             auto *manager = qApp->findChild<QSessionManager *>();
             ASSERT_NE(manager, nullptr);
             Q_EMIT qApp->commitDataRequest(*manager);
         }},
    };
    WidgetAlertPresenter presenter;
    platform::Alerts::setPresenter(&presenter);
    const auto restore = qScopeGuard([] { platform::Alerts::setPresenter(nullptr); });
    const QMetaObject::Connection sessionEnd = platform::widgets::connectSessionEnd(*qApp);
    const auto disconnect = qScopeGuard([sessionEnd] { QObject::disconnect(sessionEnd); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AlertingDelegate delegate;
        ShowCounter counter;
        whenShown([&c](QMessageBox *) { c.request(); });
        // Should the alert wait for a click, this ends the test instead of hanging it.
        QObject watchdog;
        bool watchdogFired = false;
        QTimer::singleShot(10000, &watchdog, [&watchdogFired] {
            watchdogFired = true;
            QCoreApplication::exit(99);
        });

        EXPECT_EQ(platform::Application::run(*qApp, delegate, {},
                                             QStringLiteral("com.quillmarsh.TamselAlertTest")),
                  4);
        EXPECT_FALSE(watchdogFired);
        EXPECT_EQ(delegate.decisions, 1);
        // Answered as closed: its only button; the second, never shown, cancels; the third, a
        // question without "Cancel", answers none of its buttons.
        EXPECT_EQ(delegate.firstAnswer, platform::AlertFirstButtonReturn);
        EXPECT_EQ(delegate.secondAnswer, platform::AlertSecondButtonReturn);
        EXPECT_EQ(delegate.thirdAnswer, platform::AlertAbortReturn);
        EXPECT_EQ(counter.shown, 1);
        EXPECT_EQ(shownMessageBox(), nullptr);

        // The termination left Qt's quit state behind; the next exec() clears it.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}
