/*
 * Turns the Library row's notifications about file drops into effects on the sidebar. The
 * constructor registers three handlers: the two refusals share one lambda that shows a sheet with
 * their title and message, and the acceptance converts the posted paths to URLs for the file
 * importer. Each handler first makes sure that the sidebar exists and that the posting row is one
 * of its own.
 */
#include "views/sidebar/TVKSidebarFileDropNotificationObserver.h"

#include "services/TVKAppLevelOpenDialogCount.h"
#include "storage/AlertCustom.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"
#include "views/sidebar/TVKSidebarOutlineView.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <QUrl>

using namespace Qt::StringLiterals;

TVKSidebarFileDropNotificationObserver::TVKSidebarFileDropNotificationObserver(
    TVKSidebarViewController *controller)
    : TVKSidebarNotificationObserver(controller)
{
    const auto sheet = [this](const platform::Notification &notification, const QString &title,
                              const QString &message) {
        TVKSidebarViewController *sidebar = sidebarViewController();
        // The row posts to the default notification center, so a handler can be called for a row
        // of another sidebar; such a notification finds no item here and is ignored.
        if (!sidebar || !sidebar->itemWithRowForObject(notification.object)) {
            return;
        }
        platform::Alerts::beginSheet(
            AlertCustom::rawInformationalAlertWithMessage(title, message, u"OK"_s),
            sidebar->sidebarOutlineView()->window(), [](int) {});
    };
    // The lambda is captured by copy because the handler runs after the constructor has returned,
    // when the local variable is gone.
    observe(kTVKSidebarLibraryItemWillRejectFileDropOfOver500FilesNotification,
            [sheet](const platform::Notification &notification) {
                sheet(notification, TVKAppLevelOpenDialogCount::fiveHundredTitle(),
                      TVKAppLevelOpenDialogCount::fiveHundredMessage());
            });
    observe(kTVKSidebarLibraryItemWillRejectFileDropBecauseTamselRestartIsNeededNotification,
            [sheet](const platform::Notification &notification) {
                sheet(notification, TVKAppLevelOpenDialogCount::restartTamselTitle(),
                      TVKAppLevelOpenDialogCount::restartTamselMessage());
            });
    observe(kTVKSidebarLibraryItemWillAcceptFileDropNotification,
            [this](const platform::Notification &notification) {
                TVKSidebarViewController *sidebar = sidebarViewController();
                if (!sidebar || !sidebar->itemWithRowForObject(notification.object)) {
                    return;
                }
                const QStringList paths
                    = notification.userInfo.value(TVKSidebarLibraryItem::kPathsKey).toStringList();
                QList<QUrl> urls;
                for (const QString &path : paths) {
                    urls.append(QUrl::fromLocalFile(path));
                }
                // Without paths or without an importer the notification has no effect here.
                if (!urls.isEmpty() && sidebar->fileImporter()) {
                    sidebar->fileImporter()(urls);
                }
            });
}

TVKSidebarFileDropNotificationObserver::~TVKSidebarFileDropNotificationObserver() = default;
