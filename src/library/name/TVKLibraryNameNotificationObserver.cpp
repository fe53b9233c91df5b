/*
 * Turns the notifications of a name sheet into changes to the library window that shows it. Each
 * of the four handlers first asks ownSheet whether the sender is this window's sheet. Typing
 * touches only the title, while Create and Change store the name before they end the sheet,
 * because TVKLibraryNameHelper reads it back from the info file once the sheet has ended. The code
 * given to Sheet::end is what the helper then acts on.
 */
#include "library/name/TVKLibraryNameNotificationObserver.h"

#include "library/name/TVKLibraryNameHelper.h"
#include "library/name/TVKLibraryNameWindowController.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Alert.h"
#include "platform/Log.h"
#include "platform/widgets/Sheet.h"
#include "storage/AlertCustom.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"

#include <QMainWindow>

using namespace Qt::StringLiterals;
namespace Sheet = platform::widgets::Sheet;

TVKLibraryNameNotificationObserver::TVKLibraryNameNotificationObserver(
    TVKLibraryWindowController *libraryWindowController)
    : TVKLibraryNotificationObserver(libraryWindowController)
{
    // Each showing makes a new sheet object, so no sender can be fixed at registration. Null
    // leaves the sender open, and ownSheet sorts out the notifications that belong here.
    observeObject(kTVKLibraryNameWindowControllerTentativeNameChangedNotification, nullptr,
                  [this](const platform::Notification &notification) {
                      if (!ownSheet(notification)) {
                          return;
                      }
                      // A rename's title changes only once the name is saved.
                      if (notification.userInfo.value(u"newLibrary"_s).toBool()) {
                          // The window needs no test of its own, since ownSheet returns a sheet
                          // only when the controller and its window are there.
                          this->libraryWindowController()->window()->setWindowTitle(
                              notification.userInfo.value(u"name"_s).toString());
                      }
                  });
    observeObject(kTVKLibraryNameWindowControllerCreateButtonClickedNotification, nullptr,
                  [this](const platform::Notification &notification) {
                      saveNameAndEndSheet(notification, TVKLibraryNameHelper::NewLibraryNameSaved);
                  });
    observeObject(kTVKLibraryNameWindowControllerChangeButtonClickedNotification, nullptr,
                  [this](const platform::Notification &notification) {
                      saveNameAndEndSheet(notification, TVKLibraryNameHelper::NameChanged);
                  });
    observeObject(kTVKLibraryNameWindowControllerCancelButtonClickedNotification, nullptr,
                  [this](const platform::Notification &notification) {
                      // Nothing is written, so there is no failure to handle. The helper decides
                      // what cancelling means: a new library is deleted, an existing one keeps its
                      // name.
                      if (ownSheet(notification)) {
                          Sheet::end(this->libraryWindowController()->window(),
                                     TVKLibraryNameHelper::Cancelled);
                      }
                  });
}

TVKLibraryNameNotificationObserver::~TVKLibraryNameNotificationObserver() = default;

TVKLibraryNameWindowController *
TVKLibraryNameNotificationObserver::ownSheet(const platform::Notification &notification) const
{
    TVKLibraryWindowController *controller = libraryWindowController();
    if (!controller || !controller->window() || !controller->libraryNameHelper()) {
        return nullptr;
    }
    TVKLibraryNameWindowController *sheet
        = controller->libraryNameHelper()->libraryNameWindowController();
    // The sheet posts itself as its QObject base, so it is cast to the same base before the
    // pointers are compared. It must also still be attached to the window, which turns away a late
    // notification from a sheet that has already ended.
    if (!sheet || notification.object != static_cast<const QObject *>(sheet)
        || Sheet::attachedSheet(controller->window()) != sheet) {
        return nullptr;
    }
    return sheet;
}

void TVKLibraryNameNotificationObserver::saveNameAndEndSheet(
    const platform::Notification &notification, int savedCode)
{
    // There are three ways out: a saved name ends the sheet with savedCode, a failed save with the
    // folder still there leaves the sheet up under an alert, and a failed save with the folder
    // gone ends it with NameNotSaved.
    TVKLibraryNameWindowController *sheet = ownSheet(notification);
    if (!sheet) {
        return;
    }
    TVKLibraryWindowController *controller = libraryWindowController();
    // The sheet posts the name trimmed, and only while its button is enabled, so it is not empty
    // here.
    const QString name = notification.userInfo.value(u"name"_s).toString();
    platform::Error error;
    const bool saved = controller->libraryInfoFileFacade()->setName(name, &error);
    if (!saved) {
        QLM_ERROR(u"Unable to save name '"_s + name + u"' into library.\nURL: "_s
                  + TVKLibraryNameHelper::lastKnownUrl(controller) + u"\nError: "_s
                  + error.description());
        // The folder is there: the disk or the file said no. The sheet stays with the name as
        // typed, to be confirmed again or cancelled; only a library that is gone ends it.
        if (controller->checkLibraryFolderExistence()) {
            AlertCustom::Failure failure;
            failure.message = u"The name %1 could not be saved."_s.arg(AlertCustom::quoted(name));
            failure.error = error;
            failure.subject = u"library's information file"_s;
            failure.advice = u"Try again once the library can be written, or cancel."_s;
            // Attached to the name sheet and not to the library window, as the user goes back to
            // the sheet afterwards. The answer changes nothing, so the callback is empty.
            platform::Alerts::beginSheet(AlertCustom::rawFailureAlert(failure), sheet, [](int) {});
            return;
        }
    }
    Sheet::end(controller->window(), saved ? savedCode : TVKLibraryNameHelper::NameNotSaved);
}
