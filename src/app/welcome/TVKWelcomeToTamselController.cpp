/*
 * Keeps a welcome window and its view controller together. The view is made first and handed to
 * the window; from then on a close request posted by that view controller closes the window.
 * Destruction undoes this in a fixed order.
 */
#include "app/welcome/TVKWelcomeToTamselController.h"

#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "app/welcome/TVKWelcomeToTamselWindowViewController.h"
#include "platform/widgets/WindowEvents.h"
#include "platform/widgets/WindowHelpers.h"

TVKWelcomeToTamselController::TVKWelcomeToTamselController()
    : m_viewController(std::make_unique<TVKWelcomeToTamselWindowViewController>())
{
    // The view controller follows the window's main state.
    platform::widgets::WindowEvents::install();
    m_window = new TVKWelcomeToTamselWindow(m_viewController->view());
    platform::widgets::centerWindow(m_window);
    QPointer<TVKWelcomeToTamselController> guard(this);
    m_obs = platform::NotificationCenter::defaultCenter()->addObserver(
        kTVKWelcomeToTamselWindowViewControllerRequestingWindowCloseNotification,
        m_viewController.get(), platform::NotificationQueue::Main,
        [guard](const platform::Notification &) {
            if (guard && guard->m_window) {
                platform::widgets::WindowEvents::closeWindow(guard->m_window);
            }
        });
}

TVKWelcomeToTamselController::~TVKWelcomeToTamselController()
{
    // The observer goes before the view controller it is registered on. The window, by now the
    // view's parent, is released last.
    m_obs.reset();
    m_viewController.reset();
    platform::widgets::releaseWindowLater(m_window);
}
