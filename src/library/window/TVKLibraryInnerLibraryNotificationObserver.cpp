#include "library/window/TVKLibraryInnerLibraryNotificationObserver.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/window/TVKLibraryWindowController.h"
#include "views/list/TVKBottomBarCountLabel.h"

using namespace Qt::StringLiterals;

TVKLibraryInnerLibraryNotificationObserver::TVKLibraryInnerLibraryNotificationObserver(
    TVKLibraryWindowController *owner)
    : TVKLibraryNotificationObserver(owner)
{
    // From any object: the inner controller is made after this observer, when the window first
    // becomes main, and may be made again; the sender is checked when the count arrives.
    observeObject(kTVKInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification, nullptr,
                  [this](const platform::Notification &notification) {
                      TVKLibraryWindowController *controller = libraryWindowController();
                      if (!controller) {
                          return;
                      }
                      const QObject *inner = controller->innerLibraryViewController();
                      if (!inner || notification.object != inner) {
                          return;
                      }
                      if (TVKBottomBarCountLabel *label = controller->bottomBarCountLabel()) {
                          label->setTotalCount(
                              notification.userInfo.value(u"totalCount"_s).toULongLong(),
                              notification.userInfo.value(u"selectionCount"_s).toULongLong());
                      }
                  });
}

TVKLibraryInnerLibraryNotificationObserver::~TVKLibraryInnerLibraryNotificationObserver() = default;
