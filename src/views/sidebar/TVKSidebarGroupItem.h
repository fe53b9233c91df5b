#pragma once

#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "storage/widgets/sidebar/TVKGeneralSidebarItemViewProtocol.h"

#include <QString>

// A group row of the sidebar: "LIBRARY" above the Library row, "LISTS" above the stored lists.
// It shows nothing in the item list (filterAllItems answers nothing), cannot be selected,
// dragged or dropped on from outside, shows no disclosure triangle, has no menu and no
// identity, and holds its rows as children: "LISTS" holds the stored sidebar items' very
// top-level array, so that changes made to it in place show at the next reload.
class TVKSidebarGroupItem final
    : public TVKGeneralSidebarItemProtocol
    , public TVKGeneralSidebarItemViewProtocol
{
public:
    // initWithTitle:height:textShift: — a null title shows as an empty one.
    TVKSidebarGroupItem(const QString &title, double height, double textShift);
    TVKSidebarGroupItem() = delete;
    ~TVKSidebarGroupItem() override;

    QString title() const { return m_title; }
    double textShift() const { return m_textShift; }

    bool isExpandable() const override { return true; }
    bool isDraggable() const override { return false; }
    std::optional<QStringList> acceptedDropTypes() const override { return std::nullopt; }
    bool acceptsDropIfSelfIsSelectedForType(const QString &) const override { return false; }
    bool isGroupItem() const override { return true; }
    bool isSelectable() const override { return false; }
    bool showsDisclosureTriangle() const override { return false; }
    std::optional<double> height() const override { return m_height; }
    std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
                                       TVKInnerLibraryControllerInterface *controller) override;
    bool allowsItemDeletion() const override { return false; }
    bool usesInternalItemDeletion() const override { return false; }
    QVariant identifier() const override { return {}; }

    Qt::DropAction validateDrop(const TVKDraggingInfo &, int) override { return Qt::IgnoreAction; }
    bool acceptDrop(const TVKDraggingInfo &, int) override { return false; }
    QString cellViewIdentifier() const override;
    QWidget *newCellView() override { return nullptr; }
    // The view must be a TVKSidebarGroupItemCellView ("invalid class" otherwise).
    void populateExistingCellView(QWidget *view) override;
    QString rowViewIdentifier() const override;
    // A new TVKSidebarGroupItemRowView, owned by the caller.
    QWidget *newRowView() override;
    void populateExistingRowView(QWidget *) override { }
    QList<QAction *> menuItems(QObject *) override { return {}; }

private:
    QString m_title;
    double m_height;
    double m_textShift;
};
