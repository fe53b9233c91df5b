#include "platform/widgets/Workspace.h"

#include "support/TestSupport.h"
#include "support/UrlRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

// The address reaches the desktop unchanged, its percent escapes included; an invalid one is
// refused before it gets there.
TEST(Workspace, OpenUrlHandsTheAddressToTheDesktop)
{
    testsupport::UrlRecorder desktop;
    const QUrl page(u"https://quillmarsh.com/tamsel/screencasts"_s);
    const QUrl mail = QUrl::fromEncoded("mailto:support@quillmarsh.com?Subject=Tamsel%201.2");
    EXPECT_TRUE(platform::widgets::Workspace::openUrl(page));
    EXPECT_TRUE(platform::widgets::Workspace::openUrl(mail));
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[0], page);
    EXPECT_EQ(desktop.opened[1].toEncoded(), mail.toEncoded());

    testsupport::LogCapture log;
    EXPECT_FALSE(platform::widgets::Workspace::openUrl(QUrl()));
    EXPECT_FALSE(platform::widgets::Workspace::openUrl(QUrl(u"http://[bad"_s)));
    EXPECT_EQ(desktop.opened.size(), 2);
    EXPECT_TRUE(log.contains(u"Unable to open an invalid URL"_s));
}

// Each path gets its own result, in order: a file and a folder reach the user's Trash (under
// XDG_DATA_HOME, which the test main points into the test's own folder) and are gone from their
// place; a missing path is refused with its error logged, and does not stop the others.
TEST(Workspace, RecycleMovesEachPathToTheTrashAndReportsEveryOne)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataHome = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    ASSERT_FALSE(dataHome.isEmpty());
    const QString file = home.filePath(u"A file.txt"_s);
    const QString folder = home.filePath(u"Library folder"_s);
    const QString missing = home.filePath(u"missing.txt"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ASSERT_TRUE(QDir().mkpath(folder + u"/inner"_s));

    testsupport::LogCapture log;
    const QList<platform::widgets::Workspace::RecycleResult> results
        = platform::widgets::Workspace::recycle({file, missing, folder});

    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].path, file);
    EXPECT_TRUE(results[0].recycled);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(results[0].pathInTrash)) << results[0].pathInTrash.toStdString();
    EXPECT_TRUE(results[0].pathInTrash.startsWith(dataHome + u"/Trash/"_s));

    EXPECT_EQ(results[1].path, missing);
    EXPECT_FALSE(results[1].recycled);
    EXPECT_FALSE(results[1].error.isEmpty());
    EXPECT_TRUE(log.contains(u"Unable to move to the Trash: "_s + missing));

    EXPECT_TRUE(results[2].recycled);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(results[2].pathInTrash + u"/inner"_s));
}

// Without a Trash folder to move into (the user's Trash is a file) nothing moves: Qt would
// answer success and leave the item in the working folder.
TEST(Workspace, RecycleWithoutATrashFolderLeavesTheItemInPlace)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString trash = QFile::decodeName(qgetenv("XDG_DATA_HOME")) + u"/Trash"_s;
    QDir(trash).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(trash).path()));
    {
        QFile blocker(trash);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const auto cleanUp = qScopeGuard([&] { QFile::remove(trash); });
    const QString folder = home.filePath(u"Library.tqlib"_s);
    ASSERT_TRUE(QDir().mkpath(folder + u"/inner"_s));

    testsupport::LogCapture log;
    const QList<platform::widgets::Workspace::RecycleResult> results
        = platform::widgets::Workspace::recycle({folder});
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0].recycled);
    EXPECT_TRUE(QFileInfo::exists(folder + u"/inner"_s));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(u"files/Library.tqlib"_s)));
    EXPECT_TRUE(log.contains(u"Unable to move to the Trash: "_s + folder));
}

namespace {

void writeFile(const QString &path, const QByteArray &contents = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

// Without a file manager on the session bus (none in the tests), each folder that holds one of
// the paths opens once, in the order of the paths.
TEST(Workspace, RevealingSeveralPathsWithoutAFileManagerOpensEachFolderOnce)
{
    testsupport::UrlRecorder desktop;
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "a session bus may be reachable";
    }
    EXPECT_TRUE(platform::widgets::Workspace::activateFileViewerSelectingPaths(
        {u"/data/a/1.txt"_s, u"/data/b/2.txt"_s, u"/data/a/3.txt"_s}));
    EXPECT_EQ(desktop.opened,
              (QList<QUrl>{QUrl::fromLocalFile(u"/data/a"_s), QUrl::fromLocalFile(u"/data/b"_s)}));
    EXPECT_TRUE(platform::widgets::Workspace::activateFileViewerSelectingPaths({}));
    EXPECT_EQ(desktop.opened.size(), 2);
}

// A file put back leaves the Trash with its record; one whose place was taken meanwhile stays in
// the Trash, and what took its place is left alone.
TEST(Workspace, PutBackFromTrashRestoresTheFileUnlessItsPlaceIsTaken)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString first = folder.filePath(u"first.txt"_s);
    const QString second = folder.filePath(u"second.txt"_s);
    writeFile(first, "first");
    writeFile(second, "second");
    const QList<platform::widgets::Workspace::RecycleResult> results
        = platform::widgets::Workspace::recycle({first, second});
    ASSERT_EQ(results.size(), 2);
    ASSERT_TRUE(results[0].recycled && results[1].recycled);
    const QString record = QFileInfo(results[0].pathInTrash).dir().filePath(
        u"../info/"_s + QFileInfo(results[0].pathInTrash).fileName() + u".trashinfo"_s);
    ASSERT_TRUE(QFileInfo::exists(record));

    EXPECT_TRUE(platform::widgets::Workspace::putBackFromTrash(results[0]));
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(results[0].pathInTrash));
    EXPECT_FALSE(QFileInfo::exists(record));

    writeFile(second, "new");
    testsupport::LogCapture log;
    QString error;
    EXPECT_FALSE(platform::widgets::Workspace::putBackFromTrash(results[1], &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(results[1].pathInTrash));
    QFile kept(second);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "new");
    EXPECT_TRUE(log.contains(u"Unable to put back from the Trash: "_s));

    platform::widgets::Workspace::RecycleResult notMoved;
    notMoved.path = first;
    EXPECT_FALSE(platform::widgets::Workspace::putBackFromTrash(notMoved));
}

// A test handler answers for the desktop, on any thread; a path it leaves unanswered counts as
// not moved.
TEST(Workspace, RecycleHandlerAnswersAndAnUnansweredPathIsAFailure)
{
    QStringList asked;
    platform::widgets::Workspace::setRecycleHandlerForTesting([&asked](const QStringList &paths) {
        asked = paths;
        platform::widgets::Workspace::RecycleResult moved;
        moved.path = paths.value(0);
        moved.recycled = true;
        moved.pathInTrash = u"/trash/files/a"_s;
        return QList<platform::widgets::Workspace::RecycleResult>{moved};
    });
    const auto reset = qScopeGuard([] { platform::widgets::Workspace::setRecycleHandlerForTesting({}); });
    QList<platform::widgets::Workspace::RecycleResult> results;
    std::thread worker([&results] {
        results = platform::widgets::Workspace::recycle({u"/x/a"_s, u"/x/b"_s});
    });
    worker.join();
    EXPECT_EQ(asked, (QStringList{u"/x/a"_s, u"/x/b"_s}));
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[0].recycled);
    EXPECT_EQ(results[1].path, u"/x/b"_s);
    EXPECT_FALSE(results[1].recycled);
    EXPECT_FALSE(results[1].error.isEmpty());
}
