#pragma once

#include "library/window/TVKLibraryNotificationObserver.h"

// The library window's observer of its own inner library controller. It keeps the bottom bar's
// count label in step: each
// "kTVKInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification" of this window's inner
// controller hands its "totalCount" and "selectionCount" to the label; those of other libraries'
// controllers are none of its business. It is the only code that sets the label's text.
class TVKLibraryInnerLibraryNotificationObserver final : public TVKLibraryNotificationObserver
{
public:
    explicit TVKLibraryInnerLibraryNotificationObserver(
        TVKLibraryWindowController *libraryWindowController);
    ~TVKLibraryInnerLibraryNotificationObserver() override;
};
