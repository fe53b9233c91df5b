#pragma once

#include "platform/NotificationCenter.h"

#include <QObject>
#include <QPointer>

#include <memory>

class TVKWelcomeToTamselWindow;
class TVKWelcomeToTamselWindowViewController;

// One shown welcome window: builds the window around a new view controller's view, centres it,
// and closes it when the view controller asks (a custom button inside the content was clicked).
class TVKWelcomeToTamselController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKWelcomeToTamselController)

public:
    TVKWelcomeToTamselController();
    ~TVKWelcomeToTamselController() override;

    TVKWelcomeToTamselWindow *window() const { return m_window; }
    TVKWelcomeToTamselWindowViewController *viewController() const
    {
        return m_viewController.get();
    }

private:
    std::unique_ptr<TVKWelcomeToTamselWindowViewController> m_viewController;
    QPointer<TVKWelcomeToTamselWindow> m_window;
    platform::NotificationToken m_obs;
};
