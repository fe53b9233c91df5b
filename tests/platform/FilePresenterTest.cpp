/*
 * Changes real files and folders in a temporary directory and checks what a FilePresenter reports
 * about the item it was given. A typical test creates an item, presents it with a Recorder's
 * callbacks, renames or deletes something on disk, and then waits until the recorder's counts
 * reach the expected value. The wait is needed because reports arrive later, on the main thread,
 * and not from within the file operation. Where a test must show that no report came, it moves a
 * second, marker item afterwards and reads the first recorder once the marker's move has been
 * reported.
 */
#include "platform/FilePresenter.h"

#include "platform/Dispatch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using platform::FilePresenter;
using testsupport::waitUntil;

namespace {

// True only if the file opened and its single byte was written. An existing file of that name is
// truncated, and the QFile closes on return.
bool makeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

bool move(const QString &from, const QString &to)
{
    return QDir().rename(from, to);
}

// Records what a presenter reports, and on which thread.
struct Recorder
{
    QStringList moves;
    int losses = 0;
    // Sticky: each callback ORs into it, so one report on a wrong thread stays visible however
    // many correct ones follow.
    bool offMainThread = false;

    // The first callback takes a move, the second a loss. Both capture this, so the recorder must
    // outlive the presenter that holds them; the tests declare a local Recorder before its
    // presenter for that reason.
    FilePresenter::Callbacks callbacks()
    {
        return {[this](const QString &path) {
                    offMainThread = offMainThread || !platform::Dispatch::isMainThread();
                    moves.append(path);
                },
                [this] {
                    offMainThread = offMainThread || !platform::Dispatch::isMainThread();
                    ++losses;
                }};
    }
};

class FilePresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path();
        ASSERT_TRUE(QDir().mkpath(root + u"/a"));
        ASSERT_TRUE(QDir().mkpath(root + u"/b"));
    }

    // The X's are replaced by a unique suffix, so tests don't share a folder. The folder is
    // deleted with the fixture, after the presenters local to a test body have gone.
    QTemporaryDir m_dir{testsupport::processTemporaryFolder() + u"/presenter-XXXXXX"};
    QString root;
    Recorder recorder;
};

TEST_F(FilePresenterTest, FollowsAFolderRenamedThenMovedAndReportsItsDeletionOnce)
{
    ASSERT_TRUE(QDir().mkdir(root + u"/a/lib.tqlib"));
    auto presenter = FilePresenter::present(root + u"/a/lib.tqlib", recorder.callbacks());
    ASSERT_TRUE(presenter);
    EXPECT_EQ(presenter->presentedPath(), root + u"/a/lib.tqlib");

    // Changes inside the folder are not about the folder.
    ASSERT_TRUE(makeFile(root + u"/a/lib.tqlib/items.sqlite3"));
    ASSERT_TRUE(QFile::remove(root + u"/a/lib.tqlib/items.sqlite3"));
    ASSERT_TRUE(makeFile(root + u"/a/neighbour"));
    ASSERT_TRUE(QFile::remove(root + u"/a/neighbour"));

    ASSERT_TRUE(move(root + u"/a/lib.tqlib", root + u"/a/renamed.tqlib"));
    // currentPath() already gives the new place here, before any report has been waited for;
    // presentedPath() is checked only after the report.
    EXPECT_EQ(presenter->currentPath(), root + u"/a/renamed.tqlib");
    ASSERT_TRUE(waitUntil([&] { return recorder.moves.size() == 1; }));
    // The first report being this rename also shows that the four changes inside and beside the
    // folder produced none.
    EXPECT_EQ(recorder.moves.first(), root + u"/a/renamed.tqlib");
    EXPECT_EQ(presenter->presentedPath(), root + u"/a/renamed.tqlib");

    ASSERT_TRUE(move(root + u"/a/renamed.tqlib", root + u"/b/renamed.tqlib"));
    ASSERT_TRUE(waitUntil([&] { return recorder.moves.size() == 2; }));
    EXPECT_EQ(recorder.moves.last(), root + u"/b/renamed.tqlib");

    // The watch on the new folder was armed after the move; the old one no longer speaks.
    ASSERT_TRUE(makeFile(root + u"/a/renamed.tqlib"));
    ASSERT_TRUE(QFile::remove(root + u"/a/renamed.tqlib"));
    ASSERT_TRUE(QDir(root + u"/b/renamed.tqlib").removeRecursively());
    ASSERT_TRUE(waitUntil([&] { return recorder.losses == 1; }));
    EXPECT_TRUE(presenter->isLost());
    EXPECT_TRUE(presenter->currentPath().isNull());
    EXPECT_EQ(recorder.moves.size(), 2);

    // Nothing after the loss, even when the name comes back.
    ASSERT_TRUE(QDir().mkdir(root + u"/b/renamed.tqlib"));
    ASSERT_TRUE(move(root + u"/b/renamed.tqlib", root + u"/b/again.tqlib"));
    // An absent report can't be waited for. This item's rename comes after those of the lost one,
    // so its report marks the point at which the counts are read.
    ASSERT_TRUE(QDir().mkdir(root + u"/marker"));
    Recorder marker;
    auto markerPresenter = FilePresenter::present(root + u"/marker", marker.callbacks());
    ASSERT_TRUE(move(root + u"/marker", root + u"/marker2"));
    ASSERT_TRUE(waitUntil([&] { return marker.moves.size() == 1; }));
    EXPECT_EQ(recorder.losses, 1);
    EXPECT_EQ(recorder.moves.size(), 2);
    EXPECT_FALSE(recorder.offMainThread);
}

TEST_F(FilePresenterTest, ReportsADeletedFileAndAFileReplacedByAnother)
{
    ASSERT_TRUE(makeFile(root + u"/a/deleted"));
    ASSERT_TRUE(makeFile(root + u"/a/replaced"));
    ASSERT_TRUE(makeFile(root + u"/a/replacement"));
    // A recorder of its own, so that one loss from each presenter can be told from two losses from
    // the same one.
    Recorder replaced;
    auto deletedPresenter = FilePresenter::present(root + u"/a/deleted", recorder.callbacks());
    auto replacedPresenter = FilePresenter::present(root + u"/a/replaced", replaced.callbacks());
    ASSERT_TRUE(deletedPresenter && replacedPresenter);

    ASSERT_TRUE(QFile::remove(root + u"/a/deleted"));
    // The system call is used directly because it replaces an existing target, which QDir's rename
    // refuses to do. The name still exists afterwards but belongs to another file, so a loss is
    // expected and not a move.
    ASSERT_EQ(::rename(QFile::encodeName(root + u"/a/replacement").constData(),
                       QFile::encodeName(root + u"/a/replaced").constData()),
              0);
    ASSERT_TRUE(waitUntil([&] { return recorder.losses == 1 && replaced.losses == 1; }));
    EXPECT_TRUE(recorder.moves.isEmpty());
    EXPECT_TRUE(replaced.moves.isEmpty());
}

TEST_F(FilePresenterTest, AMoveIntoTheTrashIsAMove)
{
    ASSERT_TRUE(QDir().mkdir(root + u"/a/lib.tqlib"));
    auto presenter = FilePresenter::present(root + u"/a/lib.tqlib", recorder.callbacks());
    ASSERT_TRUE(presenter);
    QString trashed;
    ASSERT_TRUE(QFile::moveToTrash(root + u"/a/lib.tqlib", &trashed));
    ASSERT_TRUE(waitUntil([&] { return recorder.moves.size() == 1; }));
    // The path comes from moveToTrash, since the trash may rename an item whose name is already
    // taken there.
    EXPECT_EQ(recorder.moves.first(), QFileInfo(trashed).absoluteFilePath());
    EXPECT_EQ(recorder.losses, 0);
    // The trash keeps a record beside its files folder: for files/lib.tqlib it is
    // info/lib.tqlib.trashinfo. Both are removed so that the test leaves nothing behind.
    QFile::remove(QFileInfo(trashed).path() + u"/../info/" + QFileInfo(trashed).fileName()
                  + u".trashinfo");
    QDir(trashed).removeRecursively();
}

TEST_F(FilePresenterTest, FollowsTheItemWhenAnEnclosingFolderIsRenamed)
{
    ASSERT_TRUE(QDir().mkpath(root + u"/a/inner/lib.tqlib"));
    auto presenter = FilePresenter::present(root + u"/a/inner/lib.tqlib", recorder.callbacks());
    ASSERT_TRUE(presenter);
    // The item's own name and parent folder stay as they were; only a folder two levels up
    // changes, and the rest of the path must be carried over.
    ASSERT_TRUE(move(root + u"/a", root + u"/renamed-a"));
    ASSERT_TRUE(waitUntil([&] { return recorder.moves.size() == 1; }));
    EXPECT_EQ(recorder.moves.first(), root + u"/renamed-a/inner/lib.tqlib");

    // Re-armed on the new chain: the folder above it moves again.
    ASSERT_TRUE(move(root + u"/renamed-a/inner", root + u"/renamed-a/inner2"));
    ASSERT_TRUE(waitUntil([&] { return recorder.moves.size() == 2; }));
    EXPECT_EQ(recorder.moves.last(), root + u"/renamed-a/inner2/lib.tqlib");
}

TEST_F(FilePresenterTest, KeepsThePresentedFormOfAPathThroughASymbolicLink)
{
    ASSERT_TRUE(QDir().mkdir(root + u"/a/lib.tqlib"));
    ASSERT_TRUE(QFile::link(root + u"/a", root + u"/link"));
    auto presenter = FilePresenter::present(root + u"/link/lib.tqlib", recorder.callbacks());
    ASSERT_TRUE(presenter);
    // Moved by its real path, yet the report is expected under the link, the form in which the
    // item was presented.
    ASSERT_TRUE(move(root + u"/a/lib.tqlib", root + u"/a/moved.tqlib"));
    ASSERT_TRUE(waitUntil([&] { return recorder.moves.size() == 1; }));
    EXPECT_EQ(recorder.moves.first(), root + u"/link/moved.tqlib");
    EXPECT_EQ(presenter->currentPath(), root + u"/link/moved.tqlib");
}

TEST_F(FilePresenterTest, MadeOnABackgroundThreadItReportsOnTheMainThread)
{
    ASSERT_TRUE(QDir().mkdir(root + u"/a/lib.tqlib"));
    std::unique_ptr<FilePresenter> presenter;
    std::thread maker([&] {
        presenter = FilePresenter::present(root + u"/a/lib.tqlib", recorder.callbacks());
        // Before the main thread has its notifier: the event waits in the queue.
        move(root + u"/a/lib.tqlib", root + u"/a/moved.tqlib");
    });
    // The join makes the pointer written by the other thread visible here, so it needs no lock.
    maker.join();
    ASSERT_TRUE(presenter);
    ASSERT_TRUE(waitUntil([&] { return recorder.moves.size() == 1; }));
    EXPECT_EQ(recorder.moves.first(), root + u"/a/moved.tqlib");
    EXPECT_FALSE(recorder.offMainThread);

    // Once destroyed, even on another thread, the presenter must stay silent: the next move leaves
    // the count at 1.
    std::thread destroyer([&] { presenter.reset(); });
    destroyer.join();
    ASSERT_TRUE(move(root + u"/a/moved.tqlib", root + u"/a/again.tqlib"));
    ASSERT_TRUE(QDir().mkdir(root + u"/marker"));
    Recorder marker;
    auto markerPresenter = FilePresenter::present(root + u"/marker", marker.callbacks());
    ASSERT_TRUE(move(root + u"/marker", root + u"/marker2"));
    ASSERT_TRUE(waitUntil([&] { return marker.moves.size() == 1; }));
    EXPECT_EQ(recorder.moves.size(), 1);

    // The last thing this process does: the disposal queued for the main thread never runs, and
    // the application's teardown must still end (it once hung on Qt's event lock here).
    std::thread([&] { markerPresenter.reset(); }).join();
}

TEST_F(FilePresenterTest, MayBeDestroyedFromItsOwnCallback)
{
    ASSERT_TRUE(QDir().mkdir(root + u"/a/lib.tqlib"));
    std::unique_ptr<FilePresenter> presenter;
    int moves = 0;
    presenter = FilePresenter::present(root + u"/a/lib.tqlib",
                                       {[&](const QString &) {
                                            // Counted first, so that the lambda touches none of
                                            // its captures after destroying the presenter that is
                                            // calling it.
                                            ++moves;
                                            presenter.reset();
                                        },
                                        nullptr});
    ASSERT_TRUE(presenter);
    ASSERT_TRUE(move(root + u"/a/lib.tqlib", root + u"/a/moved.tqlib"));
    ASSERT_TRUE(waitUntil([&] { return moves == 1; }));
    EXPECT_FALSE(presenter);
}

TEST_F(FilePresenterTest, AMissingItemCannotBePresented)
{
    platform::Error error;
    EXPECT_FALSE(FilePresenter::present(root + u"/missing", recorder.callbacks(), &error));
    EXPECT_EQ(error.domain, platform::ErrorDomain::Posix);
    EXPECT_EQ(error.code, ENOENT);
    // For a relative path only the refusal is checked, not the error.
    EXPECT_FALSE(FilePresenter::present(QStringLiteral("relative"), recorder.callbacks(), &error));
}

} // namespace
