#pragma once

#include "views/sidebar/TVKSidebarNotificationObserver.h"

// The outcome of a file drop on this sidebar's Library row: the "Too many files" or the restart
// sheet on the window, or the dropped files handed to the sidebar's file importer as file URLs,
// in the order they came.
class TVKSidebarFileDropNotificationObserver final : public TVKSidebarNotificationObserver
{
public:
    explicit TVKSidebarFileDropNotificationObserver(
        TVKSidebarViewController *sidebarViewController);
    ~TVKSidebarFileDropNotificationObserver() override;
};
