/*
 * Defines the destructor of the stored sidebar items' interface out of line.
 */
#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItemProtocol.h"

TVKInnerLibraryStoredSidebarItemProtocol::~TVKInnerLibraryStoredSidebarItemProtocol() = default;
