/*
 * Carries out two File menu actions: showing the migration window and choosing libraries to open.
 * The open panel runs without blocking, and m_openLibraryPanel remembers it so that a second
 * request raises it instead of creating another. Chosen paths are passed on in a later main-thread
 * call, to the open operation or to a function set by tests.
 */
#include "app/menus/TVKAppLevelFileMenuItemsHelper.h"

#include "app/TVKAppLevelOpenLibrariesGlobal.h"
#include "app/menus/TVKOpenLibraryOpenPanelDelegate.h"
#include "migration/TVKAppLevelMigrationWindowHelper.h"
#include "platform/Dispatch.h"
#include "platform/widgets/OpenPanel.h"

#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace {

// One function for the whole process, shared by all instances of the helper. While it is empty it
// tests as false and the real open operation is used.
std::function<void(const QStringList &)> &openLibrariesForTesting()
{
    static std::function<void(const QStringList &)> open;
    return open;
}

} // namespace

TVKAppLevelFileMenuItemsHelper::TVKAppLevelFileMenuItemsHelper(QObject *parent)
    : QObject(parent) { }

TVKAppLevelFileMenuItemsHelper::~TVKAppLevelFileMenuItemsHelper()
{
    // The panel is created without a parent, so one still open is deleted here. Once its deferred
    // deletion has run, the QPointer is null and this does nothing.
    delete m_openLibraryPanel.data();
}

platform::widgets::OpenPanel *TVKAppLevelFileMenuItemsHelper::openLibraryPanel() const
{
    return m_openLibraryPanel.data();
}

void TVKAppLevelFileMenuItemsHelper::migrateDataFrom09x()
{
    TVKAppLevelMigrationWindowHelper::sharedInstance()->showMigrationWindow();
}

void TVKAppLevelFileMenuItemsHelper::setOpenLibrariesForTesting(
    std::function<void(const QStringList &paths)> open)
{
    openLibrariesForTesting() = std::move(open);
}

void TVKAppLevelFileMenuItemsHelper::openLibrary()
{
    if (m_openLibraryPanel) {
        QFileDialog *dialog = m_openLibraryPanel->dialog();
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    platform::widgets::OpenPanel::Options options;
    // Libraries are packages: the panel shows them as files and takes them, and enters folders.
    options.canChooseFiles = true;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = true;
    options.message = u"Choose a Tamsel library: a folder whose name ends in .tqlib, .tamsellib or "
                      u".tamselLibrary."_s;
    auto *panel = new platform::widgets::OpenPanel(options);
    panel->setObjectName(u"openLibraryOpenPanel"_s);
    panel->dialog()->setWindowTitle(u"Open Library"_s);
    panel->setShouldEnableUrl(&TVKOpenLibraryOpenPanelDelegate::shouldEnableUrl);
    panel->setValidateUrl(&TVKOpenLibraryOpenPanelDelegate::validateUrl);
    m_openLibraryPanel = panel;
    panel->begin([this, panel](int result, const QStringList &paths) {
        panel->deleteLater();
        // Cancelling, or confirming with nothing selected, ends here; the deletion requested above
        // happens either way.
        if (result != 1 || paths.isEmpty()) {
            return;
        }
        // After the panel's own closing: the open operation may run a modal alert.
        platform::Dispatch::mainAsync(this, [paths] {
            // Looked up when the deferred call runs, not when the panel was opened, so a function
            // set in between takes effect.
            if (openLibrariesForTesting()) {
                openLibrariesForTesting()(paths);
            } else {
                TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls(paths);
            }
        });
    });
}
