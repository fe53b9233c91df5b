// The roads to a library that the File menu does not list: File > Open Library… and a drop on the
// welcome window, both ending in the shell's open operation.

#include "app/LaunchedInterface.h"
#include "app/TVKAppDelegate.h"
#include "app/TVKAppLevelOpenLibrariesGlobal.h"
#include "app/TVKAppLevelWelcomeWindowHelper.h"
#include "app/TVKMainInterface.h"
#include "app/menus/TVKAppLevelFileMenuItemsHelper.h"
#include "app/menus/TVKOpenLibraryOpenPanelDelegate.h"
#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "app/welcome/WelcomeWindowLibraryDrop.h"
#include "library/LibraryTestSupport.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/OpenPanel.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace librarytest;
using testsupport::waitUntil;

namespace {

// Beside the libraries: a plain folder, a plain file named like a library and a plug-in package.
struct Others
{
    // The paths below are set before this body runs. mkpath also makes missing parents, so
    // librariesRoot() exists by the time the file is opened in it. Opening for writing is enough
    // to create the file, which stays empty.
    Others()
    {
        QDir().mkpath(plain);
        QDir().mkpath(plugIn);
        QFile file(fakeLibrary);
        file.open(QIODevice::WriteOnly);
    }
    // Removes only what the constructor made; the libraries that a test puts in the same folder
    // are left alone.
    ~Others()
    {
        QDir(plain).removeRecursively();
        QDir(plugIn).removeRecursively();
        QFile::remove(fakeLibrary);
    }
    const QString plain = librariesRoot() + u"/Plain"_s;
    const QString fakeLibrary = librariesRoot() + u"/Fake.tqlib"_s;
    const QString plugIn = librariesRoot() + u"/Numbers.tqtype"_s;
};

// The closing sentence of every refusal that names an item. It is spelled out here instead of
// being asked of the program, so a change in its wording or in the list of extensions fails the
// tests.
QString whatALibraryIs()
{
    return u"A Tamsel library is a folder whose name ends in \u201C.tqlib\u201D, "
           u"\u201C.tamsellib\u201D or \u201C.tamselLibrary\u201D."_s;
}

} // namespace

// Library folders are taken, plain folders entered, and everything else shown disabled and, when
// confirmed all the same, refused with its name and what a library is.
TEST(TVKOpenLibraryRoads, ThePanelTakesLibraryFoldersOnly)
{
    const Others others;
    const QString library = makeLibrary(u"Taken.tqlib"_s, namedInfo(u"Taken"_s));
    // Extensions are compared with their case: this folder counts as a plain one, so it can be
    // entered but not chosen as a library.
    const QString upper = makeLibrary(u"Upper.TQLIB"_s, namedInfo(u"Upper"_s));
    const struct
    {
        const char *name;
        QString path;
        // Separate from the refusal: a folder may be enabled, so that the user can go into it, and
        // still be refused when confirmed.
        bool enabled;
        QString refusal; // empty: taken
    } cases[] = {
        {"a library", library, true, {}},
        {"a plain folder", others.plain, true,
         u"\u201CPlain\u201D is a folder, but not a Tamsel library. "_s + whatALibraryIs()},
        {"the extension in another case", upper, true,
         u"\u201CUpper.TQLIB\u201D is a folder, but not a Tamsel library. "_s + whatALibraryIs()},
        {"a file named like a library", others.fakeLibrary, false,
         u"\u201CFake.tqlib\u201D is a file, not a Tamsel library. "_s + whatALibraryIs()},
        {"a plug-in package", others.plugIn, false,
         u"\u201CNumbers.tqtype\u201D is a folder, but not a Tamsel library. "_s
             + whatALibraryIs()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVKOpenLibraryOpenPanelDelegate::shouldEnableUrl(c.path), c.enabled);
        // A new error for each case, so that a taken library is checked against an error that
        // nothing has filled.
        platform::Error error;
        EXPECT_EQ(TVKOpenLibraryOpenPanelDelegate::validateUrl(c.path, &error),
                  c.refusal.isEmpty());
        // The title is the same for each refusal; the sentence that names the item travels in
        // userInfo. For a taken library that key is absent, and value() then gives an empty
        // string, which equals the empty refusal.
        EXPECT_EQ(error.message, c.refusal.isEmpty() ? QString() : u"Not a library"_s);
        EXPECT_EQ(
            error.userInfo.value(platform::widgets::OpenPanel::kRecoverySuggestionKey).toString(),
            c.refusal);
    }
}

// File > Open Library…: a plain folder chosen is named on the panel, which stays open; a library
// already open and another one chosen together open through the shell's operation, the first in
// the window it has.
TEST(TVKOpenLibraryRoads, OpenLibraryOpensWhatItTakesAndReusesAnOpenWindow)
{
    SheetPresenter presenter;
    ShortDelays delays;
    apptest::LaunchedInterface ui;
    const Others others;
    const QString shelf = makeLibrary(u"Shelf.tqlib"_s, namedInfo(u"Shelf"_s));
    const QString elsewhere = makeLibrary(u"Elsewhere.tqlib"_s, namedInfo(u"Elsewhere"_s));
    TVKLibraryWindowController *open = apptest::openReady(shelf);
    ASSERT_NE(open, nullptr);

    // value(1) is the second menu of the bar, and null when there are fewer than two, which the
    // assertion then reports.
    QMenu *fileMenu = platform::widgets::MainMenu::sharedMenu()->menus().value(1);
    ASSERT_NE(fileMenu, nullptr);
    auto *item = fileMenu->findChild<QAction *>(u"openLibraryMenuItem"_s);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), u"Open Library…"_s);
    // The helper is a child of the menu, so this is the object behind the item and not a second
    // one made for the test.
    auto *helper = fileMenu->findChild<TVKAppLevelFileMenuItemsHelper *>();
    ASSERT_NE(helper, nullptr);
    item->trigger();
    platform::widgets::OpenPanel *panel = helper->openLibraryPanel();
    ASSERT_NE(panel, nullptr);
    QFileDialog *dialog = panel->dialog();
    EXPECT_TRUE(dialog->isVisible());
    item->trigger();
    EXPECT_EQ(helper->openLibraryPanel(), panel) << "one panel at a time";
    // The bare names typed further down are looked up in this folder.
    dialog->setDirectory(librariesRoot());

    dialog->selectFile(others.plain);
    // QFileDialog makes accept() protected while QDialog has it public. The cast only gets past
    // the access check: the call is virtual, so QFileDialog's own handling of the chosen names
    // still runs.
    static_cast<QDialog *>(dialog)->accept();
    QMessageBox *refusal = waitForAlertSheet(dialog, u"Not a library"_s);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->informativeText(),
              u"\u201CPlain\u201D is a folder, but not a Tamsel library. "_s + whatALibraryIs());
    EXPECT_TRUE(dialog->isVisible());
    clickButton(refusal, u"OK"_s);

    // Both names typed in, the plain folder no longer selected.
    auto *list = dialog->findChild<QListView *>(u"listView"_s);
    ASSERT_NE(list, nullptr);
    list->clearSelection();
    auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    ASSERT_NE(name, nullptr);
    // QFileDialog reads several names from its field when each is in quotes. Shelf is open already
    // and Elsewhere is not, so one confirmation covers both cases.
    name->setText(u"\"Shelf.tqlib\" \"Elsewhere.tqlib\""_s);
    static_cast<QDialog *>(dialog)->accept();
    // One library was open and two were chosen, so two controllers are expected: a second window
    // for Shelf would make three. Opening goes on after accept() returns, hence the wait.
    ASSERT_TRUE(
        waitUntil([] { return apptest::openControllers().size() == 2 && apptest::allReady(); }));
    EXPECT_TRUE(apptest::openControllers().contains(open)) << "the open library keeps its window";
    EXPECT_TRUE(presenter.modalAlerts.empty());
    // A deleteLater waits for control to return to the event loop, which does not happen inside
    // the test body. This delivers the pending deletions now, after which the helper must no
    // longer report a panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(helper->openLibraryPanel(), nullptr);
}

// What a drag must hold to be taken: local library folders and nothing else.
TEST(TVKOpenLibraryRoads, ADropIsDecodedStrictly)
{
    const Others others;
    const QString first = makeLibrary(u"DropOne.tqlib"_s, namedInfo(u"DropOne"_s));
    // The two libraries have different extensions, so the first case below also shows that one
    // drag may mix them.
    const QString second = makeLibrary(u"DropTwo.tamsellib"_s, namedInfo(u"DropTwo"_s));
    // Said when the drag holds no local file to name: nothing, text, or a URL of another host or
    // scheme. A local item that is no library is named instead, in the words the panel uses.
    const QString onlyLibraries = u"Only Tamsel libraries can be dropped here: folders whose names "
                                  u"end in .tqlib, .tamsellib or .tamselLibrary."_s;
    // QMimeData cannot be copied, so the table holds it through a shared pointer, which also keeps
    // it alive until the loop has used it.
    const auto files = [](const QList<QUrl> &urls) {
        auto data = std::make_shared<QMimeData>();
        data->setUrls(urls);
        return data;
    };
    const auto text = [](const QString &string) {
        auto data = std::make_shared<QMimeData>();
        data->setText(string);
        return data;
    };
    const QUrl firstUrl = QUrl::fromLocalFile(first);
    const struct
    {
        const char *name;
        std::shared_ptr<QMimeData> data;
        QStringList folders; // empty: refused
        QString why;
    } cases[] = {
        {"two libraries", files({firstUrl, QUrl::fromLocalFile(second)}), {first, second}, {}},
        {"through localhost", files({QUrl(u"file://localhost"_s + first)}), {first}, {}},
        {"a plain folder",
         files({QUrl::fromLocalFile(others.plain)}),
         {},
         u"\u201CPlain\u201D is a folder, but not a Tamsel library. "_s + whatALibraryIs()},
        {"a library and a file",
         files({firstUrl, QUrl::fromLocalFile(others.fakeLibrary)}),
         {},
         u"\u201CFake.tqlib\u201D is a file, not a Tamsel library. "_s + whatALibraryIs()},
        {"a library on another host",
         files({QUrl(u"file://elsewhere"_s + first)}),
         {},
         onlyLibraries},
        {"a web address", files({QUrl(u"https://example.com/Books.tqlib"_s)}), {}, onlyLibraries},
        {"no file at all", files({}), {}, onlyLibraries},
        {"a path as text", text(first), {}, onlyLibraries},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with text in it to show that a drag that is taken clears the reason, and that a
        // refused one replaces it.
        QString why = u"stale"_s;
        const std::optional<QStringList> folders
            = WelcomeWindowLibraryDrop::libraryFolders(c.data.get(), &why);
        // value_or makes a refusal look like an empty list, so the next check tells them apart: a
        // refusal is no value at all, never a list without folders.
        EXPECT_EQ(folders.value_or(QStringList()), c.folders);
        EXPECT_EQ(folders.has_value(), !c.folders.isEmpty());
        EXPECT_EQ(why, c.why);
    }
}

// A drag over the welcome window says what a drop would do; a library dropped opens through the
// shell's operation, one already open in its window; a refused drag is not taken and says why.
TEST(TVKOpenLibraryRoads, ALibraryDroppedOnTheWelcomeWindowOpens)
{
    SheetPresenter presenter;
    ShortDelays delays;
    apptest::LaunchedInterface ui;
    const Others others;
    const QString shown = makeLibrary(u"Shown.tqlib"_s, namedInfo(u"Shown"_s));
    const QString dropped = makeLibrary(u"Dropped.tqlib"_s, namedInfo(u"Dropped"_s));
    TVKLibraryWindowController *open = apptest::openReady(shown);
    ASSERT_NE(open, nullptr);
    TVKAppLevelWelcomeWindowHelper::sharedInstance()->showWelcomeWindow();
    TVKWelcomeToTamselWindow *window
        = TVKAppLevelWelcomeWindowHelper::sharedInstance()->welcomeWindow();
    ASSERT_NE(window, nullptr);
    const WelcomeWindowLibraryDrop *drop = WelcomeWindowLibraryDrop::ofWindow(window);
    ASSERT_NE(drop, nullptr);
    EXPECT_TRUE(window->acceptDrops());

    const QPoint middle = window->rect().center();
    // Enters and moves over the window; whether the move was taken.
    const auto dragOver = [&](const QMimeData &data, Qt::DropActions actions) {
        // The events are built and sent by hand, as no real drag runs. They keep only a pointer to
        // the data, so the caller's QMimeData must outlive them.
        QDragEnterEvent enter(middle, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        // Qt sends moves only to a widget that accepted the enter, so even a drag that will be
        // refused has to be accepted here for the later moves to arrive.
        EXPECT_TRUE(enter.isAccepted()) << "the window follows every drag";
        QDragMoveEvent move(middle, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        // Both parts count: an accepted move whose action is IgnoreAction still offers no drop.
        return move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
    };
    const auto leave = [&] {
        QDragLeaveEvent leaving;
        QCoreApplication::sendEvent(window, &leaving);
    };

    QMimeData plain;
    plain.setUrls({QUrl::fromLocalFile(others.plain)});
    // Copying is allowed here, so the refusal can only come from what the drag holds.
    EXPECT_FALSE(dragOver(plain, Qt::CopyAction | Qt::MoveAction));
    EXPECT_FALSE(drop->isHighlighted());
    EXPECT_EQ(drop->message(),
              u"\u201CPlain\u201D is a folder, but not a Tamsel library. "_s + whatALibraryIs());
    render(window, u"welcome-window-refused-drop"_s);
    leave();
    // The reason belongs to the drag and goes when the drag leaves.
    EXPECT_TRUE(drop->message().isEmpty());

    QMimeData libraries;
    // One library that is open already and one that is not, as in the panel's test.
    libraries.setUrls({QUrl::fromLocalFile(shown), QUrl::fromLocalFile(dropped)});
    // A drag that could only move its folders would let its program remove them.
    EXPECT_FALSE(dragOver(libraries, Qt::MoveAction));
    // Ends the refused drag, so that the next one starts with an enter of its own on a window in
    // its resting state.
    leave();
    EXPECT_TRUE(dragOver(libraries, Qt::CopyAction | Qt::MoveAction));
    EXPECT_TRUE(drop->isHighlighted());
    EXPECT_EQ(drop->message(), u"Release to open the library."_s);
    render(window, u"welcome-window-library-drop"_s);
    // The source offers both actions, so the action the window settles on is its own choice.
    QDropEvent release(QPointF(middle), Qt::CopyAction | Qt::MoveAction, &libraries, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    EXPECT_TRUE(release.isAccepted());
    // The source learns this action when the drop ends. Copy tells it to keep its folders, where
    // Move would let it delete the libraries just opened.
    EXPECT_EQ(release.dropAction(), Qt::CopyAction);
    // Qt sends no leave after a drop, so the drop itself has to take the highlight away.
    EXPECT_FALSE(drop->isHighlighted());
    ASSERT_TRUE(
        waitUntil([] { return apptest::openControllers().size() == 2 && apptest::allReady(); }));
    // The same controller as before the drop: Shown kept its window, and the second controller is
    // the one for Dropped.
    EXPECT_TRUE(apptest::openControllers().contains(open));
    EXPECT_TRUE(presenter.modalAlerts.empty());
}
