/*
 * Keeps one menu item in step with the preview panel: the title is worked out from the panel's
 * visibility each time the menu is about to show, and triggering the item passes the toggle on to
 * the shared panel helper.
 */
#include "app/menus/TVKAppLevelQuickLookMenuHelper.h"

#include "services/TVKAppLevelQuickLookHelper.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

TVKAppLevelQuickLookMenuHelper::TVKAppLevelQuickLookMenuHelper(QMenu *menu, QAction *item)
    : QObject(menu)
{
    // The item may be destroyed before the menu, so the handler holds a guarded pointer and does
    // nothing once it is null.
    const QPointer<QAction> guardedItem(item);
    connect(menu, &QMenu::aboutToShow, this, [this, guardedItem] {
        if (guardedItem) {
            validateUserInterfaceItem(guardedItem);
        }
    });
    connect(item, &QAction::triggered, this, [this] { showOrHideQuickLookPanel(); });
    item->setText(kShowTitle);
}

TVKAppLevelQuickLookMenuHelper::~TVKAppLevelQuickLookMenuHelper() = default;

bool TVKAppLevelQuickLookMenuHelper::validateUserInterfaceItem(QAction *item) const
{
    const TVKAppLevelQuickLookHelper *helper = TVKAppLevelQuickLookHelper::sharedInstance();
    // Without a shared helper the panel counts as hidden.
    item->setText(helper && helper->isQuickLookPanelVisible() ? kHideTitle : kShowTitle);
    item->setEnabled(true);
    return true;
}

void TVKAppLevelQuickLookMenuHelper::showOrHideQuickLookPanel()
{
    if (TVKAppLevelQuickLookHelper *helper = TVKAppLevelQuickLookHelper::sharedInstance()) {
        helper->showOrHideQuickLookPanel();
    }
}
