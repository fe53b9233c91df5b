#include "platform/widgets/WidgetAlertPresenter.h"

#include "platform/Application.h"
#include "platform/widgets/Sheet.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace platform::widgets {

namespace {

constexpr const char *PropertyReturnCode = "tamselAlertReturnCode";

QMessageBox::Icon iconForStyle(Alert::Style style)
{
    switch (style) {
    case Alert::Style::Critical:
        return QMessageBox::Critical;
    case Alert::Style::Informational:
        return QMessageBox::Information;
    case Alert::Style::Warning:
        break;
    }
    return QMessageBox::Warning;
}

const QString kCancelTitle = QStringLiteral("Cancel");

// The desktop's button layout places the buttons by these roles: the first button other than
// "Cancel" answers the alert, a third one is the "don't" choice. Only "Cancel" has the reject
// role, because QMessageBox takes a lone reject button for Escape and the close box by itself:
// on "Close" / "Proceed" that would be "Proceed".
QMessageBox::ButtonRole roleForButton(const QStringList &titles, qsizetype index)
{
    if (titles.at(index) == kCancelTitle) {
        return QMessageBox::RejectRole;
    }
    const qsizetype firstOther = titles.constFirst() == kCancelTitle ? 1 : 0;
    if (index == firstOther) {
        return QMessageBox::AcceptRole;
    }
    return index == 2 ? QMessageBox::DestructiveRole : QMessageBox::ActionRole;
}

} // namespace

QMessageBox *WidgetAlertPresenter::makeMessageBox(const Alert &alert, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setIcon(iconForStyle(alert.style));
    // Alert texts carry file and library names: never let one be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    if (auto *informative
        = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
    }

    QStringList titles = alert.buttonTitles;
    if (titles.isEmpty()) {
        titles.append(QStringLiteral("OK"));
    }
    // Escape and the close box answer only a button titled "Cancel", wherever it stands, or the
    // one button of a one-button alert. On any other question they do nothing and the question
    // stays: neither may confirm "Proceed" on a library that may be open elsewhere. Set here
    // rather than found by Qt when the box shows, so that a box answered without being shown (the
    // program is ending) answers as one closed with Escape.
    QPushButton *escapeButton = nullptr;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QPushButton *button = box->addButton(titles.at(i), roleForButton(titles, i));
        button->setProperty(PropertyReturnCode, int(AlertFirstButtonReturn + i));
        if (i == 0) {
            box->setDefaultButton(button);
        }
        if (!escapeButton && (titles.size() == 1 || titles.at(i) == kCancelTitle)) {
            escapeButton = button;
        }
    }
    if (escapeButton) {
        box->setEscapeButton(escapeButton);
    }
    return box;
}

int WidgetAlertPresenter::returnCodeForButton(QMessageBox *box, QObject *clicked)
{
    if (clicked) {
        const QVariant code = clicked->property(PropertyReturnCode);
        if (code.isValid()) {
            return code.toInt();
        }
    }
    // Ended without a click (Escape, the close box, the end of the program or the session): the
    // escape button's answer, "Cancel" or the one button. A question without either answers
    // nothing: taking its first button would open the download page, or confirm "Proceed", for a
    // user who never chose.
    if (box && box->escapeButton()) {
        const QVariant code = box->escapeButton()->property(PropertyReturnCode);
        if (code.isValid()) {
            return code.toInt();
        }
    }
    return AlertAbortReturn;
}

int WidgetAlertPresenter::runModalNestedEventLoop(const Alert &alert)
{
    QPointer<QMessageBox> box = makeMessageBox(alert, nullptr);
    const Application *application = Application::sharedApplication();
    if (application && application->isTerminating()) {
        // The program is ending and its loops return at once: a box would only flash. Answered
        // as a box closed without a click, like one that the termination ends while it shows.
        const int code = returnCodeForButton(box, nullptr);
        delete box.data();
        return code;
    }
    box->exec();
    if (!box) {
        return AlertAbortReturn;
    }
    const int code = returnCodeForButton(box, box->clickedButton());
    delete box.data();
    return code;
}

void WidgetAlertPresenter::beginSheet(const Alert &alert, QObject *window,
                                      std::function<void(int returnCode)> completion)
{
    auto *widget = qobject_cast<QWidget *>(window);
    if (!widget) {
        const int code = runModalNestedEventLoop(alert);
        if (completion) {
            completion(code);
        }
        return;
    }
    // An alert about a sheet's own work is begun on that sheet by its caller; one begun on a
    // window that shows a sheet waits for its turn (Sheet::begin).
    QWidget *host = widget->window();
    QMessageBox *box = makeMessageBox(alert, host);
    QPointer<QMessageBox> guard(box);
    Sheet::begin(host, box, [guard, completion = std::move(completion)](int result) {
        int code = AlertAbortReturn;
        if (guard) {
            code = returnCodeForButton(guard, guard->clickedButton());
            // Still inside the box's finished signal: delete it later.
            guard->deleteLater();
        }
        Q_UNUSED(result);
        if (completion) {
            completion(code);
        }
    });
}

void WidgetAlertPresenter::beep()
{
    QApplication::beep();
}

} // namespace platform::widgets
