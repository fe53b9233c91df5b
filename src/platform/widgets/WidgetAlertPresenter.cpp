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

// The first button answers the alert, the second cancels it (Escape), the third is the
// "don't" choice; the desktop's button layout places them by these roles.
QMessageBox::ButtonRole roleForButton(qsizetype index)
{
    switch (index) {
    case 0:
        return QMessageBox::AcceptRole;
    case 1:
        return QMessageBox::RejectRole;
    case 2:
        return QMessageBox::DestructiveRole;
    default:
        return QMessageBox::ActionRole;
    }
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
    QPushButton *cancelButton = nullptr;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QPushButton *button = box->addButton(titles.at(i), roleForButton(i));
        button->setProperty(PropertyReturnCode, int(AlertFirstButtonReturn + i));
        if (i == 0) {
            box->setDefaultButton(button);
        }
        // Set here rather than found by Qt when the box shows, so that a box answered without
        // being shown (the program is ending) answers as one closed with Escape.
        if (i == 1 || titles.size() == 1) {
            box->setEscapeButton(button);
        }
        // A button titled "Cancel" answers Escape wherever it stands, as on the original
        // platform: questions such as "Cancel" / "Delete" put it first, and Escape must not
        // confirm them.
        if (!cancelButton && titles.at(i) == QStringLiteral("Cancel")) {
            cancelButton = button;
        }
    }
    if (cancelButton) {
        box->setEscapeButton(cancelButton);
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
    // Closed without a click (Escape or the window's close button): the escape button's answer.
    if (box && box->escapeButton()) {
        const QVariant code = box->escapeButton()->property(PropertyReturnCode);
        if (code.isValid()) {
            return code.toInt();
        }
    }
    return AlertFirstButtonReturn;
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
        return AlertFirstButtonReturn;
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
        int code = AlertFirstButtonReturn;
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
