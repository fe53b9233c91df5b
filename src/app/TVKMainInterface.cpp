#include "app/TVKMainInterface.h"

#include "app/TVKAppDelegate.h"
#include "platform/widgets/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>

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
    // Libraries cannot be created in this build yet.
    newLibrary->setEnabled(false);

    auto delegate = std::make_unique<TVKAppDelegate>(about);
    TVKAppDelegate *target = delegate.get();
    QObject::connect(about, &QAction::triggered, target, [target] { target->about(); });
    QObject::connect(preferences, &QAction::triggered, target, [target] { target->preferences(); });
    QObject::connect(quit, &QAction::triggered, target, [] {
        if (platform::Application *application = platform::Application::sharedApplication()) {
            application->terminate(0);
        }
    });
    return delegate;
}

} // namespace TVKMainInterface
