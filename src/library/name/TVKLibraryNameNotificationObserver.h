#pragma once

#include "library/window/TVKLibraryNotificationObserver.h"

class TVKLibraryNameWindowController;

// Acts on the name sheet of its own library window: the title follows a new library's name as it
// is typed; Create and Change save the name into info.plist and end the sheet (1 created,
// 2 changed, 3 not saved); Cancel ends it with 0. Notifications of another window's sheet are
// ignored, so several windows may show name sheets at once.
class TVKLibraryNameNotificationObserver final : public TVKLibraryNotificationObserver
{
public:
    explicit TVKLibraryNameNotificationObserver(
        TVKLibraryWindowController *libraryWindowController);
    ~TVKLibraryNameNotificationObserver() override;

private:
    // The sheet that sent `notification` when it is this window's attached name sheet.
    TVKLibraryNameWindowController *ownSheet(const platform::Notification &notification) const;
    void saveNameAndEndSheet(const platform::Notification &notification, int savedCode);
};
