#pragma once

#include "views/sidebar/TVKSidebarNotificationObserver.h"

// Keeps every row's isExpanded true to the screen, so that the library can save which folders
// are open and a folder opened again shows its sub-folders as they were: a plain collapse clears
// the row's flag only, a collapse with Alt clears the whole subtree's; a plain expansion sets the
// row's flag and opens again the sub-folders whose flag is set, an expansion with Alt sets the
// whole subtree's. Collapsing a folder that holds the selection selects the folder (announced).
class TVKSidebarOutlineViewNotificationObserver final : public TVKSidebarNotificationObserver
{
public:
    explicit TVKSidebarOutlineViewNotificationObserver(
        TVKSidebarViewController *sidebarViewController);
    ~TVKSidebarOutlineViewNotificationObserver() override;
};
