// TVKLibraryWindowController: the library window's creation, the reading of its stored state and
// the opening of the library in phases. Closing, moving and deletion are in
// TVKLibraryWindowControllerClosingAndMoving.cpp, the commands in
// TVKLibraryWindowControllerCommands.cpp.

#include "library/window/TVKLibraryWindowController.h"

#include "controls/LibraryBottomBarArrowButton.h"
#include "controls/LibraryBottomBarPlusButton.h"
#include "controls/LibraryBottomBarToolsButton.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/name/TVKLibraryNameHelper.h"
#include "library/name/TVKLibraryNameNotificationObserver.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "library/toolbar/TVKLibraryToolbarNotificationObserver.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "library/window/TVKLibraryFolderTrackerNotificationObserver.h"
#include "library/window/TVKLibraryImportOpenPanelDelegate.h"
#include "library/window/TVKLibraryInnerLibraryNotificationObserver.h"
#include "library/window/TVKLibraryMigratedWindowController.h"
#include "library/window/TVKLibrarySheetNotificationObserver.h"
#include "library/window/TVKLibraryWindow.h"
#include "library/window/TVKLibraryWindowDelegate.h"
#include "library/window/TVKLibraryWindowNotificationObserver.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/HeapGrowth.h"
#include "platform/Log.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/Sheet.h"
#include "platform/widgets/WindowEvents.h"
#include "platform/widgets/Workspace.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/filesystem/FileManagerSuffix.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/WindowYUpFrame.h"
#include "views/list/TVKBottomBarCountLabel.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <cerrno>

using namespace Qt::StringLiterals;
namespace WindowEvents = platform::widgets::WindowEvents;

namespace {

// Seconds that afterSheetDelay waits, one value for all library windows;
// setDelayedSheetIntervalForTesting overwrites it.
double g_delayedSheetInterval = TVKLibraryWindowController::kDelayedSheetInterval;

// Empty by default, in which case finishInitializationWithError makes a
// TVKInnerLibraryViewController itself. The static inside the function is built at first use, so
// it does not depend on the order in which globals are initialized.
TVKLibraryWindowController::InnerLibraryViewControllerFactory &innerFactory()
{
    static TVKLibraryWindowController::InnerLibraryViewControllerFactory factory;
    return factory;
}

// Called by urlForFile between taking its snapshot of the tracker and using it, which lets a test
// replace the tracker in exactly that gap.
std::function<void()> &trackerTakenHook()
{
    static std::function<void()> hook;
    return hook;
}

// Runs on the worker at the start of the deep look, so that a test can hold the look back while
// the window goes on.
std::function<void()> &deepLookHook()
{
    static std::function<void()> hook;
    return hook;
}

// Shares a new tracker. Its file presenter's notifiers belong to the main thread, so the last
// holder letting go elsewhere hands the destruction to the main thread.
std::shared_ptr<TVKFileOrFolderTracker> sharedTracker(std::unique_ptr<TVKFileOrFolderTracker> made)
{
    // A null tracker gives an empty shared pointer, which is what initWithLibraryFolderUrl tests
    // to learn that the tracker could not be made.
    if (!made) {
        return nullptr;
    }
    return std::shared_ptr<TVKFileOrFolderTracker>(
        made.release(), [](TVKFileOrFolderTracker *tracker) {
            // With no application object the tracker is deleted on whatever thread lets go of it,
            // instead of being queued for the main thread.
            if (platform::Dispatch::isMainThread() || !QCoreApplication::instance()) {
                delete tracker;
            } else {
                platform::Dispatch::mainAsync([tracker] { delete tracker; });
            }
        });
}

constexpr int kBottomBarHeight = 24;

// The presence of this file in the library folder is what counts: finishFullOpeningAfterLoading
// shows the migration sheet for it, and removeMigratedMarker deletes it once that sheet has ended.
const QString kMigratedMarkerFileName = u".migrated"_s;

QString supportSentence()
{
    return u"If this problem persists, please contact "_s + AlertCustom::supportEmailAddress()
        + u" for assistance."_s;
}

} // namespace

// Builds the window and nothing more. The tracker, file facades, helpers and observers are filled
// in by initWithLibraryFolderUrl, so a controller made by the constructor alone cannot open a
// library yet.
TVKLibraryWindowController::TVKLibraryWindowController(bool newLibrary,
                                                       quint64 librariesBeingOpened)
    : m_newLibrary(newLibrary), m_librariesBeingOpened(librariesBeingOpened)
{
    WindowEvents::install();
    TVKLibraryWindow::installApplicationEventFilter();
    buildLibraryWindow();
}

// Tears down in a fixed order: the tracker stops presenting, the observers go, then the sheet's
// controller, the inner controller and last the window that held its view.
TVKLibraryWindowController::~TVKLibraryWindowController()
{
    // Unregistered explicitly, because dropping the member may not destroy the tracker: a worker
    // holding a libraryFolderTrackerSnapshot can keep it alive past the controller.
    if (m_libraryFolderTracker) {
        m_libraryFolderTracker->removeFromFilePresenters();
    }
    // Observers and the sheet's controller first, so that nothing they do reaches a controller
    // being destroyed; the inner controller takes its view out of the window with itself.
    m_libraryNameNotificationObserver.reset();
    m_librarySheetNotificationObserver.reset();
    m_libraryToolbarNotificationObserver.reset();
    m_libraryWindowNotificationObserver.reset();
    m_libraryInnerLibraryNotificationObserver.reset();
    m_libraryFolderTrackerNotificationObserver.reset();
    m_windowController.reset();
    m_innerLibraryViewController.reset();
    delete m_window.data();
}

// Lays the window out from top to bottom: the box for the library's content, a separator line and
// the bottom bar. The box stays empty until setBoxContentViewToInnerLibraryViewControllerView
// fills it, near the end of the opening.
void TVKLibraryWindowController::buildLibraryWindow()
{
    auto *window = new TVKLibraryWindow(this);
    m_window = window;
    window->setObjectName(u"LibraryWindow"_s);
    // Closing the window must not delete it, since the controller still uses it afterwards and
    // deletes it in its own destructor.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setMinimumSize(500, 300);
    platform::widgets::MainMenu::sharedMenu()->installInto(window->menuBar());

    m_windowDelegate = std::make_unique<TVKLibraryWindowDelegate>();
    window->setWindowDelegate(m_windowDelegate.get());
    m_windowDelegate->attachToWindow(window);

    auto *contentView = new QWidget(window);
    contentView->setObjectName(u"contentView"_s);
    auto *layout = new QVBoxLayout(contentView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_contentViewBox = new QWidget(contentView);
    m_contentViewBox->setObjectName(u"contentViewBox"_s);
    auto *boxLayout = new QVBoxLayout(m_contentViewBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 against the 0 of the separator and the bar gives the box all the remaining height,
    // so resizing the window changes the box while the bar keeps its 24 pixels.
    layout->addWidget(m_contentViewBox, 1);

    auto *separator = new QFrame(contentView);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);

    auto *bottomBar = new QWidget(contentView);
    bottomBar->setObjectName(u"bottomBar"_s);
    bottomBar->setFixedHeight(kBottomBarHeight);
    auto *bottomLayout = new QHBoxLayout(bottomBar);
    bottomLayout->setContentsMargins(6, 0, 6, 0);
    bottomLayout->setSpacing(2);
    m_bottomLeftPlusButton = new LibraryBottomBarPlusButton(bottomBar);
    m_bottomLeftPlusButton->setObjectName(u"bottomLeftPlusButton"_s);
    // The plus button's menu: the Library menu's new lists, sent through the chain from the
    // button, so that they reach this window's controller.
    auto *plusMenu = new QMenu;
    plusMenu->setObjectName(u"bottomLeftPlusMenu"_s);
    for (const auto &[title, action] :
         {std::pair{u"New List"_s, u"libraryNewList"_s},
          std::pair{u"New Smart List…"_s, u"libraryNewSmartList"_s},
          std::pair{u"New List Folder"_s, u"libraryNewListFolder"_s}}) {
        QAction *item = plusMenu->addAction(title);
        // The guarded pointer makes the item's starting widget null once the button has been
        // deleted, where a plain captured pointer would dangle.
        platform::widgets::ActionRouter::bindItem(
            item, action, [button = QPointer<QWidget>(m_bottomLeftPlusButton)]() -> QWidget * {
                return button.data();
            });
    }
    platform::widgets::ActionRouter::validateItemsOnShow(plusMenu);
    m_bottomLeftPlusButton->setContextualMenu(plusMenu);
    m_bottomBarCountLabel = new TVKBottomBarCountLabel(bottomBar);
    m_bottomBarCountLabel->setObjectName(u"bottomBarCountLabel"_s);
    m_bottomBarCountLabel->setAlignment(Qt::AlignCenter);
    m_bottomRightToolsButton = new LibraryBottomBarToolsButton(bottomBar);
    m_bottomRightToolsButton->setObjectName(u"bottomRightToolsButton"_s);
    m_bottomRightArrowButton = new LibraryBottomBarArrowButton(bottomBar);
    m_bottomRightArrowButton->setObjectName(u"bottomRightArrowButton"_s);
    bottomLayout->addWidget(m_bottomLeftPlusButton);
    bottomLayout->addWidget(m_bottomBarCountLabel, 1);
    bottomLayout->addWidget(m_bottomRightToolsButton);
    bottomLayout->addWidget(m_bottomRightArrowButton);
    // Enabled by the opening once the library is usable.
    for (QWidget *button : std::initializer_list<QWidget *>{
             m_bottomLeftPlusButton, m_bottomRightToolsButton, m_bottomRightArrowButton}) {
        button->setEnabled(false);
    }
    layout->addWidget(bottomBar);
    window->setCentralWidget(contentView);

    m_toolbarMenu = new QMenu(window);
    m_toolbarMenu->setObjectName(u"toolbarMenu"_s);
    buildToolbarMenu();
    platform::widgets::ActionRouter::setResponderOfWidget(window, this);
}

// Makes a controller that is ready for beginOpening, or returns null. An existing library is
// looked at first, then the window is built, then the title, toolbar, frame and open flag are read
// from the library's files. The open flag is read here but not written, and the window is not
// shown.
std::unique_ptr<TVKLibraryWindowController>
TVKLibraryWindowController::initWithLibraryFolderUrl(const QString &libraryFolderUrl,
                                                     bool newLibrary, quint64 librariesBeingOpened,
                                                     platform::Error *error)
{
    if (error) {
        *error = {};
    }
    // The whole look, deep damage in items.sqlite3 included, comes before the opening writes
    // anything: a library that is refused is left exactly as it was, not written and put back.
    // The deep part reads every page of the items (which also brings them into the system's
    // cache for the reading that follows), longer than the quick look and the making of the
    // window take together: it runs beside them, and the opening goes on from beginOpening once
    // it has ended (the window answering meanwhile), before the open flag is written. The first
    // reads below write only a missing info.plist or preferences.plist: without either of them the
    // whole look comes first.
    std::optional<std::shared_future<TVKLibraryDamagedFiles::Refusal>> deepLook;
    if (!newLibrary) {
        const auto present = [&libraryFolderUrl](const QString &name) {
            return platform::FileSystem::exists(
                FileManagerSuffix::detail::joined(libraryFolderUrl, name));
        };
        // True if either file is missing. With info.plist present and preferences.plist missing,
        // for example, no worker is started and the deep look runs further down on this thread,
        // after the quick one, because reading the preferences would create the file.
        const bool firstReadsWrite = !present(TVKLibraryInfoFileFacade::kInfoFileName)
            || !present(TVKLibraryPreferencesFileFacade::kPreferencesFileName);
        if (!firstReadsWrite) {
            // From the start, beside the quick look too (which reads the property lists whole).
            auto promise = std::make_shared<std::promise<TVKLibraryDamagedFiles::Refusal>>();
            // Shared, because the result is used more than once: beginOpening polls it, a worker
            // waits on its own copy, and refuseLibraryDamagedDeepInside reads it twice. A plain
            // future gives its result a single time.
            deepLook = promise->get_future().share();
            // The worker owns everything it touches, the promise, a copy of the path and a copy of
            // the hook, because the controller does not exist yet. If the quick look refuses the
            // library below, the worker still runs to its end and its result is dropped with the
            // promise.
            platform::Dispatch::globalAsync(
                [promise, folder = libraryFolderUrl, hook = deepLookHook()] {
                    if (hook) {
                        hook();
                    }
                    promise->set_value(TVKLibraryDamagedFiles::deepRefusalOfItems(folder));
                });
        }
        TVKLibraryDamagedFiles::Refusal refusal = TVKLibraryDamagedFiles::refusalOfLibrary(
            libraryFolderUrl, TVKLibraryDamagedFiles::Look::Quick);
        // Skipped when the quick look has already refused, so that the first refusal is the one
        // reported and the longer reading is saved.
        if (!refusal && firstReadsWrite) {
            refusal = TVKLibraryDamagedFiles::deepRefusalOfItems(libraryFolderUrl);
        }
        if (refusal) {
            QLM_ERROR(u"Library refused before its opening: "_s + libraryFolderUrl);
            platform::setError(error, TVKLibraryDamagedFiles::errorOfRefusal(refusal));
            return nullptr;
        }
    }
    std::unique_ptr<TVKLibraryWindowController> controller(
        new TVKLibraryWindowController(newLibrary, librariesBeingOpened));
    // Empty for a new library and when the deep look was already done above; beginOpening then has
    // nothing to wait for. While it is set, saveWindowFrame holds its writes back.
    controller->m_deepLook = std::move(deepLook);

    controller->m_libraryFolderTracker
        = sharedTracker(TVKFileOrFolderTracker::initWithUrl(libraryFolderUrl, error));
    if (!controller->m_libraryFolderTracker) {
        QLM_ERROR(u"Unable to create library folder tracker"_s);
        return nullptr;
    }
    // The reads below create a missing settings file; a library that fails to open keeps none.
    if (!newLibrary) {
        controller->m_filesBeforeOpening = TVKLibraryDamagedFiles::KeptFiles::of(libraryFolderUrl);
    }
    // Covers each early return below. It is declared after the controller and so runs before the
    // controller is destroyed, while the kept files it refers to still exist.
    auto putBackUnlessMade = qScopeGuard([&controller, &libraryFolderUrl] {
        controller->m_filesBeforeOpening.putBack(libraryFolderUrl, {});
    });

    const TVKAppLevelUuidHelper *uuidHelper = TVKAppLevelUuidHelper::sharedInstance();
    QLM_ASSERT(uuidHelper, u"uuid helper expected"_s);
    TVKLibraryWindowController *c = controller.get();
    c->m_libraryInfoFileFacade = std::make_unique<TVKLibraryInfoFileFacade>(c);
    c->m_libraryPreferencesFileFacade = std::make_unique<TVKLibraryPreferencesFileFacade>(
        c, uuidHelper->appLevelPreferencesUuid());
    // Window settings are written on the settings thread; one the disk refuses there is told
    // here, once while the disk refuses, and kept to be saved at the close.
    c->m_libraryPreferencesFileFacade->setRefusedWriteHandler([c](const platform::Error &error) {
        if (!c->m_closed) {
            AlertCustom::failureModalAlert(AlertCustom::unsavedSettingsFailure(
                c->m_window ? c->m_window->windowTitle() : QString(), error));
        }
    });
    c->m_libraryNameHelper = std::make_unique<TVKLibraryNameHelper>(c);
    c->m_libraryToolbarHelper = std::make_unique<TVKLibraryToolbarHelper>(c);
    c->m_libraryFolderTrackerNotificationObserver
        = std::make_unique<TVKLibraryFolderTrackerNotificationObserver>(c);
    c->m_libraryWindowNotificationObserver
        = std::make_unique<TVKLibraryWindowNotificationObserver>(c);
    c->m_libraryInnerLibraryNotificationObserver
        = std::make_unique<TVKLibraryInnerLibraryNotificationObserver>(c);
    c->m_libraryToolbarNotificationObserver
        = std::make_unique<TVKLibraryToolbarNotificationObserver>(c);
    c->m_librarySheetNotificationObserver
        = std::make_unique<TVKLibrarySheetNotificationObserver>(c);
    c->m_libraryNameNotificationObserver = std::make_unique<TVKLibraryNameNotificationObserver>(c);

    // A new library's title comes from its name.
    if (!newLibrary) {
        QString name;
        if (!c->m_libraryInfoFileFacade->name(&name, error)) {
            QLM_ERROR(u"Unable to read library name from info file."_s);
            return nullptr;
        }
        if (name.isNull()) {
            QLM_ERROR(u"Name not found in info file."_s);
            return nullptr;
        }
        c->m_window->setWindowTitle(TVKLibraryInfoFileFacade::displayedName(name));
    }

    // The toolbar has to come first: the default window size computed by readWindowFrameWithError
    // includes the height of the toolbar that readToolbarStateWithError adds to the window.
    if (!c->readToolbarStateWithError(error) || !c->readWindowFrameWithError(error)) {
        return nullptr;
    }

    // A missing flag counts as not open. A flag that is set here was left by somebody else or by
    // an earlier run, since this controller has not written it yet; beginOpening then asks before
    // going on.
    std::optional<bool> isOpen;
    if (!c->m_libraryInfoFileFacade->isOpen(&isOpen, error)) {
        QLM_ERROR(u"Unable to determine 'is open' status."_s);
        return nullptr;
    }
    c->m_libraryAlreadyOpen = isOpen.value_or(false);
    // The kept files stay in the controller after this, because refuseLibrary may still have to
    // put them back if a later phase finds the library unfit to open.
    putBackUnlessMade.dismiss();
    return controller;
}

// Reads all three values before touching the window, so that a failed read leaves it without a
// half-configured toolbar. A value missing from the preferences takes the facade's constant for an
// absent entry and is not a failure.
bool TVKLibraryWindowController::readToolbarStateWithError(platform::Error *error)
{
    const TVKLibraryPreferencesFileFacade *preferences = m_libraryPreferencesFileFacade.get();
    std::optional<quint64> displayMode;
    if (!preferences->mainToolbarDisplayMode(&displayMode, error)) {
        QLM_ERROR(u"Unable to obtain toolbar display mode"_s);
        return false;
    }
    std::optional<bool> isHidden;
    if (!preferences->mainToolbarIsHidden(&isHidden, error)) {
        QLM_ERROR(u"Unable to obtain toolbar is hidden"_s);
        return false;
    }
    std::optional<bool> usesSmallSize;
    if (!preferences->mainToolbarUsesSmallSize(&usesSmallSize, error)) {
        QLM_ERROR(u"Unable to obtain toolbar uses small size"_s);
        return false;
    }
    QToolBar *toolbar = m_libraryToolbarHelper->toolbar();
    m_window->addToolBar(Qt::TopToolBarArea, toolbar);
    TVKLibraryToolbarHelper::setDisplayMode(
        toolbar,
        displayMode.value_or(TVKLibraryPreferencesFileFacade::kAbsentMainToolbarDisplayMode));
    // The preference stores the opposite of what Qt takes: a stored true for hidden gives
    // setVisible(false).
    toolbar->setVisible(
        !isHidden.value_or(TVKLibraryPreferencesFileFacade::kAbsentMainToolbarIsHidden));
    TVKLibraryToolbarHelper::setSizeMode(
        toolbar,
        usesSmallSize.value_or(TVKLibraryPreferencesFileFacade::kAbsentMainToolbarUsesSmallSize)
            ? TVKLibraryToolbarHelper::SizeModeSmall
            : TVKLibraryToolbarHelper::SizeModeRegular);
    return true;
}

// Gives the window its stored frame, or the default content size centred on the primary screen if
// none is stored. A missing frame is a success; false is returned if the preferences could not be
// read.
bool TVKLibraryWindowController::readWindowFrameWithError(platform::Error *error)
{
    std::optional<QRectF> frame;
    if (!m_libraryPreferencesFileFacade->mainWindowFrame(&frame, error)) {
        QLM_ERROR(u"Unable to obtain window frame."_s);
        return false;
    }
    QWidget *window = m_window;
    // Lays the window out as it stands, so that the content view's share of the frame is known
    // before the window is ever shown.
    window->ensurePolished();
    window->layout()->activate();
    if (frame) {
        // The rectangle that saveWindowFrame stored: the client area, which comes back exactly.
        WindowYUpFrame::setStoredFrame(
            window, YUpRect{frame->x(), frame->y(), frame->width(), frame->height()});
        // Saved on another screen, perhaps a larger one.
        WindowYUpFrame::fitIntoScreen(window);
        // Tells beginOpening to fit the whole frame into the screen again, where a window with a
        // default frame has just its title bar kept on a screen.
        m_frameRestored = true;
        return true;
    }
    // The default height is meant for the content, while setFrame takes the whole frame, so the
    // bars are added on top. With a content height of 600 and bars of 80, say, the frame becomes
    // 680 high.
    const double difference = WindowYUpFrame::titleBarAndToolbarHeight(window);
    QLM_ASSERT(difference >= 0, u"non-negative height difference expected"_s);
    WindowYUpFrame::setFrame(
        window,
        YUpRect{0, 0, double(kDefaultContentWidth), double(kDefaultContentHeight) + difference});
    // A window that was never shown gets no resize event: its layout is brought to the new size
    // here.
    window->layout()->invalidate();
    window->layout()->activate();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect placed = window->frameGeometry();
        // The available area leaves out panels and docks. A frame of 1000 by 700 on an available
        // area of 1920 by 1040 starting at 0, 0 gets its top left corner at 460, 170. The frame's
        // geometry is used, not the client area's, because move() places a window by its frame.
        placed.moveCenter(screen->availableGeometry().center());
        window->move(placed.topLeft());
    }
    return true;
}

// The dynamic cast gives null for a widget whose window belongs to another kind of controller, so
// callers have to test the result.
TVKLibraryWindowController *
TVKLibraryWindowController::libraryWindowControllerOfWindow(const QWidget *widget)
{
    // Library windows are the windows whose controller takes the preview panel.
    return dynamic_cast<TVKLibraryWindowController *>(
        TVKPreviewPanelControllerWindow::controllerOfWindow(widget));
}

QMainWindow *TVKLibraryWindowController::window() const
{
    return m_window.data();
}

// Does nothing once the library has been closed, so a late request cannot bring back a window that
// has gone.
void TVKLibraryWindowController::showWindow()
{
    if (!m_window || m_closed) {
        return;
    }
    // A library opened again while its window is minimized comes back as it was before: raising
    // and activating alone leave a minimized window where it is.
    if (m_window->isMinimized()) {
        // Clears the minimized bit alone: a window that was both maximized and minimized comes
        // back maximized.
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Lends a plain pointer, good until replaceLibraryFolderTracker runs. The lock covers the reading
// of the member, not the later use of the tracker, so work on another thread takes
// libraryFolderTrackerSnapshot instead.
TVKFileOrFolderTracker *TVKLibraryWindowController::libraryFolderTracker() const
{
    QMutexLocker locker(&m_libraryFolderTrackerLock);
    return m_libraryFolderTracker.get();
}

// The returned copy shares ownership, so the tracker stays alive for the caller even if the main
// thread replaces it a moment later.
std::shared_ptr<TVKFileOrFolderTracker>
TVKLibraryWindowController::libraryFolderTrackerSnapshot() const
{
    QMutexLocker locker(&m_libraryFolderTrackerLock);
    return m_libraryFolderTracker;
}

// Swaps the tracker under the lock and retires the old one outside it. Threads that took a
// snapshot before the swap go on with the old tracker, which is destroyed when the last of them
// lets go.
void TVKLibraryWindowController::replaceLibraryFolderTracker(
    std::unique_ptr<TVKFileOrFolderTracker> tracker)
{
    QLM_ASSERT(platform::Dispatch::isMainThread(), u"main thread expected"_s);
    // Declared outside the locked block so that the old tracker is unregistered, and perhaps
    // destroyed, after the lock has been released; other threads asking for the tracker do not
    // wait for that.
    std::shared_ptr<TVKFileOrFolderTracker> previous;
    {
        QMutexLocker locker(&m_libraryFolderTrackerLock);
        previous = std::move(m_libraryFolderTracker);
        m_libraryFolderTracker = sharedTracker(std::move(tracker));
    }
    if (previous) {
        previous->removeFromFilePresenters();
    }
}

// Runs the work on the main thread after the delay, and drops it if the controller was closed or
// destroyed meanwhile. This is what lets callers capture a plain `this` in their work.
void TVKLibraryWindowController::afterSheetDelay(std::function<void()> work)
{
    const QPointer<TVKLibraryWindowController> guard(this);
    platform::Dispatch::mainAfter(g_delayedSheetInterval, this, [guard, work = std::move(work)] {
        if (guard && !guard->m_closed) {
            work();
        }
    });
}

// A modal alert runs an event loop of its own, in which the library can be closed or this object
// destroyed. After a false result the caller must return without touching any member.
bool TVKLibraryWindowController::showGenericAlertAndCheckStillOpen()
{
    // A local guard, because a member could not be read if the controller itself went during the
    // alert.
    const QPointer<TVKLibraryWindowController> guard(this);
    AlertCustom::genericShouldNotHaveOccurredModalAlert();
    return guard && !guard->m_closed;
}

// The opening

bool TVKLibraryWindowController::finishInitializationWithError(platform::Error *error)
{
    if (error) {
        *error = {};
    }
    // An inner controller that already exists is kept: beginOpening for a new library and
    // performFullOpening both come through here, and the second pass must not throw away what the
    // first one made.
    if (!m_innerLibraryViewController) {
        m_innerLibraryViewController = innerFactory()
            ? innerFactory()(this)
            : std::make_unique<TVKInnerLibraryViewController>(this);
    }
    TVKInnerLibraryViewControllerInterface *inner = m_innerLibraryViewController.get();
    if (!inner) {
        QLM_ERROR(u"Could not create inner library view controller. Should never happen."_s);
        return false;
    }
    // One line of the table below: the member to set on a yes, the question to put to the inner
    // controller, and the message to log if it cannot be answered.
    struct Question
    {
        bool *flag;
        std::function<bool(bool *, platform::Error *)> ask;
        QString failure;
    };
    // The order is a ranking, because the first yes ends the asking. If the program is too old,
    // for example, the data version and the mismatch are not asked about, and performFullOpening
    // sees just the first flag.
    const Question questions[] = {
        {&m_thisTamselVersionIsProbablyTooOld,
         [inner](bool *a, platform::Error *e) {
             return inner->thisTamselVersionIsProbablyTooOld(a, e);
         },
         u"Unable to get 'too old' status"_s},
        {&m_dataVersionNotRecognized,
         [inner](bool *a, platform::Error *e) { return inner->dataVersionNotRecognized(a, e); },
         u"Unable to get 'data version not recognized' status"_s},
        {&m_dataVersionAndDataMismatch,
         [inner](bool *a, platform::Error *e) { return inner->dataVersionAndDataMismatch(a, e); },
         u"Unable to get 'mismatch' status"_s},
        {&m_dataUpdateDueToNewTamselVersionRequired,
         [inner](bool *a, platform::Error *e) {
             return inner->dataUpdateDueToNewTamselVersionRequired(a, e);
         },
         u"Unable to get 'data update required' status"_s},
        {&m_preparationCouldTakeSomeTime,
         [this, inner](bool *a, platform::Error *e) {
             return inner->preparationCouldTakeSomeTime(a, m_librariesBeingOpened, e);
         },
         u"Unable to get 'could take some time' status"_s},
    };
    for (const Question &question : questions) {
        bool answer = false;
        // Failing to get an answer is different from a no: the whole initialization fails, and
        // `error` holds what the question reported.
        if (!question.ask(&answer, error)) {
            QLM_ERROR(question.failure);
            return false;
        }
        // Flags are raised here but not lowered, so a flag from an earlier pass stays set.
        if (answer) {
            *question.flag = true;
            return true;
        }
    }
    return true;
}

// The member is set after the write has succeeded, so it records that this controller put the flag
// into the file and not merely that it tried.
bool TVKLibraryWindowController::setOpenStatusToYesWithError(platform::Error *error)
{
    if (!m_libraryInfoFileFacade->setIsOpen(true, error)) {
        return false;
    }
    m_hasWrittenOpenStatus = true;
    return true;
}

// First of the inner controller's preparation phases. File drops on the sidebar are connected once
// it has succeeded, so a failed phase leaves them unconnected.
bool TVKLibraryWindowController::preliminaryMainThreadPrepareInnerLibraryViewControllerWithError(
    platform::Error *error)
{
    if (!m_innerLibraryViewController
        || !m_innerLibraryViewController->performPreliminaryMainThreadPreparationWithError(error)) {
        QLM_ERROR(u"preliminary preparation failed."_s);
        return false;
    }
    connectSidebarFileDropsToImport();
    return true;
}

bool TVKLibraryWindowController::prepareInnerLibraryViewControllerWithError(platform::Error *error)
{
    if (!m_innerLibraryViewController
        || !m_innerLibraryViewController->performActualPreparationWithError(error)) {
        QLM_ERROR(u"actual preparation failed"_s);
        return false;
    }
    return true;
}

// Calls `done` with the outcome of the reading. Without an inner controller, `done` runs before
// this method returns, with an empty error. Otherwise it runs when the preparation ends, even if
// this controller has been destroyed by then, so the callback must guard its own use of the
// controller.
void TVKLibraryWindowController::prepareInnerLibraryViewControllerInBackground(
    std::function<void(bool prepared, const platform::Error &error)> done)
{
    if (!m_innerLibraryViewController) {
        QLM_ERROR(u"actual preparation failed"_s);
        done(false, {});
        return;
    }
    // Set before the reading starts and cleared before `done` runs, so the callback already sees
    // the loading as over.
    m_loading = true;
    const QPointer<TVKLibraryWindowController> guard(this);
    m_innerLibraryViewController->performActualPreparationInBackground(
        [guard, done = std::move(done)](bool prepared, const platform::Error &error) {
            if (guard) {
                guard->m_loading = false;
            }
            if (!prepared) {
                QLM_ERROR(u"actual preparation failed"_s);
            }
            done(prepared, error);
        });
}

bool TVKLibraryWindowController::finalMainThreadPrepareInnerLibraryViewControllerWithError(
    platform::Error *error)
{
    if (!m_innerLibraryViewController
        || !m_innerLibraryViewController->performFinalMainThreadPreparationWithError(error)) {
        QLM_ERROR(u"Unable to perform final main thread preparation."_s);
        return false;
    }
    return true;
}

// Last of the preparation phases, run with the view already in the window. Its success is what
// sets m_ready; a failure in this or an earlier phase leaves it false.
bool TVKLibraryWindowController::finalViewReadyMainThreadPrepareInnerLibraryViewController()
{
    if (!m_innerLibraryViewController
        || !m_innerLibraryViewController->performFinalViewReadyMainThreadPreparation()) {
        QLM_ERROR(u"Unable to perform final view ready main thread preparation."_s);
        return false;
    }
    m_ready = true;
    return true;
}

// Puts the inner controller's view into the content box as its sole item. The view must exist and
// be a QSplitter.
void TVKLibraryWindowController::setBoxContentViewToInnerLibraryViewControllerView()
{
    QWidget *view = m_innerLibraryViewController ? m_innerLibraryViewController->view() : nullptr;
    QLM_ASSERT(qobject_cast<QSplitter *>(view), u"invalid class"_s);
    QLayout *layout = m_contentViewBox->layout();
    // Empties the layout until takeAt returns null. Deleting a layout item does not delete its
    // widget, so a previous view is hidden and left to its owner.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *previous = item->widget(); previous && previous != view) {
            previous->hide();
        }
        delete item;
    }
    // Qt hides a widget when it is given a new parent, which is why show() has to follow.
    view->setParent(m_contentViewBox);
    layout->addWidget(view);
    view->show();
}

// The counterpart of the disabling in buildLibraryWindow. It is also called when a preparation
// phase has failed, since the window can stay open after the generic alert.
void TVKLibraryWindowController::enableBottomBarAndToolbar()
{
    m_bottomBarAndToolbarEnabled = true;
    for (QWidget *button : std::initializer_list<QWidget *>{
             m_bottomLeftPlusButton, m_bottomRightToolsButton, m_bottomRightArrowButton}) {
        button->setEnabled(true);
    }
    m_libraryToolbarHelper->enableToolbar();
}

// Asks the inner controller's questions and then writes the open flag, so that a library that
// cannot answer them is not marked as open. On false the failure has already been shown and the
// controller may be closed or gone; callers return at once.
bool TVKLibraryWindowController::finishInitializationAndMarkOpen()
{
    platform::Error error;
    if (!finishInitializationWithError(&error)) {
        QLM_ERROR(u"Unable to finalize initialization. Error: "_s + error.description());
        // Read from left to right: a refusal closes the library and shows its own alert, so the
        // generic alert appears just when no cause was found in the files, and closeLibrary is
        // called if the library is still open after that alert.
        if (!refuseLibraryWithUnreadableFile(&error) && showGenericAlertAndCheckStillOpen()) {
            closeLibrary();
        }
        return false;
    }
    if (!setOpenStatusToYesWithError(&error)) {
        QLM_ERROR(u"Unable to set 'is open' status to YES. Error: "_s + error.description());
        if (!refuseLibraryWithUnreadableFile(&error) && showGenericAlertAndCheckStillOpen()) {
            closeLibrary();
        }
        return false;
    }
    return true;
}

// Empty if there is no tracker or the folder cannot be found; the error is dropped because callers
// need no more than the path.
QString TVKLibraryWindowController::libraryFolderNow() const
{
    platform::Error error;
    const std::shared_ptr<TVKFileOrFolderTracker> tracker = libraryFolderTrackerSnapshot();
    return tracker ? tracker->currentUrlAfterUpdatingWithError(&error) : QString();
}

// Looks for a cause in the library's own files after a phase has failed. True means that the
// library has been closed and its alert shown, so the caller shows nothing more. False means that
// no cause was found, that the library is new or closed, or that its folder cannot be located.
bool TVKLibraryWindowController::refuseLibraryWithUnreadableFile(const platform::Error *failure)
{
    if (m_newLibrary || m_closed) {
        return false;
    }
    const QString folder = libraryFolderNow();
    if (folder.isEmpty()) {
        return false;
    }
    // The library was looked at before its window was made; this finds what changed since.
    TVKLibraryDamagedFiles::Refusal refusal
        = TVKLibraryDamagedFiles::refusalOfLibrary(folder, TVKLibraryDamagedFiles::Look::Thorough);
    // Damage found by the look comes first; the failed write is taken as the reason when the files
    // themselves show nothing. `failure` may be null, and then the look alone decides.
    if (!refusal && failure && ErrorCustom::isWriteRefusedByTheDisk(*failure)) {
        // A write that the disk refused (full, read-only since the look): the library cannot be
        // opened as long as that lasts, which is not a fault of the program.
        refusal.reason = TVKLibraryDamagedFiles::Refusal::Reason::CannotBeWritten;
        refusal.cause = *failure;
    }
    if (!refusal) {
        return false;
    }
    refuseLibrary(folder, refusal);
    return true;
}

// Closes the window, restores the files as they were before the opening and then tells the user.
// The controller must outlive closeLibrary here, because its preferences facade is still used
// after it.
void TVKLibraryWindowController::refuseLibrary(const QString &folder,
                                               const TVKLibraryDamagedFiles::Refusal &refusal)
{
    QLM_WARNING(u"Unable to open library at URL: "_s + folder + u"\nRefused: "_s
                + TVKLibraryDamagedFiles::errorOfRefusal(refusal).description());
    // Taken out of the member first, so that the restoring further down works from its own copy
    // whatever happens during the close.
    const TVKLibraryDamagedFiles::KeptFiles kept = std::move(m_filesBeforeOpening);
    m_filesBeforeOpening = {};
    // Closed before the files are put back, so that nothing the window does as it goes (its
    // frame, the open flag) is written after them.
    m_hasWrittenOpenStatus = false;
    closeLibrary();
    // Nor what the settings thread still writes.
    m_libraryPreferencesFileFacade->waitForWrites();
    kept.putBack(folder, refusal.file);
    // Comes last because it is modal: the files are already back in place while the alert is on
    // screen.
    TVKLibraryDamagedFiles::runLibraryNotOpenedModalAlert(folder, refusal);
}

// Takes the outcome of the deep look and refuses the library if damage was found. It would block
// on a look that is still running, so beginOpening calls it once the future is ready. True means
// that the window has been closed.
bool TVKLibraryWindowController::refuseLibraryDamagedDeepInside()
{
    // Emptied before anything else, which lifts the hold that saveWindowFrame places on its writes
    // and makes a second call do nothing.
    const std::optional<std::shared_future<TVKLibraryDamagedFiles::Refusal>> deepLook
        = std::exchange(m_deepLook, std::nullopt);
    if (deepLook && deepLook->get() && !m_newLibrary && !m_closed) {
        const QString folder = libraryFolderNow();
        if (!folder.isEmpty()) {
            refuseLibrary(folder, deepLook->get());
            return true;
        }
    }
    // The look has ended without a refusal, so a frame held back during it is written now. If a
    // move is running, it stays pending until the move is over.
    if (deepLook && m_frameWritePending && !m_moveInProgress.load()) {
        saveWindowFrame();
    }
    return false;
}

// Starts the opening and may pass through here twice: if the deep look is still running, it
// returns and calls itself again when the look has ended. After that an existing library goes to
// performFullOpening, with a question first if its open flag was set, and a new one goes to its
// name sheet.
void TVKLibraryWindowController::beginOpening()
{
    if (m_closed) {
        return;
    }
    // A wait of zero seconds merely asks whether the result is there, so the main thread does not
    // block.
    if (m_deepLook && m_deepLook->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // Its end is waited for off the main thread (a million items' pages take half a
        // second), and the opening begins again from here.
        const QPointer<TVKLibraryWindowController> guard(this);
        // The worker waits on its own copy of the future, which stays valid if the controller goes
        // meanwhile. The guard is tested back on the main thread, where the controller lives.
        platform::Dispatch::globalAsync([guard, look = *m_deepLook] {
            look.wait();
            platform::Dispatch::mainAsync([guard] {
                if (guard) {
                    guard->beginOpening();
                }
            });
        });
        return;
    }
    if (refuseLibraryDamagedDeepInside()) {
        return;
    }
    // The window manager has framed the window by the time it makes it main: a restored frame,
    // whose borders are known only now, is fitted into its screen again, and any other frame's
    // title bar brought onto a screen.
    if (m_window && m_frameRestored) {
        WindowYUpFrame::fitIntoScreen(m_window);
    } else if (m_window) {
        WindowYUpFrame::keepTitleBarOnScreen(m_window);
    }
    if (!m_newLibrary) {
        // The question is put before the flag is written: once setOpenStatusToYesWithError has
        // run, a leftover flag could not be told from this window's own.
        if (m_libraryAlreadyOpen) {
            afterSheetDelay([this] { showLibraryAlreadyOpenSheet(); });
        } else {
            performFullOpening();
        }
        return;
    }
    if (!finishInitializationAndMarkOpen()) {
        return;
    }
    // Nothing is prepared before the name sheet ends.
    afterSheetDelay([this] { m_libraryNameHelper->showNameSheetWithNewLibrary(true); });
}

// Opens the library's content in phases: questions and open flag, a refusal sheet if one of the
// questions calls for it, the preliminary phase on the main thread, then the reading in the
// background. It is reached directly from beginOpening or through Proceed in the sheet about an
// open library.
void TVKLibraryWindowController::performFullOpening()
{
    if (m_closed) {
        return;
    }
    if (!finishInitializationAndMarkOpen()) {
        return;
    }
    platform::Error error;
    // The open flag is already written at this point, so this sheet and the two below end in
    // closeLibraryAndSetOpenStatusToNo and do not simply close the window.
    if (m_thisTamselVersionIsProbablyTooOld) {
        afterSheetDelay(
            [this] { closeLibraryAndSetOpenStatusToNoByFirstShowingTooOldTamselVersionSheet(); });
        return;
    }
    if (m_dataVersionNotRecognized) {
        afterSheetDelay([this] {
            closeLibraryAndSetOpenStatusToNoByFirstShowingDataVersionNotRecognizedSheet();
        });
        return;
    }
    if (m_dataVersionAndDataMismatch) {
        afterSheetDelay([this] {
            closeLibraryAndSetOpenStatusToNoByFirstShowingDataVersionAndDataMismatchSheet();
        });
        return;
    }

    // The error is handed to the refusal as well, which uses it to recognize a write that the disk
    // refused.
    if (!preliminaryMainThreadPrepareInnerLibraryViewControllerWithError(&error)) {
        enableBottomBarAndToolbar();
        QLM_ERROR(u"Unable to preliminary prepare. Error: "_s + error.description());
        if (!refuseLibraryWithUnreadableFile(&error)) {
            showGenericAlertAndCheckStillOpen();
        }
        return;
    }
    // A million items take a second and more to read: the window answers meanwhile, and the
    // opening goes on once they are in memory.
    const QPointer<TVKLibraryWindowController> guard(this);
    // The window stays usable during the reading and may be closed, so the callback goes on if the
    // controller still exists and has not been closed.
    prepareInnerLibraryViewControllerInBackground(
        [guard](bool prepared, const platform::Error &preparationError) {
            if (guard && !guard->m_closed) {
                guard->finishFullOpeningAfterLoading(prepared, preparationError);
            }
        });
}

// Second half of the opening, on from the reading: final phase, view into the window, view-ready
// phase, then the notes and the migration sheet. The error is taken by value because the later
// phases write their own failures into it.
void TVKLibraryWindowController::finishFullOpeningAfterLoading(bool prepared, platform::Error error)
{
    // The buttons and the toolbar reach the library's content: enabled once it is there.
    enableBottomBarAndToolbar();
    if (!prepared) {
        QLM_ERROR(u"Error occurred when preparing inner library view controller. Error: "_s
                  + error.description());
        if (!refuseLibraryWithUnreadableFile(&error)) {
            showGenericAlertAndCheckStillOpen();
        }
        return;
    }
    if (!finalMainThreadPrepareInnerLibraryViewControllerWithError(&error)) {
        QLM_ERROR(u"Unable to do final main thread preparation. Error: "_s + error.description());
        if (!refuseLibraryWithUnreadableFile(&error)) {
            showGenericAlertAndCheckStillOpen();
        }
        return;
    }
    // Has to stand between the two phases: the first prepares the inner controller, and the second
    // expects its view to be in the window already.
    setBoxContentViewToInnerLibraryViewControllerView();
    if (!finalViewReadyMainThreadPrepareInnerLibraryViewController()) {
        QLM_ERROR(u"Unable to do final view ready main thread preparation"_s);
        if (!refuseLibraryWithUnreadableFile(&error)) {
            showGenericAlertAndCheckStillOpen();
        }
        return;
    }
    // The library is open, so the copies are dropped: from here on its files may change and must
    // not be set back to their earlier state.
    m_filesBeforeOpening = {};
    // The reading's temporaries lie freed between the items. Given back on a worker: at a
    // million items the allocator walks over a million freed blocks for 0.1-0.3 s, and the
    // arenas it walks are the reading threads' own, which the main thread does not allocate from.
    platform::Dispatch::globalAsync([] { platform::HeapGrowth::returnFreeMemory(); });

    const QString marker = urlForFile(kMigratedMarkerFileName, &error);
    if (marker.isEmpty()) {
        QLM_ERROR(u"Unable to obtain URL for .migrated file. Error: "_s + error.description());
        showGenericAlertAndCheckStillOpen();
        return;
    }
    // Read once, before any sheet, and carried along as a plain value, so the notes and the
    // migration sheet work from the same answer.
    const bool migrated = platform::FileSystem::exists(marker);
    std::vector<platform::Alert> notes = notesOfFilesNotRead();
    if (!notes.empty()) {
        // A window shows one sheet at a time, so the migration sheet is passed on as the step
        // after the last note. The lambda is mutable because it moves its captured notes out.
        afterSheetDelay([this, migrated, notes = std::move(notes)]() mutable {
            showSheetsThen(std::move(notes), [this, migrated] {
                if (migrated) {
                    showLibraryMigratedSheet();
                }
            });
        });
    } else if (migrated) {
        afterSheetDelay([this] { showLibraryMigratedSheet(); });
    }
}

// Collects a note for each file that was replaced by defaults or read in part: file types, window
// settings, lists, in the order in which they are shown. An empty result means that there is
// nothing to tell. The inner controller must exist, as it does after the phases above.
std::vector<platform::Alert> TVKLibraryWindowController::notesOfFilesNotRead()
{
    // Falls back to the bare file name if the library folder cannot be found, so that the note can
    // be shown anyway.
    const auto pathOf = [this](const QString &name) {
        platform::Error error;
        const QString path = urlForFile(name, &error);
        return AlertCustom::quoted(path.isEmpty() ? name : path);
    };
    std::vector<platform::Alert> notes;
    const TVKInnerLibraryTypesHelper *types
        = m_innerLibraryViewController->innerLibraryTypesHelper();
    if (types && types->typesFileCouldNotBeRead()) {
        notes.push_back(AlertCustom::rawInformationalAlertWithMessage(
            u"File types not read"_s,
            u"The file types of this library could not be read from its file %1; the file may "
            u"be damaged. Tamsel uses the default file types (every file can be imported, "
            u"without type groups) and leaves the file as it is until you change the file "
            u"types."_s.arg(pathOf(TVKInnerLibraryTypesHelper::kTypesFileName)),
            u"OK"_s));
    }
    if (m_libraryPreferencesFileFacade->fileCouldNotBeRead()) {
        notes.push_back(AlertCustom::rawInformationalAlertWithMessage(
            u"Window settings not read"_s,
            u"The window settings of this library (its size, columns, widths and toolbar) could "
            u"not be read from its file %1; the file may be damaged. Tamsel uses the default "
            u"settings and leaves the file as it is until you change a setting."_s.arg(
                pathOf(TVKLibraryPreferencesFileFacade::kPreferencesFileName)),
            u"OK"_s));
    }
    const TVKInnerLibraryStoredSidebarItemsHelper *lists
        = m_innerLibraryViewController->innerLibraryStoredSidebarItemsHelper();
    if (lists && lists->unreadEntryCount() > 0) {
        const QString file = pathOf(TVKInnerLibraryStoredSidebarItemsHelper::kSidebarItemsFileName);
        // The text depends on whether any list was read: with three unread entries and no list
        // loaded it says that none is shown, and with three unread and five loaded it says that
        // some are missing.
        notes.push_back(AlertCustom::rawInformationalAlertWithMessage(
            u"Lists not read"_s,
            (lists->allStoredSidebarItems().empty()
                 ? u"The lists of this library could not be read from its file %1: they are "
                   u"stored in a form that this version of Tamsel does not read. No list is "
                   u"shown, and Tamsel keeps them in the file as they are."_s
                 : u"Some lists of this library could not be read from its file %1: they are "
                   u"stored in a form that this version of Tamsel does not read. They are not "
                   u"shown, and Tamsel keeps them in the file as they are."_s)
                .arg(file),
            u"OK"_s));
    }
    return notes;
}

// Shows the alerts one after another by calling itself from the end of each sheet. With two notes,
// the first shows, then the second, and the third call finds the list empty and runs `next`. If
// the library is closed on the way, the remaining sheets and `next` are dropped.
void TVKLibraryWindowController::showSheetsThen(std::vector<platform::Alert> sheets,
                                                std::function<void()> next)
{
    if (sheets.empty()) {
        if (next) {
            next();
        }
        return;
    }
    // Copied before the erase, which would otherwise leave a reference into the vector pointing at
    // the wrong alert or past its end.
    const platform::Alert first = sheets.front();
    sheets.erase(sheets.begin());
    const QPointer<TVKLibraryWindowController> guard(this);
    platform::Alerts::beginSheet(
        first, m_window, [guard, rest = std::move(sheets), next = std::move(next)](int) mutable {
            if (guard && !guard->m_closed) {
                guard->showSheetsThen(std::move(rest), std::move(next));
            }
        });
}

void TVKLibraryWindowController::showLibraryAlreadyOpenSheet()
{
    showQuestionSheet(
        u"Library already open?"_s,
        u"This library is either already open on another computer or was incorrectly closed in "
        u"the past.\n\nTamsel does not support working on the same library on multiple computers "
        u"at the same time. If you try this, you may encounter unexpected behavior or data loss."
        u"\n\nPlease proceed only after closing the library on your other computer(s), or if you "
        u"know the library isn’t open anywhere else."_s,
        {u"Close"_s, &TVKLibraryWindowController::closeLibrary},
        {u"Proceed"_s, &TVKLibraryWindowController::performFullOpening});
}

// Shows a critical sheet with two buttons, each tied to a member function that is called with no
// arguments. The library may have been closed while the sheet was up, and then neither function
// runs.
void TVKLibraryWindowController::showQuestionSheet(const QString &message,
                                                   const QString &informativeText,
                                                   const SheetButton &first,
                                                   const SheetButton &second)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Critical;
    alert.messageText = message;
    alert.informativeText = informativeText;
    // The order fixes the meaning of the return codes below: the first title answers with
    // AlertFirstButtonReturn, the second with AlertSecondButtonReturn.
    alert.buttonTitles = {first.title, second.title};
    const QPointer<TVKLibraryWindowController> guard(this);
    platform::Alerts::beginSheet(
        alert, m_window, [guard, onFirst = first.action, onSecond = second.action](int returnCode) {
            if (!guard || guard->m_closed) {
                return;
            }
            switch (returnCode) {
            case platform::AlertFirstButtonReturn:
                (guard->*onFirst)();
                break;
            case platform::AlertSecondButtonReturn:
                (guard->*onSecond)();
                break;
            case platform::AlertAbortReturn:
                // Ended without a click (the program is ending): neither "Proceed" nor "Locate…"
                // is anybody's choice, and the window goes with the program.
                break;
            default:
                QLM_ASSERT(false, u"invalid return code"_s);
            }
        });
}

// Shows one Close button and then closes the library, clearing the open flag that
// performFullOpening wrote before it. The return code is ignored, as each way of ending the sheet
// has the same result.
void TVKLibraryWindowController::showRefusalSheet(const QString &message,
                                                  const QString &informativeText)
{
    const QPointer<TVKLibraryWindowController> guard(this);
    platform::Alerts::beginSheet(
        AlertCustom::rawCriticalAlertWithMessage(message, informativeText, u"Close"_s), m_window,
        [guard](int) {
            if (guard && !guard->m_closed) {
                guard->closeLibraryAndSetOpenStatusToNo();
            }
        });
}

void TVKLibraryWindowController::
    closeLibraryAndSetOpenStatusToNoByFirstShowingTooOldTamselVersionSheet()
{
    showRefusalSheet(u"Tamsel version too old"_s,
                     u"This library cannot be opened, probably because the current version of "
                     u"Tamsel is too old. Please install the latest version of Tamsel and try "
                     u"again."_s);
}

void TVKLibraryWindowController::
    closeLibraryAndSetOpenStatusToNoByFirstShowingDataVersionNotRecognizedSheet()
{
    showRefusalSheet(u"Invalid data version"_s,
                     u"This library cannot be opened because its data version was not "
                     u"recognized. "_s
                         + supportSentence());
}

void TVKLibraryWindowController::
    closeLibraryAndSetOpenStatusToNoByFirstShowingDataVersionAndDataMismatchSheet()
{
    showRefusalSheet(u"Invalid data"_s,
                     u"This library cannot be opened because its data does not match with its "
                     u"data version. "_s
                         + supportSentence());
}

// Shows the sheet about a finished migration and removes the marker when it ends. If the program
// ends before that, the marker is still there and the next opening shows the sheet again.
void TVKLibraryWindowController::showLibraryMigratedSheet()
{
    auto migrated = std::make_unique<TVKLibraryMigratedWindowController>();
    QDialog *sheet = migrated->window();
    // The member keeps the sheet's controller alive after this method returns, since Sheet::begin
    // does not wait for the sheet to end.
    m_windowController = std::move(migrated);
    const QPointer<TVKLibraryWindowController> guard(this);
    platform::widgets::Sheet::begin(m_window, sheet, [guard](int) {
        if (!guard) {
            return;
        }
        // Still inside the dialog's own finished signal: it goes at the next turn.
        if (QObject *ended = guard->m_windowController.release()) {
            ended->deleteLater();
        }
        guard->removeMigratedMarker();
    });
}

void TVKLibraryWindowController::removeMigratedMarker()
{
    platform::Error error;
    const QString marker = urlForFile(kMigratedMarkerFileName, &error);
    if (marker.isEmpty()) {
        QLM_ERROR(u"Unable to obtain .migrated file URL. Error: "_s + error.description());
        showGenericAlertAndCheckStillOpen();
        return;
    }
    // If the removal fails, the library stays open, and a marker that is still there brings the
    // sheet back at the next opening.
    if (!platform::FileSystem::removeItem(marker, &error)) {
        QLM_ERROR(u"Unable to remove .migrated file. Error: "_s + error.description());
        showGenericAlertAndCheckStillOpen();
    }
}

// Joins the name to the folder's present path, which the tracker brings up to date first; the path
// is therefore asked for at each use and not stored. An empty result is a failure described in
// `error`. Whether the file itself exists is not checked.
QString TVKLibraryWindowController::urlForFile(const QString &fileName, platform::Error *error)
{
    // Asked from the import's worker thread too, while the main thread may replace the tracker.
    const std::shared_ptr<TVKFileOrFolderTracker> tracker = libraryFolderTrackerSnapshot();
    QLM_ASSERT(tracker, u"library folder tracker expected"_s);
    // The snapshot is already held here, so a hook that replaces the tracker does not pull it away
    // from the call below.
    if (trackerTakenHook()) {
        trackerTakenHook()();
    }
    const QString folder = tracker->currentUrlAfterUpdatingWithError(error);
    if (folder.isEmpty()) {
        QLM_ERROR(u"Unable to obtain library folder URL."_s);
        return {};
    }
    return FileManagerSuffix::detail::joined(folder, fileName);
}

// True if the tracker can still name a path for the folder. The library's files are not looked at.
bool TVKLibraryWindowController::checkLibraryFolderExistence()
{
    // Also on the thread of a move to another volume.
    const std::shared_ptr<TVKFileOrFolderTracker> tracker = libraryFolderTrackerSnapshot();
    QLM_ASSERT(tracker, u"folder tracker expected"_s);
    platform::Error error;
    if (tracker->currentUrlAfterUpdatingWithError(&error).isEmpty()) {
        QLM_ERROR(u"Library not found. Error: "_s + error.description());
        return false;
    }
    return true;
}

// Stores the client area in the preferences, in the form that readWindowFrameWithError restores.
// It can be called at any time: without a window or after the close it does nothing, and during a
// move or the deep look it just notes that a frame is waiting.
void TVKLibraryWindowController::saveWindowFrame()
{
    if (m_closed || !m_window) {
        return;
    }
    if (m_moveInProgress.load() || m_deepLook) {
        // Writing into the folder while it is copied to another file system would leave the
        // copy different from what was removed; the last frame is written after the move. Nor
        // is anything written before the look deep into items.sqlite3 has found it sound.
        m_frameWritePending = true;
        return;
    }
    // Cleared before the write, so a frame counts as pending because it was held back, not because
    // writing it failed. The frame is read at this moment, so a postponed save stores the latest
    // one.
    m_frameWritePending = false;
    const YUpRect frame = WindowYUpFrame::storedFrame(m_window);
    platform::Error error;
    if (!m_libraryPreferencesFileFacade->setMainWindowFrame(
            QRectF(frame.x, frame.y, frame.width, frame.height), &error)) {
        QLM_ERROR(u"Unable to set frame. Error: "_s + error.description());
    }
}

void TVKLibraryWindowController::setDelayedSheetIntervalForTesting(double seconds)
{
    g_delayedSheetInterval = seconds;
}

void TVKLibraryWindowController::setLibraryFolderTrackerTakenHookForTesting(
    std::function<void()> hook)
{
    trackerTakenHook() = std::move(hook);
}

// The hook is copied when a deep look is started, so a new one takes effect from the next opening
// and leaves a running look alone.
void TVKLibraryWindowController::setDeepLookHookForTesting(std::function<void()> hook)
{
    deepLookHook() = std::move(hook);
}

// An empty factory brings back the default, as finishInitializationWithError makes the usual inner
// controller if there is none to call.
void TVKLibraryWindowController::setInnerLibraryViewControllerFactoryForTesting(
    InnerLibraryViewControllerFactory factory)
{
    innerFactory() = std::move(factory);
}

// Shows a sheet whose controller has to live as long as the sheet does, and takes ownership of
// that controller. The dialog must stay valid until the sheet ends.
void TVKLibraryWindowController::beginSheetKeepingWindowController(
    std::unique_ptr<QObject> controller, QDialog *sheet)
{
    // The assignment destroys at once whatever controller an earlier sheet left here, so that
    // sheet has to have ended already.
    m_windowController = std::move(controller);
    const QPointer<TVKLibraryWindowController> guard(this);
    platform::widgets::Sheet::begin(m_window, sheet, [guard](int) {
        // Still inside the dialog's own finished signal: it goes at the next turn.
        if (guard) {
            // Ownership is released before the deferred deletion; a unique pointer that kept it
            // would delete the object a second time.
            if (QObject *ended = guard->m_windowController.release()) {
                ended->deleteLater();
            }
        }
    });
}
