#include "app/menus/TVKFileMenuDelegate.h"
#include "app/TVKMainInterface.h"
#include "migration/MigrationFixture.h"
#include "platform/Bookmark.h"
#include "platform/PropertyList.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/Modifiers.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"
#include "storage/settings/TVKLibraryRegistryFile.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <optional>

using namespace Qt::StringLiterals;
using migrationfixture::OldData;
using migrationfixture::OldDataPlace;

namespace {

QString librariesFolder()
{
    return FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(nullptr);
}

QString outsideFolder()
{
    return testsupport::processTemporaryFolder() + u"/outside-libraries";
}

// A library folder at `path` whose info.plist names it `name` (none when null).
void makeLibrary(const QString &path, const QString &name)
{
    ASSERT_TRUE(QDir().mkpath(path));
    QVariantMap info;
    if (!name.isNull()) {
        info.insert(TVKLibraryInfoFileFacade::kName, name);
    }
    ASSERT_TRUE(platform::PropertyList::writeFile(
        path + u'/' + TVKLibraryInfoFileFacade::kInfoFileName, QVariant(info)));
}

// "Mine" in the Libraries folder at `managed`, "Theirs" listed in "file-libraries" at `outside`.
void makeMineAndTheirs(const QString &managed, const QString &outside)
{
    makeLibrary(managed, u"Mine"_s);
    makeLibrary(outside, u"Theirs"_s);
    ASSERT_TRUE(TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(outside, nullptr));
}

// The File menu of the main interface over empty library lists, with the libraries it opens
// recorded instead of opened.
class TVKFileMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearLibraries();
        m_owner = TVKMainInterface::load();
        m_menu = platform::widgets::MainMenu::sharedMenu()->menus().value(1);
        ASSERT_NE(m_menu, nullptr);
        m_delegate = m_menu->findChild<TVKFileMenuDelegate *>();
        ASSERT_NE(m_delegate, nullptr);
        TVKFileMenuDelegate::setOpenLibrariesForTesting(
            [this](const QStringList &urls) { opened.append(urls); });
    }
    void TearDown() override
    {
        TVKFileMenuDelegate::setOpenLibrariesForTesting({});
        platform::widgets::Modifiers::setForTesting(std::nullopt);
        TVKLibraryRegistryFile::setStartAccessingForTesting({});
        clearLibraries();
    }
    static void clearLibraries()
    {
        QFile::remove(librariesFolder());
        QDir(librariesFolder()).removeRecursively();
        QDir(outsideFolder()).removeRecursively();
        QFile::remove(TVKFileLibrariesFileGlobal::fileLibrariesFileUrlWithError(nullptr));
    }

    // Opens and closes the menu as the menu bar does.
    void openMenu() { Q_EMIT m_menu->aboutToShow(); }
    void closeMenu() { Q_EMIT m_menu->aboutToHide(); }

    // What follows the bottom item: "-" for a separator, else the title and the shortcut.
    QStringList section() const
    {
        const QList<QAction *> actions = m_menu->actions();
        QStringList items;
        for (qsizetype i = actions.indexOf(m_delegate->bottomItem()) + 1; i < actions.size(); ++i) {
            const QAction *action = actions.at(i);
            items.append(action->isSeparator()
                             ? u"-"_s
                             : action->text() + u'|' + action->shortcut().toString());
        }
        return items;
    }
    QAction *libraryItem(const QString &title) const
    {
        for (QAction *item : m_delegate->libraryItems()) {
            if (item->text() == title) {
                return item;
            }
        }
        return nullptr;
    }
    QAction *item(const QString &name) const { return m_menu->findChild<QAction *>(name); }

    std::unique_ptr<platform::ApplicationDelegate> m_owner;
    QMenu *m_menu = nullptr;
    TVKFileMenuDelegate *m_delegate = nullptr;
    QStringList opened;
};

} // namespace

// The library section, rebuilt at each opening: the Libraries folder's libraries by name with
// Ctrl+1 to 3, then the other listed ones by name with Ctrl+Alt+1 to 3; a listed library inside
// the Libraries folder once; a library without a name left out; "&" shown as it is.
TEST_F(TVKFileMenu, TheLibrarySectionListsBothGroupsByNameWithTheirShortcuts)
{
    struct Case
    {
        const char *name;
        QStringList managed; // a null name: info.plist without one
        QStringList outside;
        QStringList listedManaged; // of the managed ones, also listed in "file-libraries"
        QStringList expected;
    };
    const Case cases[] = {
        {"no library", {}, {}, {}, {}},
        {"three managed",
         {u"Zeta"_s, u"alpha"_s, u"Beta"_s},
         {},
         {},
         {u"-"_s, u"Libraries|"_s, u"alpha|Ctrl+1"_s, u"Beta|Ctrl+2"_s, u"Zeta|Ctrl+3"_s}},
        {"five outside",
         {},
         {u"Eel"_s, u"Cat"_s, u"Ape"_s, u"Dog"_s, u"Bee"_s},
         {},
         {u"-"_s, u"Libraries|"_s, u"Ape|Ctrl+Alt+1"_s, u"Bee|Ctrl+Alt+2"_s, u"Cat|Ctrl+Alt+3"_s,
          u"Dog|"_s, u"Eel|"_s}},
        {"listed inside the Libraries folder",
         {u"Inside"_s},
         {u"Out"_s},
         {u"Inside"_s},
         {u"-"_s, u"Libraries|"_s, u"Inside|Ctrl+1"_s, u"Out|Ctrl+Alt+1"_s}},
        {"unnamed and blank",
         {QString(), u"  "_s, u"Named"_s},
         {},
         {},
         {u"-"_s, u"Libraries|"_s, u"Named|Ctrl+1"_s}},
        {"ampersand",
         {u"Rock & Roll"_s},
         {},
         {},
         {u"-"_s, u"Libraries|"_s, u"Rock && Roll|Ctrl+1"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearLibraries();
        for (qsizetype i = 0; i < c.managed.size(); ++i) {
            makeLibrary(librariesFolder() + u"/Library " + QString::number(i) + u".tqlib",
                        c.managed.at(i));
        }
        for (const QString &name : c.listedManaged) {
            const qsizetype i = c.managed.indexOf(name);
            ASSERT_TRUE(TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(
                librariesFolder() + u"/Library " + QString::number(i) + u".tqlib", nullptr));
        }
        for (const QString &name : c.outside) {
            const QString path = outsideFolder() + u'/' + name + u".tqlib";
            makeLibrary(path, name);
            ASSERT_TRUE(
                TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(path, nullptr));
        }
        openMenu();
        EXPECT_EQ(section(), c.expected);
        closeMenu();
        // Rebuilt, not added to, at the next opening.
        openMenu();
        EXPECT_EQ(section(), c.expected);
        closeMenu();
    }
}

TEST_F(TVKFileMenu, OtherFolderEntriesAreLeftOutWithAWarning)
{
    makeLibrary(librariesFolder() + u"/Notes.txt", u"Notes"_s);
    makeLibrary(librariesFolder() + u"/.Hidden.tqlib", u"Hidden"_s);
    makeLibrary(librariesFolder() + u"/Upper.TQLIB", u"Upper"_s);
    makeLibrary(librariesFolder() + u"/Old.tamsellib", u"Old"_s);
    makeLibrary(librariesFolder() + u"/Older.tamselLibrary", u"Older"_s);
    testsupport::LogCapture log;
    openMenu();
    EXPECT_EQ(section(),
              (QStringList{u"-"_s, u"Libraries|"_s, u"Old|Ctrl+1"_s, u"Older|Ctrl+2"_s}));
    EXPECT_TRUE(log.contains(u"Warning: Skipping 'library' due to invalid extension: "_s
                             + librariesFolder() + u"/Notes.txt"));
    EXPECT_TRUE(log.contains(u"Warning: Skipping 'library' due to invalid extension: "_s
                             + librariesFolder() + u"/Upper.TQLIB"));
    EXPECT_FALSE(log.contains(u"Hidden"_s));
}

// Choosing a library opens it alone; a listed one with security-scoped access held while it
// opens.
TEST_F(TVKFileMenu, ChoosingALibraryOpensIt)
{
    const QString managed = librariesFolder() + u"/Mine.tqlib";
    const QString outside = outsideFolder() + u"/Theirs.tqlib";
    makeMineAndTheirs(managed, outside);
    openMenu();
    closeMenu();

    libraryItem(u"Mine"_s)->trigger();
    EXPECT_EQ(opened, QStringList{managed});

    const platform::Bookmark::AccessCount before = platform::Bookmark::accessCount(outside);
    std::optional<platform::Bookmark::AccessCount> whileOpening;
    TVKFileMenuDelegate::setOpenLibrariesForTesting([&](const QStringList &urls) {
        opened = urls;
        whileOpening = platform::Bookmark::accessCount(outside);
    });
    libraryItem(u"Theirs"_s)->trigger();
    EXPECT_EQ(opened, QStringList{outside});
    ASSERT_TRUE(whileOpening);
    EXPECT_EQ(whileOpening->starts, before.starts + 1);
    EXPECT_EQ(whileOpening->stops, before.stops);
    EXPECT_TRUE(platform::Bookmark::accessCount(outside).isBalanced());

    // Access that cannot be started opens nothing.
    testsupport::RecordingAlertPresenter presenter;
    testsupport::LogCapture log;
    TVKLibraryRegistryFile::setStartAccessingForTesting([](const QString &) { return false; });
    opened.clear();
    libraryItem(u"Theirs"_s)->trigger();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(log.contains(u"Unable to start accessing URL: "_s + outside));
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].messageText, u"An error occurred"_s);
}

// The numbered shortcuts work before the menu was ever opened, and follow a library added
// since the last opening: the section is rebuilt when one of them is pressed.
TEST_F(TVKFileMenu, TheShortcutsWorkWithoutOpeningTheMenu)
{
    const QString managed = librariesFolder() + u"/Mine.tqlib";
    const QString outside = outsideFolder() + u"/Theirs.tqlib";
    makeMineAndTheirs(managed, outside);
    QMainWindow window;
    platform::widgets::MainMenu::sharedMenu()->installInto(window.menuBar());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{managed});
    opened.clear();
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(opened, QStringList{outside});

    // "Earlier" sorts first: Ctrl+1 is its now, without the menu opened in between.
    const QString added = librariesFolder() + u"/Added.tqlib";
    makeLibrary(added, u"Earlier"_s);
    opened.clear();
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{added});
    opened.clear();
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{managed});
}

// A listed library that is gone stays listed under its name; choosing it offers to delete the
// reference, and "Delete Reference" strikes it from the list.
TEST_F(TVKFileMenu, ALibraryThatIsGoneCanBeStruckFromTheList)
{
    const QString gone = outsideFolder() + u"/Gone & Lost.tqlib";
    makeLibrary(gone, u"Gone & Lost"_s);
    ASSERT_TRUE(TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(gone, nullptr));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    openMenu();
    closeMenu();
    ASSERT_EQ(section(), (QStringList{u"-"_s, u"Libraries|"_s, u"Gone && Lost|Ctrl+Alt+1"_s}));

    testsupport::RecordingAlertPresenter presenter;
    presenter.answers = {platform::AlertFirstButtonReturn, platform::AlertSecondButtonReturn};
    libraryItem(u"Gone && Lost"_s)->trigger();
    ASSERT_EQ(presenter.alerts.size(), 1u);
    const platform::Alert &alert = presenter.alerts[0];
    EXPECT_EQ(alert.messageText, u"Library not found"_s);
    EXPECT_EQ(alert.informativeText,
              u"The library “Gone & Lost” could not be found. Would you like to delete the "
              u"reference to it from the File menu?"_s);
    EXPECT_EQ(alert.buttonTitles, (QStringList{u"Cancel"_s, u"Delete Reference"_s}));
    EXPECT_TRUE(opened.isEmpty());
    // Cancelled: still listed.
    openMenu();
    closeMenu();
    ASSERT_EQ(section().size(), 3);

    libraryItem(u"Gone && Lost"_s)->trigger();
    EXPECT_EQ(presenter.alerts.size(), 2u);
    EXPECT_TRUE(TVKFileLibrariesFileGlobal::nameAndDataArrayFromFileLibrariesFileWithError(nullptr)
                    ->isEmpty());
    openMenu();
    EXPECT_TRUE(section().isEmpty());
}

// The list cannot be written (here: files may grow no larger than a byte, which holds for root
// as well): the reference stays, and the alert says why instead of "This should never happen".
TEST_F(TVKFileMenu, AReferenceThatCannotBeDeletedSaysWhy)
{
    const QString gone = outsideFolder() + u"/Gone.tqlib";
    makeLibrary(gone, u"Gone"_s);
    ASSERT_TRUE(TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(gone, nullptr));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    openMenu();
    closeMenu();
    QAction *library = libraryItem(u"Gone"_s);
    ASSERT_NE(library, nullptr);

    testsupport::RecordingAlertPresenter presenter;
    presenter.answers = {platform::AlertSecondButtonReturn};
    struct rlimit before
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit tiny = before;
    tiny.rlim_cur = 1;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    library->trigger();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(presenter.alerts.size(), 2u);
    EXPECT_EQ(presenter.alerts[1].messageText, u"Reference not deleted"_s);
    EXPECT_TRUE(presenter.alerts[1].informativeText.startsWith(
        u"The reference to “Gone” could not be deleted from the File menu. File too large"_s))
        << qPrintable(presenter.alerts[1].informativeText);
    EXPECT_EQ(
        TVKFileLibrariesFileGlobal::nameAndDataArrayFromFileLibrariesFileWithError(nullptr)->size(),
        1);
}

// A failure while the section is built is logged at once, and its alert waits until the menu
// has closed: no modal loop runs while the menu is showing.
TEST_F(TVKFileMenu, AnAlertRaisedWhileTheMenuIsBuiltWaitsUntilItClosed)
{
    // A file where the Libraries folder belongs.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(librariesFolder()).absolutePath()));
    const QString folder = QFileInfo(librariesFolder()).absolutePath() + u"/Libraries";
    QDir(folder).removeRecursively();
    QFile file(folder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    testsupport::RecordingAlertPresenter presenter;
    testsupport::LogCapture log;
    openMenu();
    EXPECT_TRUE(
        log.contains(u"Unable to add menu items for libraries managed by Tamsel. Error: "_s));
    EXPECT_TRUE(section().isEmpty());
    EXPECT_TRUE(presenter.alerts.empty());
    closeMenu();
    EXPECT_TRUE(presenter.alerts.empty()) << "after the menu's own closing";
    ASSERT_TRUE(testsupport::waitUntil([&] { return !presenter.alerts.empty(); }));
    EXPECT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].messageText, u"An error occurred"_s);
    QFile::remove(folder);
}

// The migrate item by old data and the migrated flag; after a migration it stands in for the
// item before it only while Alt is held in the open menu.
TEST_F(TVKFileMenu, TheMigrateItemFollowsOldDataTheFlagAndAlt)
{
    OldDataPlace place;
    QAction *migrate = item(u"migrateDataFrom09xMenuItem"_s);
    QAction *before = item(u"closeMenuItem"_s);
    ASSERT_NE(migrate, nullptr);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(m_menu->actions().indexOf(migrate), m_menu->actions().indexOf(before) + 1);
    EXPECT_EQ(m_delegate->bottomItem(), migrate);
    EXPECT_EQ(item(u"openItem"_s), m_delegate->openItem());

    struct Case
    {
        const char *name;
        OldData oldData;
        bool migrated;
        bool altHeld;
        bool migrateShown;
        bool beforeShown;
    };
    const Case cases[] = {
        {"no old data", OldData::Missing, false, false, false, true},
        {"no old data, Alt", OldData::Missing, true, true, false, true},
        {"a plain file", OldData::File, false, false, false, true},
        {"not migrated", OldData::Folder, false, false, true, true},
        {"not migrated, Alt", OldData::Folder, false, true, true, true},
        {"migrated", OldData::Folder, true, false, false, true},
        {"migrated, Alt", OldData::Folder, true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        place.make(c.oldData);
        OldDataPlace::setMigrated(c.migrated);
        platform::widgets::Modifiers::setForTesting(c.altHeld ? Qt::AltModifier : Qt::NoModifier);
        m_delegate->openItem()->setText(u"Open Items"_s);
        openMenu();
        EXPECT_EQ(m_delegate->openItem()->text(), u"Open"_s);
        EXPECT_EQ(migrate->isVisible(), c.migrateShown);
        EXPECT_EQ(before->isVisible(), c.beforeShown);
        closeMenu();
        EXPECT_TRUE(before->isVisible()) << "the item and its shortcut are back";
    }

    // Alt pressed and released while the menu is open refreshes the alternate.
    place.make(OldData::Folder);
    OldDataPlace::setMigrated(true);
    platform::widgets::Modifiers::setForTesting(Qt::NoModifier);
    openMenu();
    ASSERT_FALSE(migrate->isVisible());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(m_menu, &press));
    EXPECT_TRUE(migrate->isVisible());
    EXPECT_FALSE(before->isVisible());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(m_menu, &release);
    EXPECT_FALSE(migrate->isVisible());
    EXPECT_TRUE(before->isVisible());
    closeMenu();
}

// No shortcut of the application's menus is given twice, the numbered library items included.
TEST_F(TVKFileMenu, NoShortcutIsGivenTwice)
{
    for (const QString &name : {u"A"_s, u"B"_s, u"C"_s, u"D"_s}) {
        makeLibrary(librariesFolder() + u'/' + name + u".tqlib", name);
        const QString outside = outsideFolder() + u'/' + name + u".tqlib";
        makeLibrary(outside, u"Other "_s + name);
        ASSERT_TRUE(
            TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(outside, nullptr));
    }
    openMenu();
    QHash<QKeySequence, QString> seen;
    std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (QMenu *submenu = action->menu()) {
                walk(submenu);
            }
            for (const QKeySequence &shortcut : action->shortcuts()) {
                EXPECT_FALSE(seen.contains(shortcut))
                    << qPrintable(shortcut.toString()) << " of " << qPrintable(action->text())
                    << " and " << qPrintable(seen.value(shortcut));
                seen.insert(shortcut, action->text());
            }
        }
    };
    for (QMenu *menu : platform::widgets::MainMenu::sharedMenu()->menus()) {
        walk(menu);
    }
    EXPECT_TRUE(seen.contains(QKeySequence(u"Ctrl+3"_s)));
    EXPECT_TRUE(seen.contains(QKeySequence(u"Ctrl+Alt+3"_s)));
    EXPECT_TRUE(seen.contains(QKeySequence(u"Ctrl+W"_s)));
    EXPECT_EQ(seen.value(QKeySequence(u"Ctrl+Shift+O"_s)), u"Open Library…"_s);
    closeMenu();
}

// Every item of the Library menu has a mnemonic of its own, as the menu titles do, also after the
// menu has retitled its Delete item.
TEST_F(TVKFileMenu, TheLibraryMenusItemsHaveMnemonics)
{
    QMenu *library = platform::widgets::MainMenu::sharedMenu()->menus().value(3);
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->objectName(), u"libraryMenu"_s);
    Q_EMIT library->aboutToShow();
    Q_EMIT library->aboutToHide();
    QHash<QChar, QString> seen;
    for (const QAction *action : library->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        const QString text = action->text();
        const qsizetype amp = text.indexOf(u'&');
        ASSERT_TRUE(amp >= 0 && amp + 1 < text.size()) << qPrintable(text);
        const QChar key = text.at(amp + 1).toLower();
        EXPECT_FALSE(seen.contains(key))
            << qPrintable(text) << " and " << qPrintable(seen.value(key));
        seen.insert(key, text);
    }
    EXPECT_TRUE(seen.contains(u'd')) << "the retitled Delete item keeps its mnemonic";
}
