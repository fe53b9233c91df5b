// The inner library controller's editor sheets (library folders, custom attributes, file types,
// the smart-list editor), what follows their ends, and the deletion of the whole library.

#include "library/inner/TVKInnerLibraryViewController.h"

#include "companion/QLMUuid.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKItemKeys.h"
#include "companion/TVKStringItemFilter.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Alert.h"
#include "platform/Bookmark.h"
#include "platform/Log.h"
#include "platform/UndoManager.h"
#include "platform/widgets/Sheet.h"
#include "platform/widgets/Workspace.h"
#include "sheets/TVKAttributesSheetWindowController.h"
#include "sheets/TVKFoldersSheetWindowController.h"
#include "sheets/TVKTypesSheetWindowController.h"
#include "sheets/smartlist/TVKSmartListSheetWindowController.h"
#include "storage/AlertCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/types/TVKTypesSheetInfo.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/WindowQLMSheetScreenFit.h"
#include "storage/widgets/WindowYUpFrame.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"
#include "views/list/TVKListViewControllerInterface.h"
#include "views/rightpane/TVKRightPaneViewControllerInterface.h"

#include <QDialog>
#include <QMainWindow>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

TVKInnerLibraryViewController::SmartListSheetStandIn &smartListSheetStandIn()
{
    static TVKInnerLibraryViewController::SmartListSheetStandIn standIn;
    return standIn;
}

// The registry lists that held a library before its deletion took it out of them.
struct RegistryMembership
{
    bool fileLibraries = false;
    bool startupLibraries = false;
};

// A library that could not be removed is still there: it goes back into the lists it was in, so
// that the File menu and the next launch find it as before.
void putBackIntoRegistryLists(const QString &url, const RegistryMembership &membership)
{
    platform::Error error;
    if (membership.fileLibraries
        && !TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(url, &error)) {
        QLM_ERROR(u"Unable to add library to file-libraries. Error: "_s + error.description());
    }
    if (membership.startupLibraries
        && !TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(url, &error)) {
        QLM_ERROR(u"Unable to add library to startup-libraries. Error: "_s + error.description());
    }
}

// The library could not go to the Trash: it is closed, where it was, and listed as before.
AlertCustom::Failure notTrashedFailure(const QString &libraryName, const platform::Error &error,
                                       const QString &reason = {})
{
    AlertCustom::Failure failure;
    failure.message
        = u"%1 could not be moved to the Trash."_s.arg(AlertCustom::theLibrary(libraryName, true));
    failure.error = error;
    failure.advice = (reason.isEmpty() ? QString() : reason + u' ')
        + u"It was closed and stays where it was; the File menu lists it as before."_s;
    return failure;
}

// The library could not be deleted before anything changed: it stays open, where it was.
AlertCustom::Failure notDeletedFailure(const QString &libraryName, const platform::Error &error,
                                       bool registry = false)
{
    AlertCustom::Failure failure;
    failure.message = u"%1 could not be deleted."_s.arg(AlertCustom::theLibrary(libraryName, true));
    failure.error = error;
    if (registry) {
        // The File menu's and the start-up lists live in Tamsel's own data folder.
        failure.subject = u"list of libraries"_s;
    }
    failure.advice = u"Nothing was changed; the library stays open."_s;
    return failure;
}

// The end of a deletion to the Trash, after the library was closed: its window controller, and
// with it the inner controller, may be gone by now, so only what was taken before the close is
// used.
void moveClosedLibraryToTrash(const QString &url, const QByteArray &bookmarkData,
                              const RegistryMembership &membership, const QString &libraryName)
{
    platform::Error error;
    const QString resolved = UrlBookmarkData::urlFromBookmarkData(bookmarkData, nullptr, &error);
    if (resolved.isEmpty()) {
        QLM_ERROR(u"Unable to obtain library URL. Error: "_s + error.description());
        putBackIntoRegistryLists(url, membership);
        AlertCustom::failureModalAlert(notTrashedFailure(
            libraryName, error, u"Tamsel could no longer find it after it was closed."_s));
        return;
    }
    if (!platform::Bookmark::startAccessingSecurityScopedResource(resolved)) {
        QLM_ERROR(u"Unable to start accessing URL."_s);
        putBackIntoRegistryLists(resolved, membership);
        AlertCustom::failureModalAlert(notTrashedFailure(libraryName, {}));
        return;
    }
    const QList<platform::widgets::Workspace::RecycleResult> results
        = platform::widgets::Workspace::recycle({resolved});
    platform::Bookmark::stopAccessingSecurityScopedResource(resolved);
    if (results.size() == 1 && results.constFirst().recycled) {
        return;
    }
    const QString reason = results.isEmpty() ? QString() : results.constFirst().error;
    QLM_ERROR(u"Unable to trash library: "_s + resolved + u"\nError: "_s + reason);
    putBackIntoRegistryLists(resolved, membership);
    // The Trash's own reason, as a sentence.
    QString sentence = reason.trimmed();
    if (!sentence.isEmpty() && !sentence.endsWith(u'.')) {
        sentence += u'.';
    }
    if (!sentence.isEmpty()) {
        sentence[0] = sentence.at(0).toUpper();
    }
    AlertCustom::failureModalAlert(notTrashedFailure(libraryName, {}, sentence));
}

} // namespace

QDialog *TVKInnerLibraryViewController::windowController() const
{
    return m_windowController.data();
}

void TVKInnerLibraryViewController::setSmartListSheetStandInForTesting(
    SmartListSheetStandIn standIn)
{
    smartListSheetStandIn() = std::move(standIn);
}

void TVKInnerLibraryViewController::verticallyFitSheetToScreenOfWindow(QWidget *sheet,
                                                                       const QWidget *parentWindow)
{
    if (!sheet || !parentWindow) {
        return;
    }
    // Showing a window that was never sized gives it its size hint; the fit starts from that.
    if (!sheet->testAttribute(Qt::WA_Resized)) {
        sheet->adjustSize();
    }
    const std::optional<YUpRect> visible = WindowYUpFrame::screenVisibleFrame(parentWindow);
    if (!visible) {
        return;
    }
    const double fitted = WindowQLMSheetScreenFit::verticallyFittedSheetContentViewHeight(
        sheet->height(), WindowYUpFrame::titleBarAndToolbarHeight(parentWindow), visible->height);
    // resize() sets the client area: the frame allowance stays as it is.
    sheet->resize(sheet->width(), std::max(0, int(std::floor(fitted))));
    sheet->update();
}

void TVKInnerLibraryViewController::beginEditorSheet(
    QDialog *sheet, const std::function<void(int returnCode)> &ended)
{
    QWidget *window = m_libraryWindowController ? m_libraryWindowController->window() : nullptr;
    if (!window) {
        delete sheet;
        return;
    }
    m_windowController = sheet;
    verticallyFitSheetToScreenOfWindow(sheet, window);
    const QPointer<TVKInnerLibraryViewController> self(this);
    const QPointer<QDialog> guard(sheet);
    platform::widgets::Sheet::begin(window, sheet, [self, guard, ended](int returnCode) {
        if (guard) {
            guard->hide();
        }
        if (self && ended) {
            ended(returnCode);
        }
        if (self && self->m_windowController == guard) {
            self->m_windowController.clear();
        }
        // The dialog is finishing its own done(): it goes at the next turn.
        if (guard) {
            guard->deleteLater();
        }
    });
}

void TVKInnerLibraryViewController::showFoldersSheet()
{
    if (m_windowController) {
        QLM_WARNING(u"A sheet is shown already."_s);
        return;
    }
    platform::Error error;
    std::unique_ptr<TVKFoldersSheetWindowController> sheet
        = TVKFoldersSheetWindowController::initWithInnerLibraryViewController(this, &error);
    if (!sheet) {
        QLM_ERROR(u"Unable to initialize window controller. Error: "_s + error.description());
        // Only a file that is damaged is worth replacing: one that cannot be reached now (a
        // refused permission, a library folder gone) holds every library folder still.
        AlertCustom::failureModalAlert(AlertCustom::foldersFileFailure(
            libraryName(), error, ErrorCustom::Access::Read,
            ErrorCustom::isDamagedOrForeign(error)
                ? u"Tamsel keeps the file as it is. Put back a good copy of folders.plist, or "
                  u"remove it to start again with no library folders."_s
                : u"Tamsel keeps the file as it is."_s));
        return;
    }
    // The sheet has written folders.plist itself by the time it ends.
    beginEditorSheet(sheet.release(), {});
}

void TVKInnerLibraryViewController::showAttributesSheet()
{
    if (m_windowController) {
        QLM_WARNING(u"A sheet is shown already."_s);
        return;
    }
    auto *sheet = new TVKAttributesSheetWindowController(this);
    const QPointer<TVKInnerLibraryViewController> self(this);
    beginEditorSheet(sheet, [self](int returnCode) {
        if (self) {
            self->attributesSheetEndedWithReturnCode(returnCode);
        }
    });
}

void TVKInnerLibraryViewController::attributesSheetEndedWithReturnCode(int returnCode)
{
    if (returnCode != 0) {
        return;
    }
    if (m_listViewController) {
        m_listViewController->refreshTableColumnsWithRespectToCustomAttributes();
    }
    // Undoing an edit of an attribute that was deleted or retyped would write into a column that
    // is gone or holds values of another type.
    if (platform::UndoManager *undo = undoManager()) {
        undo->removeAllActions();
    }
    if (m_rightPaneViewController) {
        m_rightPaneViewController->refreshEntireAttributesPane();
        m_rightPaneViewController->refreshValuesOfExistingTextFields();
    }
    if (m_innerLibraryStoredSidebarItemsHelper) {
        m_innerLibraryStoredSidebarItemsHelper
            ->removeTypeItemFiltersFromSmartListsThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings();
    }
}

void TVKInnerLibraryViewController::showTypesSheet()
{
    if (m_windowController) {
        QLM_WARNING(u"A sheet is shown already."_s);
        return;
    }
    if (!m_innerLibraryTypesHelper) {
        return;
    }
    platform::Error error;
    TVKTypesSheetInfo info;
    if (!m_innerLibraryTypesHelper->loadAndCacheTypesSheetInfo(&info, &error)) {
        QLM_ERROR(u"Unable to load and cache types sheet info. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::typesFileFailure(
            libraryName(), error, ErrorCustom::Access::Read, u"Tamsel keeps the file as it is."_s));
        return;
    }
    TVKInnerLibraryStoredSidebarItemsHelper *storedItems
        = m_innerLibraryStoredSidebarItemsHelper.get();
    QLM_ASSERT(storedItems, u"helper expected"_s);
    const bool otherIsReferredTo = storedItems->otherTypeGroupIsReferredToInAtLeastOneSmartList();
    const std::optional<QSet<QString>> uuidStrings
        = storedItems
              ->associatedUuidStringsOfItemFiltersInSmartListsThatAreTypeGroupUuidStringsWithError(
                  &error);
    if (!uuidStrings) {
        QLM_ERROR(u"Unable to obtain typeGroupUuidStringsInUseInSmartLists. Error: "_s
                  + error.description());
        AlertCustom::failureModalAlert(AlertCustom::typesFileFailure(
            libraryName(), error, ErrorCustom::Access::Read, u"Tamsel keeps the file as it is."_s));
        return;
    }
    QStringList sortedStrings(uuidStrings->begin(), uuidStrings->end());
    sortedStrings.sort();
    QList<QUuid> uuidsInUse;
    for (const QString &string : std::as_const(sortedStrings)) {
        if (const std::optional<QUuid> uuid = QLMUuid::fromString(string)) {
            uuidsInUse.append(*uuid);
        } else {
            QLM_WARNING(u"Invalid UUID string '"_s + string
                        + u"'. Should never occur. Skipping."_s);
        }
    }
    auto *sheet = new TVKTypesSheetWindowController(info, uuidsInUse, otherIsReferredTo);
    const QPointer<TVKInnerLibraryViewController> self(this);
    const QPointer<TVKTypesSheetWindowController> typesSheet(sheet);
    // Saved before the sheet ends, so that a disk that refuses the file leaves the user's edits in
    // the sheet, as the attributes sheet does.
    sheet->setSaver([self](const TVKTypesSheetInfo &typesSheetInfo) {
        return self && self->saveTypesSheetInfo(typesSheetInfo);
    });
    beginEditorSheet(sheet, [self, typesSheet](int returnCode) {
        if (!self || returnCode != 0 || !typesSheet) {
            return;
        }
        self->typesSheetEndedWithInfo(typesSheet->typesSheetInfo());
    });
}

bool TVKInnerLibraryViewController::saveTypesSheetInfo(const TVKTypesSheetInfo &typesSheetInfo)
{
    if (!m_innerLibraryTypesHelper) {
        return false;
    }
    platform::Error error;
    if (!m_innerLibraryTypesHelper->saveTypesSheetInfo(typesSheetInfo, &error)) {
        QLM_ERROR(u"Unable to save types sheet info. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::typesFileFailure(
            libraryName(), error, ErrorCustom::Access::Write,
            u"Your edits stay in the sheet; press OK again once the library can be written."_s));
        return false;
    }
    return true;
}

void TVKInnerLibraryViewController::typesSheetEndedWithInfo(const TVKTypesSheetInfo &typesSheetInfo)
{
    if (!m_innerLibraryTypesHelper) {
        return;
    }
    platform::Error error;
    // Reading the saved file again refreshes the helper's caches.
    if (!m_innerLibraryTypesHelper->loadAndCacheTypesSheetInfo(nullptr, &error)) {
        QLM_ERROR(u"Unable to load and cache types sheet info. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::typesFileFailure(
            libraryName(), error, ErrorCustom::Access::Read,
            u"The new types were saved; they show once the library is opened again."_s));
        return;
    }
    // The type column shows the new group names.
    if (m_listViewController && m_listViewController->view()) {
        m_listViewController->view()->update();
    }
    if (TVKInnerLibraryStoredSidebarItemsHelper *storedItems
        = m_innerLibraryStoredSidebarItemsHelper.get()) {
        if (typesSheetInfo.extensionsMode) {
            storedItems->removeTypeItemFiltersFromSmartListsThatReferToTheOtherTypeGroup();
        }
        storedItems->removeTypeItemFiltersFromSmartListsThatReferToTypeGroupButHaveInvalidSetup();
        storedItems
            ->removeTypeItemFiltersFromSmartListsThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings();
    }
    // A smart list may have lost conditions, and its type conditions match other files now.
    if (const std::shared_ptr<TVKInnerLibrarySmartListItem> smartList
        = selectedSmartListItemInSidebar()) {
        refreshListForSidebarItem(smartList);
    }
}

void TVKInnerLibraryViewController::showSmartListSheetWithCompoundItemFilter(
    const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter,
    std::function<void(std::shared_ptr<TVKCompoundItemFilter>)> endBlock)
{
    showSmartListSheetWithCompoundItemFilterInsideListFolders(compoundItemFilter, 0,
                                                              std::move(endBlock));
}

void TVKInnerLibraryViewController::showSmartListSheetWithCompoundItemFilterInsideListFolders(
    const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter, int listFolders,
    std::function<void(std::shared_ptr<TVKCompoundItemFilter>)> endBlock)
{
    std::shared_ptr<TVKCompoundItemFilter> filter = compoundItemFilter;
    if (!filter) {
        // A new smart list starts with one condition on the item name.
        filter = std::make_shared<TVKCompoundItemFilter>();
        filter->subfilters().push_back(std::make_shared<TVKStringItemFilter>(TVKItemKeys::name));
    }
    if (smartListSheetStandIn()) {
        const std::shared_ptr<TVKCompoundItemFilter> edited = smartListSheetStandIn()(filter);
        if (endBlock) {
            endBlock(edited);
        }
        return;
    }
    if (m_windowController) {
        QLM_WARNING(u"A sheet is shown already."_s);
        if (endBlock) {
            endBlock(nullptr);
        }
        return;
    }
    QWidget *window = m_libraryWindowController ? m_libraryWindowController->window() : nullptr;
    if (!window) {
        if (endBlock) {
            endBlock(nullptr);
        }
        return;
    }
    auto *sheet = new TVKSmartListSheetWindowController(filter, this, listFolders);
    const QPointer<TVKSmartListSheetWindowController> smartListSheet(sheet);
    beginEditorSheet(sheet, [smartListSheet, endBlock](int returnCode) {
        if (!endBlock) {
            return;
        }
        // 0 is OK; Cancel, Escape and the window's close button end with 1.
        endBlock(returnCode == 0 && smartListSheet ? smartListSheet->compoundItemFilter()
                                                   : nullptr);
    });
    if (smartListSheet) {
        smartListSheet->makeFirstKeyViewFirstResponder();
    }
}

void TVKInnerLibraryViewController::editSmartListItem(
    const std::shared_ptr<TVKInnerLibrarySmartListItem> &smartListItem)
{
    QLM_ASSERT(smartListItem, u"smart list item expected"_s);
    std::weak_ptr<TVKInnerLibrarySmartListItem> weakItem = smartListItem;
    QPointer<TVKInnerLibraryViewController> self(this);
    // Shows the editor on `filter` (none: a new list's) and gives the list what it ends with.
    const auto edit = [self, weakItem](const std::shared_ptr<TVKCompoundItemFilter> &filter) {
        const std::shared_ptr<TVKInnerLibrarySmartListItem> item = weakItem.lock();
        if (!self || !item) {
            return;
        }
        // The sheet refuses a tree too deep to be stored where the list lies.
        const int listFolders = self->m_innerLibraryStoredSidebarItemsHelper
            ? self->m_innerLibraryStoredSidebarItemsHelper->listFoldersAroundStoredItem(item)
            : 0;
        self->showSmartListSheetWithCompoundItemFilterInsideListFolders(
            filter, listFolders,
            [self, weakItem](const std::shared_ptr<TVKCompoundItemFilter> &edited) {
                const std::shared_ptr<TVKInnerLibrarySmartListItem> item = weakItem.lock();
                if (!self || !item || !edited) {
                    return;
                }
                const bool toldUnreadConditions = item->holdsUnreadConditions();
                item->setCompoundItemFilter(edited);
                TVKSidebarViewControllerInterface *sidebar = self->m_sidebarViewController.get();
                if (!sidebar) {
                    return;
                }
                if (toldUnreadConditions) {
                    // Its row's tooltip said that it could not be read.
                    sidebar->reloadSidebar();
                }
                if (sidebar->selectedItem() == item) {
                    self->refreshListForSidebarItem(item);
                } else {
                    // Its selection lists the edited list's items.
                    sidebar->selectItem(item);
                }
            });
    };
    if (!smartListItem->keepsUnreadFilter()) {
        edit(smartListItem->compoundItemFilter());
        return;
    }
    // The editor cannot show a filter it could not read, and its OK would write what it shows
    // over the one that is kept: only a yes lets it replace them, starting afresh.
    QWidget *window = m_libraryWindowController ? m_libraryWindowController->window() : nullptr;
    if (!window) {
        return;
    }
    if (m_windowController) {
        QLM_WARNING(u"A sheet is shown already."_s);
        return;
    }
    platform::Alerts::beginSheet(TVKSmartListSheetWindowController::unreadConditionsQuestion(),
                                 window, [edit](int returnCode) {
                                     if (returnCode == platform::AlertFirstButtonReturn) {
                                         edit(nullptr);
                                     }
                                 });
}

bool TVKInnerLibraryViewController::libraryDeletionWillShowSheet(bool *willShowSheet,
                                                                 platform::Error *error)
{
    QLM_ASSERT(willShowSheet, u"pointer expected"_s);
    TVKInnerLibrarySQLiteItemsFileWeakHelper items(this);
    quint64 count = 0;
    if (!items.itemCount(&count, error)) {
        QLM_ERROR(u"Unable to get item count."_s);
        return false;
    }
    // Stored lists that were never loaded (a library still opening, or one whose lists file
    // could not be read) may exist all the same, and so may entries of another writer's layout
    // that are kept unread: such a library is asked about and goes to the Trash, never removed
    // at once.
    const TVKGeneralSidebarItemProtocol::ChildrenPointer lists = storedSidebarItemsArray();
    const bool unreadEntries = m_innerLibraryStoredSidebarItemsHelper
        && m_innerLibraryStoredSidebarItemsHelper->hasUnreadEntries();
    *willShowSheet
        = count > 0 || !m_storedSidebarItemsLoaded || (lists && !lists->empty()) || unreadEntries;
    return true;
}

void TVKInnerLibraryViewController::deleteAndCloseLibraryAfterPotentiallyShowingSheet()
{
    TVKLibraryWindowController *windowController = m_libraryWindowController.data();
    if (!windowController || windowController->isClosed()) {
        return;
    }
    platform::Error error;
    quint64 count = 0;
    {
        TVKInnerLibrarySQLiteItemsFileWeakHelper items(this);
        if (!items.itemCount(&count, &error)) {
            QLM_ERROR(u"Unable to get item count. Error: "_s + error.description());
            AlertCustom::failureModalAlert(notDeletedFailure(libraryName(), error));
            return;
        }
    }
    bool willShowSheet = false;
    if (!libraryDeletionWillShowSheet(&willShowSheet, &error)) {
        QLM_ERROR(u"Unable to get will show status. Error: "_s + error.description());
        AlertCustom::failureModalAlert(notDeletedFailure(libraryName(), error));
        return;
    }
    if (!willShowSheet) {
        deleteLibraryMovingToTrash(false);
        return;
    }
    platform::Alert alert;
    alert.style = platform::Alert::Style::Critical;
    alert.messageText = u"Delete this library?"_s;
    alert.informativeText = count > 0 ? u"The library will be moved to the Trash. The actual files "
                                        u"referenced by the library will be left alone."_s
                                      : u"The library will be moved to the Trash."_s;
    alert.buttonTitles = {u"Cancel"_s, u"Move to Trash"_s};
    const QPointer<TVKInnerLibraryViewController> self(this);
    platform::Alerts::beginSheet(alert, windowController->window(), [self](int returnCode) {
        switch (returnCode) {
        case platform::AlertFirstButtonReturn:
            break;
        case platform::AlertSecondButtonReturn:
            if (self) {
                self->deleteLibraryMovingToTrash(true);
            }
            break;
        default:
            QLM_ASSERT(false, u"invalid return code"_s);
        }
    });
}

void TVKInnerLibraryViewController::deleteLibraryMovingToTrash(bool trash)
{
    const QPointer<TVKLibraryWindowController> windowController = m_libraryWindowController;
    if (!windowController || windowController->isClosed()) {
        return;
    }
    // Everything that the end needs is taken before anything changes: a failure up to the
    // registry lists leaves the library open and listed as it was.
    platform::Error error;
    const QString url
        = windowController->libraryFolderTracker()->currentUrlAfterUpdatingWithError(&error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain library URL. Error: "_s + error.description());
        AlertCustom::failureModalAlert(notDeletedFailure(libraryName(), error));
        return;
    }
    QByteArray bookmarkData;
    if (trash) {
        bookmarkData = UrlBookmarkData::bookmarkDataWithError(url, &error);
        if (bookmarkData.isEmpty()) {
            QLM_ERROR(u"Unable to create bookmark. Error: "_s + error.description());
            AlertCustom::failureModalAlert(notDeletedFailure(libraryName(), error));
            return;
        }
    }
    RegistryMembership membership;
    TVKFileLibrariesFileGlobal::exists(&membership.fileLibraries, url, nullptr);
    TVKStartupLibrariesFileGlobal::exists(&membership.startupLibraries, url, nullptr);
    if (!TVKFileLibrariesFileGlobal::removeFromFileLibrariesFileLibraryAtUrl(url, &error)) {
        QLM_ERROR(u"Unable to remove library from file-libraries. Error: "_s + error.description());
        AlertCustom::failureModalAlert(notDeletedFailure(libraryName(), error, true));
        return;
    }
    if (!TVKStartupLibrariesFileGlobal::removeFromStartupLibrariesFileLibraryAtUrl(url, &error)) {
        QLM_ERROR(u"Unable to remove library from startup-libraries. Error: "_s
                  + error.description());
        putBackIntoRegistryLists(url, {membership.fileLibraries, false});
        AlertCustom::failureModalAlert(notDeletedFailure(libraryName(), error, true));
        return;
    }
    // The folder goes on purpose: no "Library not found" for it.
    windowController->libraryFolderTracker()->removeFromFilePresenters();

    if (!trash) {
        QString leftOver;
        if (windowController->deleteLibrary(&leftOver)) {
            windowController->closeLibrary();
            if (!leftOver.isEmpty()) {
                // The library is gone from its place and from both lists, but what could not be
                // removed lies in a hidden folder that nothing else would ever show the user.
                platform::Alerts::runModalNestedEventLoop(AlertCustom::rawAlertWithMessage(
                    u"The library was deleted, but some of its files could not be removed."_s,
                    u"They are in the hidden folder %1, which you can remove yourself."_s.arg(
                        AlertCustom::quoted(leftOver)),
                    u"OK"_s, platform::Alert::Style::Warning));
            }
            return;
        }
        // Still on disk: it stays a library, closed as usual and listed as before.
        putBackIntoRegistryLists(url, membership);
        const QString name = libraryName();
        // A close whose save fails keeps the window open, with its changes.
        const bool closed = windowController->closeLibraryGracefullyAndSetOpenStatusToNo();
        AlertCustom::Failure failure;
        failure.message = u"%1 could not be deleted."_s.arg(AlertCustom::theLibrary(name, true));
        failure.advice = closed ? u"It was closed and stays where it was; the File menu lists it "
                                  u"as before."_s
                                : u"It stays where it was, and the File menu lists it as before."_s;
        AlertCustom::failureModalAlert(failure);
        return;
    }
    const QString name = libraryName();
    // A library whose save failed and that the user keeps open stays where it is, and listed.
    if (!windowController->closeLibraryGracefullyAndSetOpenStatusToNo()) {
        // Locating the folder presents it to file coordination again.
        windowController->checkLibraryFolderExistence();
        putBackIntoRegistryLists(url, membership);
        return;
    }
    // This controller may be gone from here on.
    moveClosedLibraryToTrash(url, bookmarkData, membership, name);
}
