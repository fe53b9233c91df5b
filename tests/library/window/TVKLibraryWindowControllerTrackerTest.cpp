// The library folder tracker as work off the main thread uses it: the import asks for its files'
// locations on its worker thread while the main thread may put a new tracker in place.

#include "library/LibraryTestSupport.h"

#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"

#include <QScopeGuard>
#include <QThread>

#include <atomic>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace librarytest;
using testsupport::waitUntil;

namespace {

// A file lookup on another thread holds the tracker it took while the main thread replaces it
// (a move to another volume); the replaced tracker goes once the lookup is done, on the main
// thread, where its file presenter lives.
TEST(TVKLibraryWindowControllerTracker, ALookupOffTheMainThreadOutlivesAReplacedTracker)
{
    SheetPresenter presenter;
    ShortDelays delays;
    auto [folder, controller] = openReadyLibrary(u"Looked up"_s);
    ASSERT_TRUE(controller && controller->isReady());
    TVKLibraryWindowController *c = controller.get();
    const QString target = librariesRoot() + u"/looked-up-target"_s;
    QDir(target).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(target));

    QThread *const mainThread = QThread::currentThread();
    TVKFileOrFolderTracker *before = c->libraryFolderTracker();
    QThread *destroyedOn = nullptr;
    QObject::connect(
        before, &QObject::destroyed, before,
        [&destroyedOn] { destroyedOn = QThread::currentThread(); }, Qt::DirectConnection);

    platform::FileSystem::TestHooks hooks;
    hooks.movesCrossFileSystems = true;
    platform::FileSystem::setTestHooks(hooks);
    QString moved;
    std::atomic<bool> replaced{false};
    TVKLibraryWindowController::setLibraryFolderTrackerTakenHookForTesting([&] {
        if (QThread::currentThread() == mainThread || replaced.exchange(true)) {
            return;
        }
        // The lookup holds the tracker: the main thread now moves the library to another file
        // system, which replaces the tracker.
        QMetaObject::invokeMethod(
            c, [&] { moved = c->moveLibraryToUrl(target + u"/Looked up.tqlib"_s, nullptr); },
            Qt::BlockingQueuedConnection);
    });
    const auto restore = qScopeGuard([] {
        TVKLibraryWindowController::setLibraryFolderTrackerTakenHookForTesting({});
        platform::FileSystem::setTestHooks({});
    });

    std::atomic<bool> done{false};
    platform::Dispatch::globalAsync([&] {
        c->urlForFile(u"items.sqlite3"_s, nullptr);
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }, 20000));
    ASSERT_EQ(moved, target + u"/Looked up.tqlib"_s);
    EXPECT_NE(c->libraryFolderTracker(), before);
    EXPECT_EQ(c->urlForFile(u"info.plist"_s, nullptr), moved + u"/info.plist"_s);
    ASSERT_TRUE(waitUntil([&] { return destroyedOn != nullptr; }));
    EXPECT_EQ(destroyedOn, mainThread);
}

// The user moves an open library far away in the file manager: the window follows it, and so do
// its entries in the File menu's and the start-up lists, which the bookmark's own bounded search
// would not find there once the window has closed.
TEST(TVKLibraryWindowControllerTracker, TheListsFollowAMoveThatTheWindowFollowed)
{
    SheetPresenter presenter;
    ShortDelays delays;
    auto [folder, controller] = openReadyLibrary(u"Far"_s);
    ASSERT_TRUE(controller && controller->isReady());
    platform::Error error;
    ASSERT_TRUE(TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(folder, &error));
    ASSERT_TRUE(
        TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(folder, &error));
    // Neither beside the library's old folder nor below the user's usual folders.
    const QString far = QDir::tempPath() + u"/tamsel-far-"_s + QString::number(::getpid());
    const auto cleanUp = qScopeGuard([&far] { QDir(far).removeRecursively(); });
    ASSERT_TRUE(QDir().mkpath(far + u"/a/b/c"_s));
    const QString moved = far + u"/a/b/c/Far.tqlib"_s;

    {
        bool followed = false;
        const platform::NotificationToken token
            = platform::NotificationCenter::defaultCenter()->addObserver(
                kTVKFileOrFolderTrackerUrlSuccessfullyUpdatedNotification,
                controller->libraryFolderTracker(), platform::NotificationQueue::Main,
                [&followed](const platform::Notification &) { followed = true; });
        ASSERT_EQ(std::rename(QFile::encodeName(folder).constData(),
                              QFile::encodeName(moved).constData()),
                  0);
        ASSERT_TRUE(waitUntil([&] { return followed; }));
    }
    EXPECT_EQ(controller->urlForFile(u"info.plist"_s, nullptr), moved + u"/info.plist"_s);
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    controller.reset();

    bool listed = false;
    ASSERT_TRUE(TVKFileLibrariesFileGlobal::exists(&listed, moved, &error));
    EXPECT_TRUE(listed) << "in the File menu";
    ASSERT_TRUE(TVKStartupLibrariesFileGlobal::exists(&listed, moved, &error));
    EXPECT_TRUE(listed) << "at start-up";
    EXPECT_EQ(TVKStartupLibrariesFileGlobal::urlsFromStartupLibrariesFileWithError(&error),
              QStringList{moved});
    ASSERT_TRUE(TVKFileLibrariesFileGlobal::removeFromFileLibrariesFileLibraryAtUrl(moved, &error));
    ASSERT_TRUE(
        TVKStartupLibrariesFileGlobal::removeFromStartupLibrariesFileLibraryAtUrl(moved, &error));
}

} // namespace
