#pragma once

#include "platform/Error.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/bookmarks/QLMSecurityScopedBookmarksArrayHelper.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"

#include <optional>

class LibraryBottomBarArrowButton;
class QMainWindow;
class TVKFileOrFolderTracker;

// What the views, the editor sheets and the list's actions ask of a library window controller
// besides the library's files and preferences: the window, the tracker of the library folder,
// the bottom bar's arrow button and the library's folder list.
// TVKLibraryWindowControllerWidgetInterface implements it; they reach it through the inner library
// controller.
class TVKLibraryWindowControllerWidgetInterface
    : public TVKLibraryWindowControllerInterface
    , public TVKLibraryPreferencesFileFacadeProvider
{
public:
    virtual QMainWindow *window() const = 0;
    // The current tracker of the library folder; never null once created.
    virtual TVKFileOrFolderTracker *libraryFolderTracker() const = 0;
    virtual LibraryBottomBarArrowButton *bottomRightArrowButton() const = 0;
    // folders.plist as a folder list; nothing, logged, when it cannot be had.
    virtual std::optional<QLMSecurityScopedBookmarksArrayHelper>
    securityScopedBookmarksArrayHelperFromCurrentFoldersPlistFileWithError(platform::Error *error)
        = 0;
};
