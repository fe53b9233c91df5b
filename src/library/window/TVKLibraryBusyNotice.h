#pragma once

#include <QString>

class QWidget;

// Why Tamsel does not quit, or a library window does not close, yet: a sheet on a library window
// waits for its answer (Types…, a question), or work runs behind a progress sheet or window (an
// import, a long list action, a move of the library, the migration). A beep alone is not enough:
// most Linux desktops never play it, and the sheet also keeps the menu shortcuts from reaching
// the window, so a quit or a close would look ignored. The sheet or window that holds it comes to
// the front, with a short alert on it that says why and what to do. Main thread only.
class TVKLibraryBusyNotice final
{
public:
    TVKLibraryBusyNotice() = delete;

    enum class Refused { Quit, Close };

    // Brings `holder` (a sheet, or a window whose work holds the quit) to the front, and begins
    // on it the alert that says why `what` is refused; one still up there is only brought to the
    // front. Null does nothing.
    static void tell(QWidget *holder, Refused what);

    // Whether `holder` shows work that runs: a progress sheet, or a sheet or window whose
    // progress indicator turns (an import, a move of the library, the migration).
    static bool showsWork(const QWidget *holder);

    static QString messageText(Refused what); // "Tamsel cannot quit yet", "… cannot close yet"
    // What holds it, said of `holder`: the work it shows, and whether its Cancel can stop it; or
    // the answer it waits for.
    static QString informativeText(const QWidget *holder, Refused what);
};
