#pragma once

#include "companion/TVKNotificationObserver.h"

#include <QPointer>

class TVKAttributesPaneViewController;

// Commits the value of an attributes-inspector field when its editing ends
// ("NSControlTextDidEndEditingNotification" with the field as object); fields of other panes and
// windows are not this pane's and are left alone.
class TVKAttributesPaneNotificationObserver final : public TVKNotificationObserver
{
public:
    explicit TVKAttributesPaneNotificationObserver(
        TVKAttributesPaneViewController *attributesPaneViewController);
    ~TVKAttributesPaneNotificationObserver() override;

private:
    QPointer<TVKAttributesPaneViewController> m_attributesPaneViewController;
};
