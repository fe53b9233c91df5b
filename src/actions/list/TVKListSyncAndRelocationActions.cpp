/*
 * Carries out the list's name syncing and file relocation commands, leading each through alerts,
 * open panels and completion callbacks, so that a command goes on after its method has returned.
 * Callbacks that use this also hold a weak pointer to m_alive and stop once it has expired.
 * Window, names and stored folders are reached through m_library, which falls back to
 * ControllerLibrary. The permission step of the sync and both relocations share the single
 * m_openPanel, so dropOpenPanel must run before a new panel is made. Relocation by name runs a
 * worker in the background and hands its item changes back to the main thread.
 */
#include "actions/list/TVKListSyncAndRelocationActions.h"

#include "actions/list/TVKInnerLibraryNameSync.h"
#include "actions/list/TVKInnerLibraryOpenPanelDelegate.h"
#include "actions/list/TVKInnerLibrarySyncOpenPanelDelegate.h"
#include "actions/list/TVKListActionBatchRunner.h"
#include "actions/list/TVKListActionContext.h"
#include "actions/list/TVKRelocationByNameWorker.h"
#include "companion/TVKItemKeys.h"
#include "controls/TVKKvProgressIndicator.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/FileChooser.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/widgets/OpenPanel.h"
#include "platform/widgets/Sheet.h"
#include "services/TVKAppLevelOpenDialogCount.h"
#include "services/TVKAppLevelSandboxPathsHelper.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "sheets/TVKGeneralProgressSheetViewController.h"
#include "storage/AlertCustom.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

using Panel = TVKListSyncAndRelocationActions::Panel;

// The library as the real inner library controller gives it, asked anew on every call.
class ControllerLibrary final : public TVKListSyncAndRelocationActions::Library
{
public:
    explicit ControllerLibrary(TVKListActionContext &context) : m_context(context) { }

    // Gives null when the controller is gone and also when its view is, so callers have one
    // pointer to test. The pointer is good only for the moment: code that runs after an alert or a
    // panel asks again instead of keeping it.
    QWidget *window() const override
    {
        TVKInnerLibraryViewControllerInterface *inner = m_context.innerLibraryViewController();
        return inner && inner->view() ? inner->view()->window() : nullptr;
    }
    QObject *innerLibraryController() const override
    {
        return m_context.innerLibraryViewController();
    }
    // The lists run in parallel: names[i] is the new name of itemIds[i], so both must have the
    // same length and order. Without a controller or an items helper the call does nothing and
    // reports nothing.
    void setNamesUndoably(const QVariantList &names, const QList<quint64> &itemIds) override
    {
        TVKInnerLibraryViewControllerInterface *inner = m_context.innerLibraryViewController();
        if (TVKInnerLibraryItemsHelper *items
            = inner ? inner->innerLibraryItemsHelper() : nullptr) {
            items->recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValues(
                names, itemIds, TVKItemKeys::name);
        }
    }
    // The two panels remember their folders separately, so relocating one file does not move the
    // place where the panel for relocating by name opens. False means that error tells why, and
    // path must then not be relied on.
    bool openPanelDirectoryPath(Panel panel, QString *path, platform::Error *error) const override
    {
        const TVKInnerLibraryPreferencesHelper *preferences = preferencesHelper(error);
        if (!preferences) {
            return false;
        }
        return panel == Panel::RelocateFile
            ? preferences->relocateFileOpenPanelDirectoryPath(path, error)
            : preferences->relocateBasedOnLastKnownFileNameOpenPanelDirectoryPath(path, error);
    }
    bool setOpenPanelDirectoryPath(Panel panel, const QString &path,
                                   platform::Error *error) const override
    {
        const TVKInnerLibraryPreferencesHelper *preferences = preferencesHelper(error);
        if (!preferences) {
            return false;
        }
        return panel == Panel::RelocateFile
            ? preferences->setRelocateFileOpenPanelDirectoryPath(path, error)
            : preferences->setRelocateBasedOnLastKnownFileNameOpenPanelDirectoryPath(path, error);
    }

private:
    // Null always comes with a filled error, so the two accessors above can simply return false
    // and their caller still has a description to log.
    const TVKInnerLibraryPreferencesHelper *preferencesHelper(platform::Error *error) const
    {
        TVKInnerLibraryViewControllerInterface *inner = m_context.innerLibraryViewController();
        const TVKInnerLibraryPreferencesHelper *preferences
            = inner ? inner->innerLibraryPreferencesHelper() : nullptr;
        if (!preferences) {
            platform::setError(
                error,
                {platform::ErrorDomain::Platform, 0, u"The library's preferences are gone."_s, {}});
        }
        return preferences;
    }

    TVKListActionContext &m_context;
};

// The order of the titles decides the return code: the first answers with AlertFirstButtonReturn,
// the second with AlertSecondButtonReturn. The callers use both orders. The sync question lists
// Cancel first and Sync second, while the permission question lists Continue… first and Cancel
// second, so a change of order needs a change in the test of the code.
platform::Alert warningAlert(const QString &message, const QString &informative,
                             const QStringList &buttons)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.buttonTitles = buttons;
    return alert;
}

// A file chosen or found for an item that could not be read (gone meanwhile, unreadable).
AlertCustom::Failure unreadableFileFailure(const QString &file, const platform::Error &error)
{
    AlertCustom::Failure failure;
    failure.message = u"Tamsel could not read the file %1."_s.arg(AlertCustom::quoted(file));
    failure.error = error;
    failure.subject = u"file"_s;
    failure.access = ErrorCustom::Access::Read;
    failure.advice = u"The item is as it was."_s;
    return failure;
}

// The new place of an item that bookmarks.sqlite3 could not take.
AlertCustom::Failure notRecordedFailure(const QString &libraryName, const platform::Error &error)
{
    AlertCustom::Failure failure;
    failure.message = u"The new place of the item could not be recorded in %1."_s.arg(
        AlertCustom::theLibrary(libraryName));
    failure.error = error;
    failure.advice = u"Relocate the item again once the library can be written."_s;
    return failure;
}

// The advice depends on how far the run got. A folder that cannot be read stops it before any item
// changes, whereas a file or library failure can come after some items already have their new
// files, which the user has to be told.
AlertCustom::Failure relocationByNameFailure(const TVKRelocationByNameWorker::Failure &step,
                                             const QString &libraryName)
{
    using Step = TVKRelocationByNameWorker::Failure::Step;
    switch (step.step) {
    case Step::ReadingFolder: {
        AlertCustom::Failure failure;
        failure.message
            = u"Tamsel could not read the folder %1."_s.arg(AlertCustom::quoted(step.path));
        failure.error = step.error;
        failure.subject = u"folder"_s;
        failure.access = ErrorCustom::Access::Read;
        failure.advice = u"No item was relocated."_s;
        return failure;
    }
    case Step::ReadingFile: {
        AlertCustom::Failure failure = unreadableFileFailure(step.path, step.error);
        // Replaces the advice that unreadableFileFailure fills in. "The item is as it was." fits
        // the relocation of a single file, but not a run that may already have relocated other
        // items.
        failure.advice = u"The relocation stopped there; the items relocated before it keep their "
                         u"new files."_s;
        return failure;
    }
    // Leaves the switch for the text below it, which keeps a return at the end of the function for
    // any value of step that has no case here.
    case Step::RecordingInLibrary:
        break;
    }
    AlertCustom::Failure failure;
    failure.message = u"The new places of the items could not be recorded in %1."_s.arg(
        AlertCustom::theLibrary(libraryName));
    failure.error = step.error;
    failure.advice = u"The relocation stopped there; relocate the remaining items again once the "
                     u"library can be written."_s;
    return failure;
}

// Tells the user itself when the check fails, so callers only return and must not show a second
// alert. It is repeated before each later sheet of a command, because the window can close or get
// another sheet while an earlier question is open.
bool hasWindowWithoutSheet(QWidget *window)
{
    if (!window || platform::widgets::Sheet::hasAttachedSheet(window)) {
        QLM_ERROR(u"WARNING: No window, or attached sheet. Should never happen."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return false;
    }
    return true;
}

// Gives a null string when the helper does not exist; the caller passes that on unchecked to the
// insertion of the bookmark.
QString bookmarksUuid()
{
    TVKAppLevelUuidHelper *uuids = TVKAppLevelUuidHelper::sharedInstance();
    return uuids ? uuids->appLevelBookmarksUuid() : QString();
}

// Holds the application's termination while it lives: a quit would close the library under the
// items that a relocation by name changes.
class RelocationQuitHold final
{
public:
    RelocationQuitHold() { TVKListActionBatchRunner::setDisallowTermination(true); }
    ~RelocationQuitHold() { TVKListActionBatchRunner::setDisallowTermination(false); }
    // A copy would lift the block on quitting in its own destructor while the original still
    // lives. Sharing goes through one shared_ptr instead, so the block ends with the last holder.
    RelocationQuitHold(const RelocationQuitHold &) = delete;
    RelocationQuitHold &operator=(const RelocationQuitHold &) = delete;
};

// The hook is a function-local static, so it exists from its first use on. No lock guards it:
// relocateByNameInFolder copies it before the background task starts, and the worker's thread
// calls only that copy.
std::function<void()> &relocationWorkerStartHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

// A null library selects ControllerLibrary over the same context; any other one replaces the
// access to window, names and preferences. ControllerLibrary keeps the context by reference, so
// the context must outlive this object.
TVKListSyncAndRelocationActions::TVKListSyncAndRelocationActions(TVKListActionContext &context,
                                                                 std::unique_ptr<Library> library)
    : m_context(context)
    , m_library(library ? std::move(library) : std::make_unique<ControllerLibrary>(context))
{
}

// Only the open panel needs dropping here. A progress sheet that is still up deletes itself in its
// completion, which does so before it looks at m_alive, and a running worker goes on with state
// that it shares and does not borrow from this object.
TVKListSyncAndRelocationActions::~TVKListSyncAndRelocationActions()
{
    *m_alive = false;
    if (m_openPanel) {
        m_openPanel->deleteLater();
    }
}

// Null while no panel is in use: dropOpenPanel clears the pointer at once, although the panel
// itself is deleted a little later.
platform::widgets::OpenPanel *TVKListSyncAndRelocationActions::openPanel() const
{
    return m_openPanel.data();
}

TVKGeneralProgressSheetViewController *TVKListSyncAndRelocationActions::progressSheet() const
{
    return m_progressSheet.data();
}

QString TVKListSyncAndRelocationActions::restartMessage()
{
    return u"Due to a limitation of the system's file chooser, you must now quit and relaunch "
           u"Tamsel before relocating more files.\n\n"
           u"Unfortunately, there is nothing the developer of Tamsel can do about this problem."_s;
}

void TVKListSyncAndRelocationActions::setRelocationWorkerStartHookForTesting(
    std::function<void()> hook)
{
    relocationWorkerStartHook() = std::move(hook);
}

// Meant for counts above zero. relocationByNameResultAlert leaves the sentence out at 0, where the
// plural form would read "0 items were not relocated".
QString TVKListSyncAndRelocationActions::ambiguousNamesMessage(quint64 count)
{
    return count == 1
        ? u"1 item was not relocated because several files carry its last known file name and "
          u"none of them, or more than one, has its last known size and modification date."_s
        : u"%1 items were not relocated because several files carry their last known file names "
          u"and none of them, or more than one, has their last known size and modification "
          u"date."_s.arg(count);
}

// Builds two statements from the counts: how many items were relocated, and how many were found by
// name. They differ by the ambiguous items. With total 10, relocated 6 and ambiguous 1, the
// message is "6 of the 10 items were relocated." and the finding says that 7 items were found and
// 3 were not, followed by the sentence on the 1 ambiguous item.
platform::Alert TVKListSyncAndRelocationActions::relocationByNameResultAlert(quint64 total,
                                                                             quint64 relocated,
                                                                             quint64 ambiguous,
                                                                             const QString &folder)
{
    QString message;
    if (total == 1) {
        message = relocated == 1 ? u"The item was relocated."_s : u"The item was not relocated."_s;
    } else if (relocated == total) {
        message = u"All %1 items were relocated."_s.arg(total);
    } else if (relocated == 0) {
        message = u"None of the %1 items were relocated."_s.arg(total);
    } else {
        message = (relocated == 1 ? u"%1 of the %2 items was relocated."_s
                                  : u"%1 of the %2 items were relocated."_s)
                      .arg(relocated)
                      .arg(total);
    }
    // The ambiguous items were found, under several files.
    const quint64 found = std::min(total, relocated + ambiguous);
    // The subtraction is unsigned, so found must not exceed total; the std::min above sees to
    // that. With total 3, relocated 2 and ambiguous 2, found is capped at 3 and notFound is 0,
    // where 3 - 4 would wrap round to a huge number.
    const quint64 notFound = total - found;
    const QString place = AlertCustom::quoted(folder);
    QString finding;
    // Tests found and not relocated, so a single ambiguous item reads "The item was not
    // relocated." and then "It was found by its last known file name", with the reason after it.
    if (total == 1) {
        finding = (found == 1 ? u"It was found by its last known file name in the folder %1."_s
                              : u"It was not found by its last known file name in the folder %1."_s)
                      .arg(place);
    } else if (notFound == 0) {
        finding = u"All were found by their last known file names in the folder %1."_s.arg(place);
    } else if (found == 0) {
        finding = u"None was found by its last known file name in the folder %1."_s.arg(place);
    } else {
        // Each piece fills in its own arg before the pieces are joined. A folder whose name
        // contains "%1" is therefore not taken for a placeholder by a later arg.
        finding = (found == 1 ? u"1 item was found"_s : u"%1 items were found"_s.arg(found))
            + u" by their last known file names in the folder %1; "_s.arg(place)
            + (notFound == 1 ? u"1 was not."_s : u"%1 were not."_s.arg(notFound));
    }
    return AlertCustom::rawInformationalAlertWithMessage(
        message,
        AlertCustom::failureText(finding, ambiguous ? ambiguousNamesMessage(ambiguous) : QString(),
                                 {}),
        u"OK"_s);
}

// The title of the library's window serves as its name in the failure texts. Without a window the
// name is empty. It has to be read on the main thread, which is why relocateByNameInFolder fetches
// it before the background task starts.
QString TVKListSyncAndRelocationActions::libraryName() const
{
    const QWidget *window = m_library->window();
    return window ? window->windowTitle() : QString();
}

void TVKListSyncAndRelocationActions::dropOpenPanel()
{
    if (m_openPanel) {
        // Still inside the dialog's own finished signal: the panel goes at the next turn.
        m_openPanel->deleteLater();
        m_openPanel.clear();
    }
}

// MARK: - Sync name to file name

void TVKListSyncAndRelocationActions::syncNameToFileName()
{
    // This list is what the whole command works on. It travels through the question, the refresh
    // and the permission step to runSync, and the selection is not read again on the way.
    std::vector<TVKItem *> items = m_context.selectedListItems();
    if (items.empty()) {
        QLM_ERROR(u"WARNING: No selected items. Should never happen."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    const bool several = items.size() > 1;
    QWidget *window = m_library->window();
    if (!hasWindowWithoutSheet(window)) {
        return;
    }
    // The texts must be built before beginSheet, because the callback then takes the items by move
    // and leaves this vector empty. The same holds for several, which is worked out above.
    const TVKInnerLibraryNameSync::AlertTexts texts
        = TVKInnerLibraryNameSync::syncAlertTexts(items);
    const std::weak_ptr<bool> alive = m_alive;
    platform::Alerts::beginSheet(
        warningAlert(texts.messageText, texts.informativeText, {u"Cancel"_s, u"Sync"_s}), window,
        [this, alive, items = std::move(items), several](int returnCode) mutable {
            QLM_ASSERT(returnCode == platform::AlertFirstButtonReturn
                           || returnCode == platform::AlertSecondButtonReturn,
                       u"invalid return code"_s);
            // Sync is the second button here, so Cancel and any unexpected code both end the
            // command before an item is touched.
            if (alive.expired() || returnCode != platform::AlertSecondButtonReturn) {
                return;
            }
            // The refresh has to come first: askPermissionAndSync decides by each item's last
            // resolved status and path, and stale values would leave out items or ask for access
            // to the wrong folder.
            m_context.refreshFileSystemAttributesOfSelectedItemsWithCompletion(
                [this, alive, items = std::move(items), several] {
                    if (!alive.expired()) {
                        askPermissionAndSync(items, several);
                    }
                });
        });
}

// Keeps the items whose file was found and works out the one folder that covers them all. If the
// application already has access to that folder the sync starts at once; otherwise an alert
// explains the need and an open panel, limited to that folder, obtains the access. Cancelling
// either one ends the command with no name changed.
void TVKListSyncAndRelocationActions::askPermissionAndSync(const std::vector<TVKItem *> &items,
                                                           bool several)
{
    std::vector<TVKItem *> kept;
    QStringList folders;
    for (TVKItem *item : items) {
        if (item->lastResolvedExistenceStatus()) {
            kept.push_back(item);
            folders.append(item->lastResolvedFilePath());
        }
    }
    // No file was found for any item, so there is nothing to sync. The views are still brought up
    // to date, since the refresh just before may have changed what the rows have to show.
    if (kept.empty()) {
        m_context.refreshViewsAfterItemChanges();
        return;
    }
    const QString common = TVKInnerLibraryNameSync::commonParentFolder(folders);
    QLM_ASSERT(!common.isNull(), u"path should start with /"_s);
    TVKAppLevelSandboxPathsHelper *sandbox = TVKAppLevelSandboxPathsHelper::sharedInstance();
    if (sandbox->weHaveSandboxAccessToPath(common)) {
        runSync(std::move(kept));
        return;
    }
    QWidget *window = m_library->window();
    if (!hasWindowWithoutSheet(window)) {
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    platform::Alerts::beginSheet(
        warningAlert(u"Permission required"_s,
                     several ? u"To sync names to file names, you must now give Tamsel access to "
                               u"a common parent folder of the files."_s
                             : u"To sync name to file name, you must now give Tamsel access to "
                               u"the parent folder of the file."_s,
                     {u"Continue…"_s, u"Cancel"_s}),
        window, [this, alive, kept = std::move(kept), common](int returnCode) mutable {
            QLM_ASSERT(returnCode == platform::AlertFirstButtonReturn
                           || returnCode == platform::AlertSecondButtonReturn,
                       u"invalid return code"_s);
            // Continue… is the first button here, the reverse of the sync question, so the code
            // that means go on is the reverse too.
            if (alive.expired() || returnCode != platform::AlertFirstButtonReturn) {
                return;
            }
            // Asked anew and not captured: the window may have closed while the permission alert
            // was open, and a kept pointer would then dangle.
            QWidget *panelWindow = m_library->window();
            if (!hasWindowWithoutSheet(panelWindow)) {
                return;
            }
            platform::widgets::OpenPanel::Options options;
            options.canChooseFiles = false;
            options.canChooseDirectories = true;
            options.allowsMultipleSelection = false;
            options.resolvesAliases = false;
            options.directory = common;
            options.prompt = u"Give Permission"_s;
            dropOpenPanel();
            m_openPanel = new platform::widgets::OpenPanel(options);
            m_innerLibrarySyncOpenPanelDelegate
                = std::make_shared<TVKInnerLibrarySyncOpenPanelDelegate>();
            m_innerLibrarySyncOpenPanelDelegate->setOnlyAllowedPath(common);
            // The panel's two callbacks hold their own reference to the delegate. The member can
            // thus be reset as soon as the panel ends, while the panel itself, which goes only at
            // a later turn, never calls into a deleted delegate.
            const std::shared_ptr<TVKInnerLibrarySyncOpenPanelDelegate> delegate
                = m_innerLibrarySyncOpenPanelDelegate;
            m_openPanel->setShouldEnableUrl(
                [delegate](const QString &path) { return delegate->shouldEnableUrl(path); });
            m_openPanel->setValidateUrl([delegate](const QString &path, platform::Error *error) {
                return delegate->validateUrl(path, error);
            });
            m_openPanel->beginSheetModalForWindow(
                panelWindow,
                [this, alive, kept = std::move(kept)](int result,
                                                      const QStringList &paths) mutable {
                    if (alive.expired()) {
                        return;
                    }
                    // Panel and delegate are released before the result is looked at, so a
                    // cancelled panel leaves nothing behind either. A result of 1 with at least
                    // one path counts as permission given.
                    dropOpenPanel();
                    m_innerLibrarySyncOpenPanelDelegate.reset();
                    if (result != 1 || paths.isEmpty()) {
                        return;
                    }
                    TVKAppLevelOpenDialogCount::sharedInstance()->addToOpenDialogCount(
                        quint64(paths.size()));
                    // The folder must be registered before runSync, which works on files below it.
                    // The panel allows a single selection, so the first path is the one chosen.
                    TVKAppLevelSandboxPathsHelper::sharedInstance()->addSandboxPath(paths.first());
                    runSync(std::move(kept));
                });
        });
}

// Runs the sync in slices and gathers what happened in one shared tally, from which the completion
// builds a single report. The tally is shared because the slices and the completion outlive this
// method. The items are taken by value and moved on to the runner.
void TVKListSyncAndRelocationActions::runSync(std::vector<TVKItem *> items)
{
    auto tally = std::make_shared<TVKInnerLibraryNameSync::Tally>();
    const std::weak_ptr<bool> alive = m_alive;
    // A failed slice ends the run, as the runner would end it; the failure is told with the rest
    // in the one sheet after the run, so the runner is never told of it and shows nothing.
    TVKBatchOperation sync
        = TVKInnerLibraryNameSync::syncBatchBlock(m_library->innerLibraryController(), tally);
    TVKBatchOperation untilAFailure
        = [sync = std::move(sync), tally](std::span<TVKItem *const> slice,
                                          std::function<void()> *apply, platform::Error *error) {
              // Slices that come after a failure do no work and only add their size to notReached.
              // If five slices of 20 items run in turn and the second fails, the last three add
              // 60; the failed slice itself is not counted here.
              if (tally->sliceFailed.load()) {
                  tally->notReached.fetch_add(quint64(slice.size()));
                  return true;
              }
              sync(slice, apply, error);
              return true;
          };
    m_context.runBatchesOverItems(
        std::move(items), std::move(untilAFailure), 50, 100, u"Syncing name to file name…"_s,
        [this, alive, tally] {
            if (alive.expired()) {
                return;
            }
            m_context.refreshViewsAfterItemChanges();
            QWidget *window = m_library->window();
            const std::optional<TVKInnerLibraryNameSync::AlertTexts> texts
                = TVKInnerLibraryNameSync::keptNamesTexts(*tally, libraryName());
            // No texts means that the tally holds nothing to tell, and the command then ends
            // silently with the refreshed views as its only result.
            if (!texts) {
                return;
            }
            QLM_ERROR(texts->messageText + u": "_s + texts->informativeText);
            platform::Alert alert = AlertCustom::rawInformationalAlertWithMessage(
                texts->messageText, texts->informativeText, u"OK"_s);
            alert.style = platform::Alert::Style::Warning;
            // The run is over by now and its result cannot be asked for again, so a closed window
            // or another sheet must not swallow the report. It then appears as an alert of its own
            // and not as a sheet.
            if (window && !platform::widgets::Sheet::hasAttachedSheet(window)) {
                platform::Alerts::beginSheet(alert, window, [](int) {});
            } else {
                platform::Alerts::runModalNestedEventLoop(alert);
            }
        });
}

// MARK: - Sync file name to name

void TVKListSyncAndRelocationActions::syncFileNameToName()
{
    const std::weak_ptr<bool> alive = m_alive;
    // The selection is read inside the completion, so names come from the file names as just
    // refreshed and no item pointer is carried across the wait.
    m_context.refreshFileSystemAttributesOfSelectedItemsWithCompletion([this, alive] {
        if (alive.expired()) {
            return;
        }
        QVariantList names;
        QList<quint64> itemIds;
        // A name and its id are appended together or not at all, which keeps names[i] matched to
        // itemIds[i]. Items whose file was not found keep their name.
        for (TVKItem *item : m_context.selectedListItems()) {
            if (item->lastResolvedExistenceStatus()) {
                names.append(
                    TVKInnerLibraryNameSync::nameFromFileName(item->lastResolvedFileName()));
                itemIds.append(item->itemId());
            }
        }
        // One call: one undo step for the whole selection.
        if (!itemIds.isEmpty()) {
            m_library->setNamesUndoably(names, itemIds);
        }
        m_context.refreshViewsAfterItemChanges();
    });
}

// MARK: - Relocation

void TVKListSyncAndRelocationActions::relocateFile()
{
    beginRelocation(Panel::RelocateFile);
}

void TVKListSyncAndRelocationActions::relocateBasedOnLastKnownFileName()
{
    beginRelocation(Panel::RelocateBasedOnLastKnownFileName);
}

// The common start of both relocations. The panel kind decides how many items may be selected,
// whether the panel offers files or folders, and which stored folder it opens at. Nothing is
// changed here; the work starts in relocationPanelEnded, once the user has chosen.
void TVKListSyncAndRelocationActions::beginRelocation(Panel panel)
{
    const bool oneFile = panel == Panel::RelocateFile;
    const std::size_t selected = m_context.selectedListItemCount();
    // One chosen file can belong to one item only, whereas a folder can be searched for many. With
    // two items selected, relocating by name goes on and relocating to a file stops here.
    if (oneFile ? selected != 1 : selected == 0) {
        QLM_ERROR(oneFile ? u"WARNING: Not one selected item. Should never happen."_s
                          : u"WARNING: No selected items. Should never happen."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    // A window setting never stops a command: without the stored folder the panel opens at its
    // own place.
    QString storedFolder;
    platform::Error error;
    if (!m_library->openPanelDirectoryPath(panel, &storedFolder, &error)) {
        QLM_ERROR((oneFile ? u"Unable to get relocate file open panel directory path from "
                             u"preferences. Error: "_s
                           : u"Unable to get relocate based on last known file name open panel "
                             u"directory path from preferences. Error: "_s)
                  + error.description());
        // Makes sure that a failed read leaves no path behind, so the check further down sees an
        // empty string and sets no folder.
        storedFolder.clear();
    }
    QWidget *window = m_library->window();
    if (!hasWindowWithoutSheet(window)) {
        return;
    }
    // The restart work-around belongs to another platform's chooser; it applies only where the
    // chooser has that limit.
    if (platform::FileChooser::hasSelectionLimits()
        && TVKAppLevelOpenDialogCount::sharedInstance()->openDialogCount()
            >= TVKAppLevelOpenDialogCount::kFilesRequiringRestart) {
        platform::Alerts::beginSheet(AlertCustom::rawInformationalAlertWithMessage(
                                         u"Please restart Tamsel"_s, restartMessage(), u"OK"_s),
                                     window, [](int) {});
        return;
    }
    platform::widgets::OpenPanel::Options options;
    options.canChooseFiles = oneFile;
    options.canChooseDirectories = !oneFile;
    options.allowsMultipleSelection = false;
    options.resolvesAliases = false;
    // The default prompts ("Open", "Choose") would be the title too, and say nothing of the
    // command that asked.
    options.title = oneFile ? u"Relocate File"_s : u"Relocate Based on Last Known File Name"_s;
    // The stored folder may have been deleted, or its disk removed, since it was saved; in that
    // case the panel chooses its own starting place.
    if (!storedFolder.isEmpty() && platform::FileSystem::isDirectory(storedFolder)) {
        options.directory = storedFolder;
    }
    dropOpenPanel();
    m_openPanel = new platform::widgets::OpenPanel(options);
    m_innerLibraryOpenPanelDelegate = std::make_shared<TVKInnerLibraryOpenPanelDelegate>();
    m_innerLibraryOpenPanelDelegate->setAllowPackages(oneFile);
    const std::shared_ptr<TVKInnerLibraryOpenPanelDelegate> delegate
        = m_innerLibraryOpenPanelDelegate;
    m_openPanel->setShouldEnableUrl(
        [delegate](const QString &path) { return delegate->shouldEnableUrl(path); });
    m_openPanel->setValidateUrl([delegate](const QString &path, platform::Error *failure) {
        return delegate->validateUrl(path, failure);
    });
    const std::weak_ptr<bool> alive = m_alive;
    const QPointer<platform::widgets::OpenPanel> shown = m_openPanel;
    m_openPanel->beginSheetModalForWindow(
        window, [this, alive, shown, panel](int result, const QStringList &paths) {
            if (alive.expired()) {
                return;
            }
            // Has to be read before relocationPanelEnded, which drops the panel. It is the folder
            // the dialog was showing, not the chosen path, and it is stored as the starting place
            // of the next panel of this kind.
            const QString shownFolder = shown && shown->dialog()
                ? shown->dialog()->directory().absolutePath()
                : QString();
            relocationPanelEnded(panel, result, paths, shownFolder);
        });
}

// Finishes either relocation after its panel has closed. A cancelled panel returns before anything
// is counted or stored, so the remembered folder changes only when a choice was made.
void TVKListSyncAndRelocationActions::relocationPanelEnded(Panel panel, int result,
                                                           const QStringList &paths,
                                                           const QString &shownFolder)
{
    dropOpenPanel();
    m_innerLibraryOpenPanelDelegate.reset();
    if (result != 1) {
        return;
    }
    if (paths.size() != 1) {
        QLM_ERROR(u"Not one URL from open panel. Should never happen."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    // Counted as soon as the panel has delivered a path, even if the relocation fails afterwards,
    // because the limit that beginRelocation checks concerns the chooser and not the success of
    // the command.
    TVKAppLevelOpenDialogCount::sharedInstance()->addToOpenDialogCount(quint64(paths.size()));
    // The folder is only where the next panel opens: a disk that refuses it does not stop the
    // relocation, which tells its own result.
    platform::Error error;
    if (!m_library->setOpenPanelDirectoryPath(panel, platform::Paths::standardizedPath(shownFolder),
                                              &error)) {
        QLM_ERROR((panel == Panel::RelocateFile
                       ? u"Unable to save relocate file open panel directory path into "
                         u"preferences. Error: "_s
                       : u"Unable to save relocate based on last known file name open panel "
                         u"directory path into preferences. Error: "_s)
                  + error.description());
    }
    if (panel == Panel::RelocateFile) {
        relocateToFile(paths.first());
    } else {
        relocateByNameInFolder(paths.first());
    }
}

// Works from the outside in: the file's bookmark and attributes are read first, then the bookmark
// is stored, and the item changes last. A file that cannot be read therefore leaves both library
// and item untouched.
void TVKListSyncAndRelocationActions::relocateToFile(const QString &file)
{
    platform::Error error;
    const QByteArray bookmarkData = UrlBookmarkData::bookmarkDataWithError(file, &error);
    if (bookmarkData.isNull()) {
        QLM_ERROR(u"Unable to create bookmark data when relocating to file: "_s + file
                  + u"\nError: "_s + error.description());
        AlertCustom::failureModalAlert(unreadableFileFailure(file, error));
        return;
    }
    const std::optional<TVKFileSystemAttributes> attributes
        = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(file, &error);
    if (!attributes) {
        QLM_ERROR(u"Unable to obtain its filesystem attributes when relocating to file: "_s + file
                  + u"\nError: "_s + error.description());
        AlertCustom::failureModalAlert(unreadableFileFailure(file, error));
        return;
    }
    // The selection is read again because the panel was open in between. The command needs exactly
    // one item still, or the file could not be matched to it.
    const std::vector<TVKItem *> items = m_context.selectedListItems();
    if (items.size() != 1) {
        QLM_ERROR(u"One item not selected. Strange."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    TVKItem *item = items.front();

    TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(m_library->innerLibraryController());
    if (!bookmarks.openForInsertingNewBookmarksWithError(&error)) {
        QLM_ERROR(u"could not open bookmarks file for inserting when relocating to file: "_s + file
                  + u"\nError: "_s + error.description());
        AlertCustom::failureModalAlert(notRecordedFailure(libraryName(), error));
        return;
    }
    // The lists pair up by position, here one bookmark for one item id; the uuid is a single value
    // for the whole call.
    if (!bookmarks.insertNewBookmarkDatas({bookmarkData}, bookmarksUuid(), {item->itemId()},
                                          &error)) {
        QLM_ERROR(u"could not insert bookmark data when relocating to file: "_s + file
                  + u"\nError: "_s + error.description());
        // The file was opened, so it is closed on this path too. The result is not looked at,
        // because the failure to tell is the insertion's, which error still holds.
        bookmarks.closeAfterInsertingNewBookmarks();
        AlertCustom::failureModalAlert(notRecordedFailure(libraryName(), error));
        return;
    }
    // Only once the bookmark row is committed: the item would otherwise show, and save at the
    // next close, a file that its bookmark does not lead to.
    item->setFileSystemAttributes(*attributes);
    item->setLastResolvedExistenceStatus(true);
    if (!bookmarks.closeAfterInsertingNewBookmarks()) {
        QLM_ERROR(u"could not close bookmarks file after relocating file: "_s + file
                  + u"\nError: "_s + error.description());
        AlertCustom::failureModalAlert(notRecordedFailure(libraryName(), error));
        return;
    }
    m_context.refreshViewsAfterItemChanges();
}

// Shows a progress sheet, then runs the worker in the background. The sheet ends only from the
// worker's last step on the main thread or by being closed, and its completion then refreshes the
// views and reports the counts. The worker gets everything it needs by value or by shared pointer,
// since this object may be gone before it ends.
void TVKListSyncAndRelocationActions::relocateByNameInFolder(const QString &folder)
{
    QWidget *window = m_library->window();
    if (!hasWindowWithoutSheet(window)) {
        return;
    }
    std::vector<TVKItem *> items = m_context.selectedListItems();
    auto *sheet = new TVKGeneralProgressSheetViewController(window);
    m_progressSheet = sheet;
    // Held by the sheet's completion and by the worker's end, so that quitting is allowed again
    // once both are done, however the sheet ends: a completion that its sheet drops (the dialog
    // or the window gone first) is destroyed, and the hold with it.
    const auto hold = std::make_shared<const RelocationQuitHold>();
    const std::weak_ptr<bool> alive = m_alive;
    // The worker's counts, once it ran to its end; a cancelled or failed run tells nothing more.
    struct Result
    {
        std::atomic<bool> done{false};
        std::atomic<quint64> relocated{0};
        std::atomic<quint64> ambiguous{0};
    };
    auto result = std::make_shared<Result>();
    // Taken before the items are moved into the worker further down; afterwards the vector could
    // no longer give the number.
    const quint64 total = items.size();
    platform::widgets::Sheet::begin(
        window, sheet, [this, alive, sheet, result, total, folder, hold](int) {
            // Comes before the test of alive, so that the sheet is deleted even when this object
            // has gone.
            sheet->deleteLater();
            if (alive.expired()) {
                return;
            }
            m_context.refreshViewsAfterItemChanges();
            // False for a cancelled or failed run, which gets no result alert; a failure has its
            // own alert from the worker's last step. The views were refreshed before this test,
            // because such a run may already have relocated some items.
            if (!result->done.load()) {
                return;
            }
            if (QWidget *shownOn = m_library->window()) {
                platform::Alerts::beginSheet(
                    relocationByNameResultAlert(total, result->relocated.load(),
                                                result->ambiguous.load(), folder),
                    shownOn, [](int) {});
            }
        });
    sheet->progressIndicator()->show();
    sheet->progressIndicator()->startAnimation();
    sheet->cancelButton()->setEnabled(true);
    sheet->textField()->setText(QString());
    sheet->textField()->show();

    // The sheet can be deleted while the worker still runs. The background code only carries
    // copies of this guard; it is tested and used in blocks on the main thread, where the sheet
    // lives.
    const QPointer<TVKGeneralProgressSheetViewController> guard(sheet);
    TVKRelocationByNameWorker::Callbacks callbacks;
    callbacks.showText = [guard](const QString &text) {
        platform::Dispatch::mainAsync([guard, text] {
            if (guard) {
                guard->textField()->setText(text);
            }
        });
    };
    // The views read the items while they paint: the items change on the main thread only, in
    // batch order, once the list's reading of them has ended; the changer keeps every item where
    // it is while the worker lives. A change for a library that has gone is dropped with it.
    callbacks.apply = [alive, changer = m_context.itemChanger()](std::function<void()> change) {
        platform::Dispatch::mainAsync([alive, changer, change = std::move(change)] {
            if (!alive.expired()) {
                changer(change);
            }
        });
    };
    // The worker shares the sheet's cancel flag: the sheet may go before the worker ends.
    auto worker = std::make_shared<TVKRelocationByNameWorker>(
        m_library->innerLibraryController(), folder, std::move(items), sheet->canceledFlag(),
        std::move(callbacks));
    // The library's name and the start hook are copied into the task at this point, on the calling
    // thread. The task then uses neither this object nor m_library from the background.
    platform::Dispatch::globalAsync([worker, guard, result, hold, name = libraryName(),
                                     started = relocationWorkerStartHook()]() mutable {
        if (started) {
            started();
        }
        const TVKRelocationByNameWorker::Outcome outcome = worker->run();
        result->relocated.store(worker->relocatedCount());
        result->ambiguous.store(worker->ambiguousCount());
        // Stored last, after both counts, so that whoever sees done as true also sees the final
        // numbers. The sheet's completion reads them in the opposite order, done first.
        result->done.store(outcome == TVKRelocationByNameWorker::Outcome::Done);
        platform::Dispatch::mainAsync([guard, outcome, failure = worker->failure(), name, hold] {
            // Placed before the test of the guard, so a failure is told even when the sheet has
            // already gone. The library's name was captured earlier because its window may have
            // gone as well.
            if (outcome == TVKRelocationByNameWorker::Outcome::Failed) {
                AlertCustom::failureModalAlert(relocationByNameFailure(failure, name));
            }
            if (!guard) {
                return;
            }
            // This run's own sheet ends, whether it shows or still waits for its turn.
            guard->progressIndicator()->stopAnimationWithBlock([guard] {
                // The guard is tested once more, since the sheet may go between the request to
                // stop the animation and this call. Ending the sheet with done leads to its
                // completion, which refreshes the views and shows the result.
                if (guard) {
                    guard->done(0);
                }
            });
        });
    });
}
