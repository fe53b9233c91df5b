#pragma once

#include "views/sidebar/TVKSidebarNotificationObserver.h"

// Turns a selection change of the sidebar's outline into the sidebar's selection notification
// (with the selected row; an empty selection posts nothing), unless the program is changing the
// selection quietly (doNotSendOutNotificationOnSelectionDidChange).
class TVKSidebarSelectionNotificationObserver final : public TVKSidebarNotificationObserver
{
public:
    explicit TVKSidebarSelectionNotificationObserver(
        TVKSidebarViewController *sidebarViewController);
    ~TVKSidebarSelectionNotificationObserver() override;

    bool doNotSendOutNotificationOnSelectionDidChange() const { return m_quiet; }
    void setDoNotSendOutNotificationOnSelectionDidChange(bool quiet) { m_quiet = quiet; }

    // What a selection change does while not quiet.
    void selectionDidChange();

private:
    bool m_quiet = false;
};
