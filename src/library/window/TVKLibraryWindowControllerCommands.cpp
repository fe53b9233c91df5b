// The commands of TVKLibraryWindowController: the library menu's and the toolbar menu's commands
// by action name, their validation, and the commands carried out by the window itself (the lists
// in the library menu, Reveal, Name, new lists).

#include "library/window/TVKLibraryWindowController.h"

#include "actions/list/TVKInnerLibraryMiscItemWeakHelper.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/name/TVKLibraryNameHelper.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "library/window/TVKLibraryMenuDelegate.h"
#include "library/window/TVKLibraryWindow.h"
#include "library/window/TVKLibraryWindowCommandsInterface.h"
#include "library/window/TVKLibraryWindowDelegate.h"
#include "platform/Log.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/Workspace.h"
#include "storage/AlertCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// The library's folder could not be found, or one of Tamsel's lists of libraries (kept in its own
// data folder) could not be read or written: a full disk, a home that cannot be written, a damaged
// list. Nothing was changed.
AlertCustom::Failure listsFailure(const QString &message, const platform::Error &error,
                                  const QString &subject)
{
    AlertCustom::Failure failure;
    failure.message = message;
    failure.error = error;
    failure.subject = subject;
    failure.advice = u"Nothing was changed; try again once the cause is mended."_s;
    return failure;
}

} // namespace

// Resolves the library's folder, then makes exactly one change to the list: remove when the menu
// item was shown checked, add otherwise. The caller supplies the matching pair of functions, so
// both have to work on the same list. A failure at any step is logged and shown in an alert, and
// the method returns nothing that would tell the caller about it.
void TVKLibraryWindowController::toggleLibraryInList(
    QAction *sender, bool (*remove)(const QString &url, platform::Error *error),
    bool (*add)(const QString &url, platform::Error *error), const QString &listName)
{
    // Taken before the first step that can fail, since all three alerts below name the library.
    // Without a window the title is simply empty.
    const QString library
        = AlertCustom::theLibrary(window() ? window()->windowTitle() : QString(), true);
    platform::Error error;
    // The tracker brings the address up to date first, so the lists are given where the folder is
    // now. An empty address means failure, with the reason in error.
    const QString url = libraryFolderTracker()->currentUrlAfterUpdatingWithError(&error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain library URL. Error: "_s + error.description());
        AlertCustom::failureModalAlert(
            listsFailure(u"%1 could not be found."_s.arg(library), error, u"library"_s));
        return;
    }
    QLM_ASSERT(sender, u"invalid class"_s);
    // Only the wording of the alerts depends on this. Exactly "startup-libraries" gives the
    // start-up wording, and any other name, such as "file-libraries", gives the File menu's, so a
    // third list would need its own case here. The log messages use the raw name.
    const QString list = listName == u"startup-libraries"_s ? u"the libraries opened at start-up"_s
                                                            : u"the File menu"_s;
    // The check mark has flipped already: the state that the menu showed decides.
    if (TVKLibraryMenuDelegate::stateWhenShown(sender)) {
        // Example: the item was shown checked and the click has cleared it. isChecked() would now
        // say false and lead to a second add, while the remembered state is true and leads here,
        // to the removal.
        if (!remove(url, &error)) {
            QLM_ERROR(u"Unable to remove library from "_s + listName + u". Error: "_s
                      + error.description());
            AlertCustom::failureModalAlert(
                listsFailure(u"%1 could not be removed from %2."_s.arg(library, list), error,
                             u"list of libraries"_s));
        }
        // Leaves after a failed removal as well as a successful one; going on would add the
        // library straight back.
        return;
    }
    if (!add(url, &error)) {
        QLM_ERROR(u"Unable to add library to "_s + listName + u". Error: "_s + error.description());
        AlertCustom::failureModalAlert(listsFailure(
            u"%1 could not be added to %2."_s.arg(library, list), error, u"list of libraries"_s));
    }
}

void TVKLibraryWindowController::libraryOpenAtStartup(QAction *sender)
{
    toggleLibraryInList(sender,
                        &TVKStartupLibrariesFileGlobal::removeFromStartupLibrariesFileLibraryAtUrl,
                        &TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl,
                        u"startup-libraries"_s);
}

void TVKLibraryWindowController::libraryShowInFileMenu(QAction *sender)
{
    toggleLibraryInList(
        sender, &TVKFileLibrariesFileGlobal::removeFromFileLibrariesFileLibraryAtUrl,
        &TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl, u"file-libraries"_s);
}

// Like the list commands, this asks the tracker for the current folder first and stops with an
// alert if there is none. Success here only means that the request was handed over; what could not
// be shown arrives in the callback.
void TVKLibraryWindowController::libraryRevealInFinder()
{
    platform::Error error;
    const QString url = libraryFolderTracker()->currentUrlAfterUpdatingWithError(&error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain library URL. Error: "_s + error.description());
        AlertCustom::failureModalAlert(
            listsFailure(u"%1 could not be found."_s.arg(AlertCustom::theLibrary(
                             window() ? window()->windowTitle() : QString(), true)),
                         error, u"library"_s));
        return;
    }
    // The file manager answers later; a reveal that showed nothing says so on this window, as
    // the list's Show in File Manager does.
    const QPointer<TVKLibraryWindowController> guard(this);
    platform::widgets::Workspace::activateFileViewerSelectingPath(
        url, [guard](const QList<platform::widgets::Workspace::OpenResult> &notShown) {
            // Two separate conditions: the guard is null once the controller is destroyed, while a
            // closed controller may still exist for a time. In both cases there is no window left
            // on which to report.
            if (guard && !guard->m_closed) {
                TVKInnerLibraryMiscItemWeakHelper::tellFilesNotReached(
                    guard->window(), notShown, TVKInnerLibraryMiscItemWeakHelper::Reach::Show);
            }
        });
}

void TVKLibraryWindowController::libraryName()
{
    if (m_libraryNameHelper && !m_closed) {
        m_libraryNameHelper->showNameSheetWithNewLibrary(false);
    }
}

namespace {

using Action = void (*)(TVKLibraryWindowController *controller);

// The window's commands by action name.
const QHash<QString, Action> &windowActions()
{
    using C = TVKLibraryWindowController;
    // Built on the first call and shared by all library windows, so an entry must not hold
    // anything of one window: the controller comes in as the argument. The lambdas capture
    // nothing, which is what lets them convert to the plain function pointer Action. A key has to
    // match the menu item's action name letter for letter, and the same spelling is used in the
    // two sets below and in validateAction.
    static const QHash<QString, Action> actions{
        {u"libraryImportFiles"_s, [](C *c) { c->libraryImportFiles(); }},
        {u"libraryNewList"_s, [](C *c) { c->libraryNewList(); }},
        {u"libraryNewSmartList"_s, [](C *c) { c->libraryNewSmartList(); }},
        {u"libraryNewListFolder"_s, [](C *c) { c->libraryNewListFolder(); }},
        {u"libraryEditSmartList"_s,
         [](C *c) { TVKLibraryWindowCommandsInterface::shared()->libraryEditSmartList(c); }},
        {u"libraryName"_s, [](C *c) { c->libraryName(); }},
        {u"libraryLocation"_s,
         [](C *c) { TVKLibraryWindowCommandsInterface::shared()->libraryLocation(c); }},
        {u"libraryShowFoldersSheet"_s,
         [](C *c) { TVKLibraryWindowCommandsInterface::shared()->showFoldersSheet(c); }},
        {u"libraryShowAttributesSheet"_s,
         [](C *c) { TVKLibraryWindowCommandsInterface::shared()->showAttributesSheet(c); }},
        {u"libraryShowTypesSheet"_s,
         [](C *c) { TVKLibraryWindowCommandsInterface::shared()->showTypesSheet(c); }},
        {u"libraryDelete"_s,
         [](C *c) {
             TVKLibraryWindowCommandsInterface::shared()
                 ->deleteAndCloseLibraryAfterPotentiallyShowingSheet(c);
         }},
        {u"libraryShowInFileMenu"_s,
         [](C *c) {
             // The toggle needs the menu item itself, because the state shown on it decides
             // between adding and removing. Without a menu delegate there is no such item and the
             // command does nothing.
             if (TVKLibraryMenuDelegate *menu = TVKLibraryMenuDelegate::shared()) {
                 c->libraryShowInFileMenu(menu->showInFileMenuMenuItem());
             }
         }},
        {u"libraryOpenAtStartup"_s,
         [](C *c) {
             if (TVKLibraryMenuDelegate *menu = TVKLibraryMenuDelegate::shared()) {
                 c->libraryOpenAtStartup(menu->openAtStartupMenuItem());
             }
         }},
        {u"libraryRevealInFinder"_s, [](C *c) { c->libraryRevealInFinder(); }},
        {u"iconAndTextMenuItem"_s,
         [](C *c) { c->libraryToolbarHelper()->handleIconAndTextMenuItem(); }},
        {u"iconOnlyMenuItem"_s, [](C *c) { c->libraryToolbarHelper()->handleIconOnlyMenuItem(); }},
        {u"textOnlyMenuItem"_s, [](C *c) { c->libraryToolbarHelper()->handleTextOnlyMenuItem(); }},
        {u"hideToolbarMenuItem"_s,
         [](C *c) { c->libraryToolbarHelper()->handleHideToolbarMenuItem(); }},
        {u"useSmallSizeMenuItem"_s,
         [](C *c) { c->libraryToolbarHelper()->handleUseSmallSizeMenuItem(); }},
        {u"performFindPanelAction"_s,
         [](C *c) { c->libraryToolbarHelper()->showToolbarIfHiddenAndBringFocusToSearchField(); }},
    };
    return actions;
}

// The commands that parts of the program built elsewhere carry out, and validate.
bool isDelegatedCommand(const QString &action)
{
    // Each name here also has an entry in windowActions. That table runs the command; this set
    // only sends its validation to the commands interface.
    static const QSet<QString> delegated{
        u"libraryEditSmartList"_s,       u"libraryLocation"_s,       u"libraryShowFoldersSheet"_s,
        u"libraryShowAttributesSheet"_s, u"libraryShowTypesSheet"_s, u"libraryDelete"_s,
    };
    return delegated.contains(action);
}

// The commands that leave the library's content alone, and so serve while it is being loaded.
bool servesWhileLoading(const QString &action)
{
    // performAction and validateAction both ask this set, so what is disabled while loading is
    // also refused when triggered. A new command that is not listed is off during loading.
    static const QSet<QString> serving{
        u"libraryShowInFileMenu"_s, u"libraryOpenAtStartup"_s, u"libraryRevealInFinder"_s,
        u"iconAndTextMenuItem"_s,   u"iconOnlyMenuItem"_s,     u"textOnlyMenuItem"_s,
        u"hideToolbarMenuItem"_s,   u"useSmallSizeMenuItem"_s,
    };
    return serving.contains(action);
}

} // namespace

bool TVKLibraryWindowController::respondsToAction(const QString &action) const
{
    // Undo and Redo belong to the window's delegate, which knows the library's undo manager.
    return windowActions().contains(action)
        || (m_windowDelegate && m_windowDelegate->respondsToAction(action));
}

// The order of the checks matters. A closed window does nothing at all; the delegate's actions
// come next and so are not held back by loading; only then do the loading rule and the table
// apply.
void TVKLibraryWindowController::performAction(const QString &action)
{
    if (m_closed) {
        return;
    }
    if (m_windowDelegate && m_windowDelegate->respondsToAction(action)) {
        m_windowDelegate->performAction(action);
        return;
    }
    // A shortcut's command that its menu shows disabled does nothing either.
    if (m_loading && !servesWhileLoading(action)) {
        return;
    }
    // An unknown name gives a null function pointer from value(), so it is ignored.
    if (const Action perform = windowActions().value(action)) {
        perform(this);
    }
}

// Does two jobs: it returns whether the command is enabled, and for the toolbar items it also sets
// the check mark.
bool TVKLibraryWindowController::validateAction(const QString &action, QAction *menuItem) const
{
    if (m_windowDelegate && m_windowDelegate->respondsToAction(action)) {
        return !m_closed && m_windowDelegate->validateAction(action, menuItem);
    }
    // Runs before the closed and loading checks below, so the marks are right even on an item that
    // ends up disabled.
    if (menuItem && m_libraryToolbarHelper && m_libraryToolbarHelper->toolbar()) {
        const QToolBar *toolbar = m_libraryToolbarHelper->toolbar();
        const quint64 mode = TVKLibraryToolbarHelper::displayMode(toolbar);
        if (action == u"iconAndTextMenuItem"_s) {
            // Defined as neither of the other two modes, so one of the three display items is
            // checked whatever mode the toolbar reports.
            menuItem->setChecked(mode != TVKLibraryToolbarHelper::DisplayModeIconOnly
                                 && mode != TVKLibraryToolbarHelper::DisplayModeLabelOnly);
        } else if (action == u"iconOnlyMenuItem"_s) {
            menuItem->setChecked(mode == TVKLibraryToolbarHelper::DisplayModeIconOnly);
        } else if (action == u"textOnlyMenuItem"_s) {
            menuItem->setChecked(mode == TVKLibraryToolbarHelper::DisplayModeLabelOnly);
        } else if (action == u"hideToolbarMenuItem"_s) {
            // isHidden() is true only for a toolbar that was itself hidden. Testing for not
            // visible would also check the item whenever the whole window is not on screen.
            menuItem->setChecked(toolbar->isHidden());
        } else if (action == u"useSmallSizeMenuItem"_s) {
            menuItem->setChecked(TVKLibraryToolbarHelper::sizeMode(toolbar)
                                 == TVKLibraryToolbarHelper::SizeModeSmall);
        }
    }
    // Example while loading: libraryNewList gives false here, while libraryRevealInFinder is in
    // the serving set and goes on to true.
    if (m_closed || (m_loading && !servesWhileLoading(action))) {
        return false;
    }
    // validateCommand is handed a non-const controller, while validation itself is const.
    auto *self = const_cast<TVKLibraryWindowController *>(this);
    // An extra condition, not a final answer: with a smart list selected in the sidebar the
    // command still goes through the delegated validation below.
    if (action == u"libraryEditSmartList"_s) {
        const auto *inner = qobject_cast<const TVKInnerLibraryViewController *>(
            m_innerLibraryViewController.get());
        if (!inner || !inner->selectedSmartListItemInSidebar()) {
            return false;
        }
    }
    if (isDelegatedCommand(action)) {
        return TVKLibraryWindowCommandsInterface::shared()->validateCommand(self, action);
    }
    // Names that the window does not know get here too; respondsToAction is what tells whether a
    // command belongs to it.
    return true;
}

// Appends to m_toolbarMenu, which must exist by now, without clearing it, so a second call would
// double the items.
void TVKLibraryWindowController::buildToolbarMenu()
{
    struct Item
    {
        QString title;
        QString action;
        bool separatorBefore;
    };
    // The separators form three groups: the display modes, the size and the hiding. The modes are
    // not in an action group; their marks exclude each other only through validateAction.
    const Item items[] = {
        {u"Icon and Text"_s, u"iconAndTextMenuItem"_s, false},
        {u"Icon Only"_s, u"iconOnlyMenuItem"_s, false},
        {u"Text Only"_s, u"textOnlyMenuItem"_s, false},
        {u"Use Small Size"_s, u"useSmallSizeMenuItem"_s, true},
        {u"Hide Toolbar"_s, u"hideToolbarMenuItem"_s, true},
    };
    // The lambdas below outlive this call, so they hold a guarded copy, which turns null when the
    // window is destroyed.
    const QPointer<TVKLibraryWindow> window = m_window;
    for (const Item &item : items) {
        if (item.separatorBefore) {
            m_toolbarMenu->addSeparator();
        }
        QAction *menuItem = m_toolbarMenu->addAction(item.title);
        menuItem->setObjectName(item.action);
        // Needed for the marks that validateAction sets, as an action that is not checkable shows
        // none.
        menuItem->setCheckable(true);
        platform::widgets::ActionRouter::bindItem(menuItem, item.action,
                                                  [window]() -> QWidget * { return window; });
    }
    platform::widgets::ActionRouter::validateItemsOnShow(m_toolbarMenu);
}

// This and the two commands below do nothing until the inner controller exists. The closed and
// loading checks are made in performAction, so a direct call skips them.
void TVKLibraryWindowController::libraryNewList()
{
    if (m_innerLibraryViewController) {
        m_innerLibraryViewController->addNewRegularListInSidebar();
    }
}

void TVKLibraryWindowController::libraryNewSmartList()
{
    if (m_innerLibraryViewController) {
        m_innerLibraryViewController->addNewSmartListInSidebar();
    }
}

void TVKLibraryWindowController::libraryNewListFolder()
{
    if (m_innerLibraryViewController) {
        m_innerLibraryViewController->addNewListFolderInSidebar();
    }
}
