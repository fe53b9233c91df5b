#pragma once

#include "views/sidebar/TVKSidebarNotificationObserver.h"

#include <QString>

// A row's title editor in the sidebar: when an edit is committed the stored item takes the new
// title (the Library row keeps its own) and its row stays in view; while the field has the focus
// and its text changes, the row is kept in view too. Nothing is written here: the stored items
// are saved when the library closes.
class TVKSidebarTextNotificationObserver final : public TVKSidebarNotificationObserver
{
public:
    explicit TVKSidebarTextNotificationObserver(TVKSidebarViewController *sidebarViewController);
    ~TVKSidebarTextNotificationObserver() override;

    // The title for what the user typed: as typed, less the characters that a property list
    // cannot carry (a pasted control character would make every later save of the sidebar items
    // fail) and less line breaks. An empty title stays empty.
    static QString titleFromTypedText(const QString &typed);
};
