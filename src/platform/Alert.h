#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace platform {

// An alert as the program describes it; a presenter shows it. The widget presenter lives in
// tamsel_platform_widgets, tests install one of their own.
struct Alert
{
    enum class Style { Warning = 0, Informational = 1, Critical = 2 };

    Style style = Style::Warning;
    QString messageText;
    QString informativeText;
    QStringList buttonTitles; // first button is the default; none shows a single "OK"
};

// Return codes: the first, second and third button. An alert that ends without a click (the
// program or the session is ending, the window system took it away) answers as Escape would: its
// "Cancel" button, or the one button of a one-button alert. One without either answers
// AlertAbortReturn, which no button has, so that no button's work is done for it.
enum AlertReturn {
    AlertAbortReturn = -1001,
    AlertFirstButtonReturn = 1000,
    AlertSecondButtonReturn = 1001,
    AlertThirdButtonReturn = 1002
};

class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert modally, runs a nested event loop until it is dismissed, and answers the
    // return code of the button pressed.
    virtual int runModalNestedEventLoop(const Alert &alert) = 0;
    // Shows the alert as a sheet of `window` (a top-level QWidget) and returns at once; the
    // completion runs on the main thread with the return code when the sheet ends. Without a
    // window the alert is shown modally and the completion runs afterwards.
    virtual void beginSheet(const Alert &alert, QObject *window,
                            std::function<void(int returnCode)> completion)
        = 0;
    // The system beep.
    virtual void beep() = 0;
};

namespace Alerts {
// The presenter in use; alerts are refused (logged, answered with the first button) when none
// is installed. Not owned.
AlertPresenter *presenter();
void setPresenter(AlertPresenter *presenter);

int runModalNestedEventLoop(const Alert &alert);
void beginSheet(const Alert &alert, QObject *window,
                std::function<void(int returnCode)> completion);
void beep();
} // namespace Alerts

} // namespace platform
