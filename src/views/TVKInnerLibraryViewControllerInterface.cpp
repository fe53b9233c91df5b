#include "views/TVKInnerLibraryViewControllerInterface.h"

TVKInnerLibraryViewControllerInterface::~TVKInnerLibraryViewControllerInterface() = default;
