#pragma once

#include "library/inner/TVKInnerLibraryNotificationObserver.h"

#include <QString>
#include <QVariantList>

class TVKListViewControllerInterface;

// Gives the item list the column layout and sort order that the newly selected sidebar row keeps in
// the library's preferences (or the defaults: the Library row shows "name" and "dateAdded", newest
// first; any other row "name" alone, by name; each column as wide as its usual text in the list's
// font), then lists the row's items. Acts only on its own library's sidebar.
class TVKInnerLibrarySidebarSelectionNotificationObserver final
    : public TVKInnerLibraryNotificationObserver
{
public:
    explicit TVKInnerLibrarySidebarSelectionNotificationObserver(
        TVKInnerLibraryViewController *innerLibraryViewController);
    ~TVKInnerLibrarySidebarSelectionNotificationObserver() override;

    // The layout and sort order of a row that saved none; the widths from `list` (250 for the
    // name and 100 for the date without one).
    static QVariantList defaultTableColumnLayout(const QString &sidebarItemKey,
                                                 const TVKListViewControllerInterface *list);
    static QVariantList defaultSortDescriptorRepresentations(const QString &sidebarItemKey);

private:
    void sidebarSelectionChanged(const platform::Notification &notification);
};
