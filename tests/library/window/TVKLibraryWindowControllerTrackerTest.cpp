// The library folder tracker as work off the main thread uses it: the import asks for its files'
// locations on its worker thread while the main thread may put a new tracker in place.

#include "library/LibraryTestSupport.h"

#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"

#include <QScopeGuard>
#include <QThread>

#include <atomic>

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

} // namespace
