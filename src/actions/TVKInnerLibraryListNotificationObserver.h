#pragma once

#include "library/inner/TVKInnerLibraryNotificationObserver.h"

#include <QString>

// The one place where the item list's requests become work, for one library: it saves the column
// layout and the sort order that the user gives the selected sidebar row (re-sorting the list and
// keeping the same items selected), and follows the list's selection with the bottom-bar count,
// Quick Look and the right pane. It acts only on its own library's list.
//
// It registers for all twelve requests of the list; the actions on files (open, reveal, refresh,
// the two syncs, the relocations, deletion) come with the list actions and do nothing yet.
class TVKInnerLibraryListNotificationObserver final : public TVKInnerLibraryNotificationObserver
{
public:
    explicit TVKInnerLibraryListNotificationObserver(
        TVKInnerLibraryViewController *innerLibraryViewController);
    ~TVKInnerLibraryListNotificationObserver() override;

private:
    // The controller when the notification comes from its own list; null otherwise.
    TVKInnerLibraryViewController *ownController(const platform::Notification &notification) const;
    // The key of the sidebar's selected row; a null QString when it has none.
    static QString selectedSidebarItemKey(TVKInnerLibraryViewController *controller);

    void tableColumnLayoutChangedByUser(const platform::Notification &notification);
    void sortDescriptorsChangedByUser(const platform::Notification &notification);
    void selectionDidChange(const platform::Notification &notification);
};
