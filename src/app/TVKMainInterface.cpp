#include "app/TVKMainInterface.h"

#include "app/TVKAppDelegate.h"
#include "library/window/TVKLibraryMenuDelegate.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/widgets/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>

#include <tuple>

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
    // The preferences window is not part of this build yet.
    preferences->setEnabled(false);
    applicationMenu->addSeparator();
    QAction *quit = applicationMenu->addAction(QStringLiteral("Quit Tamsel"));
    quit->setObjectName(QStringLiteral("quitMenuItem"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::NoRole);

    QMenu *fileMenu = mainMenu->addMenu(QStringLiteral("&File"));
    QAction *newLibrary = fileMenu->addAction(QStringLiteral("New Library"));
    newLibrary->setObjectName(QStringLiteral("newLibraryMenuItem"));
    newLibrary->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));

    QMenu *libraryMenu = mainMenu->addMenu(QStringLiteral("&Library"));
    libraryMenu->setObjectName(QStringLiteral("libraryMenu"));
    for (const auto &[title, objectName, action] :
         {std::tuple{QStringLiteral("New List"), QStringLiteral("libraryNewListMenuItem"),
                     &TVKLibraryWindowController::libraryNewList},
          std::tuple{QStringLiteral("New Smart List…"),
                     QStringLiteral("libraryNewSmartListMenuItem"),
                     &TVKLibraryWindowController::libraryNewSmartList},
          std::tuple{QStringLiteral("New List Folder"),
                     QStringLiteral("libraryNewListFolderMenuItem"),
                     &TVKLibraryWindowController::libraryNewListFolder}}) {
        QAction *item = libraryMenu->addAction(title);
        item->setObjectName(objectName);
        QObject::connect(item, &QAction::triggered, libraryMenu, [action] {
            if (TVKLibraryWindowController *target
                = TVKLibraryMenuDelegate::frontmostLibraryWindowController()) {
                (target->*action)();
            }
        });
    }
    libraryMenu->addSeparator();
    QAction *openAtStartup = libraryMenu->addAction(QStringLiteral("Open at Startup"));
    openAtStartup->setObjectName(QStringLiteral("openAtStartupMenuItem"));
    new TVKLibraryMenuDelegate(libraryMenu, openAtStartup);

    auto delegate = std::make_unique<TVKAppDelegate>(about);
    TVKAppDelegate *target = delegate.get();
    QObject::connect(about, &QAction::triggered, target, [target] { target->about(); });
    QObject::connect(newLibrary, &QAction::triggered, target, [target] { target->newLibrary(); });
    QObject::connect(quit, &QAction::triggered, target, [] {
        if (platform::Application *application = platform::Application::sharedApplication()) {
            application->terminate(0);
        }
    });
    return delegate;
}

} // namespace TVKMainInterface
