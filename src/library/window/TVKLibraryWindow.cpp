#include "library/window/TVKLibraryWindow.h"

#include "library/window/TVKLibraryWindowController.h"
#include "library/window/TVKLibraryWindowDelegate.h"

#include <QCloseEvent>

TVKLibraryWindow::TVKLibraryWindow(TVKLibraryWindowController *libraryWindowController)
    : m_libraryWindowController(libraryWindowController)
{
}

TVKLibraryWindow::~TVKLibraryWindow() = default;

void TVKLibraryWindow::setWindowDelegate(TVKLibraryWindowDelegate *windowDelegate)
{
    m_windowDelegate = windowDelegate;
}

void TVKLibraryWindow::closeEvent(QCloseEvent *event)
{
    if (m_windowDelegate && !m_windowDelegate->windowShouldClose(this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
