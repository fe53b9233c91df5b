#pragma once

#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryUnreadSidebarEntries.h"

// A list folder: a container of lists, smart lists and further folders, which shows the items of
// all of them together (each item once). Its children are none until the first child is
// inserted; whoever inserts it makes the list.
//
// Raw form ("ListFolder"): "title", "identifier" and "children", the array of child items
// themselves (the chef cooks them). Reading shows only the elements that are stored sidebar
// items, since the sidebar calls each child as a row; the others (another writer's layout, a
// damaged entry) are kept unread and written back in their places. Other keys are kept too, and
// so is a "children" value that is no array while the folder has no children of its own.
class TVKInnerLibraryListFolderItem final : public TVKInnerLibraryStoredSidebarItem
{
public:
    static inline const QString kChildrenKey = QStringLiteral("children");

    // "New List Folder", a fresh identifier, no children.
    TVKInnerLibraryListFolderItem();
    ~TVKInnerLibraryListFolderItem() override;

    // TVKGeneralSidebarItemProtocol
    bool isExpandable() const override { return true; }
    bool acceptsDropIfSelfIsSelectedForType(const QString &) const override { return true; }
    // Once it has a child; it stays expandable (and takes moved lists) while empty.
    bool showsDisclosureTriangle() const override;
    // Nothing without children; otherwise the union of the children's items, in the order in
    // which they first appear.
    std::optional<Items> filterAllItems(const Items &allItems,
                                        const ItemsDictionary &allItemsDictionary,
                                        TVKInnerLibraryControllerInterface *controller) override;

    // TVKGeneralSidebarItemViewProtocol
    Qt::DropAction validateDrop(const TVKDraggingInfo &, int) override { return Qt::IgnoreAction; }
    bool acceptDrop(const TVKDraggingInfo &, int) override { return false; }

    // TVKInnerLibraryStoredSidebarItemProtocol. A folder that keeps unread children warns too.
    bool canDeleteWithoutWarning() const override;
    QString deletionWarningTitle() const override;
    QString deletionWarningMessage() const override;
    QVariantMap rawPropertyListRepresentation() const override;
    QString cookedClassName() const override;
    static QString classNameInCookedPropertyListRepresentation();
    static std::shared_ptr<TVKInnerLibraryListFolderItem>
    initWithRawPropertyListRepresentation(const QVariantMap &raw);

    // The children kept unread, which have no row.
    std::size_t unreadChildCount() const { return m_unreadChildren.count(); }

protected:
    QString imageName() const override { return QStringLiteral("NSFolder"); }

private:
    TVKInnerLibraryUnreadSidebarEntries m_unreadChildren;
};
