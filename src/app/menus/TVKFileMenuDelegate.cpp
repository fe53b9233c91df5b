/*
 * Rebuilds the library section of the File menu from disk and acts on the library chosen there.
 * menuNeedsUpdate runs when the menu is about to show and, while it is closed, on a key press that
 * may match a library shortcut; it clears what follows the bottom item and calls the two add
 * methods, the Libraries folder first. newLibraryItem stores a QUrl or bookmark bytes in an item,
 * and menuItemClicked picks its way of opening by that type. A failed rebuild only sets
 * m_alertPending; menuDidClose or the shortcut branch of eventFilter turns it into an alert.
 */
#include "app/menus/TVKFileMenuDelegate.h"

#include "app/TVKAppLevelOpenLibrariesGlobal.h"
#include "migration/TVKOldTamselFacade.h"
#include "migration/TVKOldTamselPreferencesFacade.h"
#include "platform/Alert.h"
#include "platform/Collation.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/widgets/Modifiers.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/filesystem/StringQLMPath.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKLibraryInfoObtainer.h"
#include "storage/settings/TVKLibraryRegistryFile.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

#include <algorithm>

namespace {

// The property of a library item holding the library's name as it was read.
const char *const kLibraryNameProperty = "tamselLibraryName";
// Marks the items that libraryItems() returns; the separator and the header of the section do not
// carry it.
const char *const kLibraryItemProperty = "tamselLibraryItem";
// Ctrl+1 to Ctrl+3 (and with Alt) for the first three libraries of each group.
constexpr int kNumberedItems = 3;

// A function-local static, built on first use. An empty function means that no replacement is set,
// which openLibraries tests before each call.
std::function<void(const QStringList &urls)> &openLibrariesForTesting()
{
    static std::function<void(const QStringList &urls)> open;
    return open;
}

void openLibraries(const QStringList &urls)
{
    if (openLibrariesForTesting()) {
        openLibrariesForTesting()(urls);
        return;
    }
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls(urls);
}

// In an action's text a single "&" marks a mnemonic and "&&" draws one ampersand, so "Q&A" has to
// become "Q&&A" to be shown as written.
QString escapedTitle(const QString &name)
{
    QString title = name;
    return title.replace(u'&', QStringLiteral("&&"));
}

// A name made only of whitespace counts as blank too, since its item would show no readable title.
bool isBlank(const QString &name)
{
    return name.trimmed().isEmpty();
}

// `position` counts from 0 within a group: 0 gives Qt::Key_1, 2 gives Qt::Key_3, and from 3 on the
// sequence is empty, which leaves the item without a shortcut.
QKeySequence numberedShortcut(int position, Qt::KeyboardModifiers modifiers)
{
    if (position >= kNumberedItems) {
        return {};
    }
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(Qt::Key_1 + position)));
}

} // namespace

TVKFileMenuDelegate::TVKFileMenuDelegate(QMenu *fileMenu, QAction *openItem,
                                         QAction *migrateDataFrom09xMenuItem, QAction *bottomItem,
                                         QObject *parent)
    : QObject(parent)
    , m_fileMenu(fileMenu)
    , m_openItem(openItem)
    , m_migrateDataFrom09xMenuItem(migrateDataFrom09xMenuItem)
    , m_bottomItem(bottomItem)
{
    // Without a menu nothing is connected and no event filter is installed, so the delegate stays
    // idle.
    if (!fileMenu) {
        return;
    }
    // Hidden items leave no doubled separators behind.
    fileMenu->setSeparatorsCollapsible(true);
    connect(fileMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_fileMenu); });
    connect(fileMenu, &QMenu::aboutToHide, this, [this] { menuDidClose(); });
    // Alt pressed in the open menu, and the override event of a key press, which the focus
    // object gets before the shortcut lookup: the section is rebuilt there.
    qApp->installEventFilter(this);
}

TVKFileMenuDelegate::~TVKFileMenuDelegate() = default;

void TVKFileMenuDelegate::setOpenLibrariesForTesting(std::function<void(const QStringList &)> open)
{
    openLibrariesForTesting() = std::move(open);
}

QList<QAction *> TVKFileMenuDelegate::libraryItems() const
{
    QList<QAction *> items;
    if (!m_fileMenu) {
        return items;
    }
    const QList<QAction *> actions = m_fileMenu->actions();
    for (QAction *action : actions) {
        if (action->property(kLibraryItemProperty).toBool()) {
            items.append(action);
        }
    }
    return items;
}

void TVKFileMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    if (m_openItem) {
        m_openItem->setText(QStringLiteral("Open"));
    }
    if (m_migrateDataFrom09xMenuItem) {
        const bool oldData = TVKOldTamselFacade::thereIsOldData();
        // Three cases follow from the two answers: no old data hides the item, old data not yet
        // migrated shows it in its own right, and old data already migrated makes it the alternate
        // of the item before it.
        m_migrateItemIsAlternate = oldData
            && TVKOldTamselPreferencesFacade::oldTamselDataHasAlreadyBeenSuccessfullyMigrated();
        m_migrateDataFrom09xMenuItem->setProperty("tamselHidden", !oldData);
        // Alt may have been pressed before the menu opened, in which case the menu gets no key
        // press for it, so the key's present state is read here.
        updateAlternateItems(platform::widgets::Modifiers::isOptionKeyHeld());
    }

    QLM_ASSERT(menu && menu == m_fileMenu, QStringLiteral("invalid menu"));
    QLM_ASSERT(m_bottomItem, QStringLiteral("bottom item expected"));
    const QList<QAction *> actions = menu->actions();
    const qsizetype bottomIndex = actions.indexOf(m_bottomItem.data());
    QLM_ASSERT(bottomIndex >= 0, QStringLiteral("index should be nonnegative"));
    // The loop walks a copy of the action list, so removals do not shift its indexes. With the
    // bottom item at 7 of 12 actions, 11 down to 8 are removed and the bottom item stays.
    for (qsizetype i = actions.size() - 1; i > bottomIndex; --i) {
        menu->removeAction(actions.at(i));
        // Actions made by this delegate have it as their parent and are freed; another owner's
        // action after the bottom item only leaves the menu.
        if (actions.at(i)->parent() == this) {
            actions.at(i)->deleteLater();
        }
    }

    int managed = 0;
    platform::Error error;
    // Both add methods append to the end of the menu, so the order of the two calls is the order
    // of the groups.
    if (!addMenuItemsForLibrariesManagedByTamselWithNumberOfItemsAdded(&managed, &error)) {
        QLM_ERROR(u"Unable to add menu items for libraries managed by Tamsel. Error: "
                  + error.description());
        m_alertPending = true;
        return;
    }
    int others = 0;
    if (!addMenuItemsForLibrariesNotManagedByTamselWithNumberOfItemsAdded(&others, &error)) {
        QLM_ERROR(u"Unable to add menu items for libraries not managed by Tamsel. Error: "
                  + error.description());
        m_alertPending = true;
        return;
    }
    // The header is added last because only now is it known whether there is a library to head.
    if (managed + others > 0) {
        const QList<QAction *> now = menu->actions();
        // The old section is gone, so the action after the bottom item is the first library.
        // Inserting the separator and then the header before it gives bottom item, separator,
        // header, libraries. Both have this delegate as parent, so the next rebuild frees them as
        // well.
        QAction *firstLibrary = now.value(now.indexOf(m_bottomItem.data()) + 1);
        auto *separator = new QAction(this);
        separator->setSeparator(true);
        auto *header = new QAction(QStringLiteral("Libraries"), this);
        header->setObjectName(QStringLiteral("librariesHeaderItem"));
        header->setEnabled(false);
        menu->insertAction(firstLibrary, separator);
        menu->insertAction(firstLibrary, header);
    }
}

// Applies the decision last made by menuNeedsUpdate for the given state of Alt. It reads no disk
// state, so it can run on each press and release of the key.
void TVKFileMenuDelegate::updateAlternateItems(bool optionHeld)
{
    if (!m_migrateDataFrom09xMenuItem || !m_fileMenu) {
        return;
    }
    // The decision is kept in a property of its own because the item's visibility also depends on
    // Alt and cannot be read back as the decision.
    const bool hidden = m_migrateDataFrom09xMenuItem->property("tamselHidden").toBool();
    const QList<QAction *> actions = m_fileMenu->actions();
    // The partner is found by position. value() returns null for an index out of range, so a
    // migrate item that comes first, or is not in the menu, has no partner.
    QAction *before = actions.value(actions.indexOf(m_migrateDataFrom09xMenuItem.data()) - 1);
    // As an alternate the item trades places with its partner: with Alt held the migrate item is
    // visible and the partner hidden, otherwise the reverse.
    if (m_migrateItemIsAlternate && !hidden) {
        m_migrateDataFrom09xMenuItem->setVisible(optionHeld);
        if (before) {
            before->setVisible(!optionHeld);
        }
        return;
    }
    m_migrateDataFrom09xMenuItem->setVisible(!hidden);
    // An earlier update may have hidden the partner while the migrate item was its alternate; it
    // has to come back when that no longer holds.
    if (before) {
        before->setVisible(true);
    }
}

void TVKFileMenuDelegate::menuDidClose()
{
    // The item an alternate stood in for is back, with its shortcut.
    updateAlternateItems(false);
    showPendingAlertLater();
}

void TVKFileMenuDelegate::showPendingAlertLater()
{
    if (!m_alertPending) {
        return;
    }
    // The flag is cleared before the alert is handed on, so one failed rebuild leads to one alert,
    // and repeated failures before this point are merged into one.
    m_alertPending = false;
    platform::Dispatch::mainAsync(this,
                                  [] { AlertCustom::genericShouldNotHaveOccurredModalAlert(); });
}

bool TVKFileMenuDelegate::isLibraryShortcut(const QEvent *event)
{
    // The type has to be tested before the cast: the filter passes in events of many classes, and
    // a ShortcutOverride is known to be a QKeyEvent.
    if (event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    const auto *key = static_cast<const QKeyEvent *>(event);
    // The keypad flag is dropped so that digits of the numeric keypad match as well. The remaining
    // modifiers are compared exactly: Ctrl+2 matches, Ctrl+Shift+2 does not.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return key->key() >= Qt::Key_1 && key->key() < Qt::Key_1 + kNumberedItems
        && (modifiers == Qt::ControlModifier
            || modifiers == (Qt::ControlModifier | Qt::AltModifier));
}

bool TVKFileMenuDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The event's type first: this sees every event of the application, also while the menu
    // itself is being destroyed, when it must not be looked at.
    if (isLibraryShortcut(event)) {
        // An unaccepted key event is offered to the focus widget and then to its parents, and this
        // filter sees each of these deliveries; accepting only the focus object avoids repeated
        // rebuilds for one press. A visible menu is left alone, so its items are not replaced
        // while the user is choosing.
        if (m_fileMenu && watched != m_fileMenu && !m_fileMenu->isVisible()
            && watched == QGuiApplication::focusObject()) {
            menuNeedsUpdate(m_fileMenu);
            // For Ctrl+Alt+1 Alt is down, so the rebuild may just have swapped in the alternate.
            // The menu is closed, so the partner is put back, and its own shortcut with it.
            updateAlternateItems(false);
            // A closed menu sends no aboutToHide, so a failure of this rebuild has to be reported
            // from here.
            showPendingAlertLater();
        }
        // The event is not consumed: the shortcut lookup that follows must still find the rebuilt
        // item.
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Alt || watched != m_fileMenu) {
        return false;
    }
    updateAlternateItems(event->type() == QEvent::KeyPress);
    // Alt alone does not close the menu here: it shows the alternates.
    return true;
}

QAction *TVKFileMenuDelegate::newLibraryItem(const QString &name, const QVariant &representedObject)
{
    auto *item = new QAction(escapedTitle(name), this);
    item->setData(representedObject);
    // The title has its ampersands doubled, so the plain name is kept apart for the texts of the
    // alerts.
    item->setProperty(kLibraryNameProperty, name);
    item->setProperty(kLibraryItemProperty, true);
    connect(item, &QAction::triggered, this, [this, item] { menuItemClicked(item); });
    return item;
}

// Reads the whole folder before it adds the first item, so a failure to find or list the folder
// returns false with the menu untouched and the count unset. A single entry that is no library or
// has no usable name is skipped with a warning instead.
bool TVKFileMenuDelegate::addMenuItemsForLibrariesManagedByTamselWithNumberOfItemsAdded(
    int *numberOfItemsAdded, platform::Error *error)
{
    const QString folder = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(error);
    if (folder.isEmpty()) {
        QLM_ERROR(QStringLiteral("Unable to get libraries folder."));
        return false;
    }
    const std::optional<QStringList> names
        = platform::FileSystem::contentsOfDirectory(folder, error);
    if (!names) {
        QLM_ERROR(u"unable to get libraries folder contents: " + folder);
        return false;
    }
    struct Library
    {
        QString name;
        QString url;
    };
    QList<Library> libraries;
    for (const QString &entry : *names) {
        if (platform::FileSystem::isHiddenName(entry)) {
            continue;
        }
        const QString url = folder + u'/' + entry;
        if (!platform::FileSystem::libraryExtensions().contains(
                platform::FileSystem::pathExtension(url))) {
            QLM_WARNING(u"Skipping 'library' due to invalid extension: " + url);
            continue;
        }
        QString name;
        // A separate error keeps one unreadable library from leaving its error in the caller's,
        // which stands for the failure of the whole group.
        platform::Error nameError;
        if (!TVKLibraryInfoObtainer::name(&name, url, &nameError)) {
            QLM_WARNING(u"Unable to get name of library: " + url + u". Error: "
                        + nameError.description());
            continue;
        }
        if (isBlank(name)) {
            QLM_WARNING(u"A nil or empty name obtained from library: " + url);
            continue;
        }
        libraries.append({name, url});
    }
    const platform::Collation collation{QLocale()};
    // A stable sort keeps libraries whose names compare equal in the order in which the folder
    // listed them.
    std::stable_sort(libraries.begin(), libraries.end(),
                     [&collation](const Library &a, const Library &b) {
                         return collation.compare(a.name, b.name) < 0;
                     });
    for (qsizetype i = 0; i < libraries.size(); ++i) {
        // The QUrl type is what tells menuItemClicked that this library is opened by path, not
        // through a bookmark.
        QAction *item
            = newLibraryItem(libraries.at(i).name, QUrl::fromLocalFile(libraries.at(i).url));
        item->setShortcut(numberedShortcut(int(i), Qt::ControlModifier));
        m_fileMenu->addAction(item);
    }
    *numberOfItemsAdded = int(libraries.size());
    return true;
}

// Lists the references of the file-libraries list that lie outside the Libraries folder, in the
// order of the returned array. Items are added only after all entries have been examined, so a
// false return has added none.
bool TVKFileMenuDelegate::addMenuItemsForLibrariesNotManagedByTamselWithNumberOfItemsAdded(
    int *numberOfItemsAdded, platform::Error *error)
{
    // menuNeedsUpdate passes the same error object to both groups, so it is cleared before use.
    platform::setError(error, {});
    const std::optional<QVariantList> entries
        = TVKFileLibrariesFileGlobal::nameAndDataArrayFromFileLibrariesFileWithError(error);
    if (!entries) {
        QLM_ERROR(QStringLiteral("Unable to obtain name and data array."));
        return false;
    }
    struct Library
    {
        QString name;
        QByteArray data;
        QString path; // none when the data no longer resolves
    };
    QList<Library> libraries;
    for (const QVariant &value : *entries) {
        const QVariantList entry = value.toList();
        // An entry is a pair of name and bookmark data. value() yields an invalid variant for a
        // missing position, so a short entry gives an empty name or empty data.
        Library library{entry.value(0).toString(), entry.value(1).toByteArray(), {}};
        platform::Error resolveError;
        const QString url
            = UrlBookmarkData::urlFromBookmarkData(library.data, nullptr, &resolveError);
        // A bookmark that no longer resolves is kept with an empty path, so its item stays in the
        // menu and choosing it can offer to delete the reference. Another kind of error ends the
        // whole group.
        if (!url.isNull()) {
            library.path = platform::Paths::standardizedPath(url);
        } else if (!ErrorCustom::isSpecificWithCode(
                       resolveError, ErrorCustom::SpecificCode::BookmarkNotResolved)) {
            QLM_ERROR(QStringLiteral("failed to get URL from bookmark data."));
            platform::setError(error, resolveError);
            return false;
        }
        libraries.append(library);
    }
    // Up to here an entry has either been appended or ended the method, so the counts agree;
    // filtering starts only below.
    QLM_ASSERT(libraries.size() == entries->size(), QStringLiteral("count mismatch"));
    const QString folder = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(error);
    if (folder.isEmpty()) {
        QLM_ERROR(QStringLiteral("unable to obtain libraries folder."));
        return false;
    }
    // Those are listed with the libraries of the Libraries folder already.
    libraries.removeIf([&folder](const Library &library) {
        // A reference without a path cannot be compared with the folder and therefore stays
        // listed.
        return !library.path.isEmpty() && StringQLMPath::isAccessibleFromPath(library.path, folder);
    });
    // Positions are counted after the filtering, so the shortcuts have no gaps: if the first of
    // four entries is dropped, the second gets Ctrl+Alt+1.
    for (qsizetype i = 0; i < libraries.size(); ++i) {
        QAction *item = newLibraryItem(libraries.at(i).name, libraries.at(i).data);
        item->setShortcut(numberedShortcut(int(i), Qt::ControlModifier | Qt::AltModifier));
        m_fileMenu->addAction(item);
    }
    *numberOfItemsAdded = int(libraries.size());
    return true;
}

void TVKFileMenuDelegate::menuItemClicked(QObject *sender)
{
    auto *item = qobject_cast<QAction *>(sender);
    QLM_ASSERT(item, QStringLiteral("menu item expected"));
    const QVariant represented = item->data();
    // The type of the item's data decides: a QUrl is opened directly, bookmark data has to be
    // resolved first.
    if (represented.typeId() == QMetaType::QUrl) {
        openLibraries({represented.toUrl().toLocalFile()});
        return;
    }
    QLM_ASSERT(represented.typeId() == QMetaType::QByteArray, QStringLiteral("data expected"));
    const QByteArray data = represented.toByteArray();
    platform::Error error;
    // The bookmark is resolved again at the click, because the library may have moved or vanished
    // since the menu was built.
    const QString url = UrlBookmarkData::urlFromBookmarkData(data, nullptr, &error);
    if (!url.isNull()) {
        // Access is started before opening and stopped after the call returns. A failed start
        // returns early, so stopAccessingLibrary runs only after a successful start.
        if (!TVKLibraryRegistryFile::startAccessingLibrary(url)) {
            QLM_ERROR(u"Unable to start accessing URL: " + url);
            AlertCustom::genericShouldNotHaveOccurredModalAlert();
            return;
        }
        openLibraries({url});
        TVKLibraryRegistryFile::stopAccessingLibrary(url);
        return;
    }
    // Only a bookmark that does not resolve means that the library is gone and leads to the
    // question below; other errors must not offer to delete the reference.
    if (!ErrorCustom::isSpecificWithCode(error, ErrorCustom::SpecificCode::BookmarkNotResolved)) {
        QLM_ERROR(u"failed to get URL from bookmark data. Error: " + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    platform::Alert alert;
    alert.messageText = QStringLiteral("Library not found");
    alert.informativeText
        = QStringLiteral("The library %1 could not be found. Would you like to delete the "
                         "reference to it from the File menu?")
              .arg(AlertCustom::quoted(item->property(kLibraryNameProperty).toString()));
    alert.buttonTitles = {QStringLiteral("Cancel"), QStringLiteral("Delete Reference")};
    // The second button is "Delete Reference", so the order of buttonTitles matters here; with
    // another answer the reference stays.
    if (platform::Alerts::runModalNestedEventLoop(alert) != platform::AlertSecondButtonReturn) {
        return;
    }
    platform::Error removeError;
    // The entry is identified by its bookmark data, not by its name, as two libraries may bear the
    // same name.
    if (!TVKFileLibrariesFileGlobal::removeFromFileLibrariesFileItemWithData(data, &removeError)) {
        QLM_ERROR(u"Unable to delete library from file-libraries. Error: "
                  + removeError.description());
        // A full or read-only disk keeps the list as it was: the reference stays, and the user
        // can try again once the disk lets the list be written.
        if (!ErrorCustom::isCauseOutsideProgram(removeError)) {
            AlertCustom::genericShouldNotHaveOccurredModalAlert();
            return;
        }
        AlertCustom::modalAlertWithMessage(
            QStringLiteral("Reference not deleted"),
            AlertCustom::failureText(
                QStringLiteral("The reference to %1 could not be deleted from the File menu.")
                    .arg(AlertCustom::quoted(item->property(kLibraryNameProperty).toString())),
                ErrorCustom::causeSentence(removeError, QStringLiteral("list of libraries"),
                                           ErrorCustom::Access::Write)));
    }
}
