// Closing a library window, a library folder that is lost and relocated, moving the library
// folder and deleting it.

#include "library/LibraryTestSupport.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/settings/RectStringCodec.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"
#include "storage/widgets/WindowYUpFrame.h"

#include <QDialog>
#include <QFileDialog>
#include <QScopeGuard>
#include <QSplitter>
#include <QThread>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace librarytest;
using testsupport::waitUntil;

namespace {

// The stand-in inner controller, counting its close-downs.
class CountingInnerController final : public TVKInnerLibraryViewControllerInterface
{
public:
    explicit CountingInnerController(TVKLibraryWindowController *controller) : m_inner(controller)
    {
    }
    bool thisTamselVersionIsProbablyTooOld(bool *a, platform::Error *e) override
    {
        return m_inner.thisTamselVersionIsProbablyTooOld(a, e);
    }
    bool dataVersionNotRecognized(bool *a, platform::Error *e) override
    {
        return m_inner.dataVersionNotRecognized(a, e);
    }
    bool dataVersionAndDataMismatch(bool *a, platform::Error *e) override
    {
        return m_inner.dataVersionAndDataMismatch(a, e);
    }
    bool dataUpdateDueToNewTamselVersionRequired(bool *a, platform::Error *e) override
    {
        return m_inner.dataUpdateDueToNewTamselVersionRequired(a, e);
    }
    bool preparationCouldTakeSomeTime(bool *a, quint64 n, platform::Error *e) override
    {
        return m_inner.preparationCouldTakeSomeTime(a, n, e);
    }
    bool performPreliminaryMainThreadPreparationWithError(platform::Error *e) override
    {
        return m_inner.performPreliminaryMainThreadPreparationWithError(e);
    }
    bool performActualPreparationWithError(platform::Error *e) override
    {
        return m_inner.performActualPreparationWithError(e);
    }
    bool performFinalMainThreadPreparationWithError(platform::Error *e) override
    {
        return m_inner.performFinalMainThreadPreparationWithError(e);
    }
    bool performFinalViewReadyMainThreadPreparation() override
    {
        return m_inner.performFinalViewReadyMainThreadPreparation();
    }
    bool performCloseDownWithError(platform::Error *e) override
    {
        ++closeDowns;
        return m_inner.performCloseDownWithError(e);
    }
    QWidget *view() const override { return m_inner.view(); }
    platform::UndoManager *undoManager() const override { return m_inner.undoManager(); }

    static inline int closeDowns = 0;

private:
    TVKInnerLibraryViewController m_inner;
};

// Makes the library window controllers make counting inner controllers, or none at all.
struct InnerControllers
{
    explicit InnerControllers(bool none = false)
    {
        CountingInnerController::closeDowns = 0;
        TVKLibraryWindowController::setInnerLibraryViewControllerFactoryForTesting(
            [none](TVKLibraryWindowController *controller)
                -> std::unique_ptr<TVKInnerLibraryViewControllerInterface> {
                if (none) {
                    return nullptr;
                }
                return std::make_unique<CountingInnerController>(controller);
            });
    }
    ~InnerControllers()
    {
        TVKLibraryWindowController::setInnerLibraryViewControllerFactoryForTesting({});
    }
};

// The locate panel, once it is the window's sheet.
QFileDialog *waitForLocatePanel(const QWidget *window)
{
    QFileDialog *panel = nullptr;
    waitUntil([&] {
        panel = qobject_cast<QFileDialog *>(platform::widgets::Sheet::attachedSheet(window));
        return panel && panel->isVisible();
    });
    return panel;
}

// A folder on another file system than the test's folder (a tmpfs), or empty.
QString folderOnAnotherFileSystem()
{
    struct stat own
    {
    }, shm{};
    if (::stat(testsupport::processTemporaryFolder().toLocal8Bit().constData(), &own) != 0
        || ::stat("/dev/shm", &shm) != 0 || own.st_dev == shm.st_dev) {
        return {};
    }
    const QString folder = u"/dev/shm/tamsel-library-test-"_s + QString::number(::getpid());
    QDir(folder).removeRecursively();
    return QDir().mkpath(folder) ? folder : QString();
}

} // namespace

// The graceful close (the close button, quit) of windows in every state: only a window that
// marked the library open clears the mark, and only a prepared library is saved.
TEST(TVKLibraryWindowControllerClosing, GracefulCloseInEveryState)
{
    SheetPresenter presenter;
    ShortDelays delays;
    struct Case
    {
        const char *name;
        QVariantMap info;
        bool shown;
        bool noInnerController;
        QString sheetUp;
        QString isOpenAfter;
        int closeDowns;
    };
    const Case cases[] = {
        {"never became main, marked elsewhere",
         {{u"isOpen"_s, true}},
         false,
         false,
         {},
         u"YES"_s,
         0},
        {"never became main", {}, false, false, {}, u"absent"_s, 0},
        {"asks Library already open?",
         {{u"isOpen"_s, true}},
         true,
         false,
         u"Library already open?"_s,
         u"YES"_s,
         0},
        {"refused", {{u"dataVersion"_s, 3}}, true, false, u"Tamsel version too old"_s, u"NO"_s, 0},
        {"failed to open", {}, true, true, {}, u"absent"_s, 0},
        {"ready", {}, true, false, {}, u"NO"_s, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InnerControllers inner(c.noInnerController);
        QVariantMap info = c.info;
        info.insert(u"name"_s, u"Closing"_s);
        const QString folder = makeLibrary(u"Closing.tqlib"_s, info);
        std::unique_ptr<TVKLibraryWindowController> controller;
        if (c.shown && !c.noInnerController) {
            controller = openShown(folder);
        } else {
            platform::Error error;
            controller
                = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
        }
        ASSERT_NE(controller, nullptr);
        if (!c.sheetUp.isEmpty()) {
            ASSERT_NE(waitForAlertSheet(controller->window(), c.sheetUp), nullptr);
        }
        if (c.noInnerController) {
            // The opening fails as soon as the window becomes main, and closes it.
            controller->showWindow();
            ASSERT_TRUE(waitUntil([&] { return controller->isClosed(); }));
            EXPECT_TRUE(presenter.modalMessages().contains(u"An error occurred"_s));
        }
        controller->closeLibraryGracefullyAndSetOpenStatusToNo();
        EXPECT_TRUE(controller->isClosed());
        EXPECT_FALSE(controller->window()->isVisible());
        EXPECT_EQ(
            platform::widgets::Sheet::attachedSheet(controller->window()) == nullptr
                || !platform::widgets::Sheet::attachedSheet(controller->window())->isVisible(),
            true);
        EXPECT_EQ(isOpenOf(folder), c.isOpenAfter);
        EXPECT_EQ(CountingInnerController::closeDowns, c.closeDowns);
        presenter.modalAlerts.clear();
    }
}

// The close button starts the graceful close, after the window's own close handling.
TEST(TVKLibraryWindowControllerClosing, CloseButtonClosesGracefully)
{
    SheetPresenter presenter;
    InnerControllers inner;
    auto [folder, controller] = openReadyLibrary(u"Button"_s);
    ASSERT_TRUE(controller && controller->isReady());
    EXPECT_FALSE(controller->window()->close());
    EXPECT_TRUE(controller->window()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return controller->isClosed(); }));
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_EQ(isOpenOf(folder), u"NO"_s);
    EXPECT_EQ(CountingInnerController::closeDowns, 1);
}

// A library folder deleted while the window is open and shows no sheet: "Library not found" at
// once; its Close leaves info.plist alone. The "Closing library" sheet clears "isOpen" first.
TEST(TVKLibraryWindowControllerClosing, DeletedFolderAndClosingSheet)
{
    SheetPresenter presenter;
    ShortDelays delays;
    auto [folder, controller] = openReadyLibrary(u"Gone"_s);
    ASSERT_TRUE(controller && controller->isReady());
    const QString saved = librariesRoot() + u"/Gone-saved.tqlib"_s;
    QDir(saved).removeRecursively();
    ASSERT_TRUE(platform::FileSystem::copyItem(folder, saved, nullptr));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QMessageBox *sheet = waitForAlertSheet(controller->window(), u"Library not found"_s);
    ASSERT_NE(sheet, nullptr);
    clickButton(sheet, u"Close"_s);
    EXPECT_TRUE(controller->isClosed());
    EXPECT_FALSE(QFile::exists(folder));
    // Deleting a library that is gone only logs.
    testsupport::LogCapture log;
    controller->deleteLibrary();
    EXPECT_TRUE(log.contains(u"Library not found. Error: "_s));
    controller.reset();

    // The copy was made while the library was marked open.
    QVariantMap info = readInfo(saved);
    info.remove(u"isOpen"_s);
    ASSERT_TRUE(platform::PropertyList::writeFile(saved + u"/info.plist"_s, info));
    controller = openShown(saved);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->isReady());
    controller
        ->closeLibraryAndSetOpenStatusToNoByFirstShowingClosingDueToNoLongerFoundOnFileSystemSheet();
    sheet = waitForAlertSheet(controller->window(), u"Closing library"_s);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->informativeText(),
              u"This library must now be closed because it can no longer be located on the file "
              u"system."_s);
    render(sheet, u"closing-library-sheet"_s);
    clickButton(sheet, u"Close"_s);
    EXPECT_TRUE(controller->isClosed());
    EXPECT_EQ(isOpenOf(saved), u"NO"_s);
}

// "Locate…": Cancel asks again; a package that cannot be tracked keeps the lost tracker and asks
// again; a package that another window holds is refused; a library package is taken and every
// file is then located inside it.
TEST(TVKLibraryWindowControllerClosing, LocateChoosesAnotherPackageOrAsksAgain)
{
    SheetPresenter presenter;
    ShortDelays delays;
    TVKAppLevelOpenLibrariesHelper *openSet = TVKAppLevelOpenLibrariesHelper::sharedInstance();
    ASSERT_NE(openSet, nullptr);
    const QString folder = makeLibrary(u"Lost.tqlib"_s, namedInfo(u"Lost"_s));
    const QString found = makeLibrary(u"Found.tqlib"_s, namedInfo(u"Found"_s));
    const QString held = makeLibrary(u"Held.tqlib"_s, namedInfo(u"Held"_s));
    const QString dangling = librariesRoot() + u"/Dangling.tqlib"_s;
    QFile::remove(dangling);
    ASSERT_TRUE(QFile::link(librariesRoot() + u"/nothing-here"_s, dangling));
    std::unique_ptr<TVKLibraryWindowController> holder = openShown(held);
    ASSERT_NE(holder, nullptr);
    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->isReady());
    openSet->addLibraryWindowController(holder.get());
    openSet->addLibraryWindowController(controller.get());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QWidget *window = controller->window();
    TVKFileOrFolderTracker *lostTracker = controller->libraryFolderTracker();

    struct Step
    {
        const char *name;
        QString choose; // empty: Cancel
        QString log;
    };
    const Step steps[] = {
        {"cancelled", {}, {}},
        {"untrackable", dangling, u"Unable to create library folder tracker. Error: "_s},
        {"held by another window", held,
         u"Warning: The chosen library is open in another window: "_s},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        QMessageBox *sheet = waitForAlertSheet(window, u"Library not found"_s);
        ASSERT_NE(sheet, nullptr);
        clickButton(sheet, u"Locate…"_s);
        QFileDialog *panel = waitForLocatePanel(window);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->windowTitle(), u"Locate Library"_s);
        if (step.choose.isEmpty()) {
            render(panel, u"locate-open-panel"_s);
            panel->reject();
        } else {
            testsupport::LogCapture log;
            panel->selectFile(step.choose);
            static_cast<QDialog *>(panel)->accept();
            EXPECT_TRUE(waitUntil([&] { return log.contains(step.log); }))
                << qPrintable(log.lines().join(u'\n'));
        }
        EXPECT_EQ(controller->libraryFolderTracker(), lostTracker);
        EXPECT_TRUE(controller->libraryFolderTracker()->currentUrlIsNil());
        EXPECT_FALSE(controller->isClosed());
    }
    // No file access ends the program meanwhile.
    EXPECT_TRUE(controller->urlForFile(u"info.plist"_s, nullptr).isEmpty());

    QMessageBox *sheet = waitForAlertSheet(window, u"Library not found"_s);
    ASSERT_NE(sheet, nullptr);
    clickButton(sheet, u"Locate…"_s);
    QFileDialog *panel = waitForLocatePanel(window);
    ASSERT_NE(panel, nullptr);
    panel->selectFile(found);
    static_cast<QDialog *>(panel)->accept();
    ASSERT_TRUE(waitUntil([&] { return controller->libraryFolderTracker() != lostTracker; }));
    EXPECT_EQ(controller->urlForFile(u"info.plist"_s, nullptr), found + u"/info.plist"_s);
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    EXPECT_EQ(isOpenOf(found), u"NO"_s);

    for (TVKLibraryWindowController *c : {holder.get(), controller.get()}) {
        c->closeLibrary();
    }
    openSet->removeLibraryWindowController(holder.release());
    openSet->removeLibraryWindowController(controller.release());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A move to a name that is taken ends beside it with " 2"; the tracker keeps following the
// folder, and the library's files are written at the new place.
TEST(TVKLibraryWindowControllerClosing, MoveToATakenNameSuffixes)
{
    SheetPresenter presenter;
    const QString folder = makeLibrary(u"Moving.tqlib"_s, namedInfo(u"Moving"_s));
    const QString target = librariesRoot() + u"/target"_s;
    QDir(target).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(target + u"/Moved.tqlib"_s));
    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->isReady());

    platform::Error error;
    const QString moved = controller->moveLibraryToUrl(target + u"/Moved.tqlib"_s, &error);
    EXPECT_EQ(moved, target + u"/Moved 2.tqlib"_s) << qPrintable(error.description());
    EXPECT_EQ(controller->urlForFile(u"info.plist"_s, nullptr), moved + u"/info.plist"_s);
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    EXPECT_EQ(isOpenOf(moved), u"NO"_s);
    EXPECT_FALSE(QFile::exists(folder));
}

// Across file systems the move copies and deletes, and a new tracker follows the new folder; the
// lost-folder sheet then follows the new tracker. A move that went well logs no error.
TEST(TVKLibraryWindowControllerClosing, MoveToAnotherFileSystemMakesANewTracker)
{
    const QString other = folderOnAnotherFileSystem();
    if (other.isEmpty()) {
        GTEST_SKIP() << "no tmpfs on another file system";
    }
    const auto cleanUp = qScopeGuard([&] { QDir(other).removeRecursively(); });
    SheetPresenter presenter;
    ShortDelays delays;
    auto [folder, controller] = openReadyLibrary(u"Travelling"_s);
    ASSERT_TRUE(controller && controller->isReady());
    const TVKFileOrFolderTracker *before = controller->libraryFolderTracker();

    testsupport::LogCapture log;
    platform::Error error;
    const QString moved = controller->moveLibraryToUrl(other + u"/Travelling.tqlib"_s, &error);
    ASSERT_EQ(moved, other + u"/Travelling.tqlib"_s) << qPrintable(error.description());
    EXPECT_FALSE(log.contains(u"Error("_s)) << qPrintable(log.lines().join(u'\n'));
    EXPECT_NE(controller->libraryFolderTracker(), before);
    EXPECT_FALSE(QFile::exists(folder));
    EXPECT_EQ(controller->urlForFile(u"info.plist"_s, nullptr), moved + u"/info.plist"_s);
    settle();
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(controller->window()))
        << "the old tracker's loss is not the library's";

    ASSERT_TRUE(QDir(moved).removeRecursively());
    EXPECT_NE(waitForAlertSheet(controller->window(), u"Library not found"_s), nullptr);
}

// A move on a background thread (the location sheet's move to another volume): the new tracker is
// made on the main thread, the recovery is logged as information, and a frame saved while the
// folder is copied is written into the folder once the move has ended.
TEST(TVKLibraryWindowControllerClosing,
     BackgroundMoveKeepsTheFrameAndMakesTheTrackerOnTheMainThread)
{
    SheetPresenter presenter;
    ShortDelays delays;
    // The window's own move events must not write the frame after the move: only the save made
    // during the copy counts here.
    platform::widgets::WindowEvents::setDebounceIntervalForTesting(1000000);
    const QString folder = makeLibrary(u"Background.tqlib"_s, namedInfo(u"Background"_s));
    const QString target = librariesRoot() + u"/background-target"_s;
    QDir(target).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(target));
    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->isReady());
    TVKLibraryWindowController *c = controller.get();

    YUpRect frameDuringTheMove;
    platform::FileSystem::TestHooks hooks;
    hooks.movesCrossFileSystems = true;
    hooks.beforeRenamingMovedCopy = [&](const QString &) {
        // The user moves the window while the folder is being copied.
        QMetaObject::invokeMethod(
            c,
            [&] {
                c->window()->move(c->window()->pos() + QPoint(25, 15));
                frameDuringTheMove = WindowYUpFrame::storedFrame(c->window());
                c->saveWindowFrame();
            },
            Qt::BlockingQueuedConnection);
    };
    platform::FileSystem::setTestHooks(hooks);
    const auto restore = qScopeGuard([] { platform::FileSystem::setTestHooks({}); });

    testsupport::LogCapture log;
    std::atomic<bool> done{false};
    QString moved;
    QThread *movingThread = nullptr;
    platform::Dispatch::globalAsync([&] {
        movingThread = QThread::currentThread();
        moved = c->moveLibraryToUrl(target + u"/Background.tqlib"_s, nullptr);
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }, 20000));
    platform::FileSystem::setTestHooks({});
    ASSERT_EQ(moved, target + u"/Background.tqlib"_s);
    EXPECT_NE(movingThread, QThread::currentThread());
    EXPECT_EQ(c->libraryFolderTracker()->thread(), QThread::currentThread());
    EXPECT_EQ(c->urlForFile(u"info.plist"_s, nullptr), moved + u"/info.plist"_s);
    const QStringList recovery = log.lines().filter(u"Recovery successful."_s);
    ASSERT_EQ(recovery.size(), 1);
    EXPECT_TRUE(recovery.first().startsWith(u"Info("_s)) << recovery.first().toStdString();

    const auto storedFrame = [&]() -> std::optional<QRectF> {
        const QVariant all = platform::PropertyList::readFile(moved + u"/preferences.plist"_s);
        for (const QVariant &inner : all.toMap()) {
            const QVariant text = inner.toMap().value(u"mainWindowFrame"_s);
            if (text.isValid()) {
                return RectStringCodec::rectFromString(text.toString());
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] {
        return storedFrame()
            == QRectF(frameDuringTheMove.x, frameDuringTheMove.y, frameDuringTheMove.width,
                      frameDuringTheMove.height);
    })) << "the frame saved during the move was lost";
    // The window's debounced moves wait for ever here, so only the rest is let happen.
    EXPECT_TRUE(testsupport::drainEventLoop());
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(c->window()));
}

// A move whose folder cannot be tracked afterwards closes the window and leaves the library's
// files as they are; nothing that follows ends the program.
TEST(TVKLibraryWindowControllerClosing, FailedMoveRecoveryClosesWithoutTouchingTheFiles)
{
    SheetPresenter presenter;
    ShortDelays delays;
    const QString folder = makeLibrary(u"Vanishing.tqlib"_s, namedInfo(u"Vanishing"_s));
    const QString target = librariesRoot() + u"/vanishing-target"_s;
    const QString far = testsupport::processTemporaryFolder() + u"/far/away/from/here"_s;
    QDir(target).removeRecursively();
    QDir(far).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QDir().mkpath(far));
    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->isReady());

    platform::FileSystem::TestHooks hooks;
    hooks.movesCrossFileSystems = true;
    platform::FileSystem::setTestHooks(hooks);
    const QString elsewhere = far + u"/Vanishing.tqlib"_s;
    TVKLibraryWindowController::setAfterMovingLibraryHookForTesting([&](const QString &url) {
        ASSERT_TRUE(platform::FileSystem::moveItem(url, elsewhere, nullptr));
    });
    const auto restore = qScopeGuard([] {
        platform::FileSystem::setTestHooks({});
        TVKLibraryWindowController::setAfterMovingLibraryHookForTesting({});
    });
    // What the library's files hold before the move, once the window's placement was written.
    settle();
    const auto contents = [](const QString &libraryFolder) {
        QStringList result;
        for (const QString &name : {u"info.plist"_s, u"preferences.plist"_s}) {
            QFile file(libraryFolder + u'/' + name);
            result.append(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                         : u"(none)"_s);
        }
        return result;
    };
    const QStringList before = contents(folder);
    testsupport::LogCapture log;
    platform::Error error;
    EXPECT_TRUE(controller->moveLibraryToUrl(target + u"/Vanishing.tqlib"_s, &error).isEmpty());
    EXPECT_TRUE(log.contains(u"Recovery unsuccessful."_s));
    EXPECT_TRUE(controller->isClosed());
    EXPECT_FALSE(controller->window()->isVisible());
    ASSERT_NE(controller->libraryFolderTracker(), nullptr);
    EXPECT_TRUE(controller->urlForFile(u"info.plist"_s, nullptr).isEmpty());
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    settle();
    EXPECT_EQ(contents(elsewhere), before);
}
