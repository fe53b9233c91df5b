#pragma once

#include "companion/TVKNotificationObserver.h"

#include <QPointer>

class TVKSmartListSheetWindowController;

// The smart-list sheet's observers. Each listens to every sender and acts only on notifications
// from its own sheet's window, since several library windows may show a smart-list sheet at
// once; a handler that finds its sheet gone does nothing.
class TVKSmartListSheetNotificationObserver : public TVKNotificationObserver
{
public:
    explicit TVKSmartListSheetNotificationObserver(
        TVKSmartListSheetWindowController *smartListSheetWindowController);
    ~TVKSmartListSheetNotificationObserver() override;

    TVKSmartListSheetWindowController *smartListSheetWindowController() const
    {
        return m_smartListSheetWindowController;
    }

private:
    QPointer<TVKSmartListSheetWindowController> m_smartListSheetWindowController;
};

// The rows' plus, dots and minus buttons.
class TVKSmartListSheetButtonNotificationObserver final
    : public TVKSmartListSheetNotificationObserver
{
public:
    explicit TVKSmartListSheetButtonNotificationObserver(
        TVKSmartListSheetWindowController *smartListSheetWindowController);
};

// The row stack's animation frames: the sheet follows the rows' height and scrolls to rows that
// open.
class TVKSmartListSheetAnimationNotificationObserver final
    : public TVKSmartListSheetNotificationObserver
{
public:
    explicit TVKSmartListSheetAnimationNotificationObserver(
        TVKSmartListSheetWindowController *smartListSheetWindowController);
};

// Editors and comparison rows whose key view changed: the Tab loop is rebuilt.
class TVKSmartListSheetRowNotificationObserver final : public TVKSmartListSheetNotificationObserver
{
public:
    explicit TVKSmartListSheetRowNotificationObserver(
        TVKSmartListSheetWindowController *smartListSheetWindowController);
};
