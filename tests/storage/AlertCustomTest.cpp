// The program's alerts as the user sees them: the message boxes that the widget presenter shows
// for the alert factories, with their texts, icon, buttons and return codes.

#include "storage/AlertCustom.h"

#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/PropertyList.h"
#include "platform/widgets/WidgetAlertPresenter.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using platform::Alert;
using platform::widgets::WidgetAlertPresenter;

namespace {

// What a message box showed.
struct Shown
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString informativeText;
    QStringList buttons;
    bool modal = false;
};

Shown read(QMessageBox &box)
{
    Shown shown;
    shown.icon = box.icon();
    shown.text = box.text();
    if (const auto *informative
        = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        shown.informativeText = informative->text();
    }
    for (const QAbstractButton *button : box.buttons()) {
        shown.buttons.append(button->text());
    }
    shown.modal = box.isModal();
    return shown;
}

QList<QMessageBox *> visibleMessageBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
            boxes.append(box);
        }
    }
    return boxes;
}

// Installs the widget presenter for one test. Each modal alert that it runs is read and then
// dismissed with its first button, from inside the alert's own event loop.
class ShownAlerts
{
public:
    ShownAlerts() : m_previous(platform::Alerts::presenter())
    {
        platform::Alerts::setPresenter(&m_presenter);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            const QList<QMessageBox *> boxes = visibleMessageBoxes();
            if (boxes.isEmpty() || !boxes.first()->isModal()) {
                return;
            }
            QMessageBox *box = boxes.first();
            shown.push_back(read(*box));
            ASSERT_FALSE(box->buttons().isEmpty());
            box->buttons().first()->click();
        });
        m_poll.start(5);
    }
    ~ShownAlerts() { platform::Alerts::setPresenter(m_previous); }
    ShownAlerts(const ShownAlerts &) = delete;
    ShownAlerts &operator=(const ShownAlerts &) = delete;

    std::vector<Shown> shown;

private:
    WidgetAlertPresenter m_presenter;
    platform::AlertPresenter *m_previous;
    QTimer m_poll;
};

// A translation of the main localization table ("Localizable"), and of nothing else.
class Localizable final : public QTranslator
{
public:
    explicit Localizable(QHash<QString, QString> table) : m_table(std::move(table))
    {
        QCoreApplication::installTranslator(this);
    }
    ~Localizable() override { QCoreApplication::removeTranslator(this); }

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "Localizable") != 0) {
            return {};
        }
        return m_table.value(QString::fromUtf8(sourceText));
    }

private:
    QHash<QString, QString> m_table;
};

} // namespace

// The raw alerts come back built but not shown; attached as a sheet they show their texts as
// given, the icon of their style and exactly one button, which answers the first return code.
TEST(AlertCustom, RawAlertsShowTheirTextsStyleAndOneButtonAsASheet)
{
    ShownAlerts alerts;
    QWidget window;
    window.resize(400, 300);
    window.show();

    const QString message = QStringLiteral("The library <b>Books</b> could not be opened.");
    const QString info = QStringLiteral("It is open in another window & cannot be opened twice.");
    struct Case
    {
        const char *name;
        std::function<Alert()> make;
        QMessageBox::Icon icon;
        int style;
    };
    const Case cases[] = {
        {"informational",
         [&] { return AlertCustom::rawInformationalAlertWithMessage(message, info, u"Close"_s); },
         QMessageBox::Information, 1},
        {"critical",
         [&] { return AlertCustom::rawCriticalAlertWithMessage(message, info, u"Close"_s); },
         QMessageBox::Critical, 2},
        {"styleGiven",
         [&] {
             return AlertCustom::rawAlertWithMessage(message, info, u"Close"_s,
                                                     Alert::Style::Critical);
         },
         QMessageBox::Critical, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Alert alert = c.make();
        EXPECT_EQ(int(alert.style), c.style);
        EXPECT_TRUE(visibleMessageBoxes().isEmpty()) << "made, not shown";

        std::optional<int> returnCode;
        platform::Alerts::beginSheet(alert, &window, [&](int code) { returnCode = code; });
        const QList<QMessageBox *> boxes = visibleMessageBoxes();
        ASSERT_EQ(boxes.size(), 1);
        QMessageBox *box = boxes.first();
        EXPECT_EQ(box->parentWidget(), &window);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        const Shown shown = read(*box);
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.text, message);
        EXPECT_EQ(shown.informativeText, info);
        EXPECT_EQ(shown.buttons, QStringList{u"Close"_s});
        EXPECT_EQ(box->textFormat(), Qt::PlainText);

        box->buttons().first()->click();
        ASSERT_TRUE(testsupport::waitUntil([&] { return returnCode.has_value(); }));
        EXPECT_EQ(*returnCode, platform::AlertFirstButtonReturn);
        EXPECT_TRUE(testsupport::waitUntil([] { return visibleMessageBoxes().isEmpty(); }));
    }
    EXPECT_TRUE(alerts.shown.empty()) << "a sheet is not an application-modal alert";
}

// The modal alert is critical, shows the texts as the caller passes them, and has one button,
// "OK", looked up in the main localization table; it returns once the button is pressed.
TEST(AlertCustom, ModalAlertIsCriticalWithALocalizedOk)
{
    const QString message = QStringLiteral("OK");
    const QString info = QStringLiteral("Quit");
    struct Case
    {
        const char *name;
        QHash<QString, QString> translations;
        QString button;
    };
    const Case cases[] = {
        {"untranslated", {}, u"OK"_s},
        {"translated", {{u"OK"_s, u"D'accord"_s}, {u"Quit"_s, u"Quitter"_s}}, u"D'accord"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Localizable table(c.translations);
        ShownAlerts alerts;
        // The texts happen to be the button titles: only the button is translated.
        AlertCustom::modalAlertWithMessage(message, info);
        ASSERT_EQ(alerts.shown.size(), 1u);
        const Shown &shown = alerts.shown.front();
        EXPECT_TRUE(shown.modal);
        EXPECT_EQ(shown.icon, QMessageBox::Critical);
        EXPECT_EQ(shown.text, message);
        EXPECT_EQ(shown.informativeText, info);
        EXPECT_EQ(shown.buttons, QStringList{c.button});
        EXPECT_TRUE(visibleMessageBoxes().isEmpty());
    }
}

TEST(AlertCustom, GenericAlertAsksForAnEmailAndPointsExpertsToTheLog)
{
    ShownAlerts alerts;
    AlertCustom::genericShouldNotHaveOccurredModalAlert();
    ASSERT_EQ(alerts.shown.size(), 1u);
    const Shown &shown = alerts.shown.front();
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.text, u"An error occurred"_s);
    EXPECT_EQ(shown.buttons, QStringList{u"OK"_s});

    // Two paragraphs: the apology with the support address, then the hint for expert users.
    const QString email = platform::Bundle::mainBundle()
                              ->objectForInfoDictionaryKey(u"TamselSupportEmail"_s)
                              .toString();
    ASSERT_TRUE(email.contains(u'@')) << qPrintable(email);
    const QStringList paragraphs = shown.informativeText.split(u"\n\n"_s);
    ASSERT_EQ(paragraphs.size(), 2) << qPrintable(shown.informativeText);
    EXPECT_TRUE(paragraphs.at(0).startsWith(u"This should never happen."_s));
    EXPECT_TRUE(paragraphs.at(0).contains(email));
    EXPECT_TRUE(paragraphs.at(1).contains(u"'Tamsel'"_s));
}

namespace {

// Runs `launch` while the program launches and records the termination requests.
class AlertingDelegate final : public platform::ApplicationDelegate
{
public:
    explicit AlertingDelegate(std::function<void()> launch) : m_launch(std::move(launch)) { }

    void applicationWillFinishLaunching() override { m_launch(); }
    TerminateReply applicationShouldTerminate() override
    {
        boxesVisibleAtTermination.push_back(int(visibleMessageBoxes().size()));
        return TerminateReply::Now;
    }

    std::vector<int> boxesVisibleAtTermination;

private:
    std::function<void()> m_launch;
};

int runProgram(AlertingDelegate &delegate)
{
    // A program that does not terminate must not hang the run.
    QObject watchdog;
    QTimer::singleShot(10000, &watchdog, [] { QCoreApplication::exit(99); });
    return platform::Application::run(*QCoreApplication::instance(), delegate, {},
                                      u"com.quillmarsh.TamselAlertTest"_s);
}

} // namespace

// The terminating alert asks the application to terminate once, after "Quit" was pressed, and
// the program ends with exit code 1; the modal alert lets it go on.
TEST(AlertCustom, TerminateAlertEndsTheProgramAfterQuitIsPressed)
{
    {
        ShownAlerts alerts;
        AlertingDelegate delegate(
            [] { AlertCustom::genericShouldNotHaveOccurredTerminateModalAlert(); });
        EXPECT_EQ(runProgram(delegate), 1);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown.front().icon, QMessageBox::Critical);
        EXPECT_EQ(alerts.shown.front().text, u"An error occurred"_s);
        EXPECT_EQ(alerts.shown.front().buttons, QStringList{u"Quit"_s});
        EXPECT_EQ(delegate.boxesVisibleAtTermination, std::vector<int>{0});
    }
    {
        const Localizable table({{u"Quit"_s, u"Quitter"_s}});
        ShownAlerts alerts;
        bool returned = false;
        AlertingDelegate delegate([&] {
            AlertCustom::modalAlertWithMessage(u"m"_s, u"i"_s);
            returned = true;
            AlertCustom::terminateModalAlertWithMessage(u"m"_s, u"i"_s);
        });
        EXPECT_EQ(runProgram(delegate), 1);
        EXPECT_TRUE(returned);
        ASSERT_EQ(alerts.shown.size(), 2u);
        EXPECT_EQ(alerts.shown.back().buttons, QStringList{u"Quitter"_s});
        EXPECT_EQ(delegate.boxesVisibleAtTermination, std::vector<int>{0});
    }
}

// A failure names what failed and the library, then gives the cause and what the user can do in
// one paragraph; an error that names no cause leaves the advice alone.
TEST(AlertCustom, FailuresNameTheThingTheCauseAndTheAdvice)
{
    using ErrorCustom::Access;
    const platform::Error damaged{
        platform::ErrorDomain::Platform, platform::PropertyList::MalformedError, u"bad"_s, {}};
    struct Case
    {
        const char *name;
        AlertCustom::Failure failure;
        QString message;
        QString informative;
    };
    const Case cases[] = {
        {"settings on a full disk",
         AlertCustom::settingsFailure(u"Books"_s, platform::posixError(ENOSPC, u"write"_s),
                                      Access::Write),
         u"The window settings of the library \u201CBooks\u201D could not be saved."_s,
         u"The disk is full. The library's items and lists are not affected."_s},
        {"damaged folders file of a library without a name",
         AlertCustom::foldersFileFailure(QString(), damaged, Access::Read, u"Nothing changed."_s),
         u"The library folders of the library could not be read."_s,
         u"The library folders file is damaged, or is not a file Tamsel can read. "
         u"Nothing changed."_s},
        {"types file refused",
         AlertCustom::typesFileFailure(u"A"_s, platform::posixError(EACCES, u"open"_s),
                                       Access::Read, QString()),
         u"The file types of the library \u201CA\u201D could not be read."_s,
         u"The types file cannot be read."_s},
        {"no known cause",
         AlertCustom::attributesFileFailure(u"A"_s, platform::Error{}, Access::Write,
                                            u"Your changes are kept."_s),
         u"The custom attributes of the library \u201CA\u201D could not be saved."_s,
         u"Your changes are kept."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Alert alert = AlertCustom::rawFailureAlert(c.failure);
        EXPECT_EQ(alert.style, Alert::Style::Critical);
        EXPECT_EQ(alert.messageText, c.message);
        EXPECT_EQ(alert.informativeText, c.informative);
        EXPECT_EQ(alert.buttonTitles, QStringList{u"OK"_s});
    }
}

TEST(AlertCustom, NamesInASentenceAreQuotedJoinedAndCutAfterTheLimit)
{
    struct Case
    {
        QStringList names;
        qsizetype limit;
        QString sentence;
    };
    const Case cases[] = {
        {{}, 10, QString()},
        {{u"A"_s}, 10, u"\u201CA\u201D"_s},
        {{u"A"_s, u"B"_s}, 10, u"\u201CA\u201D and \u201CB\u201D"_s},
        {{u"A"_s, u"B"_s, u"C"_s}, 10, u"\u201CA\u201D, \u201CB\u201D and \u201CC\u201D"_s},
        {{u"A"_s, u"B"_s, u"C"_s}, 2, u"\u201CA\u201D, \u201CB\u201D and 1 more"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        EXPECT_EQ(AlertCustom::quotedNames(c.names, c.limit), c.sentence);
    }
}
