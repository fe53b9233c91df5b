#pragma once

#include "platform/Error.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

// The File menu's delegate. Each time the menu is about to show it titles the open item, shows
// or hides the migrate item (after a migration it is the Option alternate of the item before
// it, shown in its place only while Alt is held), and rebuilds the library section after the
// bottom item from the disk: a "Libraries" header, then the libraries of the Libraries folder
// by name (Ctrl+1 to Ctrl+3 for the first three), then the libraries of "file-libraries" that
// lie elsewhere, by name (Ctrl+Alt+1 to Ctrl+Alt+3: desktops take Meta with a digit). Choosing
// a library opens it; one that is gone can be struck from "file-libraries".
//
// A library item's data is the library folder's URL (QUrl, a library of the Libraries folder)
// or its bookmark data (QByteArray, a library of "file-libraries"). Names are shown as they are
// ("&" is escaped). An alert that building the section raises waits until the menu has closed,
// so that no modal loop runs inside the menu's showing. The section is also rebuilt just before
// one of its shortcuts is looked up (Ctrl or Ctrl+Alt with 1 to 3) while the menu is closed, so
// that the shortcuts work before the menu was ever opened and follow libraries created since.
// Main thread only.
class TVKFileMenuDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKFileMenuDelegate)

public:
    // The outlets, from the main interface; the delegate follows `fileMenu`'s showing and
    // hiding.
    TVKFileMenuDelegate(QMenu *fileMenu, QAction *openItem, QAction *migrateDataFrom09xMenuItem,
                        QAction *bottomItem, QObject *parent = nullptr);
    ~TVKFileMenuDelegate() override;

    QMenu *fileMenu() const { return m_fileMenu; }
    QAction *openItem() const { return m_openItem; }
    QAction *migrateDataFrom09xMenuItem() const { return m_migrateDataFrom09xMenuItem; }
    QAction *bottomItem() const { return m_bottomItem; }
    // The menu's library items, in menu order, after the last update.
    QList<QAction *> libraryItems() const;

    // menuNeedsUpdate: the open and migrate items and the library section.
    void menuNeedsUpdate(QMenu *menu);
    bool addMenuItemsForLibrariesManagedByTamselWithNumberOfItemsAdded(int *numberOfItemsAdded,
                                                                       platform::Error *error);
    bool addMenuItemsForLibrariesNotManagedByTamselWithNumberOfItemsAdded(int *numberOfItemsAdded,
                                                                          platform::Error *error);
    // Action of the library items: opens the item's library, or offers to delete its reference
    // when it cannot be found.
    void menuItemClicked(QObject *sender);

    // Whether the migrate item is the Option alternate of the item before it now.
    bool migrateItemIsAlternate() const { return m_migrateItemIsAlternate; }
    // Shows the migrate item, or the item before it, for Option `held`.
    void updateAlternateItems(bool optionHeld);

    // The libraries chosen in the menu go to `open` instead of the open set (tests); an empty
    // function restores the open set.
    static void setOpenLibrariesForTesting(std::function<void(const QStringList &urls)> open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *newLibraryItem(const QString &name, const QVariant &representedObject);
    void menuDidClose();
    void showPendingAlertLater();
    // Whether `event` may match a library item's shortcut.
    static bool isLibraryShortcut(const QEvent *event);

    QPointer<QMenu> m_fileMenu;
    QPointer<QAction> m_openItem;
    QPointer<QAction> m_migrateDataFrom09xMenuItem;
    QPointer<QAction> m_bottomItem;
    bool m_migrateItemIsAlternate = false;
    bool m_alertPending = false;
};
