#pragma once

#include "library/sidebar/TVKInnerLibraryStoredSidebarItem.h"

// A list folder: a container of lists, smart lists and further folders, which shows the items of
// all of them together (each item once). Its children are none until the first child is
// inserted; whoever inserts it makes the list.
//
// Raw form ("ListFolder"): "title", "identifier" and "children", the array of child items
// themselves (the chef cooks them). Reading keeps only the elements that are stored sidebar
// items: a damaged file may put anything there, and the sidebar would then call it as a row.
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

    // TVKInnerLibraryStoredSidebarItemProtocol
    bool canDeleteWithoutWarning() const override;
    QString deletionWarningTitle() const override;
    QString deletionWarningMessage() const override;
    QVariantMap rawPropertyListRepresentation() const override;
    QString cookedClassName() const override;
    static QString classNameInCookedPropertyListRepresentation();
    static std::shared_ptr<TVKInnerLibraryListFolderItem>
    initWithRawPropertyListRepresentation(const QVariantMap &raw);

    // The stored sidebar items among `elements` (objects that the chef rebuilt), in order; every
    // other element is dropped with the warning `dropWarning`.
    static Children storedItemsFromObjects(const QVariantList &elements,
                                           const QString &dropWarning);
    // The items of `children` as the chef takes them.
    static QVariantList objectsFromStoredItems(const Children &children);

protected:
    QString imageName() const override { return QStringLiteral("NSFolder"); }
};
