#pragma once

#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"
#include "views/sidebar/TVKSidebarOutlineView.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QModelIndex;
class TVKSidebarDataSource;
class TVKSidebarDelegate;
class TVKSidebarFileDropNotificationObserver;
class TVKSidebarKeyboardNotificationObserver;
class TVKSidebarMenuDelegate;
class TVKSidebarOutlineViewNotificationObserver;
class TVKSidebarSelectionNotificationObserver;
class TVKSidebarTextNotificationObserver;
class TVKSidebarTreeStructureHelper;

// A library window's sidebar: the outline of "LIBRARY" with the Library row and, while there
// are stored lists, "LISTS" on the stored sidebar items' very top-level array, with its data
// source, delegate, contextual menu and five observers (selection, Delete key, title editing,
// expansion, file drops).
//
// Qt resets a tree view's rows when its model resets; reloadSidebar keeps what the user sees:
// after the reset it expands again the rows whose isExpanded is set and selects the selected
// item again, quietly. Main thread only.
class TVKSidebarViewController final : public TVKSidebarViewControllerInterface
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSidebarViewController)

public:
    using StoredSidebarItemsSource
        = std::function<TVKGeneralSidebarItemProtocol::ChildrenPointer()>;
    // Where dropped files go (the library window's import).
    using FileImporter = std::function<void(const QList<QUrl> &urls)>;

    // initWithInnerLibraryViewController: — the stored array comes from the controller's stored
    // sidebar items helper (`innerLibraryViewController` is a
    // TVKInnerLibraryViewControllerInterface, held weakly).
    explicit TVKSidebarViewController(QObject *innerLibraryViewController);
    // The stored array comes from `storedSidebarItems` (tests, which need no controller).
    explicit TVKSidebarViewController(StoredSidebarItemsSource storedSidebarItems);
    ~TVKSidebarViewController() override;

    QObject *innerLibraryViewController() const { return m_innerLibraryViewController; }
    QWidget *view() const override;
    QTreeView *outlineView() const override;
    TVKSidebarOutlineView *sidebarOutlineView() const { return m_outlineView; }
    TVKSidebarDataSource *dataSource() const { return m_dataSource; }
    TVKSidebarDelegate *delegate() const { return m_delegate; }
    TVKSidebarSelectionNotificationObserver *selectionObserver() const
    {
        return m_selectionObserver.get();
    }
    QMenu *contextualMenu() const { return m_menu; }

    // The stored items' top-level array; null when it is not there.
    TVKGeneralSidebarItemProtocol::ChildrenPointer storedSidebarItems() const;

    void refreshListsGroupVisibility() override;
    void reloadSidebar() override;
    void expandGroupItems() override;
    void expandItem(const TVKSidebarItem &item) override;

    void selectLibraryItem() override;
    const TVKSidebarItem &selectedItem() const override;
    void selectItem(const TVKSidebarItem &item) override;
    void selectItemWithoutPostingNotification(const TVKSidebarItem &item) override;
    void
    selectItemAndMakeFirstResponderEditableTextFieldIfExist(const TVKSidebarItem &item) override;
    // The outline's double action: edits the title of the row at `index`, selection unchanged.
    void doubleClicked(const QModelIndex &index);

    int rowForItem(const TVKGeneralSidebarItemProtocol *item) const override;
    TVKSidebarItem itemWithRowForObject(const void *object) const override;
    TVKSidebarItem parentOfItem(const TVKSidebarItem &item) const override;
    QList<TVKSidebarItem> ancestorsOfItem(const TVKSidebarItem &item) const override;
    bool listsGroupItemIsParentOfItem(const TVKSidebarItem &item) const override;
    bool listsGroupItemIsAncestorOfItem(const TVKSidebarItem &item) const override;
    // The same questions for the selected row; false without one.
    bool listsGroupItemIsAncestorOfCurrentlySelectedItem() const;
    bool listsGroupItemIsParentOfCurrentlySelectedItem() const;

    // Posts kTVKSidebarViewControllerSidebarSelectionChangedNotification with `item` (not null:
    // "item expected").
    void postSidebarSelectionChangedNotificationWithItem(const TVKSidebarItem &item);

    TVKSidebarItem libraryGroupItem() const;
    TVKSidebarItem libraryItem() const;
    // Null while there is no "LISTS" group.
    TVKSidebarItem listsGroupItem() const;

    // The secondary click at `position` (viewport coordinates): the menu rebuilt for the row
    // there (or empty space), opened when it holds anything. The selection does not change.
    void showContextualMenuAt(const QPoint &position);

    // The Library row takes file drops only while there is an importer.
    void setFileImporter(FileImporter importer);
    const FileImporter &fileImporter() const { return m_fileImporter; }

private:
    void build();
    void select(const TVKSidebarItem &item, bool announce);
    // The selected row's item; null without a selection.
    TVKSidebarItem selectedItemWithRow() const;

    QPointer<QObject> m_innerLibraryViewController;
    StoredSidebarItemsSource m_storedSidebarItems;
    QPointer<TVKSidebarOutlineView> m_outlineView;
    TVKSidebarDataSource *m_dataSource = nullptr;
    TVKSidebarDelegate *m_delegate = nullptr;
    TVKSidebarMenuDelegate *m_menuDelegate = nullptr;
    QPointer<QMenu> m_menu;
    FileImporter m_fileImporter;
    std::unique_ptr<TVKSidebarTreeStructureHelper> m_treeStructureHelper;
    std::unique_ptr<TVKSidebarSelectionNotificationObserver> m_selectionObserver;
    std::unique_ptr<TVKSidebarKeyboardNotificationObserver> m_keyboardObserver;
    std::unique_ptr<TVKSidebarTextNotificationObserver> m_textObserver;
    std::unique_ptr<TVKSidebarOutlineViewNotificationObserver> m_outlineViewObserver;
    std::unique_ptr<TVKSidebarFileDropNotificationObserver> m_fileDropObserver;
};
