#pragma once

#include "platform/NotificationCenter.h"

#include <QString>
#include <QWidget>

#include <vector>

// Fixtures shared by the controls tests.
namespace controlstest {

// Saves a rendering of `widget` as <output folder>/<name>.png for a person to look at; answers
// whether it was written.
bool saveRendering(QWidget *widget, const QString &name);

// Records the notifications of one name while it lives.
class NotificationRecorder
{
public:
    explicit NotificationRecorder(const QString &name, const void *object = nullptr);
    std::vector<platform::Notification> notifications;

private:
    platform::NotificationToken m_token;
};

} // namespace controlstest
