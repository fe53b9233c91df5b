/*
 * Stores the controller in a QPointer, which Qt clears when the controller is destroyed, so
 * callers must test each result.
 */
#include "library/window/TVKLibraryHelper.h"

#include "library/window/TVKLibraryWindowController.h"

TVKLibraryHelper::TVKLibraryHelper(TVKLibraryWindowController *libraryWindowController)
    : m_libraryWindowController(libraryWindowController)
{
}

TVKLibraryHelper::~TVKLibraryHelper() = default;

TVKLibraryWindowController *TVKLibraryHelper::libraryWindowController() const
{
    return m_libraryWindowController.data();
}
