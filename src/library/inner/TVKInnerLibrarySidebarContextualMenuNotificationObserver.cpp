/*
 * Turns the sidebar's contextual menu notifications into work on the library. The constructor
 * registers six handlers through one local helper, which looks up the sidebar item for the
 * notification's object and runs the command's own lambda with the controller and that item. The
 * lambdas pass the work on: the three creations to the stored sidebar items helper, editing to the
 * controller, renaming and deletion to the sidebar. Nothing is stored between notifications;
 * controller and sidebar are looked up anew each time.
 */
#include "library/inner/TVKInnerLibrarySidebarContextualMenuNotificationObserver.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/Log.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItemProtocol.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"

using namespace Qt::StringLiterals;

TVKInnerLibrarySidebarContextualMenuNotificationObserver::
    TVKInnerLibrarySidebarContextualMenuNotificationObserver(
        TVKInnerLibraryViewController *innerLibraryViewController)
    : TVKInnerLibraryNotificationObserver(innerLibraryViewController)
{
    using Action = void (*)(TVKInnerLibraryViewController *, const TVKSidebarItem &);
    // Each command acts on the menu's row when this library's sidebar shows it.
    const auto registerCommand = [this](const QString &name, Action action) {
        // No object is named here, so requests from the menus of other open libraries arrive too,
        // and the row check inside has to sort them out.
        observe(name, [this, action](const platform::Notification &notification) {
            TVKInnerLibraryViewController *controller = this->innerLibraryViewController();
            TVKSidebarViewControllerInterface *sidebar
                = controller ? controller->sidebarViewController() : nullptr;
            // Without a sidebar the item is null as well, so the condition below needs to test the
            // item alone before it uses the sidebar.
            const TVKSidebarItem item
                = sidebar ? sidebar->itemWithRowForObject(notification.object) : nullptr;
            // A negative row means that this sidebar does not show the item. Row 0 is a real row,
            // hence the comparison with >= 0.
            if (item && sidebar->rowForItem(item.get()) >= 0) {
                action(controller, item);
            }
        });
    };
    registerCommand(kTVKInnerLibraryStoredSidebarItemRequestingNewRegularListCreationNotification,
                    [](TVKInnerLibraryViewController *controller, const TVKSidebarItem &item) {
                        // The clicked row goes along as the base item, unlike in the controller's
                        // addNewRegularListInSidebar, which passes none.
                        if (auto *stored = controller->innerLibraryStoredSidebarItemsHelper()) {
                            stored->addNewRegularListItemWithBaseItem(item);
                        }
                    });
    registerCommand(kTVKInnerLibraryStoredSidebarItemRequestingNewListFolderCreationNotification,
                    [](TVKInnerLibraryViewController *controller, const TVKSidebarItem &item) {
                        if (auto *stored = controller->innerLibraryStoredSidebarItemsHelper()) {
                            stored->addNewListFolderItemWithBaseItem(item);
                        }
                    });
    registerCommand(kTVKInnerLibraryStoredSidebarItemRequestingNewSmartListCreationNotification,
                    [](TVKInnerLibraryViewController *controller, const TVKSidebarItem &item) {
                        if (auto *stored = controller->innerLibraryStoredSidebarItemsHelper()) {
                            stored->addNewSmartListItemWithBaseItem(item);
                        }
                    });
    registerCommand(kTVKInnerLibrarySmartListItemRequestingEditSmartListNotification,
                    [](TVKInnerLibraryViewController *controller, const TVKSidebarItem &item) {
                        const auto smartList
                            = std::dynamic_pointer_cast<TVKInnerLibrarySmartListItem>(item);
                        // A row of another class leaves the cast's pointer null, which the
                        // assertion reports.
                        QLM_ASSERT(smartList, u"smart list item expected"_s);
                        controller->editSmartListItem(smartList);
                    });
    registerCommand(kTVKInnerLibraryStoredSidebarItemRequestingRenamingNotification,
                    [](TVKInnerLibraryViewController *controller, const TVKSidebarItem &item) {
                        // The sidebar is used without a test because the helper above runs an
                        // action only after it has found the row in that sidebar.
                        controller->sidebarViewController()
                            ->selectItemAndMakeFirstResponderEditableTextFieldIfExist(item);
                    });
    registerCommand(
        kTVKInnerLibraryStoredSidebarItemRequestingDeletionNotification,
        [](TVKInnerLibraryViewController *controller, const TVKSidebarItem &item) {
            TVKSidebarViewControllerInterface *sidebar = controller->sidebarViewController();
            // The lists group is not passed on as a parent: a row directly below it goes with a
            // null parent, another row with the item that holds it.
            const TVKSidebarItem parent = sidebar->listsGroupItemIsParentOfItem(item)
                ? TVKSidebarItem()
                : sidebar->parentOfItem(item);
            // The row is not deleted here. The request goes out again by way of the sidebar, and
            // TVKInnerLibrarySidebarDeletionNotificationObserver decides whether a warning comes
            // first.
            sidebar->postRequestingSidebarItemDeletionNotificationWithItem(item, parent);
        });
}

TVKInnerLibrarySidebarContextualMenuNotificationObserver::
    ~TVKInnerLibrarySidebarContextualMenuNotificationObserver()
    = default;
