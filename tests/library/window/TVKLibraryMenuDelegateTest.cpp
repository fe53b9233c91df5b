#include "library/window/TVKLibraryMenuDelegate.h"

#include "library/LibraryTestSupport.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>

using namespace Qt::StringLiterals;
using namespace librarytest;

// "Open at Startup" follows the frontmost library: off and disabled without one; choosing it adds
// the library to the startup list and the next opening of the menu shows the check mark; choosing
// it again removes it.
TEST(TVKLibraryMenuDelegate, OpenAtStartupTogglesTheStartupEntry)
{
    SheetPresenter presenter;
    const auto cleanUp = qScopeGuard([] {
        QFile::remove(TVKStartupLibrariesFileGlobal::startupLibrariesFileUrlWithError(nullptr));
    });
    QMenu libraryMenu;
    auto *openAtStartup = libraryMenu.addAction(u"Open at Startup"_s);
    auto *delegate = new TVKLibraryMenuDelegate(&libraryMenu, openAtStartup);
    EXPECT_TRUE(openAtStartup->isCheckable());

    QWidget other;
    activateOther(&other);
    delegate->menuNeedsUpdate(&libraryMenu);
    EXPECT_FALSE(openAtStartup->isEnabled());
    EXPECT_FALSE(openAtStartup->isChecked());

    const QString folder = makeLibrary(u"Startup.tqlib"_s, namedInfo(u"Startup"_s));
    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(TVKLibraryMenuDelegate::frontmostLibraryWindowController(), controller.get());
    delegate->menuNeedsUpdate(&libraryMenu);
    EXPECT_TRUE(openAtStartup->isEnabled());
    EXPECT_FALSE(openAtStartup->isChecked());

    const auto startupList = [] {
        return TVKStartupLibrariesFileGlobal::urlsFromStartupLibrariesFileWithError(nullptr)
            .value_or(QStringList{u"unreadable"_s});
    };
    openAtStartup->trigger();
    EXPECT_EQ(startupList(), QStringList{folder});
    delegate->menuNeedsUpdate(&libraryMenu);
    EXPECT_TRUE(openAtStartup->isChecked());

    openAtStartup->trigger();
    EXPECT_TRUE(startupList().isEmpty());
    delegate->menuNeedsUpdate(&libraryMenu);
    EXPECT_FALSE(openAtStartup->isChecked());
    EXPECT_TRUE(presenter.modalAlerts.empty());
}
