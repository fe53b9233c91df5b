/*
 * Builds the content of one library's window and takes it through opening, use, saving and
 * teardown. The preliminary phase makes the helpers, observers, sidebar and right pane; the actual
 * phase reads items, sidebar items and types, on the calling thread or a worker; the final phases
 * make the item list and select the Library row. They must run in this order, as later phases use
 * what earlier ones create. Flags record how far loading got, and closing goes by them. In use, a
 * list refresh shares one gathered selection among the views that depend on it.
 */
#include "library/inner/TVKInnerLibraryViewController.h"

#include "actions/TVKFolderAndCopy.h"
#include "actions/TVKInnerLibraryImportFilesHelper.h"
#include "actions/list/TVKInnerLibraryDeleteItemsWeakHelper.h"
#include "actions/list/TVKInnerLibraryListNotificationObserver.h"
#include "companion/TVKCompoundItemFilter.h"
#include "controls/LibraryBottomBarArrowButton.h"
#include "library/inner/TVKInnerLibraryMainSplitViewNotificationObserver.h"
#include "library/inner/TVKInnerLibraryQuickLookPanelDataSourceHelper.h"
#include "library/inner/TVKInnerLibrarySidebarContextualMenuNotificationObserver.h"
#include "library/inner/TVKInnerLibrarySidebarDeletionNotificationObserver.h"
#include "library/inner/TVKInnerLibrarySidebarSelectionNotificationObserver.h"
#include "library/inner/TVKInnerLibraryToolsButtonNotificationObserver.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/ActionRouter.h"
#include "storage/AlertCustom.h"
#include "storage/database/TVKInnerLibraryOrphanBookmarksWeakHelper.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKInnerLibraryItemsUndoHelper.h"
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/types/TVKTypesSheetInfo.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "views/TVKInnerLibraryMainSplitView.h"
#include "views/list/TVKListViewController.h"
#include "views/rightpane/TVKRightPaneViewController.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <QDialog>
#include <QFrame>
#include <QScopeGuard>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// One hook for the whole program, created on first use. A background load copies it when it
// starts, so the worker does not touch this static and a later change leaves a running load alone.
TVKInnerLibraryViewController::LoadingHook &loadingHook()
{
    static TVKInnerLibraryViewController::LoadingHook hook;
    return hook;
}

// Without a frame and margins, the view that setContentView adds later fills the box to its edges.
QFrame *pane(const QString &boxName, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(boxName);
    box->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    return box;
}

// Makes `view` the content view of `box`.
void setContentView(QFrame *box, QWidget *view)
{
    if (!view) {
        return;
    }
    view->setParent(box);
    // Relies on the layout that pane() installed; a frame created in another way has none until it
    // is given one.
    box->layout()->addWidget(view);
}

// Answers the list commands that travel the action chain from inside the library's view (the
// sidebar's contextual menu) with the window controller's own commands.
class ListCommandsResponder final
    : public QObject
    , public platform::widgets::ActionResponder
{
public:
    ListCommandsResponder(TVKLibraryWindowController *windowController, QObject *parent)
        : QObject(parent), m_windowController(windowController)
    {
    }

    // The names accepted here and the branches in performAction must stay in step: a name added
    // here alone would be accepted and then do nothing.
    bool respondsToAction(const QString &action) const override
    {
        return action == u"libraryNewList" || action == u"libraryNewListFolder"
            || action == u"libraryNewSmartList";
    }

    bool validateAction(const QString &, QAction *) const override
    {
        // The three commands share one condition: they are available as long as the window
        // controller exists.
        return !m_windowController.isNull();
    }

    void performAction(const QString &action) override
    {
        // The window controller can go between the validation and the command, so it is tested
        // again.
        if (!m_windowController) {
            return;
        }
        if (action == u"libraryNewList") {
            m_windowController->libraryNewList();
        } else if (action == u"libraryNewListFolder") {
            m_windowController->libraryNewListFolder();
        } else if (action == u"libraryNewSmartList") {
            m_windowController->libraryNewSmartList();
        }
    }

private:
    // Weak because this responder belongs to the splitter, whose life is not tied to that of the
    // window controller.
    QPointer<TVKLibraryWindowController> m_windowController;
};

} // namespace

// Builds only the empty frame: a splitter with three boxes, to be filled by the preliminary and
// final phases. The splitter starts without a parent, and the destructor deletes it.
TVKInnerLibraryViewController::TVKInnerLibraryViewController(
    TVKLibraryWindowController *libraryWindowController)
    : m_libraryWindowController(libraryWindowController)
{
    auto *splitter = new TVKInnerLibraryMainSplitView;
    splitter->setObjectName(u"InnerLibraryView"_s);
    m_leftBox = pane(u"leftBox"_s, splitter);
    m_middleBox = pane(u"middleBox"_s, splitter);
    m_rightBox = pane(u"rightBox"_s, splitter);
    // The order of these calls gives the indices used below: 0 for the sidebar's box, 1 for the
    // item list's and 2 for the right pane's.
    splitter->addWidget(m_leftBox);
    splitter->addWidget(m_middleBox);
    splitter->addWidget(m_rightBox);
    // A wider window widens the item list; the side panes keep their widths.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    // Only the right pane collapses.
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    splitter->setCollapsible(2, true);
    m_view = splitter;
    // The splitter is the responder's parent, so the responder lives exactly as long as the widget
    // it answers for.
    platform::widgets::ActionRouter::setResponderOfWidget(
        splitter, new ListCommandsResponder(libraryWindowController, splitter));
}

// The reading of the actual phase on a worker. Its end is waited for by a controller destroyed
// while it runs: the reading locates the library's files through the controller.
struct TVKInnerLibraryViewController::Loading
{
    // Set by the destructor on the main thread and read by the worker between and during its
    // steps, hence atomic.
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable endedCondition;
    // Read and written under `mutex` only.
    bool ended = false;

    void end()
    {
        {
            // The flag changes under the mutex so that waitForEnd cannot test it, miss the
            // notification and then sleep for ever.
            std::lock_guard locker(mutex);
            ended = true;
        }
        endedCondition.notify_all();
    }
    void waitForEnd()
    {
        std::unique_lock locker(mutex);
        // The predicate covers an end that came before the wait began, in which case this returns
        // at once, as well as spurious wake-ups.
        endedCondition.wait(locker, [this] { return ended; });
    }
};

// What the worker hands to the main thread. An empty optional stands for a part that was not read,
// with the cause in the error beside it. When the items fail, the sidebar items are not tried, so
// both optionals are empty but only itemsError was passed to a reading.
struct TVKInnerLibraryViewController::LoadingRead
{
    std::optional<TVKInnerLibraryItemsHelper::ReadItems> items;
    platform::Error itemsError;
    std::optional<TVKInnerLibraryStoredSidebarItemsHelper::ReadStoredSidebarItems> sidebarItems;
    platform::Error sidebarItemsError;
};

TVKInnerLibraryViewController::~TVKInnerLibraryViewController()
{
    // The worker uses this object and a helper through plain pointers, so destruction blocks until
    // the worker has called end(). Setting `cancel` first shortens the wait. If the reading has
    // already ended and its result is still queued for the main thread, the wait returns at once.
    if (m_loading) {
        m_loading->cancel = true;
        m_loading->waitForEnd();
    }
    // A program that ends has saved what it holds (or was told to drop it): the system takes the
    // items' memory back at once, where letting go of a million of them one by one holds the end
    // a quarter of a second. A build with the address sanitizer lets go of them, so that its
    // leak check at the end sees everything else as it is.
#if !defined(__SANITIZE_ADDRESS__)
    if (const platform::Application *application = platform::Application::sharedApplication();
        application && application->isTerminating() && m_innerLibraryItemsHelper) {
        m_innerLibraryItemsHelper->keepItemsUntilTheProcessEnds();
    }
#endif
    // An import under way stops first and is waited for: its worker finds the library's files
    // through this controller and its window's folder tracker.
    m_innerLibraryImportFilesHelper.reset();
    // The observers first, so that nothing they hear while the views go reaches half a library.
    m_innerLibraryToolsButtonNotificationObserver.reset();
    m_innerLibraryMainSplitViewNotificationObserver.reset();
    m_innerLibraryListNotificationObserver.reset();
    m_innerLibrarySidebarContextualMenuNotificationObserver.reset();
    m_innerLibrarySidebarDeletionNotificationObserver.reset();
    m_innerLibrarySidebarSelectionNotificationObserver.reset();
    // A sheet still up goes without its end: the library it would act on is going.
    delete m_windowController.data();
    // The view controllers go while most helpers still exist as members, and before the splitter
    // whose boxes hold their views.
    m_listViewController.reset();
    m_sidebarViewController.reset();
    m_rightPaneViewController.reset();
    delete m_view.data();
}

TVKInnerLibraryMainSplitView *TVKInnerLibraryViewController::splitter() const
{
    return m_view.data();
}

// Reads the version from the library's info file. A missing window controller or facade gives
// false just as a failed read does, but only the read can fill in `error`.
bool TVKInnerLibraryViewController::dataVersion(quint64 *dataVersion, platform::Error *error) const
{
    const TVKLibraryWindowController *controller = m_libraryWindowController.data();
    if (!controller || !controller->libraryInfoFileFacade()
        || !controller->libraryInfoFileFacade()->dataVersion(dataVersion, error)) {
        QLM_ERROR(u"Unable to get data version from info file"_s);
        return false;
    }
    return true;
}

// The return value says whether the question could be answered; the answer itself is in *answer,
// which stays unwritten on failure. A version one above kCurrentDataVersion answers true, an equal
// or lower one false.
bool TVKInnerLibraryViewController::thisTamselVersionIsProbablyTooOld(bool *answer,
                                                                      platform::Error *error)
{
    QLM_ASSERT(answer, u"pointer expected"_s);
    quint64 version = 0;
    if (!dataVersion(&version, error)) {
        return false;
    }
    *answer = version > kCurrentDataVersion;
    return true;
}

// Wider than thisTamselVersionIsProbablyTooOld, because a lower version counts as well: a library
// one version behind answers true here and false there.
bool TVKInnerLibraryViewController::dataVersionNotRecognized(bool *answer, platform::Error *error)
{
    QLM_ASSERT(answer, u"pointer expected"_s);
    quint64 version = 0;
    if (!dataVersion(&version, error)) {
        return false;
    }
    *answer = version != kCurrentDataVersion;
    return true;
}

// The answer is fixed at no. Returning true only says that the question was answered, and the
// error is left alone.
bool TVKInnerLibraryViewController::dataVersionAndDataMismatch(bool *answer, platform::Error *)
{
    QLM_ASSERT(answer, u"pointer expected"_s);
    *answer = false;
    return true;
}

// Answers no whatever the library's data version is; a version that differs shows in
// dataVersionNotRecognized.
bool TVKInnerLibraryViewController::dataUpdateDueToNewTamselVersionRequired(bool *answer,
                                                                            platform::Error *)
{
    QLM_ASSERT(answer, u"pointer expected"_s);
    *answer = false;
    return true;
}

// The number passed in is not looked at, so the answer is no for any value.
bool TVKInnerLibraryViewController::preparationCouldTakeSomeTime(bool *answer, quint64,
                                                                 platform::Error *)
{
    QLM_ASSERT(answer, u"pointer expected"_s);
    *answer = false;
    return true;
}

// Creates the helpers first, because the observers and views created after them reach them through
// this controller's getters, and then restores the pane widths. When a preference cannot be read,
// the method returns false with the helpers and views already in place; the loading flags are not
// touched here, so closing does not take anything for loaded.
bool TVKInnerLibraryViewController::performPreliminaryMainThreadPreparationWithError(
    platform::Error *error)
{
    platform::setError(error, {});
    m_innerLibraryPreferencesHelper = std::make_unique<TVKInnerLibraryPreferencesHelper>(this);
    m_innerLibraryImportFilesHelper = std::make_unique<TVKInnerLibraryImportFilesHelper>(this);
    m_innerLibraryItemsHelper = std::make_unique<TVKInnerLibraryItemsHelper>(this);
    m_innerLibraryItemsUndoHelper = std::make_unique<TVKInnerLibraryItemsUndoHelper>(this);
    m_innerLibraryStoredSidebarItemsHelper
        = std::make_unique<TVKInnerLibraryStoredSidebarItemsHelper>(this);
    m_innerLibraryQuickLookPanelDataSourceHelper
        = std::make_unique<TVKInnerLibraryQuickLookPanelDataSourceHelper>(this);
    m_innerLibraryTypesHelper = std::make_unique<TVKInnerLibraryTypesHelper>(this);
    // The observers listen from here on, although the item list is made only in the final phase.
    // Their handlers therefore have to cope with a null listViewController().
    m_innerLibrarySidebarSelectionNotificationObserver
        = std::make_unique<TVKInnerLibrarySidebarSelectionNotificationObserver>(this);
    m_innerLibrarySidebarDeletionNotificationObserver
        = std::make_unique<TVKInnerLibrarySidebarDeletionNotificationObserver>(this);
    m_innerLibrarySidebarContextualMenuNotificationObserver
        = std::make_unique<TVKInnerLibrarySidebarContextualMenuNotificationObserver>(this);
    m_innerLibraryListNotificationObserver
        = std::make_unique<TVKInnerLibraryListNotificationObserver>(this);
    m_innerLibraryMainSplitViewNotificationObserver
        = std::make_unique<TVKInnerLibraryMainSplitViewNotificationObserver>(this);
    m_innerLibraryToolsButtonNotificationObserver
        = std::make_unique<TVKInnerLibraryToolsButtonNotificationObserver>(this);

    // The sidebar and right pane can exist before anything is read. The middle box stays empty
    // until performFinalMainThreadPreparationWithError.
    m_sidebarViewController = std::make_unique<TVKSidebarViewController>(this);
    setContentView(m_leftBox, m_sidebarViewController->view());
    m_rightPaneViewController = std::make_unique<TVKRightPaneViewController>(this);
    setContentView(m_rightBox, m_rightPaneViewController->view());

    std::optional<double> leftWidth;
    if (!m_innerLibraryPreferencesHelper->mainSplitViewLeftViewWidth(&leftWidth, error)) {
        QLM_ERROR(u"Unable to obtain left view width"_s);
        return false;
    }
    std::optional<double> rightWidth;
    if (!m_innerLibraryPreferencesHelper->mainSplitViewRightViewWidth(&rightWidth, error)) {
        QLM_ERROR(u"Unable to obtain right view width"_s);
        return false;
    }
    std::optional<bool> rightIsCollapsed;
    if (!m_innerLibraryPreferencesHelper->mainSplitViewRightViewIsCollapsed(&rightIsCollapsed,
                                                                            error)) {
        QLM_ERROR(u"Unable to obtain right view is collapsed"_s);
        return false;
    }
    // A value that was never stored arrives as an empty optional and takes its default. The
    // conversion drops the fraction, so a stored width of 212.7 becomes 212.
    const int left = int(leftWidth.value_or(kDefaultSideViewWidth));
    const int right = int(rightWidth.value_or(kDefaultSideViewWidth));
    const bool collapsed = rightIsCollapsed.value_or(kDefaultRightViewIsCollapsed);
    // Divider 0 at the left width, divider 1 at the frame width less the right width and the
    // divider; a collapsed right pane is hidden with its divider.
    splitter()->setPaneWidths(left, right, collapsed);
    // Has to follow setPaneWidths, since it asks the splitter whether the right pane is collapsed.
    setHiddenStatusOfBottomBarArrowButtonAccordingToTheCollapsedStatusOfRightPane();
    return true;
}

// The actual phase on the calling thread. Each flag is set directly after its part has been read,
// so that when a later step fails, performCloseDownWithError still knows what is in memory: if the
// sidebar items cannot be read, for example, the items count as loaded and the sidebar items do
// not.
bool TVKInnerLibraryViewController::performActualPreparationWithError(platform::Error *error)
{
    platform::setError(error, {});
    // A missing helper means that the preliminary phase has not run. The phase then fails with the
    // error still empty.
    if (!m_innerLibraryItemsHelper || !m_innerLibraryStoredSidebarItemsHelper
        || !m_innerLibraryTypesHelper) {
        QLM_ERROR(u"Unable to load all items from disk."_s);
        return false;
    }
    // A deletion that the program did not finish is finished before the items are read, so
    // that they show what it left; should that fail, it is tried again at the next opening.
    TVKInnerLibraryDeleteItemsWeakHelper::settleUnfinishedDeletion(
        this, TVKInnerLibraryDeleteItemsWeakHelper::Settling::AtOpening);
    if (!loadAllItemsFromDiskWithError(error)) {
        QLM_ERROR(u"Unable to load all items from disk."_s);
        return false;
    }
    m_itemsLoaded = true;
    // Must wait for a successful load: compared with a partial set, the bookmark of an item not
    // yet read would look as if it had no item.
    TVKInnerLibraryOrphanBookmarksWeakHelper(this).removeBookmarksWithoutItem(
        &m_innerLibraryItemsHelper->allItemsSet(), nullptr);
    if (!m_innerLibraryStoredSidebarItemsHelper->loadStoredSidebarItemsFromDiskWithError(error)) {
        QLM_ERROR(u"Unable to load sidebar items from disk."_s);
        return false;
    }
    m_storedSidebarItemsLoaded = true;
    return loadTypesWithError(error);
}

// The last step of both forms of the actual phase. The info handed back is not used here; only the
// success of the load counts.
bool TVKInnerLibraryViewController::loadTypesWithError(platform::Error *error)
{
    TVKTypesSheetInfo typesSheetInfo;
    if (!m_innerLibraryTypesHelper->loadAndCacheTypesSheetInfo(&typesSheetInfo, error)) {
        QLM_ERROR(u"Unable to load types from disk."_s);
        return false;
    }
    return true;
}

// Does the work of performActualPreparationWithError in two halves. The worker reads into a
// LoadingRead, and putLoadingReadInPlace moves that into the helpers on the main thread and loads
// the types there. `done` is called on the main thread once the result is in place or has failed,
// or directly from this call when the load is refused. After a cancellation it is not called at
// all, so a caller must not wait for it across the controller's destruction.
void TVKInnerLibraryViewController::performActualPreparationInBackground(PreparationDone done)
{
    // A set m_loading means that a reading is already under way. A second one is refused, so two
    // workers do not read for the same controller.
    if (!m_innerLibraryItemsHelper || !m_innerLibraryStoredSidebarItemsHelper
        || !m_innerLibraryTypesHelper || m_loading) {
        QLM_ERROR(u"Unable to load all items from disk."_s);
        done(false, {});
        return;
    }
    // Owned jointly with the worker, so that the mutex and condition outlive whichever side
    // finishes first.
    auto loading = std::make_shared<Loading>();
    m_loading = loading;
    // Tested only in the block that returns to the main thread. On the worker a test would prove
    // nothing, as the controller could go right after it; there the wait in the destructor gives
    // the protection.
    const QPointer<TVKInnerLibraryViewController> guard(this);
    QObject *controller = this;
    const TVKInnerLibraryStoredSidebarItemsHelper *storedSidebarItemsHelper
        = m_innerLibraryStoredSidebarItemsHelper.get();
    // Until loading->end() the controller and its helpers are alive: its destruction waits.
    platform::Dispatch::globalAsync([loading, guard, controller, storedSidebarItemsHelper,
                                     done = std::move(done), hook = loadingHook()]() mutable {
        // Runs before any reading and receives the cancel flag, so that a test can hold the worker
        // here and still notice that the controller is going.
        if (hook) {
            hook(loading->cancel);
        }
        // As in the phase on the main thread: an unfinished deletion first.
        if (!loading->cancel) {
            TVKInnerLibraryDeleteItemsWeakHelper::settleUnfinishedDeletion(
                controller, TVKInnerLibraryDeleteItemsWeakHelper::Settling::AtOpening);
        }
        auto read = std::make_shared<LoadingRead>();
        read->items = TVKInnerLibraryItemsHelper::readAllItemsFromDisk(
            controller, {}, &loading->cancel, &read->itemsError);
        // As in the phase on the main thread: bookmarks left without their item go once the
        // items are read; here, so that a large library's comparison keeps off the window.
        TVKInnerLibraryOrphanBookmarksWeakHelper(controller)
            .removeBookmarksWithoutItem(read->items ? read->items->items.get() : nullptr,
                                        &loading->cancel);
        // Without the items this reading would be wasted, since putLoadingReadInPlace stops at the
        // items' error.
        if (read->items && !loading->cancel) {
            read->sidebarItems = storedSidebarItemsHelper->readStoredSidebarItemsFromDiskWithError(
                &read->sidebarItemsError);
        }
        // Read once, so that the release below and the early return agree even if the flag changes
        // between them. A cancellation that comes later is caught by the guard on the main thread.
        const bool cancelled = loading->cancel;
        if (cancelled) {
            // Let go of here, off the main thread, and told to nobody: the controller is going.
            read.reset();
        }
        // From here on the controller may be destroyed at any moment, so the plain pointers
        // `controller` and `storedSidebarItemsHelper` must not be used below this call.
        loading->end();
        if (cancelled) {
            return;
        }
        platform::Dispatch::mainAsync(
            [guard, loading, read = std::move(read), done = std::move(done)] {
                // The guard is null when the controller went after the reading had ended. The
                // comparison makes sure that the result belongs to the load the controller is
                // still waiting for.
                if (guard && guard->m_loading == loading) {
                    // Cleared first, so that `done` finds no load under way and a destruction from
                    // then on has nothing to wait for.
                    guard->m_loading.reset();
                    guard->putLoadingReadInPlace(*read, done);
                }
            });
    });
}

void TVKInnerLibraryViewController::setLoadingHookForTesting(LoadingHook hook)
{
    loadingHook() = std::move(hook);
}

// The main thread's half of the background load. Each path calls `done` once, as its last step.
// When only the sidebar items failed, the items are already in place and m_itemsLoaded is set, so
// closing still saves changes to them.
void TVKInnerLibraryViewController::putLoadingReadInPlace(LoadingRead &read,
                                                          const PreparationDone &done)
{
    // Follows the outcome of the latest reading in both directions, as in
    // loadAllItemsFromDiskWithError.
    m_itemsAreACompleteLoad = read.items.has_value();
    if (!read.items) {
        QLM_ERROR(u"Unable to load all items from disk."_s);
        done(false, read.itemsError);
        return;
    }
    m_innerLibraryItemsHelper->putReadItemsInPlace(std::move(*read.items));
    m_itemsLoaded = true;
    if (!read.sidebarItems) {
        QLM_ERROR(u"Unable to load sidebar items from disk."_s);
        done(false, read.sidebarItemsError);
        return;
    }
    m_innerLibraryStoredSidebarItemsHelper->putReadStoredSidebarItemsInPlace(
        std::move(*read.sidebarItems));
    m_storedSidebarItemsLoaded = true;
    platform::Error error;
    const bool prepared = loadTypesWithError(&error);
    done(prepared, error);
}

// Makes the item list and brings the sidebar to the state it was left in. It needs the stored
// sidebar items in memory, as their rows are what gets expanded.
bool TVKInnerLibraryViewController::performFinalMainThreadPreparationWithError(
    platform::Error *error)
{
    m_listViewController = std::make_unique<TVKListViewController>(this);
    setContentView(m_middleBox, m_listViewController->view());

    TVKSidebarViewControllerInterface *sidebar = m_sidebarViewController.get();
    if (sidebar) {
        sidebar->refreshListsGroupVisibility();
        // The reload comes before both expansions, the groups' here and the saved rows' below,
        // because only rows that the sidebar has loaded can be opened.
        sidebar->reloadSidebar();
        sidebar->expandGroupItems();
    }
    std::optional<QStringList> expandedItems;
    if (!m_innerLibraryPreferencesHelper
        || !m_innerLibraryPreferencesHelper->sidebarExpandedItems(&expandedItems, error)) {
        QLM_ERROR(u"Unable to get expanded items."_s);
        return false;
    }
    if (expandedItems && sidebar && m_innerLibraryStoredSidebarItemsHelper) {
        // A set, because each stored item is looked up in it. A saved key whose row no longer
        // exists matches nothing and drops out at the next save.
        const QSet<QString> expanded(expandedItems->begin(), expandedItems->end());
        for (const TVKSidebarItem &item :
             m_innerLibraryStoredSidebarItemsHelper->allStoredSidebarItems()) {
            if (item && item->isExpandable()
                && expanded.contains(TVKGeneralSidebarItemProtocol::sidebarItemKey(item.get()))) {
                sidebar->expandItem(item);
            }
        }
    }
    // Allows performCloseDownWithError to write the expanded rows. If the phase failed before this
    // point, writing them would replace the saved expansion with that of a sidebar that was never
    // restored.
    m_expandedItemsRestored = true;
    return true;
}

// Selecting the Library row is what brings the first items into the list, by way of the selection
// observer. It has to wait for the final phase, because that observer stops when there is no item
// list.
bool TVKInnerLibraryViewController::performFinalViewReadyMainThreadPreparation()
{
    if (m_sidebarViewController) {
        m_sidebarViewController->selectLibraryItem();
    }
    return true;
}

void TVKInnerLibraryViewController::commitEditing()
{
    if (m_listViewController) {
        // The list controller hands out its table as a more general type; a table of another
        // class, or none, is passed over.
        if (auto *table = qobject_cast<TVKListTableView *>(m_listViewController->tableView())) {
            table->commitEditing();
        }
    }
    if (m_rightPaneViewController) {
        m_rightPaneViewController->commitEditing();
    }
}

// Saves in turn the items, the stored sidebar items, the expanded rows and the window settings,
// and returns true only if no step failed.
bool TVKInnerLibraryViewController::performCloseDownWithError(platform::Error *error)
{
    platform::setError(error, {});
    // What is being typed belongs to the items that are saved now.
    commitEditing();
    // Each part is saved on its own, so that one that cannot be written (a full disk refusing the
    // items' database) does not keep the others in memory only. The first failure's cause is
    // handed up; every part that failed stays in memory to be saved again.
    bool saved = true;
    // Logs each failure but hands only the first cause to the caller; `saved` doubles as the mark
    // that nothing has failed yet. If the items and the window settings both fail, both are logged
    // and `error` holds the items' cause.
    const auto failed = [&](const QString &message, const platform::Error &cause) {
        QLM_ERROR(message + u". Error: "_s + cause.description());
        if (saved) {
            platform::setError(error, cause);
        }
        saved = false;
    };
    // Each step saves only what the phases put into memory (see the class comment).
    if (platform::Error cause; m_itemsLoaded
        && !m_innerLibraryItemsHelper->saveAllModifiedItemsToDiskWithProgressBlock({}, nullptr,
                                                                                   &cause)) {
        failed(u"Unable to save modified items to disk"_s, cause);
    }
    if (platform::Error cause; m_storedSidebarItemsLoaded
        && !m_innerLibraryStoredSidebarItemsHelper->saveStoredSidebarItemsToDiskWithError(&cause)) {
        failed(u"Unable to save sidebar items to disk"_s, cause);
    }
    if (m_expandedItemsRestored) {
        QStringList expanded;
        for (const TVKSidebarItem &item :
             m_innerLibraryStoredSidebarItemsHelper->allStoredSidebarItems()) {
            // Collapsed rows are not written and are recognised later by their absence. Rows whose
            // identifier is not a QUuid are left out even when expanded.
            if (item && item->isExpandable() && item->isExpanded()
                && item->identifier().typeId() == QMetaType::QUuid) {
                expanded.append(TVKGeneralSidebarItemProtocol::sidebarItemKey(item.get()));
            }
        }
        if (platform::Error cause;
            !m_innerLibraryPreferencesHelper->setSidebarExpandedItems(expanded, &cause)) {
            failed(u"Unable to save expanded items"_s, cause);
        }
    }
    // Window settings that the disk refused when they changed (a column layout, say).
    if (platform::Error cause; m_innerLibraryPreferencesHelper
        && !m_innerLibraryPreferencesHelper->saveUnsavedPreferencesWithError(&cause)) {
        failed(u"Unable to save window settings"_s, cause);
    }
    return saved;
}

QWidget *TVKInnerLibraryViewController::view() const
{
    return m_view.data();
}

// Null until the preliminary phase has created the undo helper, so callers must test the result.
platform::UndoManager *TVKInnerLibraryViewController::undoManager() const
{
    return m_innerLibraryItemsUndoHelper ? m_innerLibraryItemsUndoHelper->undoManager() : nullptr;
}

// Does nothing until the stored sidebar items have been read, and the same holds for the two
// methods below. A list added earlier would be left out when closing, which saves the stored items
// only under the same flag.
void TVKInnerLibraryViewController::addNewRegularListInSidebar()
{
    if (m_innerLibraryStoredSidebarItemsHelper && m_storedSidebarItemsLoaded) {
        m_innerLibraryStoredSidebarItemsHelper->addNewRegularListItem();
    }
}

void TVKInnerLibraryViewController::addNewSmartListInSidebar()
{
    if (m_innerLibraryStoredSidebarItemsHelper && m_storedSidebarItemsLoaded) {
        m_innerLibraryStoredSidebarItemsHelper->addNewSmartListItem();
    }
}

void TVKInnerLibraryViewController::addNewListFolderInSidebar()
{
    if (m_innerLibraryStoredSidebarItemsHelper && m_storedSidebarItemsLoaded) {
        m_innerLibraryStoredSidebarItemsHelper->addNewListFolderItem();
    }
}

// Ownership stays with this controller. This getter and the other helper getters below give null
// until the preliminary phase has run.
TVKInnerLibraryPreferencesHelper *
TVKInnerLibraryViewController::innerLibraryPreferencesHelper() const
{
    return m_innerLibraryPreferencesHelper.get();
}

TVKInnerLibraryItemsHelper *TVKInnerLibraryViewController::innerLibraryItemsHelper() const
{
    return m_innerLibraryItemsHelper.get();
}

TVKInnerLibraryStoredSidebarItemsHelper *
TVKInnerLibraryViewController::innerLibraryStoredSidebarItemsHelper() const
{
    return m_innerLibraryStoredSidebarItemsHelper.get();
}

TVKInnerLibraryQuickLookPanelDataSourceHelper *
TVKInnerLibraryViewController::innerLibraryQuickLookPanelDataSourceHelper() const
{
    return m_innerLibraryQuickLookPanelDataSourceHelper.get();
}

// Turns null earlier than the other helpers: the destructor resets this one first.
TVKInnerLibraryImportFilesHelper *
TVKInnerLibraryViewController::innerLibraryImportFilesHelper() const
{
    return m_innerLibraryImportFilesHelper.get();
}

TVKInnerLibraryTypesHelper *TVKInnerLibraryViewController::innerLibraryTypesHelper() const
{
    return m_innerLibraryTypesHelper.get();
}

// Tells whether the latest reading succeeded. That is a different question from m_itemsLoaded,
// which says that items were put into memory and may be saved.
bool TVKInnerLibraryViewController::itemsAreACompleteLoad() const
{
    return m_itemsAreACompleteLoad;
}

// The mark is written on failure too, so a later reading that fails withdraws it. m_itemsLoaded is
// left to the caller. Without the helper the result is false and `error` stays as it was.
bool TVKInnerLibraryViewController::loadAllItemsFromDiskWithError(platform::Error *error)
{
    m_itemsAreACompleteLoad = m_innerLibraryItemsHelper
        && m_innerLibraryItemsHelper->loadAllItemsFromDiskWithProgressBlock({}, nullptr, error);
    return m_itemsAreACompleteLoad;
}

TVKSidebarViewControllerInterface *TVKInnerLibraryViewController::sidebarViewController() const
{
    return m_sidebarViewController.get();
}

// Stays null through the whole of loading, when the sidebar and right pane already exist, so code
// that can run during that time has to test it.
TVKListViewControllerInterface *TVKInnerLibraryViewController::listViewController() const
{
    return m_listViewController.get();
}

TVKRightPaneViewControllerInterface *TVKInnerLibraryViewController::rightPaneViewController() const
{
    return m_rightPaneViewController.get();
}

// A missing helper gives a null pointer, which callers have to tell apart from an empty array.
TVKGeneralSidebarItemProtocol::ChildrenPointer
TVKInnerLibraryViewController::storedSidebarItemsArray() const
{
    return m_innerLibraryStoredSidebarItemsHelper
        ? m_innerLibraryStoredSidebarItemsHelper->storedSidebarItems()
        : nullptr;
}

// Puts together the full set of items, the rows now listed and the table's selected row ranges.
// Ranges count rows of the listed order: rows 2 to 5 and row 9 make two ranges. They therefore
// mean something only while the table and the listed items agree.
TVKSelectedRows TVKInnerLibraryViewController::gatherSelection() const
{
    // Counted before the early return, so that a call that finds no helper or no list counts as
    // well.
    ++m_selectionGatheringCount;
    if (!m_innerLibraryItemsHelper || !m_listViewController) {
        return {};
    }
    TVKSelectedRows rows(
        m_innerLibraryItemsHelper->sharedAllItemsSet(),
        m_innerLibraryItemsHelper->sharedFilteredAndSortedItemsPossiblySearchFiltered(),
        m_listViewController->selectedTableViewRowRanges());
    // Selected rows beyond the end mean that the table and the listed items are out of step. This
    // is logged, and the rows are returned all the same.
    if (rows.hasRowsPastTheEnd()) {
        QLM_ERROR(u"WARNING: Index out of bounds. Should never happen."_s);
    }
    return rows;
}

// While refreshEverythingThatShowsTheListedItems runs, callers get the selection gathered at its
// start. Outside it each call gathers anew, so code that needs the selection more than once should
// keep the result.
TVKSelectedRows TVKInnerLibraryViewController::selectedRows() const
{
    return m_sharedSelection ? *m_sharedSelection : gatherSelection();
}

// Null without a sidebar, without a selection and for a selected row that is not a smart list.
std::shared_ptr<TVKInnerLibrarySmartListItem>
TVKInnerLibraryViewController::selectedSmartListItemInSidebar() const
{
    return m_sidebarViewController ? std::dynamic_pointer_cast<TVKInnerLibrarySmartListItem>(
               m_sidebarViewController->selectedItem())
                                   : nullptr;
}

// A missing sidebar and an empty selection both count as a refusal, so deletion needs a selected
// row that allows it.
bool TVKInnerLibraryViewController::itemDeleteIsAllowedFromCurrentlySelectedSidebarItem() const
{
    if (!m_sidebarViewController) {
        return false;
    }
    const TVKSidebarItem &item = m_sidebarViewController->selectedItem();
    return item && item->allowsItemDeletion();
}

// Posts the number of listed and of selected rows. The selection is not gathered just to be
// counted: a shared one supplies its row count, otherwise the table is asked. Both numbers are
// quint64 in the user info, and both are 0 while there is no list.
void TVKInnerLibraryViewController::
    postInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification()
{
    const quint64 total
        = m_listViewController ? m_listViewController->numberOfRowsInTableView() : 0;
    quint64 selection = 0;
    if (m_sharedSelection) {
        selection = m_sharedSelection->rowCount();
    } else if (m_listViewController) {
        selection = m_listViewController->numberOfSelectedTableViewRows();
    }
    platform::NotificationCenter::defaultCenter()->post(
        kTVKInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification,
        static_cast<QObject *>(this),
        {{u"totalCount"_s, QVariant::fromValue(total)},
         {u"selectionCount"_s, QVariant::fromValue(selection)}});
}

// Takes the state from the splitter and not from the preferences, so it has to be called after the
// pane has changed: at the end of the tools button's animation, for example.
void TVKInnerLibraryViewController::
    setHiddenStatusOfBottomBarArrowButtonAccordingToTheCollapsedStatusOfRightPane()
{
    TVKInnerLibraryMainSplitView *split = splitter();
    QLM_ASSERT(split, u"invalid class"_s);
    const bool collapsed = split->rightViewIsCollapsed();
    if (TVKLibraryWindowController *controller = m_libraryWindowController.data()) {
        if (LibraryBottomBarArrowButton *arrow = controller->bottomRightArrowButton()) {
            arrow->setHidden(collapsed);
        }
    }
}

// Has the items filtered and sorted for the row, by the list's current sort descriptors, and
// updates the views in the completion. Callers must not count on the new rows being there when
// this returns.
void TVKInnerLibraryViewController::refreshListForSidebarItem(const TVKSidebarItem &item,
                                                              ExistenceColumn existenceColumn)
{
    if (!m_innerLibraryItemsHelper || !m_listViewController) {
        return;
    }
    // A large list is sorted (and searched) in the background, showing its old rows meanwhile.
    m_innerLibraryItemsHelper->filterAndSortForItemWithCompletion(
        item.get(), m_listViewController->sortDescriptors(),
        [self = QPointer<TVKInnerLibraryViewController>(this), existenceColumn] {
            // The library may have closed while the sorting ran, so the controller, the helper and
            // the list are tested again.
            if (!self || !self->m_innerLibraryItemsHelper || !self->m_listViewController) {
                return;
            }
            // The reload comes before the steps below because they gather the selection and the
            // row count from the table, which must already show the new rows.
            self->m_listViewController->reloadTableView();
            self->m_listViewController->scrollTableViewToTop();
            // The column appears when at least one listed item is marked as nonexistent and goes
            // when none is. Without Update it stays as it is, shown or hidden.
            if (existenceColumn == ExistenceColumn::Update) {
                if (self->m_innerLibraryItemsHelper
                        ->atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent()) {
                    self->m_listViewController->showIfHiddenExistenceStatusColumn();
                } else {
                    self->m_listViewController->hideIfShownExistenceStatusColumn();
                }
            }
            self->refreshEverythingThatShowsTheListedItems();
        });
}

// Updates the bottom bar's counts, the preview panel and the right pane, in that order. Their
// calls to selectedRows() during this time are served by one gathering instead of one each.
void TVKInnerLibraryViewController::refreshEverythingThatShowsTheListedItems()
{
    // Shared until the views are done; a refresh within (a commit's) gathers its own.
    const std::optional<TVKSelectedRows> outer
        = std::exchange(m_sharedSelection, gatherSelection());
    // Puts the previous value back on every way out. For an outermost call that value is empty, so
    // selectedRows() gathers anew afterwards; a nested call gives its caller's selection back to
    // the rest of the outer refresh.
    const auto restore = qScopeGuard([this, &outer] { m_sharedSelection = outer; });
    postInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification();
    quickLookSelectionChanged();
    if (m_rightPaneViewController) {
        m_rightPaneViewController->updateFileSystemPaneBasedOnCurrentlySelectedItems();
        m_rightPaneViewController->refreshValuesOfExistingTextFields();
    }
}

// The preview's data source keeps the selection it fetched first, so without this call it would go
// on showing the items selected earlier.
void TVKInnerLibraryViewController::quickLookSelectionChanged()
{
    if (m_innerLibraryQuickLookPanelDataSourceHelper) {
        m_innerLibraryQuickLookPanelDataSourceHelper->selectionDidChange();
    }
}

// A request is dropped without a message when there is no import helper, before the preliminary
// phase and once destruction has begun.
void TVKInnerLibraryViewController::importFiles(
    const QStringList &urls, const std::optional<TVKFolderAndCopy> &folderAndCopy,
    const std::optional<QSet<QString>> &lowercaseAndDecomposedAllowedImportExtensions)
{
    if (m_innerLibraryImportFilesHelper) {
        m_innerLibraryImportFilesHelper->importFiles(urls, folderAndCopy,
                                                     lowercaseAndDecomposedAllowedImportExtensions);
    }
}

// The same object as libraryWindowController() returns, seen through the interface meant for
// widgets. The controller does not own it, so both getters can give null.
TVKLibraryWindowControllerWidgetInterface *
TVKInnerLibraryViewController::libraryWindowControllerInterface() const
{
    return m_libraryWindowController.data();
}

void TVKInnerLibraryViewController::refreshValuesOfExistingTextFieldsInRightPane()
{
    if (m_rightPaneViewController) {
        m_rightPaneViewController->refreshValuesOfExistingTextFields();
    }
}

void TVKInnerLibraryViewController::genericShouldNotHaveOccurredModalAlert()
{
    AlertCustom::genericShouldNotHaveOccurredModalAlert();
}

TVKLibraryWindowController *TVKInnerLibraryViewController::libraryWindowController() const
{
    return m_libraryWindowController.data();
}
