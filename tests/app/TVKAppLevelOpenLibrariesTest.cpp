// The open set and every road that opens a library: the open operation, New Library, the window
// closing, and quitting.

#include "app/LaunchedInterface.h"
#include "app/TVKAppDelegate.h"
#include "app/TVKAppLevelOpenLibrariesGlobal.h"
#include "app/TVKAppLevelWelcomeWindowHelper.h"
#include "app/TVKMainInterface.h"
#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "companion/QLMUuid.h"
#include "library/LibraryTestSupport.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "library/window/TVKNewLibraryCreator.h"
#include "platform/Bookmark.h"
#include "platform/FileChooser.h"
#include "platform/FileSystem.h"
#include "platform/PropertyList.h"
#include "services/TVKAppLevelOpenDialogCount.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

#include <functional>
#include <map>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace apptest;
using namespace librarytest;
using testsupport::waitUntil;

// An open library is reused however its path is spelled; only library extensions open, compared
// case-sensitively; the alert comes only when the whole request failed; an empty request does
// nothing at all.
TEST(TVKAppLevelOpenLibrariesGlobal, ReusesRefusesAndReports)
{
    SheetPresenter presenter;
    LaunchedInterface ui;
    const QString books = makeLibrary(u"Books.tqlib"_s, namedInfo(u"Books"_s));
    const QString upper = makeLibrary(u"Upper.TQLIB"_s, namedInfo(u"Upper"_s));
    const QString text = librariesRoot() + u"/notes.txt"_s;
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({books, upper});
    ASSERT_EQ(openControllers().size(), 1);
    TVKLibraryWindowController *opened = openControllers().constFirst();
    EXPECT_FALSE(opened->window()->isVisible()) << "shown later, from the main queue";
    ASSERT_TRUE(waitUntil([&] { return opened->isReady(); }));
    EXPECT_TRUE(presenter.modalAlerts.empty());

    struct Case
    {
        const char *name;
        QStringList request;
        QString log;
        // What the alert says of each library that could not be opened; none without one.
        QString told;
    };
    const QString missing = librariesRoot() + u"/Missing.tqlib"_s;
    const Case cases[] = {
        {"through ..", {librariesRoot() + u"/sub/../Books.tqlib"_s}, {}, {}},
        {"through //", {librariesRoot() + u"//Books.tqlib/"_s}, {}, {}},
        {"empty", {}, {}, {}},
        {"a text file",
         {text},
         u"Warning: Invalid extension for file: "_s + text,
         text + u": It is not a library: the name of a library ends in \u201C.tqlib\u201D."_s},
        {"a missing library",
         {missing},
         u"Warning: Unable to open library at URL: "_s + missing,
         missing + u": The library no longer exists."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        presenter.modalAlerts.clear();
        TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls(c.request);
        EXPECT_EQ(openControllers(), QList<TVKLibraryWindowController *>{opened});
        if (c.log.isEmpty()) {
            EXPECT_TRUE(log.lines().isEmpty()) << qPrintable(log.lines().join(u'\n'));
        } else {
            EXPECT_TRUE(log.contains(c.log)) << qPrintable(log.lines().join(u'\n'));
        }
        EXPECT_EQ(presenter.modalMessages(),
                  c.told.isEmpty() ? QStringList{}
                                   : QStringList{u"The library could not be opened."_s});
        if (!c.told.isEmpty()) {
            EXPECT_EQ(presenter.modalAlerts.front().informativeText, c.told);
        }
    }
}

// Every controller of one request learns how many libraries the request opens.
TEST(TVKAppLevelOpenLibrariesGlobal, LibrariesOpenedTogetherKnowTheirNumber)
{
    SheetPresenter presenter;
    LaunchedInterface ui;
    QStringList request;
    for (const QString &name : {u"One"_s, u"Two"_s, u"Three"_s}) {
        request.append(makeLibrary(name + u".tqlib"_s, namedInfo(name)));
    }
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls(request);
    ASSERT_EQ(openControllers().size(), 3);
    for (TVKLibraryWindowController *controller : openControllers()) {
        EXPECT_EQ(controller->librariesBeingOpened(), 3u);
    }
    EXPECT_TRUE(waitUntil(allReady));
}

// A closing window leaves the open set, and its controller is destroyed afterwards, not inside the
// close; the last library window closing shows the welcome window.
TEST(TVKAppLevelOpenLibrariesHelper, AClosingWindowLeavesTheSetAndItsControllerGoesLater)
{
    SheetPresenter presenter;
    LaunchedInterface ui;
    const QString first = makeLibrary(u"First.tqlib"_s, namedInfo(u"First"_s));
    const QString second = makeLibrary(u"Second.tqlib"_s, namedInfo(u"Second"_s));
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({first, second});
    ASSERT_TRUE(waitUntil([] { return openControllers().size() == 2 && allReady(); }));
    QPointer<TVKLibraryWindowController> closing = openControllers().constFirst();
    QPointer<TVKLibraryWindowController> buttoned = openControllers().constLast();

    closing->closeLibraryGracefullyAndSetOpenStatusToNo();
    EXPECT_FALSE(closing.isNull()) << "destroyed inside its window's close";
    EXPECT_EQ(openControllers(), QList<TVKLibraryWindowController *>{buttoned.data()});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(isOpenOf(first), u"NO"_s);
    TVKWelcomeToTamselWindow *welcome
        = TVKAppLevelWelcomeWindowHelper::sharedInstance()->welcomeWindow();
    EXPECT_TRUE(!welcome || !welcome->isVisible()) << "a library window is still open";

    // The close button of the last one.
    buttoned->window()->close();
    ASSERT_TRUE(waitUntil([] { return openControllers().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return buttoned.isNull(); }));
    EXPECT_EQ(isOpenOf(second), u"NO"_s);
    welcome = TVKAppLevelWelcomeWindowHelper::sharedInstance()->welcomeWindow();
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_NE(welcome->menuBar(), nullptr);
    welcome->hide();
}

// Quitting closes every library gracefully: both "isOpen" NO; one that still asks "Library
// already open?" keeps the mark it found.
TEST(TVKAppDelegate, QuitClosesEveryLibraryGracefully)
{
    SheetPresenter presenter;
    ShortDelays delays;
    LaunchedInterface ui;
    const QString first = makeLibrary(u"QuitOne.tqlib"_s, namedInfo(u"QuitOne"_s));
    const QString second = makeLibrary(u"QuitTwo.tqlib"_s, namedInfo(u"QuitTwo"_s));
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({first, second});
    ASSERT_TRUE(waitUntil([] { return openControllers().size() == 2 && allReady(); }));
    QVariantMap marked = namedInfo(u"Marked"_s);
    marked.insert(u"isOpen"_s, true);
    const QString asking = makeLibrary(u"Marked.tqlib"_s, marked);
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({asking});
    ASSERT_EQ(openControllers().size(), 3);
    ASSERT_NE(
        waitForAlertSheet(openControllers().constLast()->window(), u"Library already open?"_s),
        nullptr);
    EXPECT_EQ(isOpenOf(first), u"YES"_s);

    EXPECT_EQ(ui.delegate->applicationShouldTerminate(),
              platform::ApplicationDelegate::TerminateReply::Now);
    EXPECT_EQ(isOpenOf(first), u"NO"_s);
    EXPECT_EQ(isOpenOf(second), u"NO"_s);
    EXPECT_EQ(isOpenOf(asking), u"YES"_s);
    EXPECT_TRUE(openControllers().isEmpty());
    TVKWelcomeToTamselWindow *welcome
        = TVKAppLevelWelcomeWindowHelper::sharedInstance()->welcomeWindow();
    EXPECT_TRUE(!welcome || !welcome->isVisible()) << "quitting shows no welcome window";
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// Quit with a library on a full disk: Cancel on its question stops the quit and keeps its window
// with the list just added and its mark as open (a library that saved may have closed). Once
// space is freed, Try Again saves it and the quit goes on.
TEST(TVKAppDelegate, QuitKeepsALibraryThatCannotBeSavedUntilItIs)
{
    SheetPresenter presenter;
    ShortDelays delays;
    LaunchedInterface ui;
    const QString full = makeLibrary(u"QuitFull.tqlib"_s, namedInfo(u"QuitFull"_s));
    const QString fine = makeLibrary(u"QuitFine.tqlib"_s, namedInfo(u"QuitFine"_s));
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({full, fine});
    ASSERT_TRUE(waitUntil([] { return openControllers().size() == 2 && allReady(); }));
    const auto controllerOf = [](const QString &name) -> TVKLibraryWindowController * {
        for (TVKLibraryWindowController *controller : openControllers()) {
            if (controller->window()->windowTitle() == name) {
                return controller;
            }
        }
        return nullptr;
    };
    const QPointer<TVKLibraryWindowController> kept = controllerOf(u"QuitFull"_s);
    ASSERT_NE(kept, nullptr);
    kept->libraryNewList();
    auto disk = std::make_unique<RefusingDisk>(full, ENOSPC);
    const auto lists = [](const QString &folder) {
        return platform::PropertyList::readFile(folder + u"/sidebar-items.plist"_s).toList().size();
    };

    // The quit hides every window first, a library's or another (here a plain window); the one
    // whose library could not be saved comes back with its question, and the others that stay
    // open after Cancel come back too.
    QWidget other;
    other.show();
    bool shownWithItsQuestion = false;
    bool otherHidden = false;
    presenter.modalAnswer = [&](const platform::Alert &) {
        shownWithItsQuestion = kept && kept->window()->isVisible();
        otherHidden = !other.isVisible();
        return platform::AlertThirdButtonReturn;
    };
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(),
              platform::ApplicationDelegate::TerminateReply::Cancel);
    ASSERT_EQ(presenter.modalMessages(),
              QStringList{u"The library \u201cQuitFull\u201d could not be saved."_s});
    ASSERT_TRUE(kept);
    EXPECT_TRUE(shownWithItsQuestion);
    EXPECT_TRUE(otherHidden);
    EXPECT_TRUE(other.isVisible());
    for (TVKLibraryWindowController *controller : openControllers()) {
        EXPECT_TRUE(controller->window()->isVisible())
            << qPrintable(controller->window()->windowTitle());
    }
    EXPECT_FALSE(kept->isClosed());
    EXPECT_TRUE(openControllers().contains(kept.data()));
    EXPECT_EQ(isOpenOf(full), u"YES"_s);
    EXPECT_EQ(lists(full), 0);
    const bool fineClosed = controllerOf(u"QuitFine"_s) == nullptr;
    EXPECT_EQ(isOpenOf(fine), fineClosed ? u"NO"_s : u"YES"_s);

    presenter.modalAlerts.clear();
    presenter.modalAnswer = [&disk](const platform::Alert &) {
        disk.reset();
        return platform::AlertFirstButtonReturn;
    };
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(),
              platform::ApplicationDelegate::TerminateReply::Now);
    EXPECT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_TRUE(openControllers().isEmpty());
    EXPECT_EQ(isOpenOf(full), u"NO"_s);
    EXPECT_EQ(isOpenOf(fine), u"NO"_s);
    EXPECT_EQ(lists(full), 1);
}

namespace {

// What a library folder holds, as a list of its entries: relative path to contents, byte for
// byte, with the inode and the modification time of each, so that a file written and put back
// as it was shows too. Links are named, never followed, and pipes never opened.
std::map<QString, QByteArray> contentsOfFolder(const QString &folder)
{
    std::map<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            continue;
        }
        QByteArray entry = QByteArray::number(quint64(info.st_ino)) + ' '
            + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
            + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' ';
        if (S_ISREG(info.st_mode)) {
            QFile file(path);
            entry += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unread)");
        } else if (S_ISLNK(info.st_mode)) {
            entry += "(link to " + QFile::encodeName(it.fileInfo().symLinkTarget()) + ')';
        } else {
            entry += S_ISDIR(info.st_mode) ? "(folder)" : "(special)";
        }
        contents[QDir(folder).relativeFilePath(path)] = entry;
    }
    return contents;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unread)");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A database of another program: one table of its own, with a row.
void writeForeignDatabase(const QString &path)
{
    std::unique_ptr<TVKSQLiteFile> file = TVKSQLiteFile::initWithSQLiteFileUrl(
        path, u"Note"_s, {u"id integer primary key"_s, u"text text"_s});
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->executeSingleNoResultQuery(u"insert into Note (text) values ('keep me');"_s));
    ASSERT_TRUE(file->close());
}

} // namespace

// A library that the opening would stop on half-way, or write outside of, is refused whole, with
// one alert that says why, and nothing in the package, or where its links lead, is written: a
// damaged file, a link, a pipe or a folder in a file's place (packages travel, so this is outside
// input), another program's database in the place of one of its own. Damage that the opening goes
// on without (window settings, types, bookmarks) lets the library open. Either way what was there
// stays as it was.
TEST(TVKAppLevelOpenLibrariesGlobal, ADamagedLibraryFileRefusesTheLibraryWholeOrIsLeftAlone)
{
    SheetPresenter presenter;
    LaunchedInterface ui;
    const QByteArray garbage = "garbage <<< neither a property list nor a database";
    const QByteArray damagedDatabase
        = QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\x7f');
    const QString outside = librariesRoot() + u"/outside"_s;
    QDir(outside).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString outsidePlist = outside + u"/settings.plist"_s;
    ASSERT_TRUE(
        platform::PropertyList::writeFile(outsidePlist, QVariantMap{{u"name"_s, u"Elsewhere"_s}}));
    const QString outsideDatabase = outside + u"/notes.sqlite3"_s;
    writeForeignDatabase(outsideDatabase);
    const std::map<QString, QByteArray> outsideBefore = contentsOfFolder(outside);

    using Make = std::function<void(const QString &path)>;
    const auto bytes = [](QByteArray contents) -> Make {
        return [contents](const QString &path) { writeBytes(path, contents); };
    };
    const auto linkTo = [](const QString &target) -> Make {
        return [target](const QString &path) {
            QFile::remove(path);
            ASSERT_TRUE(QFile::link(target, path));
        };
    };
    const Make folder = [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); };
    const Make pipe = [](const QString &path) {
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    };
    const auto damaged = [](const QString &file) -> QString {
        return u"” was not opened because its file “"_s + file
            + u"” could not be read; the file may be damaged. Nothing in the library was "
              u"changed."_s;
    };
    const auto notAFile = [](const QString &file, const QString &what) -> QString {
        const QString why = what == u"a symbolic link"_s
            ? u"Tamsel reads and writes only the files inside a library, never a file that a "
              u"link leads to."_s
            : what == u"a pipe"_s
            ? u"Reading from a pipe waits until another program writes into it, so Tamsel never "
              u"opens one."_s
            : u"Tamsel reads and writes only regular files inside a library."_s;
        return u"” was not opened because its file “"_s + file + u"” is "_s + what
            + u", not a regular file. "_s + why + u" Nothing in the library was changed."_s;
    };
    struct Case
    {
        const char *name;
        QString file;
        Make make;
        QString refusal; // the alert's text after the library's path; empty: the library opens
    };
    const Case cases[] = {
        {"info.plist", u"info.plist"_s, bytes(garbage), damaged(u"info.plist"_s)},
        {"attributes.plist", u"attributes.plist"_s, bytes(garbage), damaged(u"attributes.plist"_s)},
        {"attributes.plist, no array", u"attributes.plist"_s,
         bytes(platform::PropertyList::writeXml(QVariantMap{{u"a"_s, 1}})),
         damaged(u"attributes.plist"_s)},
        {"items.sqlite3", u"items.sqlite3"_s, bytes(garbage), damaged(u"items.sqlite3"_s)},
        {"items.sqlite3, damaged database", u"items.sqlite3"_s, bytes(damagedDatabase),
         damaged(u"items.sqlite3"_s)},
        {"sidebar-items.plist", u"sidebar-items.plist"_s, bytes(garbage),
         damaged(u"sidebar-items.plist"_s)},
        {"folders.plist", u"folders.plist"_s, bytes(garbage), damaged(u"folders.plist"_s)},
        {"folders.plist, a malformed entry", u"folders.plist"_s,
         bytes(platform::PropertyList::writeXml(QVariantList{QVariantList{u"no data"_s}})),
         damaged(u"folders.plist"_s)},
        {"items.sqlite3, a folder", u"items.sqlite3"_s, folder,
         notAFile(u"items.sqlite3"_s, u"a folder"_s)},
        {"info.plist, a pipe", u"info.plist"_s, pipe, notAFile(u"info.plist"_s, u"a pipe"_s)},
        {"preferences.plist, a pipe", u"preferences.plist"_s, pipe,
         notAFile(u"preferences.plist"_s, u"a pipe"_s)},
        {"attributes.plist, a pipe", u"attributes.plist"_s, pipe,
         notAFile(u"attributes.plist"_s, u"a pipe"_s)},
        {"types.plist, a pipe", u"types.plist"_s, pipe, notAFile(u"types.plist"_s, u"a pipe"_s)},
        {"preferences.plist, a link", u"preferences.plist"_s, linkTo(outsidePlist),
         notAFile(u"preferences.plist"_s, u"a symbolic link"_s)},
        {"info.plist, a link", u"info.plist"_s, linkTo(outsidePlist),
         notAFile(u"info.plist"_s, u"a symbolic link"_s)},
        {"items.sqlite3, a link to another program's database", u"items.sqlite3"_s,
         linkTo(outsideDatabase), notAFile(u"items.sqlite3"_s, u"a symbolic link"_s)},
        {"the journal of items.sqlite3, a link", u"items.sqlite3-journal"_s, linkTo(outsidePlist),
         notAFile(u"items.sqlite3-journal"_s, u"a symbolic link"_s)},
        // SQLite would open these as it reads the database, and wait on the pipe for ever.
        {"the journal of items.sqlite3, a pipe", u"items.sqlite3-journal"_s, pipe,
         notAFile(u"items.sqlite3-journal"_s, u"a pipe"_s)},
        {"the log of bookmarks.sqlite3, a pipe", u"bookmarks.sqlite3-wal"_s, pipe,
         notAFile(u"bookmarks.sqlite3-wal"_s, u"a pipe"_s)},
        {"items.sqlite3, another program's database", u"items.sqlite3"_s,
         [&](const QString &path) { ASSERT_TRUE(QFile::copy(outsideDatabase, path)); },
         u"” was not opened because its file “items.sqlite3” is a database of another program, "
         u"which Tamsel does not write into. Nothing in the library was changed."_s},
        {"bookmarks.sqlite3, another program's database", u"bookmarks.sqlite3"_s,
         [&](const QString &path) { ASSERT_TRUE(QFile::copy(outsideDatabase, path)); },
         u"” was not opened because its file “bookmarks.sqlite3” is a database of another "
         u"program, which Tamsel does not write into. Nothing in the library was changed."_s},
        {"types.plist", u"types.plist"_s, bytes(garbage), {}},
        {"preferences.plist", u"preferences.plist"_s, bytes(garbage), {}},
        {"bookmarks.sqlite3", u"bookmarks.sqlite3"_s, bytes(garbage), {}},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = u"Damaged "_s + QString::number(++index);
        const QString folder = makeLibrary(name + u".tqlib"_s, namedInfo(name));
        c.make(folder + u'/' + c.file);
        const std::map<QString, QByteArray> before = contentsOfFolder(folder);
        presenter.modalAlerts.clear();

        TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({folder});
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(openControllers().isEmpty());
            ASSERT_EQ(presenter.modalAlerts.size(), 1u)
                << qPrintable(presenter.modalMessages().join(u", "));
            const platform::Alert &alert = presenter.modalAlerts.front();
            EXPECT_EQ(alert.messageText, u"Library not opened"_s);
            EXPECT_EQ(alert.informativeText, u"The library “"_s + folder + c.refusal);
            QCoreApplication::processEvents();
            EXPECT_EQ(contentsOfFolder(folder), before);
            EXPECT_EQ(contentsOfFolder(outside), outsideBefore);
            continue;
        }
        ASSERT_TRUE(waitUntil([] { return openControllers().size() == 1 && allReady(); }));
        EXPECT_TRUE(presenter.modalAlerts.empty());
        openControllers().constFirst()->closeLibraryGracefullyAndSetOpenStatusToNo();
        ASSERT_TRUE(waitUntil([] { return openControllers().isEmpty(); }));
        EXPECT_EQ(bytesOf(folder + u'/' + c.file), garbage);
    }
}

namespace {

// An items.sqlite3 of `count` items, many pages long.
void writeItems(const QString &folder, int count)
{
    std::unique_ptr<TVKSQLiteFile> file
        = TVKInnerLibrarySQLiteItemsFileWeakHelper::itemsFileHandleForUrl(
            folder + u"/items.sqlite3"_s, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->executeSingleNoResultQuery(
        u"with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        u"insert into Item (name, dateAdded, lastResolvedFilePath) select 'Report ' || i, "
        u"1700000000 + i, '/home/user/Documents/Report ' || i || '.pdf' from n;"_s.arg(count)));
    ASSERT_TRUE(file->close());
}

// Writes over a page in the middle of the database (one of the table's leaves) with bytes that are
// no page; the header and the schema on the first page stay sound.
void damageAPageInTheMiddle(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray header = file.read(100);
    ASSERT_EQ(header.size(), 100);
    const int pageSize = (quint8(header.at(16)) << 8) | quint8(header.at(17));
    const qint64 pages = file.size() / pageSize;
    ASSERT_GT(pages, 8);
    ASSERT_TRUE(file.seek((pages / 2) * pageSize));
    ASSERT_EQ(file.write(QByteArray(pageSize, '\xff')), pageSize);
}

} // namespace

// Damage deep in items.sqlite3 (past its first page, which only a read of every page finds) is
// found by the look that comes before the library writes anything: before its window is made when
// the window's first reads would make a missing file, while it is made otherwise. The library is
// refused with the one alert that names the file, and nothing in it is written, not even written
// and put back (the inodes and times of its files stay). Damage that comes after that look (a file
// damaged once the library was accepted) makes the opening fail on reading it: the library is
// refused all the same, and what the opening had written (the files that its first reads make) is
// put back, so that nothing in the library has changed but the damage.
TEST(TVKAppLevelOpenLibrariesGlobal, DamageFoundWhileTheLibraryOpensRefusesItAndPutsBackItsFiles)
{
    SheetPresenter presenter;
    ShortDelays delays;
    LaunchedInterface ui;
    const struct
    {
        const char *name;
        QString file;
        bool afterTheRequest;
        bool everySettingsFile = false;
    } cases[] = {
        {"items.sqlite3 past its first page", u"items.sqlite3"_s, false},
        {"items.sqlite3 past its first page, preferences.plist there", u"items.sqlite3"_s, false,
         true},
        {"info.plist, once the library was accepted", u"info.plist"_s, true},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = u"Damaged inside "_s + QString::number(++index);
        // No data version: the opening would write one.
        const QString folder = makeLibrary(name + u".tqlib"_s, {{u"name"_s, name}});
        writeItems(folder, 4000);
        if (c.everySettingsFile) {
            ASSERT_TRUE(
                platform::PropertyList::writeFile(folder + u"/preferences.plist"_s, QVariantMap()));
        }
        if (!c.afterTheRequest) {
            damageAPageInTheMiddle(folder + u"/items.sqlite3"_s);
        }
        std::map<QString, QByteArray> before = contentsOfFolder(folder);
        presenter.modalAlerts.clear();
        presenter.sheets.clear();

        // The window is made now; its first reads make a missing preferences.plist.
        TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({folder});
        if (c.afterTheRequest) {
            ASSERT_EQ(openControllers().size(), 1) << "the first look found nothing";
            const QByteArray garbage = "garbage <<< no property list";
            QFile file(folder + u'/' + c.file);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(garbage), garbage.size());
            file.close();
            // The damaged file stays as it is now.
            before[c.file] = contentsOfFolder(folder)[c.file];
        } else if (!c.everySettingsFile) {
            EXPECT_TRUE(openControllers().isEmpty()) << "refused before its window was made";
        }
        ASSERT_TRUE(waitUntil([&] { return !presenter.modalAlerts.empty(); }));
        EXPECT_TRUE(waitUntil([] { return openControllers().isEmpty(); }));
        EXPECT_EQ(presenter.modalMessages(), QStringList{u"Library not opened"_s});
        EXPECT_EQ(presenter.modalAlerts.front().informativeText,
                  u"The library “"_s + folder + u"” was not opened because its file “"_s + c.file
                      + u"” could not be read; the file may be damaged. Nothing in the library "
                        u"was changed."_s);
        EXPECT_TRUE(presenter.sheets.empty());
        EXPECT_EQ(contentsOfFolder(folder), before);
    }
}

// A library on a place that cannot be written (a read-only mount, which the test stands in for
// through the platform's seam) cannot be opened, since its window writes into it: one alert says
// so, and nothing in it changes. A disk that refuses the open flag later (full, read-only since
// the look) refuses the library the same way, never as a fault of the program.
TEST(TVKAppLevelOpenLibrariesGlobal, ALibraryThatCannotBeWrittenIsRefusedWithOneAlert)
{
    SheetPresenter presenter;
    ShortDelays delays;
    LaunchedInterface ui;
    const QString folder = makeLibrary(u"Read-only.tqlib"_s, namedInfo(u"Read-only"_s));
    const std::map<QString, QByteArray> before = contentsOfFolder(folder);
    {
        platform::FileSystem::TestHooks hooks;
        hooks.writeAccess = [folder](const QString &path) { return path == folder ? EROFS : 0; };
        platform::FileSystem::setTestHooks(hooks);
        const auto restore = qScopeGuard(
            [] { platform::FileSystem::setTestHooks(platform::FileSystem::TestHooks()); });
        TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({folder});
    }
    EXPECT_TRUE(openControllers().isEmpty());
    ASSERT_EQ(presenter.modalMessages(), QStringList{u"Library not opened"_s});
    EXPECT_EQ(presenter.modalAlerts.front().informativeText,
              u"The library “"_s + folder
                  + u"” was not opened. The library is on a disk that cannot be written. Tamsel "
                    u"needs to write to a library while it is open. Nothing in the library was "
                    u"changed."_s);
    EXPECT_EQ(contentsOfFolder(folder), before);

    // The open flag refused by the disk once the window is made: no room for writes stands in
    // for the disk (tests run as root), which refuses any write with EFBIG.
    presenter.modalAlerts.clear();
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({folder});
    ASSERT_EQ(openControllers().size(), 1);
    bool told = false;
    {
        const testsupport::NoRoomForWrites noRoom;
        told = waitUntil([&] { return !presenter.modalAlerts.empty(); });
    }
    ASSERT_TRUE(told);
    EXPECT_TRUE(waitUntil([] { return openControllers().isEmpty(); }));
    ASSERT_EQ(presenter.modalMessages(), QStringList{u"Library not opened"_s});
    EXPECT_EQ(presenter.modalAlerts.front().informativeText,
              u"The library “"_s + folder
                  + u"” was not opened. File too large. Tamsel needs to write to a library while "
                    u"it is open. Nothing in the library was changed."_s);
    EXPECT_EQ(isOpenOf(folder), u"absent"_s);
}

// A library opened again while its window is minimized (File menu, command line, a second launch:
// all roads end here) comes back to the screen, not merely raised behind its minimized state.
TEST(TVKAppLevelOpenLibrariesGlobal, OpeningAgainRestoresAMinimizedWindow)
{
    SheetPresenter presenter;
    LaunchedInterface ui;
    const QString folder = makeLibrary(u"Minimized.tqlib"_s, namedInfo(u"Minimized"_s));
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({folder});
    ASSERT_TRUE(waitUntil([] { return !openControllers().isEmpty() && allReady(); }));
    QMainWindow *window = openControllers().constFirst()->window();
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());

    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({folder});
    EXPECT_EQ(openControllers().size(), 1);
    EXPECT_TRUE(waitUntil([window] { return !window->isMinimized(); }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// A library window whose folder could not be tracked again after a failed relocation is still in
// the set; a later request to open a library reports it with a warning and goes on.
TEST(TVKAppLevelOpenLibrariesGlobal, ALostLibraryIsSkippedByLaterRequests)
{
    SheetPresenter presenter;
    LaunchedInterface ui;
    const QString lost = makeLibrary(u"LostInSet.tqlib"_s, namedInfo(u"LostInSet"_s));
    const QString other = makeLibrary(u"Other.tqlib"_s, namedInfo(u"Other"_s));
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({lost});
    ASSERT_TRUE(waitUntil(allReady));
    TVKLibraryWindowController *controller = openControllers().constFirst();
    controller->libraryFolderTracker()->removeFromFilePresenters();
    ASSERT_TRUE(QDir(lost).removeRecursively());
    EXPECT_TRUE(
        controller->libraryFolderTracker()->currentUrlAfterUpdatingWithError(nullptr).isEmpty());

    testsupport::LogCapture log;
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({other});
    EXPECT_TRUE(
        log.contains(u"Warning: Unable to obtain library URL of a supposedly open library."_s));
    EXPECT_EQ(openControllers().size(), 2);
}

// New Library: a window for a library made in the temporary folder, named "New Library" and moved
// into the Libraries folder as "New Library.tqlib" (" 2" for the next), prepared, marked open and
// listed in the File menu's list.
TEST(TVKAppDelegate, NewLibraryMakesNamesAndPlacesALibrary)
{
    SheetPresenter presenter;
    ShortDelays delays;
    LaunchedInterface ui;
    const QString libraries
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(nullptr);
    ASSERT_FALSE(libraries.isEmpty());
    const auto cleanUp = qScopeGuard([&] {
        QDir(libraries).removeRecursively();
        QFile::remove(TVKFileLibrariesFileGlobal::fileLibrariesFileUrlWithError(nullptr));
    });
    QDir(libraries).removeRecursively();

    ui.delegate->newLibrary();
    ASSERT_EQ(openControllers().size(), 1);
    TVKLibraryWindowController *controller = openControllers().constFirst();
    EXPECT_TRUE(controller->newLibrary());
    EXPECT_EQ(controller->librariesBeingOpened(), 1u);
    confirmNameSheet(controller->window());
    ASSERT_TRUE(waitUntil([&] { return controller->isReady(); }));
    const QString placed = libraries + u"/New Library.tqlib"_s;
    EXPECT_EQ(controller->urlForFile(u"info.plist"_s, nullptr), placed + u"/info.plist"_s);
    EXPECT_EQ(readInfo(placed).value(u"name"_s).toString(), u"New Library"_s);
    EXPECT_EQ(isOpenOf(placed), u"YES"_s);
    EXPECT_EQ(controller->window()->windowTitle(), u"New Library"_s);
    const QString temporary = libraries + u"/../Temporary"_s;
    EXPECT_TRUE(QDir(temporary).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    bool listed = false;
    ASSERT_TRUE(TVKFileLibrariesFileGlobal::exists(&listed, placed, nullptr));
    EXPECT_TRUE(listed);

    ui.delegate->newLibrary();
    ASSERT_EQ(openControllers().size(), 2);
    for (TVKLibraryWindowController *opened : openControllers()) {
        if (opened != controller) {
            confirmNameSheet(opened->window());
        }
    }
    ASSERT_TRUE(waitUntil([] { return openControllers().size() == 2 && allReady(); }));
    EXPECT_EQ(readInfo(libraries + u"/New Library 2.tqlib"_s).value(u"name"_s).toString(),
              u"New Library"_s);
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// A New Library that the disk refuses names the folder it was to be made in, and the cause.
TEST(TVKAppDelegate, NewLibraryOnADiskThatCannotBeWrittenNamesTheFolder)
{
    SheetPresenter presenter;
    LaunchedInterface ui;
    const QString libraries
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(nullptr);
    ASSERT_FALSE(libraries.isEmpty());
    const QString temporary = QDir::cleanPath(libraries + u"/../Temporary"_s);
    const auto cleanUp = qScopeGuard([&] { QDir(temporary).removeRecursively(); });
    RefusingDisk disk(temporary, EROFS);

    ui.delegate->newLibrary();
    EXPECT_TRUE(openControllers().isEmpty());
    ASSERT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_EQ(presenter.modalAlerts.front().messageText,
              u"A new library could not be made in the folder \u201c"_s + libraries + u"\u201d."_s);
    EXPECT_EQ(presenter.modalAlerts.front().informativeText,
              u"The folder is on a disk that cannot be written. Try again once the cause is "
              u"mended."_s);
}

TEST(TVKNewLibraryCreator, MakesAnEmptyFolderNamedWithAUuidBesideTheLibraries)
{
    platform::Error error;
    const QString folder = TVKNewLibraryCreator::newLibraryFolderWithError(&error);
    ASSERT_FALSE(folder.isEmpty()) << qPrintable(error.description());
    const QString libraries
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(nullptr);
    EXPECT_EQ(QFileInfo(folder).absolutePath(),
              QFileInfo(libraries + u"/../Temporary"_s).absoluteFilePath());
    const QString name = QFileInfo(folder).fileName();
    EXPECT_TRUE(name.endsWith(u".tqlib"_s));
    EXPECT_TRUE(QLMUuid::isUuidString(name.chopped(6))) << qPrintable(name);
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_NE(TVKNewLibraryCreator::newLibraryFolderWithError(nullptr), folder);
    QDir(folder).removeRecursively();
}

// A run that ended while a name sheet was up left its new library in the temporary folder; the
// next launch removes it. Every other package there stays: one that a list names, one that a
// window holds, one that got its name (its move failed), one not named as New Library names them,
// and all of them while a list cannot be read.
TEST(TVKAppDelegate, LaunchRemovesUnfinishedNewLibrariesAndNothingElse)
{
    SheetPresenter presenter;
    LaunchedInterface ui;
    const QString fileLibraries
        = TVKFileLibrariesFileGlobal::fileLibrariesFileUrlWithError(nullptr);
    const QString temporary
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(nullptr)
        + u"/../Temporary"_s;
    QDir(temporary).removeRecursively();
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(fileLibraries);
        QDir(temporary).removeRecursively();
    });
    const auto newPackage = [](const QVariantMap &info) {
        const QString folder = TVKNewLibraryCreator::newLibraryFolderWithError(nullptr);
        EXPECT_FALSE(folder.isEmpty());
        if (!info.isEmpty()) {
            EXPECT_TRUE(platform::PropertyList::writeFile(folder + u"/info.plist"_s, info));
        }
        return folder;
    };
    const QVariantMap marked{{u"isOpen"_s, true}};
    const QString unfinished = newPackage(marked);
    const QString neverShown = newPackage({});
    const QString listed = newPackage(marked);
    ASSERT_TRUE(TVKFileLibrariesFileGlobal::writeIntoFileLibrariesFileNameAndDataArray(
        QVariantList{QVariant(QVariantList{u"Listed"_s, platform::Bookmark::create(listed)})},
        nullptr));
    const QString named = newPackage({{u"name"_s, u"Named"_s}, {u"isOpen"_s, true}});
    const QString foreign = QDir::cleanPath(temporary) + u"/Notes.tqlib"_s;
    ASSERT_TRUE(QDir().mkpath(foreign));
    ui.delegate->newLibrary();
    ASSERT_EQ(openControllers().size(), 1);
    const QString held = openControllers()
                             .constFirst()
                             ->libraryFolderTracker()
                             ->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil();

    testsupport::LogCapture log;
    ui.delegate->applicationDidFinishLaunching();
    EXPECT_FALSE(QFile::exists(unfinished));
    EXPECT_FALSE(QFile::exists(neverShown));
    EXPECT_TRUE(log.contains(u"Warning: Removed unfinished new library: "_s + unfinished))
        << qPrintable(log.lines().join(u'\n'));
    for (const QString &kept : {listed, named, foreign, held}) {
        EXPECT_TRUE(QFileInfo(kept).isDir()) << qPrintable(kept);
    }

    const QString another = newPackage(marked);
    QFile damaged(fileLibraries);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a property list");
    damaged.close();
    EXPECT_EQ(TVKNewLibraryCreator::removeUnfinishedNewLibraries(), 0);
    EXPECT_TRUE(QFileInfo(another).isDir());
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// The import guards: switched off on this platform; switched on they refuse 501 files in one
// selection and every import once 1,001 were chosen in the run.
TEST(TVKAppLevelOpenDialogCount, ChecksTextsAndTheirSwitch)
{
    TVKAppLevelOpenDialogCount *count = TVKAppLevelOpenDialogCount::sharedInstance();
    count->resetOpenDialogCountForTesting();
    using Check = TVKAppLevelOpenDialogCount::Check;
    const auto restore = qScopeGuard([count] {
        platform::FileChooser::setHasSelectionLimitsForTesting(false);
        count->resetOpenDialogCountForTesting();
    });

    EXPECT_EQ(count->checkImportOfFiles(100000), Check::Accepted);
    count->addToOpenDialogCount(5000);
    EXPECT_EQ(count->checkImportOfFiles(1), Check::Accepted);
    EXPECT_EQ(count->openDialogCount(), 5000u);

    platform::FileChooser::setHasSelectionLimitsForTesting(true);
    count->resetOpenDialogCountForTesting();
    struct Step
    {
        quint64 selected;
        Check check;
    };
    const Step steps[] = {{500, Check::Accepted},
                          {501, Check::TooManyFiles},
                          {500, Check::Accepted},
                          {1, Check::Accepted},
                          {1, Check::RestartRequired}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.selected);
        const Check check = count->checkImportOfFiles(step.selected);
        EXPECT_EQ(check, step.check) << "after " << count->openDialogCount();
        if (check == Check::Accepted) {
            count->addToOpenDialogCount(step.selected);
        }
    }
    EXPECT_EQ(count->openDialogCount(), 1001u);

    EXPECT_EQ(TVKAppLevelOpenDialogCount::fiveHundredTitle(), u"Too many files"_s);
    EXPECT_EQ(TVKAppLevelOpenDialogCount::restartTamselTitle(), u"Please restart Tamsel"_s);
    EXPECT_EQ(TVKAppLevelOpenDialogCount::fiveHundredMessage(),
              u"Due to a limitation of the system's file chooser, you cannot directly import more "
              u"than 500 files at once.\n\nUnfortunately, there is nothing the developer of "
              u"Tamsel can do about this problem.\n\nTo get around this, you can "
              u"either select the enclosing folder or put the files in a new folder and select "
              u"that folder."_s);
    EXPECT_EQ(TVKAppLevelOpenDialogCount::restartTamselMessage(),
              u"Due to a limitation of the system's file chooser, you must now quit and relaunch "
              u"Tamsel before importing more files.\n\nUnfortunately, there is nothing the "
              u"developer of Tamsel can do about this problem."_s);
}
