/*
 * Explains a refused quit or close on the very sheet or window that causes it. The holder's object
 * name and its progress indicators decide whether it counts as running work or as a question, and
 * the alert text is put together from that. The object names are thus part of the contract:
 * renaming a sheet elsewhere changes the words chosen here.
 */
#include "library/window/TVKLibraryBusyNotice.h"

#include "controls/TVKKvProgressIndicator.h"
#include "platform/Alert.h"
#include "platform/widgets/Sheet.h"
#include "storage/AlertCustom.h"

#include <QDialog>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The work a holder shows, in a sentence.
QString workText(const QWidget *holder)
{
    const QString name = holder->objectName();
    if (name == u"ImportProgressWindow"_s) {
        return u"Files are still being imported into this library."_s;
    }
    if (name == u"LibraryLocationWindow"_s) {
        return u"This library is still being moved to its new location."_s;
    }
    if (name == u"OldTamselMigrationWindow"_s) {
        return u"The data of Tamsel 0.9x is still being moved into a new library."_s;
    }
    return u"The work shown on this sheet is still running."_s;
}

bool offersCancel(const QWidget *holder)
{
    const auto *cancel = holder->findChild<QPushButton *>(u"cancelButton"_s);
    // Visibility is asked relative to the holder, so a button counts as offered even while the
    // holder itself is hidden, unless it was hidden within the holder.
    return cancel && cancel->isVisibleTo(holder) && cancel->isEnabled();
}

} // namespace

bool TVKLibraryBusyNotice::showsWork(const QWidget *holder)
{
    if (!holder) {
        return false;
    }
    if (holder->objectName() == u"GeneralProgressSheetView"_s) {
        return true;
    }
    const QList<TVKKvProgressIndicator *> indicators
        = holder->findChildren<TVKKvProgressIndicator *>();
    // A holder without indicators gives false, and so is described as waiting for an answer.
    return std::ranges::any_of(indicators, [](const TVKKvProgressIndicator *indicator) {
        return indicator->animationRunning();
    });
}

QString TVKLibraryBusyNotice::messageText(Refused what)
{
    return what == Refused::Quit ? u"Tamsel cannot quit yet"_s : u"This window cannot close yet"_s;
}

QString TVKLibraryBusyNotice::informativeText(const QWidget *holder, Refused what)
{
    const QString again = what == Refused::Quit ? u"quit again"_s : u"close the window again"_s;
    // For a quit held by ImportProgressWindow with a turning indicator and a usable Cancel, the
    // result is "Files are still being imported into this library. Press Cancel to stop it, or
    // wait until it has ended, then quit again."
    if (holder && showsWork(holder)) {
        return workText(holder)
            + (offersCancel(holder) ? u" Press Cancel to stop it, or wait until it has ended, "_s
                                    : u" Wait until it has ended, "_s)
            + u"then "_s + again + u'.';
    }
    return u"This sheet is waiting for your answer. Finish it with one of its buttons, then "_s
        + again + u'.';
}

void TVKLibraryBusyNotice::tell(QWidget *holder, Refused what)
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
    // A sheet already attached is reused, so repeated attempts do not stack alerts. Its text stays
    // as it was, even if the refusal is now of the other kind.
    if (QDialog *shown = platform::widgets::Sheet::attachedSheet(window)) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    platform::Alerts::beginSheet(AlertCustom::rawInformationalAlertWithMessage(
                                     messageText(what), informativeText(window, what), u"OK"_s),
                                 window, [](int) {});
}
