#pragma once

#include "views/sidebar/TVKSidebarNotificationObserver.h"

// The Delete key in the sidebar: asks for the deletion of the selected stored list, smart list or
// list folder (parent: null at the top level of "LISTS", else its folder); beeps for the Library
// row or no selection.
class TVKSidebarKeyboardNotificationObserver final : public TVKSidebarNotificationObserver
{
public:
    explicit TVKSidebarKeyboardNotificationObserver(
        TVKSidebarViewController *sidebarViewController);
    ~TVKSidebarKeyboardNotificationObserver() override;
};
