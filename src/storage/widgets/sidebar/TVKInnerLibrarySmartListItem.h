#pragma once

#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItem.h"

class TVKCompoundItemFilter;

// A smart list: a saved filter tree whose items are worked out from all the library's items
// each time it is shown, with the library's current type groups handed to its type filters.
//
// Raw form ("SmartList"): "title", "identifier" and "filter", the root TVKCompoundItemFilter
// itself (the chef cooks it). A filter that cannot be read is written back as it was while the
// list's own filter stays empty and is not replaced, and other keys always.
//
// A list whose filter, or some condition of it, could not be read shows no item until it is
// edited (a guess could only show more than the stored filter selects), and its row says why in
// its tooltip.
class TVKInnerLibrarySmartListItem final : public TVKInnerLibraryStoredSidebarItem
{
public:
    static inline const QString kFilterKey = QStringLiteral("filter");

    // initWithCompoundItemFilter: — "New Smart List", a fresh identifier, and the filter (none: a
    // new empty "all" filter).
    explicit TVKInnerLibrarySmartListItem(std::shared_ptr<TVKCompoundItemFilter> compoundItemFilter
                                          = nullptr);
    ~TVKInnerLibrarySmartListItem() override;

    const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter() const
    {
        return m_compoundItemFilter;
    }
    // A null filter is replaced by an empty one, so that the list always has a root.
    void setCompoundItemFilter(std::shared_ptr<TVKCompoundItemFilter> compoundItemFilter);

    // The stored filter could not be read at all: it is kept, to be written back, while the
    // list's own filter stays empty.
    bool keepsUnreadFilter() const;
    // That, or the list's filter holds a condition that could not be read.
    bool holdsUnreadConditions() const;
    // The row's tooltip while holdsUnreadConditions(): "The conditions …" while the whole stored
    // filter is kept unread (keepsUnreadFilter), else "Some conditions …".
    static QString unreadConditionsToolTip();
    static QString unreadFilterToolTip();

    // TVKGeneralSidebarItemProtocol
    bool isExpandable() const override { return false; }
    bool showsDisclosureTriangle() const override { return false; }
    // The controller and its types helper must be there ("inner library view controller
    // expected", "types helper expected").
    ItemTest itemTest(TVKInnerLibraryControllerInterface *innerLibraryViewController) override;
    std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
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
    static std::shared_ptr<TVKInnerLibrarySmartListItem>
    initWithRawPropertyListRepresentation(const QVariantMap &raw);

    // editSmartList:
    void editSmartList();

protected:
    QString imageName() const override { return QStringLiteral("InnerLibrarySmartListItem"); }
    QString toolTip() const override;
    bool hasEditSmartListMenuItem() const override { return true; }

private:
    std::shared_ptr<TVKCompoundItemFilter> m_compoundItemFilter;
};
