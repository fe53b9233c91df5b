/*
 * Brings the Library menu's items up to date each time the menu is about to show. The responder
 * for the reveal action supplies the library, whose folder then decides the Delete title, the two
 * check marks and which items are visible. While the menu is open, an event filter follows the Alt
 * key for the reveal item. A failed lookup ends the update at that point and sets a flag, and the
 * alert it calls for waits until the menu hides.
 */
#include "library/window/TVKLibraryMenuDelegate.h"

#include "library/window/TVKLibraryWindowCommandsInterface.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/Modifiers.h"
#include "platform/widgets/WindowEvents.h"
#include "storage/AlertCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/filesystem/StringQLMPath.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// Holds the check mark as the menu showed it. Qt flips a checkable action before it emits
// triggered, so a command handler that read isChecked() would get the new state, not the one the
// user clicked on.
constexpr const char *kStateWhenShownProperty = "tamselStateWhenShown";

// The Delete item's title with or without the ellipsis that announces a question, keeping the
// title it was given otherwise (its mnemonic among it).
QString deleteTitle(const QAction *item, bool willShowSheet)
{
    // The old ellipsis is removed first, so repeated showings do not pile them up: "Delete…"
    // becomes "Delete", then "Delete…" again if a sheet will show. Just the single character
    // U+2026 is recognised, not three dots.
    QString title = item->text();
    if (title.endsWith(u'\u2026')) {
        title.chop(1);
    }
    return willShowSheet ? title + u'\u2026' : title;
}

QPointer<TVKLibraryMenuDelegate> &sharedDelegate()
{
    // Weak, because the menu owns the delegate as its child: once the menu is gone, shared()
    // answers null instead of a dangling pointer.
    static QPointer<TVKLibraryMenuDelegate> delegate;
    return delegate;
}

} // namespace

TVKLibraryMenuDelegate::TVKLibraryMenuDelegate(QMenu *libraryMenu, QAction *deleteMenuItem,
                                               QAction *revealInFinderMenuItem,
                                               QAction *showInFileMenuMenuItem,
                                               QAction *openAtStartupMenuItem)
    : QObject(libraryMenu)
    , m_libraryMenu(libraryMenu)
    , m_deleteMenuItem(deleteMenuItem)
    , m_revealInFinderMenuItem(revealInFinderMenuItem)
    , m_showInFileMenuMenuItem(showInFileMenuMenuItem)
    , m_openAtStartupMenuItem(openAtStartupMenuItem)
{
    // Both items are used at once, so they must not be null. Checkable has to be set, since
    // setChecked() has no effect on an action that is not.
    showInFileMenuMenuItem->setCheckable(true);
    openAtStartupMenuItem->setCheckable(true);
    connect(libraryMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_libraryMenu); });
    connect(libraryMenu, &QMenu::aboutToHide, this, [this] { showPendingAlertLater(); });
    // Alt pressed or released while the menu is open shows or hides the alternate.
    libraryMenu->installEventFilter(this);
    // The delegate made last becomes the shared one.
    sharedDelegate() = this;
}

TVKLibraryMenuDelegate::~TVKLibraryMenuDelegate() = default;

TVKLibraryMenuDelegate *TVKLibraryMenuDelegate::shared()
{
    return sharedDelegate().data();
}

TVKLibraryWindowController *TVKLibraryMenuDelegate::frontmostLibraryWindowController()
{
    TVKLibraryWindowController *controller
        = TVKLibraryWindowController::libraryWindowControllerOfWindow(
            platform::widgets::WindowEvents::mainWindow());
    return controller && !controller->isClosed() ? controller : nullptr;
}

bool TVKLibraryMenuDelegate::stateWhenShown(const QAction *item)
{
    const QVariant shown = item->property(kStateWhenShownProperty);
    // Before the first update the property is not set, and the action's own state serves instead.
    return shown.isValid() ? shown.toBool() : item->isChecked();
}

void TVKLibraryMenuDelegate::setItemChecked(QAction *item, bool checked)
{
    // The mark and the property change together. Calling setChecked() directly on the item would
    // leave stateWhenShown() with an old answer.
    item->setChecked(checked);
    item->setProperty(kStateWhenShownProperty, checked);
}

void TVKLibraryMenuDelegate::setRevealItemAlternate(bool alternate)
{
    m_revealIsAlternate = alternate;
    // Covers an Alt key already held when the menu opens, for which the filter sees no new press.
    // Later changes come through eventFilter().
    m_revealInFinderMenuItem->setVisible(!alternate
                                         || platform::widgets::Modifiers::isOptionKeyHeld());
}

bool TVKLibraryMenuDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Acts just while the reveal item is an alternate; otherwise releasing Alt would hide an item
    // that should stay visible. The event is passed on in each case, so the menu still handles the
    // key.
    if (watched == m_libraryMenu && m_revealIsAlternate && m_revealInFinderMenuItem
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Alt) {
        m_revealInFinderMenuItem->setVisible(event->type() == QEvent::KeyPress);
    }
    return QObject::eventFilter(watched, event);
}

void TVKLibraryMenuDelegate::showPendingAlertLater()
{
    if (!m_alertPending) {
        return;
    }
    // Cleared before the alert is queued, so one failed update gives one alert, and the next
    // closing of the menu is quiet.
    m_alertPending = false;
    // After the menu's own closing: no modal loop runs while a menu shows or closes.
    platform::Dispatch::mainAsync(this,
                                  [] { AlertCustom::genericShouldNotHaveOccurredModalAlert(); });
}

void TVKLibraryMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    QLM_ASSERT(menu && menu == m_libraryMenu, u"invalid menu"_s);
    platform::widgets::ActionResponder *responder
        = platform::widgets::ActionRouter::targetForAction(u"libraryRevealInFinder"_s);
    // With no library to act on, the reveal and file menu items are hidden and the startup mark is
    // cleared. The alternate flag is reset too, or Alt would bring the reveal item back.
    if (!responder) {
        m_deleteMenuItem->setText(deleteTitle(m_deleteMenuItem, true));
        m_revealIsAlternate = false;
        m_revealInFinderMenuItem->setVisible(false);
        m_showInFileMenuMenuItem->setVisible(false);
        setItemChecked(m_openAtStartupMenuItem, false);
        return;
    }
    auto *target = dynamic_cast<TVKLibraryWindowController *>(responder);
    QLM_ASSERT(target, u"invalid class"_s);
    platform::Error error;
    const QString url = target->libraryFolderTracker()->currentUrlAfterUpdatingWithError(&error);
    // The items keep the titles, marks and visibility of the previous showing, because nothing has
    // been changed yet. Each later failure keeps what was set before it and leaves the rest as it
    // was.
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain library url. Error: "_s + error.description());
        m_alertPending = true;
        return;
    }

    bool willShowSheet = false;
    // A window whose inner controller is not made yet skips the question, so Delete appears
    // without an ellipsis.
    if (target->innerLibraryViewController()) {
        QString willShowError;
        if (!TVKLibraryWindowCommandsInterface::shared()->libraryDeletionWillShowSheet(
                target, &willShowSheet, &willShowError)) {
            QLM_ERROR(u"Could not get will show status. Error: "_s + willShowError);
            m_alertPending = true;
            return;
        }
    }
    m_deleteMenuItem->setText(deleteTitle(m_deleteMenuItem, willShowSheet));

    bool inStartupList = false;
    // The return value tells whether the list could be consulted, and the answer itself comes
    // through the bool. False is therefore a failure, not "not in the list".
    if (!TVKStartupLibrariesFileGlobal::exists(&inStartupList, url, &error)) {
        QLM_ERROR(u"Unable to determine startup status"_s);
        m_alertPending = true;
        return;
    }
    setItemChecked(m_openAtStartupMenuItem, inStartupList);

    const QString librariesFolder
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(&error);
    if (librariesFolder.isEmpty()) {
        QLM_ERROR(u"Unable to obtain libraries folder. Error: "_s + error.description());
        m_alertPending = true;
        return;
    }
    // A library inside the application's own libraries folder gets the reveal item as an Alt
    // alternate and no file menu item. The check mark of that hidden item is not refreshed.
    if (StringQLMPath::isAccessibleFromPath(url, librariesFolder)) {
        setRevealItemAlternate(true);
        m_showInFileMenuMenuItem->setVisible(false);
        return;
    }
    // For a library kept elsewhere both items are shown outright. This comes before the lookup, so
    // they are visible even if the lookup fails, with the file menu mark as it was.
    setRevealItemAlternate(false);
    m_showInFileMenuMenuItem->setVisible(true);
    bool inFileList = false;
    if (!TVKFileLibrariesFileGlobal::exists(&inFileList, url, &error)) {
        QLM_ERROR(u"Unable to check if library exists in file-libraries. Error: "_s
                  + error.description());
        m_alertPending = true;
        return;
    }
    setItemChecked(m_showInFileMenuMenuItem, inFileList);
}
