#include "library/window/TVKLibraryMenuDelegate.h"

#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "platform/widgets/WindowEvents.h"
#include "storage/AlertCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"

#include <QAction>
#include <QMenu>

using namespace Qt::StringLiterals;

TVKLibraryMenuDelegate::TVKLibraryMenuDelegate(QMenu *libraryMenu, QAction *openAtStartupMenuItem)
    : QObject(libraryMenu)
    , m_libraryMenu(libraryMenu)
    , m_openAtStartupMenuItem(openAtStartupMenuItem)
{
    openAtStartupMenuItem->setCheckable(true);
    connect(libraryMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_libraryMenu); });
    connect(openAtStartupMenuItem, &QAction::triggered, this, [this] {
        if (TVKLibraryWindowController *target = frontmostLibraryWindowController()) {
            target->libraryOpenAtStartup(m_openAtStartupMenuItem);
        }
    });
}

TVKLibraryMenuDelegate::~TVKLibraryMenuDelegate() = default;

TVKLibraryWindowController *TVKLibraryMenuDelegate::frontmostLibraryWindowController()
{
    TVKLibraryWindowController *controller
        = TVKLibraryWindowController::libraryWindowControllerOfWindow(
            platform::widgets::WindowEvents::mainWindow());
    return controller && !controller->isClosed() ? controller : nullptr;
}

void TVKLibraryMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    QLM_ASSERT(menu && menu == m_libraryMenu, u"invalid menu"_s);
    QAction *openAtStartup = m_openAtStartupMenuItem;
    TVKLibraryWindowController *target = frontmostLibraryWindowController();
    openAtStartup->setEnabled(target != nullptr);
    if (!target) {
        openAtStartup->setChecked(false);
        return;
    }
    platform::Error error;
    const QString url = target->libraryFolderTracker()->currentUrlAfterUpdatingWithError(&error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain library url. Error: "_s + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    bool exists = false;
    if (!TVKStartupLibrariesFileGlobal::exists(&exists, url, &error)) {
        QLM_ERROR(u"Unable to determine startup status"_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    openAtStartup->setChecked(exists);
}
