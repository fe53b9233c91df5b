#pragma once

#include "library/sidebar/TVKGeneralSidebarItemViewProtocol.h"
#include "storage/items/TVKGeneralSidebarItemProtocol.h"

#include <QString>

// A group row of the sidebar: "LIBRARY" above the Library row, "LISTS" above the stored lists.
// It shows nothing in the item list (filterAllItems answers nothing), cannot be selected or
// dragged, and holds its rows as children: "LISTS" holds the stored sidebar items' very
// top-level array, so that changes made to it in place show at the next reload.
class TVKSidebarGroupItem final
    : public TVKGeneralSidebarItemProtocol
    , public TVKGeneralSidebarItemViewProtocol
{
public:
    explicit TVKSidebarGroupItem(const QString &title);
    ~TVKSidebarGroupItem() override;

    QString title() const { return m_title; }

    bool isExpandable() const override { return true; }
    bool isGroupItem() const override { return true; }
    bool isSelectable() const override { return false; }
    bool showsDisclosureTriangle() const override { return true; }
    std::optional<Items> filterAllItems(const Items &allItems,
                                        const ItemsDictionary &allItemsDictionary,
                                        TVKInnerLibraryControllerInterface *controller) override;
    QVariant identifier() const override { return m_title; }

    Qt::DropAction validateDrop(const TVKDraggingInfo &, int) override { return Qt::IgnoreAction; }
    bool acceptDrop(const TVKDraggingInfo &, int) override { return false; }
    QString cellViewIdentifier() const override { return kHeaderCellViewIdentifier; }
    QWidget *newCellView() override { return nullptr; }
    void populateExistingCellView(QWidget *view) override;
    QString rowViewIdentifier() const override { return {}; }
    QWidget *newRowView() override { return nullptr; }
    void populateExistingRowView(QWidget *) override { }
    QList<QAction *> menuItems(QObject *) override { return {}; }

    static inline const QString kHeaderCellViewIdentifier
        = QStringLiteral("com.quillmarsh.Tamsel.sidebar.headercellview");

private:
    QString m_title;
};
