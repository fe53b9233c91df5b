#include "library/name/TVKLibraryNameNotificationObserver.h"

#include "library/name/TVKLibraryNameHelper.h"
#include "library/name/TVKLibraryNameWindowController.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "platform/widgets/Sheet.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"

#include <QMainWindow>

using namespace Qt::StringLiterals;
namespace Sheet = platform::widgets::Sheet;

TVKLibraryNameNotificationObserver::TVKLibraryNameNotificationObserver(
    TVKLibraryWindowController *libraryWindowController)
    : TVKLibraryNotificationObserver(libraryWindowController)
{
    observeObject(kTVKLibraryNameWindowControllerTentativeNameChangedNotification, nullptr,
                  [this](const platform::Notification &notification) {
                      if (!ownSheet(notification)) {
                          return;
                      }
                      // A rename's title changes only once the name is saved.
                      if (notification.userInfo.value(u"newLibrary"_s).toBool()) {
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
    if (!sheet || notification.object != static_cast<const QObject *>(sheet)
        || Sheet::attachedSheet(controller->window()) != sheet) {
        return nullptr;
    }
    return sheet;
}

void TVKLibraryNameNotificationObserver::saveNameAndEndSheet(
    const platform::Notification &notification, int savedCode)
{
    if (!ownSheet(notification)) {
        return;
    }
    TVKLibraryWindowController *controller = libraryWindowController();
    const QString name = notification.userInfo.value(u"name"_s).toString();
    platform::Error error;
    const bool saved = controller->libraryInfoFileFacade()->setName(name, &error);
    if (!saved) {
        QLM_ERROR(u"Unable to save name '"_s + name + u"' into library.\nURL: "_s
                  + TVKLibraryNameHelper::lastKnownUrl(controller) + u"\nError: "_s
                  + error.description());
    }
    Sheet::end(controller->window(), saved ? savedCode : TVKLibraryNameHelper::NameNotSaved);
}
