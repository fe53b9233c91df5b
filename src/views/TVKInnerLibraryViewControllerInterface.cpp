#include "library/inner/TVKInnerLibraryViewControllerInterface.h"

TVKInnerLibraryViewControllerInterface::~TVKInnerLibraryViewControllerInterface() = default;
