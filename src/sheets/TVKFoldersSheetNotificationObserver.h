#pragma once

#include "companion/TVKNotificationObserver.h"
#include "platform/Alert.h"

#include <QPointer>

#include <memory>
#include <optional>

class TVKFoldersSheetOpenPanelDelegate;
class TVKFoldersSheetWindowController;

namespace platform::widgets {
class OpenPanel;
}

// The library-folders sheet's notifications: the rows' plus and minus buttons and the row
// stack's animation frames, each acted on only for rows and containers in the sheet's own
// window. It keeps the open panel and its delegate while the panel is shown, and the "No write
// access" alert while that is shown.
class TVKFoldersSheetNotificationObserver final : public TVKNotificationObserver
{
public:
    // initWithFoldersSheetWindowController:
    explicit TVKFoldersSheetNotificationObserver(
        TVKFoldersSheetWindowController *foldersSheetWindowController);
    ~TVKFoldersSheetNotificationObserver() override;

    TVKFoldersSheetWindowController *foldersSheetWindowController() const;

    platform::widgets::OpenPanel *openPanel() const { return m_openPanel; }
    void setOpenPanel(platform::widgets::OpenPanel *openPanel) { m_openPanel = openPanel; }
    TVKFoldersSheetOpenPanelDelegate *openPanelDelegate() const
    {
        return m_openPanelDelegate.get();
    }
    void setOpenPanelDelegate(std::unique_ptr<TVKFoldersSheetOpenPanelDelegate> delegate);
    const std::optional<platform::Alert> &alert() const { return m_alert; }
    void setAlert(std::optional<platform::Alert> alert) { m_alert = std::move(alert); }

private:
    QPointer<TVKFoldersSheetWindowController> m_foldersSheetWindowController;
    QPointer<platform::widgets::OpenPanel> m_openPanel;
    std::unique_ptr<TVKFoldersSheetOpenPanelDelegate> m_openPanelDelegate;
    std::optional<platform::Alert> m_alert;
};
