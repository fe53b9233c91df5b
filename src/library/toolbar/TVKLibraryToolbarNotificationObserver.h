#pragma once

#include "library/window/TVKLibraryNotificationObserver.h"

// Pops up the window's toolbar menu when the window asks for it (a right-click on its toolbar
// strip), and applies the filter field's text to this library's items and list: a large list is
// searched in the background (TVKInnerLibraryItemsHelper), while the field shows that work is
// under way and takes the next keys, each of which makes the search before it stale.
class TVKLibraryToolbarNotificationObserver final : public TVKLibraryNotificationObserver
{
public:
    explicit TVKLibraryToolbarNotificationObserver(
        TVKLibraryWindowController *libraryWindowController);
    ~TVKLibraryToolbarNotificationObserver() override;

private:
    void toolbarMenuRequested(const platform::Notification &notification);
    void searchFieldUpdated(const platform::Notification &notification);
    void listWorkDidChange(const platform::Notification &notification);
};

// Posted by the library window on a right-click or Ctrl+click in its toolbar strip; user info
// "event": the click's global position (QPoint).
inline const QString kTVKLibraryWindowRequestingToolbarMenuNotification
    = QStringLiteral("kTVKLibraryWindowRequestingToolbarMenuNotification");
