#include "platform/widgets/Workspace.h"

#include "support/TestSupport.h"
#include "support/UrlRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
