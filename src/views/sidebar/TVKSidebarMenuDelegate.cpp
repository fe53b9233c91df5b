/*
 * Rebuilds the sidebar's menu on each call of menuNeedsUpdate. Depending on where the click fell,
 * the menu gets three commands for new lists or the clicked item's own actions; it stays empty
 * without an outline or while a sheet is attached.
 */
#include "views/sidebar/TVKSidebarMenuDelegate.h"

#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/Sheet.h"
#include "storage/widgets/sidebar/TVKGeneralSidebarItemViewProtocol.h"
#include "views/sidebar/TVKSidebarOutlineView.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <QMenu>

using namespace Qt::StringLiterals;

TVKSidebarMenuDelegate::TVKSidebarMenuDelegate(TVKSidebarViewController *sidebarViewController,
                                               QObject *parent)
    : QObject(parent), m_sidebarViewController(sidebarViewController)
{
}

TVKSidebarMenuDelegate::~TVKSidebarMenuDelegate() = default;

void TVKSidebarMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    // Clearing comes before the early return, so no actions from an earlier click remain in a menu
    // that should be empty.
    menu->clear();
    TVKSidebarOutlineView *outline
        = m_sidebarViewController ? m_sidebarViewController->sidebarOutlineView() : nullptr;
    if (!outline || platform::widgets::Sheet::hasAttachedSheet(outline->window())) {
        return;
    }
    if (outline->clickedRow() == -1) {
        // The bound actions hold the outline weakly: if it is destroyed first, the lambda answers
        // null instead of a dangling pointer.
        const QPointer<TVKSidebarOutlineView> start = outline;
        for (const auto &[title, action] :
             {std::pair{u"New List"_s, kLibraryNewListAction},
              std::pair{u"New List Folder"_s, kLibraryNewListFolderAction},
              std::pair{u"New Smart List…"_s, kLibraryNewSmartListAction}}) {
            QAction *item = menu->addAction(title);
            platform::widgets::ActionRouter::bindItem(
                item, action, [start]() -> QWidget * { return start.data(); });
        }
        return;
    }
    const TVKSidebarItem item = outline->itemAtRow(outline->clickedRow());
    // A row without actions, such as a group row, leaves the menu empty.
    if (auto *viewItem = dynamic_cast<TVKGeneralSidebarItemViewProtocol *>(item.get())) {
        menu->addActions(viewItem->menuItems(menu));
    }
}
