#pragma once

#include "library/sidebar/TVKGeneralSidebarItemViewProtocol.h"
#include "storage/items/TVKGeneralSidebarItemProtocol.h"

#include <QString>

// The Library row under "LIBRARY": it stands for every item of the library, keeps its table
// layout and sort order under the string identifier "librarySidebarItem" (stored rows answer
// UUIDs), and has no menu.
class TVKSidebarLibraryItem final
    : public TVKGeneralSidebarItemProtocol
    , public TVKGeneralSidebarItemViewProtocol
{
public:
    static inline const QString kIdentifier = QStringLiteral("librarySidebarItem");
    static inline const QString kTitle = QStringLiteral("Library");

    TVKSidebarLibraryItem();
    ~TVKSidebarLibraryItem() override;

    // All the items that it is given, unchanged.
    std::optional<Items> filterAllItems(const Items &allItems,
                                        const ItemsDictionary &allItemsDictionary,
                                        TVKInnerLibraryControllerInterface *controller) override;
    QVariant identifier() const override { return kIdentifier; }
    // Rows deleted under the Library row leave the library itself (not internal deletion).
    bool allowsItemDeletion() const override { return true; }

    Qt::DropAction validateDrop(const TVKDraggingInfo &, int) override { return Qt::IgnoreAction; }
    bool acceptDrop(const TVKDraggingInfo &, int) override { return false; }
    QString cellViewIdentifier() const override { return kRegularItemCellViewIdentifier; }
    QWidget *newCellView() override { return nullptr; }
    void populateExistingCellView(QWidget *view) override;
    QString rowViewIdentifier() const override { return {}; }
    QWidget *newRowView() override { return nullptr; }
    void populateExistingRowView(QWidget *) override { }
    QList<QAction *> menuItems(QObject *) override { return {}; }
};
