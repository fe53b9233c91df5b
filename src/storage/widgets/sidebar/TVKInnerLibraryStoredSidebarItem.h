#pragma once

#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "storage/widgets/sidebar/TVKGeneralSidebarItemViewProtocol.h"
#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItemProtocol.h"

#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QPixmap;

// What the regular list, the smart list and the list folder have in common: a title, a UUID
// identifier assigned when the item is made (both assignable, for the old-data migration), the
// run-time expansion flag, the cell that shows title and image, and the context menu whose
// entries post the item's requests. The three classes derive from it, not from each other.
//
// Items are made as std::shared_ptr (make_shared), so that a menu left open does not outlive its
// item's identity: its entries hold the item weakly.
class TVKInnerLibraryStoredSidebarItem
    : public TVKGeneralSidebarItemProtocol
    , public TVKGeneralSidebarItemViewProtocol
    , public TVKInnerLibraryStoredSidebarItemProtocol
    , public std::enable_shared_from_this<TVKInnerLibraryStoredSidebarItem>
{
public:
    static inline const QString kTitleKey = QStringLiteral("title");
    static inline const QString kIdentifierKey = QStringLiteral("identifier");

    ~TVKInnerLibraryStoredSidebarItem() override;

    QString title() const override { return m_title; }
    void setTitle(const QString &title) override;
    QVariant identifier() const override { return m_identifier; }
    QUuid uuid() const { return m_identifier; }
    void setIdentifier(const QUuid &identifier);

    bool isDraggable() const override { return true; }
    bool isGroupItem() const override { return false; }
    bool isSelectable() const override { return true; }
    std::optional<double> height() const override { return std::nullopt; }

    QString cellViewIdentifier() const override { return kRegularItemCellViewIdentifier; }
    QWidget *newCellView() override { return nullptr; }
    // The view must be a platform::widgets::TableCellView ("invalid class" otherwise).
    void populateExistingCellView(QWidget *view) override;
    QString rowViewIdentifier() const override { return {}; }
    QWidget *newRowView() override { return nullptr; }
    void populateExistingRowView(QWidget *) override { }
    QList<QAction *> menuItems(QObject *parent) override;

    // The menu entries' actions: each posts its request with this item as object.
    void newList();
    void newListFolder();
    void newSmartList();
    void rename();
    // delete:
    void requestDeletion();

    // The identity that the menu requests carry as their object.
    const void *notificationObject() const
    {
        return static_cast<const TVKGeneralSidebarItemProtocol *>(this);
    }

    // The stored item held by `item`, or null for any other row.
    static std::shared_ptr<TVKInnerLibraryStoredSidebarItem> storedItem(const TVKSidebarItem &item);

    // The named image of a row: "NSFolder" is the platform's folder image, the others are
    // resources of the program.
    static QPixmap imageNamed(const QString &name);

protected:
    explicit TVKInnerLibraryStoredSidebarItem(const QString &title);

    // The name of the image that the cell shows.
    virtual QString imageName() const = 0;
    // What the cell's tooltip says; nothing for no tooltip.
    virtual QString toolTip() const { return {}; }
    // Whether the menu holds "Edit Smart List…".
    virtual bool hasEditSmartListMenuItem() const { return false; }

    // The start of the raw dictionary: the values kept unread (below), then "title" and
    // "identifier" (left out when there is none; the title also while an unread one is kept).
    QVariantMap rawTitleAndIdentifier() const;
    // Reads "title" and "identifier" from `raw`; an unusable value is replaced and the warning
    // logged. An unusable title is also kept unread until the item is renamed, an unusable
    // identifier until one is assigned: the item goes by its fresh identifier meanwhile.
    void takeTitleAndIdentifier(const QVariantMap &raw, const QString &titleReplacement,
                                const QString &titleWarning, const QString &identifierWarning);

    // What the raw dictionary of a file held that this program cannot use, written back as it
    // was read: the values of keys other than `knownKeys` (another writer's, or a later
    // version's), and the values of known keys that could not be read, which a class keeps while
    // the item has nothing of its own there.
    void keepUnknownRawValues(const QVariantMap &raw, const QStringList &knownKeys);
    void keepUnreadRawValue(const QString &key, const QVariant &value);
    bool hasUnreadRawValue(const QString &key) const { return m_unreadRawValues.contains(key); }
    void forgetUnreadRawValue(const QString &key) { m_unreadRawValues.remove(key); }

    void post(const QString &notificationName) const;

private:
    QString m_title;
    QUuid m_identifier;
    QVariantMap m_unreadRawValues;
};
