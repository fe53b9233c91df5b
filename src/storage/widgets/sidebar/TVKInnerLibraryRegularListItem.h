#pragma once

#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItem.h"

#include <QSet>

#include <optional>

// A regular list: the items that the user put there by hand, by dragging rows of the item list
// onto it. It keeps their ids; the items themselves are looked up when the list is shown (a list
// of a quarter of the library or more walks the library's items instead), and ids that no longer
// name an item are forgotten then, but only when the items in memory are a complete load of the
// library (the controller says so), since after a failed reload the items file may hold items
// that memory lacks.
//
// Raw form ("RegularList"): "title", "identifier" (UUID string) and "itemIds", the keyed archive
// of the ids as a mutable set (platform::KeyedArchive). Reading takes a set archived under
// either set class name, and an array. Ids that cannot be read are written back as they were
// while the list holds no id of its own, and other keys always.
class TVKInnerLibraryRegularListItem final : public TVKInnerLibraryStoredSidebarItem
{
public:
    static inline const QString kItemIdsKey = QStringLiteral("itemIds");
    // What the item list writes when rows are dragged: a keyed archive of an array of item ids.
    static inline const QString kMainTableViewDraggingPasteboardType
        = QStringLiteral("com.quillmarsh.Tamsel.MainTableViewDraggingPasteboardType");

    // initWithItemIds: — "New List", a fresh identifier, and the ids (none: an empty set).
    explicit TVKInnerLibraryRegularListItem(const std::optional<QSet<quint64>> &itemIds
                                            = std::nullopt);
    ~TVKInnerLibraryRegularListItem() override;

    // The set itself; callers change it in place.
    QSet<quint64> &itemIds() { return m_itemIds; }
    const QSet<quint64> &itemIds() const { return m_itemIds; }

    // TVKGeneralSidebarItemProtocol
    bool isExpandable() const override { return false; }
    std::optional<QStringList> acceptedDropTypes() const override;
    bool acceptsDropIfSelfIsSelectedForType(const QString &) const override { return false; }
    bool showsDisclosureTriangle() const override { return false; }
    std::optional<Items> filterAllItems(const Items &allItems,
                                        const ItemsDictionary &allItemsDictionary,
                                        TVKInnerLibraryControllerInterface *controller) override;
    bool allowsItemDeletion() const override { return true; }
    bool usesInternalItemDeletion() const override { return true; }
    void deleteInternallyItemsWithIds(const QList<quint64> &itemIds) override;
    QString internalItemDeletionMessageTitlePlural(bool plural) const override;
    QString internalItemDeletionMessagePlural(bool plural) const override;

    // TVKGeneralSidebarItemViewProtocol. A drag is offered the copy operation only when it
    // started in a widget inside the content view of the window that receives it (this library
    // window's item list).
    Qt::DropAction validateDrop(const TVKDraggingInfo &info, int proposedChildIndex) override;
    // Checks the source again (the data can come from any process), then adds the ids of the
    // archived array; a refused drop changes nothing.
    bool acceptDrop(const TVKDraggingInfo &info, int childIndex) override;

    // TVKInnerLibraryStoredSidebarItemProtocol
    // Not while it keeps ids that could not be read.
    bool canDeleteWithoutWarning() const override;
    QString deletionWarningTitle() const override;
    QString deletionWarningMessage() const override;
    QVariantMap rawPropertyListRepresentation() const override;
    QString cookedClassName() const override;
    static QString classNameInCookedPropertyListRepresentation();
    // Never null: unusable values are replaced, with a warning.
    static std::shared_ptr<TVKInnerLibraryRegularListItem>
    initWithRawPropertyListRepresentation(const QVariantMap &raw);

    // The ids in ascending order, as they are archived.
    std::vector<quint64> sortedItemIds() const;

protected:
    QString imageName() const override { return QStringLiteral("InnerLibraryRegularListItem"); }

private:
    QSet<quint64> m_itemIds;
};
