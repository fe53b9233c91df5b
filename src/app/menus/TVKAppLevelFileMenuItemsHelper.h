#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace platform::widgets {
class OpenPanel;
}

// The target of the File menu's fixed items that no window handles: the migration of the
// previous version's data, and Open Library…, which chooses libraries in a panel of the
// application's own (TVKOpenLibraryOpenPanelDelegate) and opens them through the shell's open
// operation, with its checks and its reuse of a window already open.
class TVKAppLevelFileMenuItemsHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAppLevelFileMenuItemsHelper)

public:
    explicit TVKAppLevelFileMenuItemsHelper(QObject *parent = nullptr);
    ~TVKAppLevelFileMenuItemsHelper() override;

    // Action: shows the migration window.
    void migrateDataFrom09x();
    // Action of "Open Library…": shows the panel, or brings the one still open to the front.
    void openLibrary();
    // The panel while it is shown, else null.
    platform::widgets::OpenPanel *openLibraryPanel() const;

    // Tests: the libraries chosen go to `open` instead of the open operation (empty restores it).
    static void setOpenLibrariesForTesting(std::function<void(const QStringList &paths)> open);

private:
    QPointer<platform::widgets::OpenPanel> m_openLibraryPanel;
};
