#pragma once

#include "actions/list/TVKListActionContext.h"
#include "companion/TVKNotificationObserver.h"

#include <QPointer>
#include <QString>

#include <memory>

class TVKInnerLibraryViewControllerInterface;

class TVKListDeletionActions;
class TVKListFileActions;
class TVKListSyncAndRelocationActions;

// The one place where the item list's requests become work, for one library: it saves the column
// layout and the sort order that the user gives the selected sidebar row (re-sorting the list and
// keeping the same items selected), and follows the list's selection with the bottom-bar count,
// Quick Look and the right pane. It acts only on its own library's list.
//
// It registers for all twelve requests of the list and is the context in which the actions on
// the selected items' files run. It holds its controller weakly: once the controller is gone a
// late handler finds none and does nothing.
class TVKInnerLibraryListNotificationObserver final
    : public TVKNotificationObserver
    , public TVKListActionContext
{
public:
    // The refresh of the selected items' file-system attributes: slices of 50, on the main thread
    // for up to 150 items.
    static constexpr std::size_t kRefreshBatchSize = 50;
    static constexpr std::size_t kRefreshSheetThreshold = 150;

    explicit TVKInnerLibraryListNotificationObserver(
        TVKInnerLibraryViewControllerInterface *innerLibraryViewController);
    ~TVKInnerLibraryListNotificationObserver() override;

    std::vector<TVKItem *> selectedListItems() const override;
    std::size_t selectedListItemCount() const override;
    TVKSelectedRows selectedListRows() const override;
    ItemChanger itemChanger() const override;
    void refreshViewsAfterItemChanges() override;
    void refreshFileSystemAttributesOfSelectedItemsWithCompletion(
        std::function<void()> completion) override;
    void runBatchesOverItems(std::vector<TVKItem *> items, TVKBatchOperation operation,
                             std::size_t batchSize, std::size_t sheetThreshold,
                             const QString &title, std::function<void()> completion) override;
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController() const override;

private:
    // The controller when the notification comes from its own list; null otherwise.
    TVKInnerLibraryViewControllerInterface *
    ownController(const platform::Notification &notification) const;
    // The key of the sidebar's selected row; a null QString when it has none.
    static QString selectedSidebarItemKey(TVKInnerLibraryViewControllerInterface *controller);

    void tableColumnLayoutChangedByUser(const platform::Notification &notification);
    void sortDescriptorsChangedByUser(const platform::Notification &notification);
    void selectionDidChange(const platform::Notification &notification);

    QPointer<TVKInnerLibraryViewControllerInterface> m_innerLibraryViewController;
    std::unique_ptr<TVKListFileActions> m_fileActions;
    std::unique_ptr<TVKListDeletionActions> m_deletionActions;
    std::unique_ptr<TVKListSyncAndRelocationActions> m_syncAndRelocationActions;
};
