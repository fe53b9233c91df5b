#include "platform/widgets/Workspace.h"

#include "support/TestSupport.h"
#include "support/UrlRecorder.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
namespace Workspace = platform::widgets::Workspace;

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

// Stands in for the desktop's opener: records what it is asked to open and refuses `refused`.
struct RecordingOpener
{
    RecordingOpener()
    {
        Workspace::setOpenerForTesting(
            [this](const QString &path, const Workspace::OpenDone &done) {
                opened.append(path);
                const bool refuse = refused.contains(path);
                done({path, !refuse, refuse ? u"No application could open it."_s : QString()});
            });
    }
    ~RecordingOpener() { Workspace::setOpenerForTesting({}); }

    QStringList opened;
    QStringList refused;
};

// Stands in for the session bus: keeps each call, which the test answers when it chooses.
struct HeldBus
{
    HeldBus()
    {
        Workspace::setFileManagerBusForTesting(
            [this](const QDBusMessage &call, std::function<void(const QDBusMessage &)> answer) {
                calls.append(call);
                answers.push_back(std::move(answer));
            });
    }
    ~HeldBus() { Workspace::setFileManagerBusForTesting({}); }

    QList<QDBusMessage> calls;
    std::vector<std::function<void(const QDBusMessage &)>> answers;
};

QStringList pathsOf(const QList<Workspace::OpenResult> &results)
{
    QStringList paths;
    for (const Workspace::OpenResult &result : results) {
        paths.append(result.path);
    }
    return paths;
}

} // namespace

// One ShowItems call with every path, answered later without holding anything up. Only when no
// file manager answers (nothing provides the name, or it has no such method) does each folder open
// once, in the order of the paths; a late answer or a reply has shown them, an error reply has
// not. The completion names what nothing showed.
TEST(Workspace, RevealAsksTheFileManagerWithoutWaitingAndOpensFoldersOnlyWithoutOne)
{
    const QStringList paths{u"/data/a/1 one.txt"_s, u"/data/b/2.txt"_s, u"/data/a/3.txt"_s};
    struct Case
    {
        const char *name;
        std::optional<QDBusError::ErrorType> error;
        QStringList folders;
        QStringList notShown;
    };
    const QStringList bothFolders{u"/data/a"_s, u"/data/b"_s};
    const Case cases[] = {
        {"shown", std::nullopt, {}, {}},
        {"a late answer", QDBusError::NoReply, {}, {}},
        {"nothing provides the name", QDBusError::ServiceUnknown, bothFolders, {paths[1]}},
        {"no such method", QDBusError::UnknownMethod, bothFolders, {paths[1]}},
        {"no bus", QDBusError::Disconnected, bothFolders, {paths[1]}},
        {"an error reply", QDBusError::Failed, {}, paths},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HeldBus bus;
        RecordingOpener opener;
        opener.refused = {u"/data/b"_s};
        std::optional<QList<Workspace::OpenResult>> notShown;
        Workspace::activateFileViewerSelectingPaths(
            paths,
            [&notShown](const QList<Workspace::OpenResult> &results) { notShown = results; });
        ASSERT_EQ(bus.calls.size(), 1);
        EXPECT_FALSE(notShown);
        EXPECT_TRUE(opener.opened.isEmpty());
        const QDBusMessage &call = bus.calls[0];
        EXPECT_EQ(call.service(), u"org.freedesktop.FileManager1"_s);
        EXPECT_EQ(call.path(), u"/org/freedesktop/FileManager1"_s);
        EXPECT_EQ(call.interface(), u"org.freedesktop.FileManager1"_s);
        EXPECT_EQ(call.member(), u"ShowItems"_s);
        ASSERT_EQ(call.arguments().size(), 2);
        EXPECT_EQ(call.arguments()[0].toStringList(),
                  (QStringList{u"file:///data/a/1%20one.txt"_s, u"file:///data/b/2.txt"_s,
                               u"file:///data/a/3.txt"_s}));
        EXPECT_EQ(call.arguments()[1].toString(), QString());

        bus.answers[0](c.error ? call.createErrorReply(*c.error, u"It broke"_s)
                               : call.createReply());
        ASSERT_TRUE(notShown);
        EXPECT_EQ(opener.opened, c.folders);
        EXPECT_EQ(pathsOf(*notShown), c.notShown);
        for (const Workspace::OpenResult &result : *notShown) {
            EXPECT_FALSE(result.opened);
            EXPECT_FALSE(result.error.isEmpty());
            if (c.error == QDBusError::Failed) {
                EXPECT_TRUE(result.error.contains(u"It broke"_s));
            }
        }
    }

    HeldBus bus;
    bool told = false;
    Workspace::activateFileViewerSelectingPaths(
        {}, [&told](const QList<Workspace::OpenResult> &r) { told = r.isEmpty(); });
    EXPECT_TRUE(told);
    EXPECT_TRUE(bus.calls.isEmpty());
}

// The opener is waited for: how it ends says whether the file opened, and one still running when
// its answer is due has opened it and goes on running. The path is its one last argument.
TEST(Workspace, TheOpenerCountsByHowItEndsAndOneStillRunningHasOpened)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString asked = folder.filePath(u"asked"_s);
    const QString later = folder.filePath(u"later"_s);
    const QString sh = u"/bin/sh"_s;
    struct Case
    {
        const char *name;
        QStringList command;
        int answerMilliseconds;
        bool opened;
        QString error;
    };
    // Long enough that a program which ends is always waited for, however busy the machine.
    constexpr int kPatient = 120000;
    const Case cases[] = {
        {"ends well", {sh, u"-c"_s, u"printf '%s' \"$1\" > \"$0\""_s, asked}, kPatient, true, {}},
        {"no application",
         {sh, u"-c"_s, u"exit 4"_s, u"sh"_s},
         kPatient,
         false,
         u"No application could open it."_s},
        {"a missing program of the opener's",
         {sh, u"-c"_s, u"exit 3"_s, u"sh"_s},
         kPatient,
         false,
         u"A program that opening it needs is not installed."_s},
        {"no such opener",
         {folder.filePath(u"no-opener"_s)},
         kPatient,
         false,
         u"The program that opens it could not be started"_s},
        {"still running", {sh, u"-c"_s, u"sleep 0.2; : > \"$0\""_s, later}, 10, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        std::optional<Workspace::OpenResult> result;
        Workspace::openFileWithProgram(
            c.command, u"/data/a b.txt"_s, c.answerMilliseconds,
            [&result](const Workspace::OpenResult &answer) { result = answer; });
        ASSERT_TRUE(testsupport::waitUntil([&result] { return result.has_value(); }, 60000));
        EXPECT_EQ(result->path, u"/data/a b.txt"_s);
        EXPECT_EQ(result->opened, c.opened);
        EXPECT_TRUE(result->error.startsWith(c.error)) << result->error.toStdString();
        EXPECT_EQ(log.contains(u"Unable to open /data/a b.txt"_s), !c.opened);
    }
    QFile file(asked);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "/data/a b.txt");
    EXPECT_TRUE(testsupport::waitUntil([&later] { return QFileInfo::exists(later); }, 60000));
}

// Several files: one answer, once all have answered, naming those that did not open in order.
TEST(Workspace, OpenFilesNamesWhatDidNotOpen)
{
    RecordingOpener opener;
    opener.refused = {u"/data/b.txt"_s, u"/data/c.txt"_s};
    std::optional<QList<Workspace::OpenResult>> notOpened;
    Workspace::openFiles({u"/data/c.txt"_s, u"/data/a.txt"_s, u"/data/b.txt"_s},
                         [&notOpened](const QList<Workspace::OpenResult> &r) { notOpened = r; });
    ASSERT_TRUE(notOpened);
    EXPECT_EQ(opener.opened, (QStringList{u"/data/c.txt"_s, u"/data/a.txt"_s, u"/data/b.txt"_s}));
    EXPECT_EQ(pathsOf(*notOpened), (QStringList{u"/data/c.txt"_s, u"/data/b.txt"_s}));

    notOpened.reset();
    Workspace::openFiles({},
                         [&notOpened](const QList<Workspace::OpenResult> &r) { notOpened = r; });
    ASSERT_TRUE(notOpened);
    EXPECT_TRUE(notOpened->isEmpty());
    EXPECT_EQ(opener.opened.size(), 3);
}

// The Trash's record of a moved file gives its path escaped as in URLs, so that a name with a
// space, "%", a line break or letters beyond ASCII comes back to where it was; its deletion date
// is kept.
TEST(Workspace, RecycleWritesTheTrashRecordWithThePathEscapedAsInUrls)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QStringList paths;
    for (const QString &name :
         {u"with space.txt"_s, u"100% sure.txt"_s, u"a%20b.txt"_s,
          u"\u00DCn\u00EFc\u00F6de \u6587\u4EF6.txt"_s, u"line\nbreak.txt"_s}) {
        paths.append(home.filePath(name));
        writeFile(paths.last());
    }
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QList<Workspace::RecycleResult> results = Workspace::recycle(paths);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_EQ(results.size(), paths.size());
    for (const Workspace::RecycleResult &result : results) {
        SCOPED_TRACE(result.path.toStdString());
        ASSERT_TRUE(result.recycled);
        const QFileInfo inTrash(result.pathInTrash);
        QFile record(inTrash.dir().filePath(u"../info/"_s + inTrash.fileName() + u".trashinfo"_s));
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = record.readAll().split('\n');
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], "[Trash Info]");
        ASSERT_TRUE(lines[1].startsWith("Path="));
        const QByteArray path = lines[1].mid(5);
        EXPECT_EQ(path, QFile::encodeName(result.path).toPercentEncoding("/"));
        EXPECT_EQ(QFile::decodeName(QByteArray::fromPercentEncoding(path)), result.path);
        ASSERT_TRUE(lines[2].startsWith("DeletionDate="));
        const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)),
                                                        u"yyyy-MM-ddTHH:mm:ss"_s);
        EXPECT_TRUE(deleted.isValid());
        EXPECT_GE(deleted, before.addMSecs(-before.time().msec()));
        EXPECT_LE(deleted, after);
        EXPECT_TRUE(lines[3].isEmpty());
    }
    const auto recordedPath = [](const Workspace::RecycleResult &result) {
        const QFileInfo inTrash(result.pathInTrash);
        QFile record(inTrash.dir().filePath(u"../info/"_s + inTrash.fileName() + u".trashinfo"_s));
        return record.open(QIODevice::ReadOnly) ? record.readAll().split('\n').value(1)
                                                : QByteArray();
    };
    EXPECT_TRUE(recordedPath(results[1]).endsWith("/100%25%20sure.txt"));
    EXPECT_TRUE(recordedPath(results[2]).endsWith("/a%2520b.txt"));
    EXPECT_TRUE(
        recordedPath(results[3]).endsWith("/%C3%9Cn%C3%AFc%C3%B6de%20%E6%96%87%E4%BB%B6.txt"));
    EXPECT_TRUE(recordedPath(results[4]).endsWith("/line%0Abreak.txt"));
    EXPECT_EQ(QFileInfo(results[1].pathInTrash).fileName(), u"100% sure.txt"_s);
    EXPECT_TRUE(Workspace::putBackFromTrash(results[1]));
    EXPECT_TRUE(QFileInfo::exists(paths[1]));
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
    const QString record
        = QFileInfo(results[0].pathInTrash)
              .dir()
              .filePath(u"../info/"_s + QFileInfo(results[0].pathInTrash).fileName()
                        + u".trashinfo"_s);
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
    const auto reset
        = qScopeGuard([] { platform::widgets::Workspace::setRecycleHandlerForTesting({}); });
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
