#pragma once

#include "platform/Alert.h"

class QMessageBox;
class QWidget;

namespace platform::widgets {

// Shows alerts with QMessageBox: plain text, the alert's style as its icon, the buttons in the
// alert's order answering 1000, 1001 and 1002. A sheet is a window-modal box on its window.
class WidgetAlertPresenter final : public AlertPresenter
{
public:
    int runModalNestedEventLoop(const Alert &alert) override;
    void beginSheet(const Alert &alert, QObject *window,
                    std::function<void(int returnCode)> completion) override;
    void beep() override;

    // The message box for an alert, laid out and not shown; `parent` may be null.
    static QMessageBox *makeMessageBox(const Alert &alert, QWidget *parent);
    // The return code of the button `clicked` of a box made by makeMessageBox. Without a click
    // (null), what an ending without one answers: the escape button's code, or AlertAbortReturn.
    static int returnCodeForButton(QMessageBox *box, QObject *clicked);
};

} // namespace platform::widgets
