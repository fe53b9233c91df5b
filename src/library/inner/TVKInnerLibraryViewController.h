#pragma once

#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/TVKLibraryWindowControllerWidgetInterface.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QFrame;
class TVKInnerLibraryMainSplitView;
class TVKInnerLibraryMainSplitViewNotificationObserver;
class TVKInnerLibraryToolsButtonNotificationObserver;
class TVKCompoundItemFilter;
class TVKFolderAndCopy;
class TVKInnerLibraryImportFilesHelper;
class TVKInnerLibraryItemsHelper;
class TVKInnerLibraryItemsUndoHelper;
class TVKInnerLibraryListNotificationObserver;
class TVKInnerLibraryPreferencesHelper;
class TVKInnerLibraryQuickLookPanelDataSourceHelper;
class TVKInnerLibrarySidebarContextualMenuNotificationObserver;
class TVKInnerLibrarySidebarDeletionNotificationObserver;
class TVKInnerLibrarySidebarSelectionNotificationObserver;
class TVKInnerLibrarySmartListItem;
class TVKInnerLibraryStoredSidebarItemsHelper;
class TVKInnerLibraryTypesHelper;
class TVKItem;
class TVKLibraryWindowController;
class TVKListViewControllerInterface;
struct TVKTypesSheetInfo;
class TVKRightPaneViewControllerInterface;
class TVKSidebarViewControllerInterface;

// The controller of one open library's content. It owns the library's long-lived helpers
// (preferences, import, items, undo, stored sidebar items, Quick Look, types), the observers that
// turn the views' notifications into work, and the three child view controllers, whose views go
// into the boxes of its splitter: sidebar left, item list middle, right pane right.
//
// The window controller drives it: the five opening questions, then the phases in order
// (preliminary: helpers, observers, sidebar and right pane, pane widths; actual: items, stored
// sidebar items, types; final: the item list and the sidebar as it was left; view ready: the
// Library row selected), and the close-down at a graceful close. A failed phase leaves the window
// open with what was made.
//
// The close-down saves only what the phases brought into memory: the modified items when the
// items loaded, the stored sidebar items when their load succeeded, the expanded folders when the
// final phase restored them. A library left half-prepared by a damaged file would otherwise
// overwrite that file, and the expanded state, with the empty state in memory. Each of the three
// is saved even when another failed; the close-down then answers false with the first failure's
// cause, and what failed stays in memory, so that a later close-down saves it.
//
// Main thread only.
class TVKInnerLibraryViewController final
    : public TVKInnerLibraryViewControllerInterface
    , public TVKInnerLibraryControllerInterface
{
    Q_OBJECT
    Q_INTERFACES(TVKInnerLibraryControllerInterface)
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryViewController)

public:
    // The data version that this program writes and reads.
    static constexpr quint64 kCurrentDataVersion = 1;
    // Pane widths of a library that saved none, and whether its right pane starts collapsed.
    static constexpr double kDefaultSideViewWidth = 180;
    static constexpr bool kDefaultRightViewIsCollapsed = true;

    // initWithLibraryWindowController: — the splitter and its three boxes; nothing else.
    explicit TVKInnerLibraryViewController(TVKLibraryWindowController *libraryWindowController);
    ~TVKInnerLibraryViewController() override;

    TVKLibraryWindowController *libraryWindowController() const;

    bool thisTamselVersionIsProbablyTooOld(bool *answer, platform::Error *error) override;
    bool dataVersionNotRecognized(bool *answer, platform::Error *error) override;
    bool dataVersionAndDataMismatch(bool *answer, platform::Error *error) override;
    bool dataUpdateDueToNewTamselVersionRequired(bool *answer, platform::Error *error) override;
    bool preparationCouldTakeSomeTime(bool *answer, quint64 librariesBeingOpened,
                                      platform::Error *error) override;

    bool performPreliminaryMainThreadPreparationWithError(platform::Error *error) override;
    bool performActualPreparationWithError(platform::Error *error) override;
    // The items and the stored sidebar items are read on a worker and put in place on the main
    // thread (a swap), the types read there after them. A controller destroyed meanwhile stops
    // the reading and waits for its end first: the reading locates the files through it.
    void performActualPreparationInBackground(PreparationDone done) override;
    bool performFinalMainThreadPreparationWithError(platform::Error *error) override;
    bool performFinalViewReadyMainThreadPreparation() override;
    bool performCloseDownWithError(platform::Error *error) override;

    QWidget *view() const override;
    platform::UndoManager *undoManager() const override;

    // The Library menu's list commands: a new list, smart list or list folder at the top level
    // of the sidebar (or at the selected stored row, as the stored sidebar items place it).
    void addNewRegularListInSidebar() override;
    void addNewSmartListInSidebar() override;
    void addNewListFolderInSidebar() override;

    // The boxes of the three panes.
    QFrame *leftBox() const { return m_leftBox; }
    QFrame *middleBox() const { return m_middleBox; }
    QFrame *rightBox() const { return m_rightBox; }

    // Null before the preliminary phase made them.
    TVKInnerLibraryPreferencesHelper *innerLibraryPreferencesHelper() const override;
    TVKInnerLibraryItemsHelper *innerLibraryItemsHelper() const override;
    TVKInnerLibraryStoredSidebarItemsHelper *innerLibraryStoredSidebarItemsHelper() const override;
    TVKInnerLibraryQuickLookPanelDataSourceHelper *
    innerLibraryQuickLookPanelDataSourceHelper() const;
    TVKInnerLibraryImportFilesHelper *innerLibraryImportFilesHelper() const;
    TVKSidebarViewControllerInterface *sidebarViewController() const override;
    TVKRightPaneViewControllerInterface *rightPaneViewController() const;
    // Null before the final phase made it.
    TVKListViewControllerInterface *listViewController() const override;

    // The stored sidebar items' top-level array, which the sidebar shows under "LISTS"; null
    // before the first load.
    TVKGeneralSidebarItemProtocol::ChildrenPointer storedSidebarItemsArray() const override;

    // Ends the edits of the list's cells and the right pane's fields, committing what the user
    // typed; the close-down begins with it.
    void commitEditing();

    // The items selected in the item list, in row order; a stale row index is skipped with a
    // warning.
    std::vector<std::shared_ptr<TVKItem>> selectedItems() const override;
    // The same, never null, without a copy. While refreshEverythingThatShowsTheListedItems runs,
    // the bottom bar, Quick Look and both inspectors share one gathering of the selection: with
    // 100,000 rows selected each gathering walks them all.
    SharedSelectedItems sharedSelectedItems() const override;
    TVKSelectedRows selectedRows() const override;
    // How often the selection was gathered, for the tests of who asks.
    int selectionGatheringCount() const { return m_selectionGatheringCount; }
    // The sidebar's selected row when it is a smart list.
    std::shared_ptr<TVKInnerLibrarySmartListItem> selectedSmartListItemInSidebar() const;
    bool itemDeleteIsAllowedFromCurrentlySelectedSidebarItem() const override;

    // Posts kTVKInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification with the
    // list's row and selection counts.
    void postInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification();
    // The bottom bar's arrow button is hidden exactly while the right pane is collapsed.
    void setHiddenStatusOfBottomBarArrowButtonAccordingToTheCollapsedStatusOfRightPane();

    // The list refresh for sidebar row `item` (null: nothing listed): filter and sort, reload,
    // scroll to the top, the existence column, the bottom-bar count, Quick Look, the right pane.
    // The refresh after an import leaves the existence column as it is.
    // After the list shows other rows or its selection changed: the bottom-bar count, Quick
    // Look's selection and the right pane, from one gathering of the selection.
    void refreshEverythingThatShowsTheListedItems() override;
    // The listed or selected items changed (a list refresh, the filter field, the end of an
    // import, the list's selection): the Quick Look data source fetches the selection anew, and
    // the preview panel reloads when it has a data source.
    void quickLookSelectionChanged();
    void refreshListForSidebarItem(const TVKSidebarItem &item,
                                   ExistenceColumn existenceColumn
                                   = ExistenceColumn::Update) override;

    // Replaces the items in memory with those of items.sqlite3 (the items helper's load, without
    // progress or cancellation), and remembers whether that load was complete.
    bool loadAllItemsFromDiskWithError(platform::Error *error) override;

    // Passed on to the import-files helper unchanged.
    void
    importFiles(const QStringList &urls, const std::optional<TVKFolderAndCopy> &folderAndCopy,
                const std::optional<QSet<QString>> &lowercaseAndDecomposedAllowedImportExtensions);

    // Editor sheets and the library's deletion (TVKInnerLibraryViewControllerSheets.cpp).
    //
    // Each editor sheet is a window-modal dialog on the library window, fitted to the window's
    // screen before it begins and held in windowController() from its creation until its end
    // has been acted on; one at a time (a request while one is held is ignored).
    //
    // The library folders: the sheet writes folders.plist itself; its end is not looked at.
    // A sheet that cannot be built (folders.plist unreadable) is logged and told with its cause.
    void showFoldersSheet();
    // The custom attributes; after OK (0) the list's attribute columns, the right pane's
    // attribute rows and values, the smart lists' conditions on attributes that are gone follow
    // the library's attributes file, and the undo history is emptied (it names attributes that
    // may be gone).
    void showAttributesSheet();
    // The file types, from types.plist; after OK the settings are saved and cached again, the
    // smart lists' type conditions pruned, and a selected smart list refiltered.
    void showTypesSheet();
    // The smart-list editor (TVKSmartListSheetWindowController) as a sheet of the library
    // window: `endBlock` receives the edited root filter after OK (0), or null after Cancel (1)
    // and when no sheet can be shown (no window, another sheet shown). Without a filter the editor
    // starts with one condition on the item name. Tests may stand in for the editor through
    // setSmartListSheetStandInForTesting.
    void showSmartListSheetWithCompoundItemFilter(
        const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter,
        std::function<void(std::shared_ptr<TVKCompoundItemFilter>)> endBlock) override;
    // The same for a list inside `listFolders` nested list folders, whose editor refuses a tree
    // too deep to be stored there.
    void showSmartListSheetWithCompoundItemFilterInsideListFolders(
        const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter, int listFolders,
        std::function<void(std::shared_ptr<TVKCompoundItemFilter>)> endBlock) override;
    // Edits a smart list's filter with the editor; on OK the list takes the filter and is
    // refreshed when it is the selected row, or else selected (which lists its items). Anything
    // but a smart list is a broken invariant ("smart list item expected").
    void editSmartListItem(const std::shared_ptr<TVKInnerLibrarySmartListItem> &smartListItem);

    // Whether deleting the library asks first: it holds items (rows of items.sqlite3) or stored
    // lists. `willShowSheet` must be given ("pointer expected"); false, logged, when the items
    // cannot be counted.
    bool libraryDeletionWillShowSheet(bool *willShowSheet, platform::Error *error);
    // Deletes the library: an empty one at once (removed from disk, the window closed without a
    // close-down), any other after "Delete this library?" (closed gracefully, then moved to the
    // Trash). The library leaves the File menu's and the startup list first; URL and bookmark
    // data are taken before anything changes, so that a failure there changes nothing, and a
    // library that then cannot be removed or trashed is put back into the lists it was in, with
    // an alert that names it and the cause.
    void deleteAndCloseLibraryAfterPotentiallyShowingSheet();

    // The controller of the editor sheet shown now; null when none.
    QDialog *windowController() const;
    // Cuts `sheet`'s height (its frame allowance kept) to what the screen of `parentWindow` leaves
    // below the window's title bar and toolbar, and redisplays it. A sheet that was never sized
    // first takes the size that showing it would give it.
    static void verticallyFitSheetToScreenOfWindow(QWidget *sheet, const QWidget *parentWindow);
    // Tests: stands in for the smart-list editor, which is handed the filter that it would start
    // with and answers the edited filter, or null for Cancel; an empty function ends that.
    using SmartListSheetStandIn = std::function<std::shared_ptr<TVKCompoundItemFilter>(
        const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter)>;
    static void setSmartListSheetStandInForTesting(SmartListSheetStandIn standIn);
    // Tests: called on the worker before the actual phase reads anything (tests hold it there),
    // with the flag that stops the reading.
    using LoadingHook = std::function<void(const std::atomic<bool> &cancel)>;
    static void setLoadingHookForTesting(LoadingHook hook);

    // TVKInnerLibraryControllerInterface
    TVKLibraryWindowControllerWidgetInterface *libraryWindowControllerInterface() const override;
    void refreshValuesOfExistingTextFieldsInRightPane() override;
    void genericShouldNotHaveOccurredModalAlert() override;
    TVKInnerLibraryTypesHelper *innerLibraryTypesHelper() const override;
    bool itemsAreACompleteLoad() const override;

private:
    // Holds `sheet` in windowController(), fits it and begins it on the library window; `ended`
    // runs with the return code, after which the sheet is released.
    void beginEditorSheet(QDialog *sheet, const std::function<void(int returnCode)> &ended);
    void attributesSheetEndedWithReturnCode(int returnCode);
    // Writes types.plist as OK of the types sheet ends; false, told, keeps the sheet open.
    bool saveTypesSheetInfo(const TVKTypesSheetInfo &typesSheetInfo);
    // After the types sheet ended with its settings saved: the caches and the views follow them.
    void typesSheetEndedWithInfo(const TVKTypesSheetInfo &typesSheetInfo);
    // The deletion proper; `trash` after the question, not for an empty library.
    void deleteLibraryMovingToTrash(bool trash);
    bool dataVersion(quint64 *dataVersion, platform::Error *error) const;
    TVKInnerLibraryMainSplitView *splitter() const;
    // The selected rows and the items they show, gathered from the list.
    struct GatheredSelection
    {
        quint64 rowCount = 0;
        SharedSelectedItems items;
    };
    GatheredSelection gatherSelection() const;
    // The reading of the actual phase on a worker, and what it read.
    struct Loading;
    struct LoadingRead;
    void putLoadingReadInPlace(LoadingRead &read, const PreparationDone &done);
    // The types, once the items and the stored sidebar items are in place; then the phase's end.
    bool loadTypesWithError(platform::Error *error);

    QPointer<TVKLibraryWindowController> m_libraryWindowController;
    QPointer<TVKInnerLibraryMainSplitView> m_view;
    QFrame *m_leftBox = nullptr;
    QFrame *m_middleBox = nullptr;
    QFrame *m_rightBox = nullptr;

    std::unique_ptr<TVKInnerLibraryPreferencesHelper> m_innerLibraryPreferencesHelper;
    std::unique_ptr<TVKInnerLibraryImportFilesHelper> m_innerLibraryImportFilesHelper;
    std::unique_ptr<TVKInnerLibraryItemsHelper> m_innerLibraryItemsHelper;
    std::unique_ptr<TVKInnerLibraryItemsUndoHelper> m_innerLibraryItemsUndoHelper;
    std::unique_ptr<TVKInnerLibraryStoredSidebarItemsHelper> m_innerLibraryStoredSidebarItemsHelper;
    std::unique_ptr<TVKInnerLibraryQuickLookPanelDataSourceHelper>
        m_innerLibraryQuickLookPanelDataSourceHelper;
    std::unique_ptr<TVKInnerLibraryTypesHelper> m_innerLibraryTypesHelper;
    std::unique_ptr<TVKInnerLibrarySidebarSelectionNotificationObserver>
        m_innerLibrarySidebarSelectionNotificationObserver;
    std::unique_ptr<TVKInnerLibrarySidebarDeletionNotificationObserver>
        m_innerLibrarySidebarDeletionNotificationObserver;
    std::unique_ptr<TVKInnerLibrarySidebarContextualMenuNotificationObserver>
        m_innerLibrarySidebarContextualMenuNotificationObserver;
    std::unique_ptr<TVKInnerLibraryListNotificationObserver> m_innerLibraryListNotificationObserver;
    std::unique_ptr<TVKInnerLibraryMainSplitViewNotificationObserver>
        m_innerLibraryMainSplitViewNotificationObserver;
    std::unique_ptr<TVKInnerLibraryToolsButtonNotificationObserver>
        m_innerLibraryToolsButtonNotificationObserver;
    std::unique_ptr<TVKSidebarViewControllerInterface> m_sidebarViewController;
    std::unique_ptr<TVKListViewControllerInterface> m_listViewController;
    std::unique_ptr<TVKRightPaneViewControllerInterface> m_rightPaneViewController;
    // The editor sheet shown now. The library window owns the dialog (a sheet is its window's
    // child); it is released with deleteLater once its end has been acted on.
    QPointer<QDialog> m_windowController;

    // The gathering that the views share while they are refreshed; none otherwise.
    std::optional<GatheredSelection> m_sharedSelection;
    mutable int m_selectionGatheringCount = 0;
    // What the phases brought into memory, which is what the close-down may save.
    bool m_itemsLoaded = false;
    bool m_storedSidebarItemsLoaded = false;
    bool m_expandedItemsRestored = false;
    // Whether the last load of the items succeeded.
    bool m_itemsAreACompleteLoad = false;
    // The actual phase's reading while it runs on a worker.
    std::shared_ptr<Loading> m_loading;
};

// Posted by postInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification (object: the
// controller); user info "totalCount" and "selectionCount", unsigned.
inline const QString kTVKInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification
    = QStringLiteral("kTVKInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification");
