/*
 * Defines the interface's defaulted destructor here instead of in the header.
 */
#include "library/sidebar/TVKInnerLibraryStoredSidebarItemProtocol.h"

TVKInnerLibraryStoredSidebarItemProtocol::~TVKInnerLibraryStoredSidebarItemProtocol() = default;
