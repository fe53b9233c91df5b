#pragma once

#include <QObject>

// The target of the File menu's fixed items that no window handles: the migration of the
// previous version's data. No state.
class TVKAppLevelFileMenuItemsHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAppLevelFileMenuItemsHelper)

public:
    explicit TVKAppLevelFileMenuItemsHelper(QObject *parent = nullptr);
    ~TVKAppLevelFileMenuItemsHelper() override;

    // Action: shows the migration window.
    void migrateDataFrom09x();
};
