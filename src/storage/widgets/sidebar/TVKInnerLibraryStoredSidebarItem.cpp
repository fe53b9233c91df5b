/*
 * Holds what the stored sidebar rows share: filling a reused cell, building the context menu, and
 * reading and writing title and identifier. Menu entries do not change anything themselves; they
 * post a notification that carries the item's identity, and observers do the work. Raw values that
 * could not be used go into one map, which seeds the dictionary on saving, and the setters remove
 * a key from it once the item has a value of its own.
 */
#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItem.h"

#include "companion/QLMUuid.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/TableCellView.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QStyle>

using namespace Qt::StringLiterals;

TVKInnerLibraryStoredSidebarItem::TVKInnerLibraryStoredSidebarItem(const QString &title)
    : m_title(title), m_identifier(QUuid::createUuid())
{
}

TVKInnerLibraryStoredSidebarItem::~TVKInnerLibraryStoredSidebarItem() = default;

std::shared_ptr<TVKInnerLibraryStoredSidebarItem>
TVKInnerLibraryStoredSidebarItem::storedItem(const TVKSidebarItem &item)
{
    // Shares ownership with the row passed in; a null row gives null as well.
    return std::dynamic_pointer_cast<TVKInnerLibraryStoredSidebarItem>(item);
}

QPixmap TVKInnerLibraryStoredSidebarItem::imageNamed(const QString &name)
{
    // Every row asks for its image each time it is painted, and rendering an SVG costs more than
    // the rest of the row: each image is rendered once per pixel ratio (the screens' highest, at
    // which Qt renders icons) and style, since the folder image comes from the style and its icon
    // theme. The selected and disabled looks are made from it by the style as the row is painted.
    constexpr int kSize = 16;
    const qreal ratio = qApp->devicePixelRatio();
    QStyle *style = QApplication::style();
    const QString key
        = name + u'@' + QString::number(ratio) + u'@' + style->name() + u'@' + QIcon::themeName();
    static QHash<QString, QPixmap> cache;
    if (const auto found = cache.constFind(key); found != cache.constEnd()) {
        return *found;
    }
    const QIcon icon = name == u"NSFolder" ? style->standardIcon(QStyle::SP_DirIcon)
                                           : QIcon(u":/tamsel/icons/"_s + name + u".svg"_s);
    // The size is in device-independent pixels: 16 by 16 at ratio 2 asks for 32 by 32 real ones.
    const QPixmap image = icon.pixmap(QSize(kSize, kSize), ratio);
    cache.insert(key, image);
    return image;
}

void TVKInnerLibraryStoredSidebarItem::populateExistingCellView(QWidget *view)
{
    auto *cell = qobject_cast<platform::widgets::TableCellView *>(view);
    QLM_ASSERT(cell, u"invalid class"_s);
    cell->textField()->setText(m_title);
    // Cells are reused from row to row.
    cell->setToolTip(toolTip());
    cell->imageView()->setPixmap(imageNamed(imageName()));
    // Drops land on the row, not on its image.
    cell->imageView()->setAcceptDrops(false);
}

QList<QAction *> TVKInnerLibraryStoredSidebarItem::menuItems(QObject *parent)
{
    // Empty if no shared_ptr owns the item, in which case the entries do nothing when triggered.
    const std::weak_ptr<TVKInnerLibraryStoredSidebarItem> weak = weak_from_this();
    QList<QAction *> items;
    // Each action belongs to `parent` and is also the context of its own connection, so the
    // connection ends with it. The lock holds the item alive for the length of the call, even if
    // an observer drops it from the sidebar meanwhile.
    const auto entry
        = [&](const QString &title, void (TVKInnerLibraryStoredSidebarItem::*action)()) {
              auto *item = new QAction(title, parent);
              QObject::connect(item, &QAction::triggered, item, [weak, action] {
                  if (const auto self = weak.lock()) {
                      ((*self).*action)();
                  }
              });
              items.append(item);
          };
    const auto separator = [&] {
        auto *item = new QAction(parent);
        item->setSeparator(true);
        items.append(item);
    };
    entry(u"New List"_s, &TVKInnerLibraryStoredSidebarItem::newList);
    entry(u"New List Folder"_s, &TVKInnerLibraryStoredSidebarItem::newListFolder);
    entry(u"New Smart List…"_s, &TVKInnerLibraryStoredSidebarItem::newSmartList);
    separator();
    // Posted directly, because `entry` takes member functions of this class and editSmartList()
    // belongs to the smart list. With this entry and its separator the menu has 8 actions,
    // otherwise 6.
    if (hasEditSmartListMenuItem()) {
        auto *item = new QAction(u"Edit Smart List…"_s, parent);
        QObject::connect(item, &QAction::triggered, item, [weak] {
            if (const auto self = weak.lock()) {
                self->post(kTVKInnerLibrarySmartListItemRequestingEditSmartListNotification);
            }
        });
        items.append(item);
        separator();
    }
    entry(u"Rename"_s, &TVKInnerLibraryStoredSidebarItem::rename);
    entry(u"Delete"_s, &TVKInnerLibraryStoredSidebarItem::requestDeletion);
    return items;
}

void TVKInnerLibraryStoredSidebarItem::post(const QString &notificationName) const
{
    // The object is the address of one particular base, which may differ from other pointers to
    // the same item, so observers should compare against notificationObject().
    platform::NotificationCenter::defaultCenter()->post(notificationName, notificationObject());
}

void TVKInnerLibraryStoredSidebarItem::newList()
{
    post(kTVKInnerLibraryStoredSidebarItemRequestingNewRegularListCreationNotification);
}

void TVKInnerLibraryStoredSidebarItem::newListFolder()
{
    post(kTVKInnerLibraryStoredSidebarItemRequestingNewListFolderCreationNotification);
}

void TVKInnerLibraryStoredSidebarItem::newSmartList()
{
    post(kTVKInnerLibraryStoredSidebarItemRequestingNewSmartListCreationNotification);
}

void TVKInnerLibraryStoredSidebarItem::rename()
{
    post(kTVKInnerLibraryStoredSidebarItemRequestingRenamingNotification);
}

void TVKInnerLibraryStoredSidebarItem::requestDeletion()
{
    // Only asks: neither canDeleteWithoutWarning() nor the warning texts are consulted here.
    post(kTVKInnerLibraryStoredSidebarItemRequestingDeletionNotification);
}

void TVKInnerLibraryStoredSidebarItem::setTitle(const QString &title)
{
    m_title = title;
    // While an unread title is kept, saving prefers it to m_title, so without this a rename would
    // not be written.
    forgetUnreadRawValue(kTitleKey);
}

void TVKInnerLibraryStoredSidebarItem::setIdentifier(const QUuid &identifier)
{
    m_identifier = identifier;
    // Likewise, the stored identifier would otherwise be written in place of the assigned one.
    forgetUnreadRawValue(kIdentifierKey);
}

void TVKInnerLibraryStoredSidebarItem::keepUnknownRawValues(const QVariantMap &raw,
                                                            const QStringList &knownKeys)
{
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        // Known keys are left out because their presence in the map means "could not be read".
        if (!knownKeys.contains(it.key())) {
            m_unreadRawValues.insert(it.key(), it.value());
        }
    }
}

void TVKInnerLibraryStoredSidebarItem::keepUnreadRawValue(const QString &key, const QVariant &value)
{
    // An invalid value means that the key was absent; keeping it would mark the key as unread and
    // add it to the saved dictionary.
    if (value.isValid()) {
        m_unreadRawValues.insert(key, value);
    }
}

QVariantMap TVKInnerLibraryStoredSidebarItem::rawTitleAndIdentifier() const
{
    QVariantMap raw = m_unreadRawValues;
    // Tests for null, not for empty: a title of "" is written, a null one is left out.
    if (!m_title.isNull() && !hasUnreadRawValue(kTitleKey)) {
        raw.insert(kTitleKey, m_title);
    }
    // While an unread identifier is kept, the fresh one is not saved, so the item gets a different
    // one at each load.
    if (!m_identifier.isNull() && !hasUnreadRawValue(kIdentifierKey)) {
        raw.insert(kIdentifierKey, QLMUuid::canonicalString(m_identifier));
    }
    return raw;
}

void TVKInnerLibraryStoredSidebarItem::takeTitleAndIdentifier(const QVariantMap &raw,
                                                              const QString &titleReplacement,
                                                              const QString &titleWarning,
                                                              const QString &identifierWarning)
{
    const QVariant title = raw.value(kTitleKey);
    // The type is checked because toString() would also convert a number. A stored 42 shows the
    // replacement title and is written back as 42; a missing title is not kept, so the replacement
    // itself is saved.
    if (title.typeId() == QMetaType::QString) {
        m_title = title.toString();
    } else {
        m_title = titleReplacement;
        keepUnreadRawValue(kTitleKey, title);
        QLM_WARNING(titleWarning);
    }
    const QVariant identifier = raw.value(kIdentifierKey);
    // A value that is not a string is refused before any parsing, and ends up in the same branch
    // as a string that fails to parse.
    const std::optional<QUuid> uuid = identifier.typeId() == QMetaType::QString
        ? QLMUuid::fromString(identifier.toString())
        : std::nullopt;
    if (uuid) {
        m_identifier = *uuid;
    } else {
        // A fresh identifier is already there; the stored one is written back.
        keepUnreadRawValue(kIdentifierKey, identifier);
        QLM_WARNING(identifierWarning);
    }
}
