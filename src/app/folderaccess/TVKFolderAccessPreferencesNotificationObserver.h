#pragma once

#include "companion/TVKNotificationObserver.h"

#include <QPointer>

#include <memory>

class TVKFolderAccessPreferencesOpenPanelDelegate;
class TVKFolderAccessPreferencesViewController;

// The Folder Access pane's notifications: the rows' plus and minus buttons, the row stack's
// animation frames and the question button, each acted on only for views inside the pane's own
// view. It keeps the open panel's delegate while the panel is shown.
class TVKFolderAccessPreferencesNotificationObserver final : public TVKNotificationObserver
{
public:
    explicit TVKFolderAccessPreferencesNotificationObserver(
        TVKFolderAccessPreferencesViewController *folderAccessPreferencesViewController);
    ~TVKFolderAccessPreferencesNotificationObserver() override;

    TVKFolderAccessPreferencesOpenPanelDelegate *openPanelDelegate() const
    {
        return m_openPanelDelegate.get();
    }
    void
    setOpenPanelDelegate(std::unique_ptr<TVKFolderAccessPreferencesOpenPanelDelegate> delegate);

private:
    QPointer<TVKFolderAccessPreferencesViewController> m_folderAccessPreferencesViewController;
    std::unique_ptr<TVKFolderAccessPreferencesOpenPanelDelegate> m_openPanelDelegate;
};
