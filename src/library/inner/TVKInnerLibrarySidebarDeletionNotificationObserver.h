#pragma once

#include "library/inner/TVKInnerLibraryNotificationObserver.h"

// Deletes the stored sidebar item (list, smart list or list folder) that its own library's sidebar
// asks to delete: at once when the item can go without a warning, otherwise after the warning
// sheet's "Delete" ("Cancel" keeps it).
class TVKInnerLibrarySidebarDeletionNotificationObserver final
    : public TVKInnerLibraryNotificationObserver
{
public:
    explicit TVKInnerLibrarySidebarDeletionNotificationObserver(
        TVKInnerLibraryViewController *innerLibraryViewController);
    ~TVKInnerLibrarySidebarDeletionNotificationObserver() override;

private:
    void deletionRequested(const platform::Notification &notification);
};
