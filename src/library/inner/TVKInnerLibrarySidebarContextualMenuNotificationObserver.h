#pragma once

#include "library/inner/TVKInnerLibraryNotificationObserver.h"

// Carries out the commands of a stored row's context menu (new list, list folder or smart list at
// the row, edit the smart list, rename, delete) for rows of its own library's sidebar; a request
// for a row that this sidebar does not show is another library's and is ignored.
class TVKInnerLibrarySidebarContextualMenuNotificationObserver final
    : public TVKInnerLibraryNotificationObserver
{
public:
    explicit TVKInnerLibrarySidebarContextualMenuNotificationObserver(
        TVKInnerLibraryViewController *innerLibraryViewController);
    ~TVKInnerLibrarySidebarContextualMenuNotificationObserver() override;
};
