/*
 * Writes a widget's picture into the test output folder and copies matching notifications into a
 * list for tests to inspect.
 */
#include "ControlsTestSupport.h"

#include "support/TestSupport.h"

#include <QPixmap>

namespace controlstest {

bool saveRendering(QWidget *widget, const QString &name)
{
    return widget->grab().save(testsupport::outputFolder() + u"/" + name + u".png");
}

// The callback holds this recorder's address, so it must not move while registered.
NotificationRecorder::NotificationRecorder(const QString &name, const void *object)
    : m_token(platform::NotificationCenter::defaultCenter()->addObserver(
        name, object, platform::NotificationQueue::Main,
        [this](const platform::Notification &notification) {
            notifications.push_back(notification);
        }))
{
}

} // namespace controlstest
