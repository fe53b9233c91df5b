#include "library/window/TVKLibraryBusyNotice.h"

#include "platform/Alert.h"
#include "platform/widgets/Sheet.h"
#include "storage/AlertCustom.h"

#include <QDialog>
#include <QWidget>

using namespace Qt::StringLiterals;

QString TVKLibraryBusyNotice::messageText(Refused what)
{
    return what == Refused::Quit ? u"Tamsel cannot quit yet"_s : u"This window cannot close yet"_s;
}

QString TVKLibraryBusyNotice::informativeText(Refused what, bool workRunning)
{
    if (what == Refused::Close) {
        return u"The sheet in front of it is waiting for your answer, or for its work to end. "
               u"Finish it with one of its buttons, or wait, then close the window again."_s;
    }
    const QString again = u"quit again"_s;
    if (workRunning) {
        return u"Work that changes your files is still running here. Wait until it has ended, "
               u"or cancel it where Cancel is offered, then "_s
            + again + u'.';
    }
    return u"This sheet is waiting for your answer. Finish it with one of its buttons, then "_s
        + again + u'.';
}

void TVKLibraryBusyNotice::tell(QWidget *holder, Refused what, bool workRunning)
{
    if (!holder) {
        return;
    }
    QWidget *window = holder->window();
    // The window under a sheet first, so that the sheet stays on top of it.
    if (QWidget *parent = window->parentWidget()) {
        parent->window()->raise();
    }
    window->raise();
    window->activateWindow();
    if (QDialog *shown = platform::widgets::Sheet::attachedSheet(window)) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    platform::Alerts::beginSheet(
        AlertCustom::rawInformationalAlertWithMessage(messageText(what),
                                                      informativeText(what, workRunning), u"OK"_s),
        window, [](int) {});
}
