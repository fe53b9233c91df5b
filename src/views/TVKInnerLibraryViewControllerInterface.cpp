/*
 * Reads the library's name from the window title on every call, so nothing here caches it.
 */
#include "views/TVKInnerLibraryViewControllerInterface.h"

#include <QWidget>

TVKInnerLibraryViewControllerInterface::~TVKInnerLibraryViewControllerInterface() = default;

QString TVKInnerLibraryViewControllerInterface::libraryName() const
{
    const QWidget *shown = view();
    return shown && shown->window() ? shown->window()->windowTitle() : QString();
}
