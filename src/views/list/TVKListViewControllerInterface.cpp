#include "views/list/TVKListViewControllerInterface.h"

TVKListViewControllerInterface::~TVKListViewControllerInterface() = default;
