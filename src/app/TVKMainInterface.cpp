#include "app/TVKMainInterface.h"

#include "app/TVKAppDelegate.h"
#include "app/menus/TVKAppLevelFileMenuItemsHelper.h"
#include "app/menus/TVKAppLevelHelpMenuItemsHelper.h"
#include "app/menus/TVKAppLevelQuickLookMenuHelper.h"
#include "app/menus/TVKFileMenuDelegate.h"
#include "library/window/TVKLibraryMenuDelegate.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/Sheet.h"
#include "platform/widgets/UndoActions.h"
#include "platform/widgets/WindowEvents.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QTableView>

namespace {

// Where File > Open starts: the item list of the active library window. A sheet over that
// window, another window or a library that shows no list yet starts the chain at the active
// window, where nothing answers.
QWidget *activeLibraryList()
{
    QWidget *active = QApplication::activeWindow();
    const TVKLibraryWindowController *controller
        = TVKLibraryWindowController::libraryWindowControllerOfWindow(active);
    if (!controller || controller->window() != active
        || platform::widgets::Sheet::hasAttachedSheet(active)) {
        return active;
    }
    const TVKInnerLibraryViewControllerInterface *inner = controller->innerLibraryViewController();
    const TVKListViewControllerInterface *list = inner ? inner->listViewController() : nullptr;
    QWidget *table = list ? list->tableView() : nullptr;
    return table ? table : active;
}

} // namespace

namespace TVKMainInterface {

std::unique_ptr<platform::ApplicationDelegate> load()
{
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tamsel/icons/tamsel.svg")));

    platform::widgets::MainMenu *mainMenu = platform::widgets::MainMenu::sharedMenu();
    mainMenu->clear();

    QMenu *applicationMenu = mainMenu->addMenu(QStringLiteral("&Tamsel"));
    QAction *about = applicationMenu->addAction(QStringLiteral("About Tamsel"));
    about->setObjectName(QStringLiteral("aboutTamselMenuItem"));
    about->setMenuRole(QAction::NoRole);
    applicationMenu->addSeparator();
    QAction *preferences = applicationMenu->addAction(QStringLiteral("Preferences…"));
    preferences->setObjectName(QStringLiteral("preferencesMenuItem"));
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences->setMenuRole(QAction::NoRole);
    applicationMenu->addSeparator();
    QAction *quit = applicationMenu->addAction(QStringLiteral("Quit Tamsel"));
    quit->setObjectName(QStringLiteral("quitMenuItem"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::NoRole);

    QMenu *fileMenu = mainMenu->addMenu(QStringLiteral("&File"));
    QAction *newLibrary = fileMenu->addAction(QStringLiteral("New Library"));
    newLibrary->setObjectName(QStringLiteral("newLibraryMenuItem"));
    newLibrary->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // A library kept anywhere: this desktop's file manager opens every folder itself, so it
    // cannot hand a library folder over as a double click does elsewhere.
    QAction *openLibrary = fileMenu->addAction(QStringLiteral("Open Library…"));
    openLibrary->setObjectName(QStringLiteral("openLibraryMenuItem"));
    openLibrary->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // Opens the items selected in the list of the active library window, wherever the window's
    // focus is; the list enables it and titles it "Open", or "Open…" when it will ask first.
    QAction *open = fileMenu->addAction(QStringLiteral("Open"));
    open->setObjectName(QStringLiteral("openItem"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    platform::widgets::ActionRouter::bindItem(open, QStringLiteral("listOpen"), activeLibraryList);
    fileMenu->addSeparator();
    // Shows or hides the preview panel; retitled as the menu opens.
    QAction *quickLook = fileMenu->addAction(TVKAppLevelQuickLookMenuHelper::kShowTitle);
    quickLook->setObjectName(QStringLiteral("showOrHideQuickLookPanelMenuItem"));
    new TVKAppLevelQuickLookMenuHelper(fileMenu, quickLook);
    fileMenu->addSeparator();
    // Sent to the active window, as the standard close command.
    QAction *close = fileMenu->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeMenuItem"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    QAction *migrate = fileMenu->addAction(QStringLiteral("Migrate Data from Tamsel 0.9x…"));
    migrate->setObjectName(QStringLiteral("migrateDataFrom09xMenuItem"));
    new TVKFileMenuDelegate(fileMenu, open, migrate, migrate, fileMenu);
    // After the delegate, which titles the open item "Open" first.
    platform::widgets::ActionRouter::validateItemsOnShow(fileMenu);
    auto *fileItems = new TVKAppLevelFileMenuItemsHelper(fileMenu);
    QObject::connect(migrate, &QAction::triggered, fileItems,
                     [fileItems] { fileItems->migrateDataFrom09x(); });
    QObject::connect(openLibrary, &QAction::triggered, fileItems,
                     [fileItems] { fileItems->openLibrary(); });

    // Every item of the Edit menu goes along the action chain of the focused window, which
    // enables and titles it as the menu opens: a new item is one more entry here. Find puts the
    // focus into the library window's filter field.
    QMenu *editMenu = mainMenu->addMenu(QStringLiteral("&Edit"));
    editMenu->setObjectName(QStringLiteral("editMenu"));
    for (const auto &[title, objectName, action, shortcut] :
         {std::tuple{QStringLiteral("Undo"), QStringLiteral("undoMenuItem"),
                     platform::widgets::UndoActions::kUndoAction,
                     QKeySequence(Qt::CTRL | Qt::Key_Z)},
          std::tuple{QStringLiteral("Redo"), QStringLiteral("redoMenuItem"),
                     platform::widgets::UndoActions::kRedoAction,
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
          std::tuple{QStringLiteral("Find"), QStringLiteral("findMenuItem"),
                     QStringLiteral("performFindPanelAction"),
                     QKeySequence(Qt::CTRL | Qt::Key_F)}}) {
        if (objectName == QStringLiteral("findMenuItem")) {
            editMenu->addSeparator();
        }
        QAction *item = editMenu->addAction(title);
        item->setObjectName(objectName);
        item->setShortcut(shortcut);
        platform::widgets::ActionRouter::bindItem(item, action);
    }
    platform::widgets::ActionRouter::validateItemsOnShow(editMenu);

    // The Library menu's items go to the frontmost library window's controller through the
    // action chain; the menu delegate retitles and shows or hides them for its library.
    QMenu *libraryMenu = mainMenu->addMenu(QStringLiteral("&Library"));
    libraryMenu->setObjectName(QStringLiteral("libraryMenu"));
    const auto addItem = [libraryMenu](const QString &title, const QString &action) {
        QAction *item = libraryMenu->addAction(title);
        item->setObjectName(action + QStringLiteral("MenuItem"));
        platform::widgets::ActionRouter::bindItem(item, action);
        return item;
    };
    addItem(QStringLiteral("&Import…"), QStringLiteral("libraryImportFiles"));
    libraryMenu->addSeparator();
    addItem(QStringLiteral("&New List"), QStringLiteral("libraryNewList"));
    addItem(QStringLiteral("New &Smart List…"), QStringLiteral("libraryNewSmartList"));
    addItem(QStringLiteral("New List F&older"), QStringLiteral("libraryNewListFolder"));
    addItem(QStringLiteral("&Edit Smart List…"), QStringLiteral("libraryEditSmartList"));
    libraryMenu->addSeparator();
    addItem(QStringLiteral("Na&me…"), QStringLiteral("libraryName"));
    addItem(QStringLiteral("&Location…"), QStringLiteral("libraryLocation"));
    libraryMenu->addSeparator();
    addItem(QStringLiteral("&Folders…"), QStringLiteral("libraryShowFoldersSheet"));
    addItem(QStringLiteral("&Attributes…"), QStringLiteral("libraryShowAttributesSheet"));
    addItem(QStringLiteral("&Types…"), QStringLiteral("libraryShowTypesSheet"));
    libraryMenu->addSeparator();
    QAction *deleteItem = addItem(QStringLiteral("&Delete…"), QStringLiteral("libraryDelete"));
    QAction *reveal
        = addItem(QStringLiteral("Sho&w in File Manager"), QStringLiteral("libraryRevealInFinder"));
    QAction *showInFileMenu
        = addItem(QStringLiteral("Show in File Men&u"), QStringLiteral("libraryShowInFileMenu"));
    QAction *openAtStartup
        = addItem(QStringLiteral("O&pen at Startup"), QStringLiteral("libraryOpenAtStartup"));
    openAtStartup->setObjectName(QStringLiteral("openAtStartupMenuItem"));
    new TVKLibraryMenuDelegate(libraryMenu, deleteItem, reveal, showInFileMenu, openAtStartup);
    platform::widgets::ActionRouter::validateItemsOnShow(libraryMenu);

    QMenu *helpMenu = mainMenu->addMenu(QStringLiteral("&Help"));
    auto *helpItems = new TVKAppLevelHelpMenuItemsHelper(helpMenu);
    QAction *welcome = helpMenu->addAction(QStringLiteral("Welcome to Tamsel"));
    welcome->setObjectName(QStringLiteral("welcomeToTamselMenuItem"));
    QObject::connect(welcome, &QAction::triggered, helpItems,
                     [helpItems] { helpItems->welcomeToTamsel(); });
    helpMenu->addSeparator();
    QAction *learn = helpMenu->addAction(QStringLiteral("Learn How to Use Tamsel"));
    learn->setObjectName(QStringLiteral("learnHowToUseTamselMenuItem"));
    QObject::connect(learn, &QAction::triggered, helpItems,
                     [helpItems] { helpItems->learnHowToUseTamsel(); });
    QAction *website = helpMenu->addAction(QStringLiteral("Tamsel Website"));
    website->setObjectName(QStringLiteral("visitTamselsWebsiteMenuItem"));
    QObject::connect(website, &QAction::triggered, helpItems,
                     [helpItems] { helpItems->visitTamselsWebsite(); });
    QAction *email = helpMenu->addAction(QStringLiteral("Email Support"));
    email->setObjectName(QStringLiteral("emailSupportMenuItem"));
    QObject::connect(email, &QAction::triggered, helpItems,
                     [helpItems] { helpItems->emailSupport(); });

    auto delegate = std::make_unique<TVKAppDelegate>(about);
    TVKAppDelegate *target = delegate.get();
    QObject::connect(about, &QAction::triggered, target, [target] { target->about(); });
    QObject::connect(preferences, &QAction::triggered, target, [target] { target->preferences(); });
    QObject::connect(newLibrary, &QAction::triggered, target, [target] { target->newLibrary(); });
    QObject::connect(close, &QAction::triggered, target, [] {
        // From a sheet, the window under it, which says why it does not close yet.
        QWidget *active = QApplication::activeWindow();
        QWidget *under = active ? active->parentWidget() : nullptr;
        if (under && platform::widgets::Sheet::attachedSheet(under->window()) == active) {
            active = under->window();
        }
        platform::widgets::WindowEvents::closeWindow(active);
    });
    // Quit and Close reach the application from a sheet too.
    mainMenu->setItemsReachableFromSheets({quit, close});
    QObject::connect(quit, &QAction::triggered, target, [target] { target->quit(); });
    return delegate;
}

} // namespace TVKMainInterface
