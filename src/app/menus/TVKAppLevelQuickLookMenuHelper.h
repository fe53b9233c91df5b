#pragma once

#include <QObject>

class QAction;
class QMenu;

// The target of the File menu's preview panel item: the item shows or hides the application's
// preview panel (TVKAppLevelQuickLookHelper), is always enabled, and is titled "Hide Preview
// Panel" while the panel is visible and "Show Preview Panel" otherwise, each time its menu is
// about to show: the panel is called the preview panel everywhere else in the program. No state.
class TVKAppLevelQuickLookMenuHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAppLevelQuickLookMenuHelper)

public:
    static inline const QString kShowTitle = QStringLiteral("Show Preview Panel");
    static inline const QString kHideTitle = QStringLiteral("Hide Preview Panel");

    // Wires `item` of `menu` to this helper, which `menu` owns.
    TVKAppLevelQuickLookMenuHelper(QMenu *menu, QAction *item);
    ~TVKAppLevelQuickLookMenuHelper() override;

    // validateUserInterfaceItem: — always true; retitles `item`.
    bool validateUserInterfaceItem(QAction *item) const;
    // showOrHideQuickLookPanel: — the sender is not used.
    void showOrHideQuickLookPanel();
};
