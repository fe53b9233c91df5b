#pragma once

#include "library/inner/TVKInnerLibraryNotificationObserver.h"

#include <QString>
#include <QVariantList>

// Gives the item list the column layout and sort order that the newly selected sidebar row keeps in
// the library's preferences (or the defaults: the Library row shows "name" 250 wide and
// "dateAdded" 100 wide, newest first; any other row "name" alone, by name), then lists the row's
// items. Acts only on its own library's sidebar.
class TVKInnerLibrarySidebarSelectionNotificationObserver final
    : public TVKInnerLibraryNotificationObserver
{
public:
    explicit TVKInnerLibrarySidebarSelectionNotificationObserver(
        TVKInnerLibraryViewController *innerLibraryViewController);
    ~TVKInnerLibrarySidebarSelectionNotificationObserver() override;

    // The layout and sort order of a row that saved none.
    static QVariantList defaultTableColumnLayout(const QString &sidebarItemKey);
    static QVariantList defaultSortDescriptorRepresentations(const QString &sidebarItemKey);

private:
    void sidebarSelectionChanged(const platform::Notification &notification);
};
