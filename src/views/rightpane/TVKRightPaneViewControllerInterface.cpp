/*
 * Defines the interface's destructor out of line, in one translation unit.
 */
#include "views/rightpane/TVKRightPaneViewControllerInterface.h"

TVKRightPaneViewControllerInterface::~TVKRightPaneViewControllerInterface() = default;
