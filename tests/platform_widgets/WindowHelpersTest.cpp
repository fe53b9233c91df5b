/*
 * Checks the two window helpers on one widget: centring is measured once the window is exposed,
 * and a release must hide the window at once but delete it only through a deferred-delete event.
 */
#include "platform/widgets/WindowHelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>

TEST(WindowHelpers, CentresOnTheVisibleAreaAndReleasesAfterTheCurrentEvent)
{
    QPointer<QWidget> window = new QWidget;
    window->resize(300, 200);
    platform::widgets::centerWindow(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The window frame that the platform adds on showing moves the centre by its margins.
    const QRect visible = window->screen()->availableGeometry();
    EXPECT_LE((window->frameGeometry().center() - visible.center()).manhattanLength(), 10);

    platform::widgets::releaseWindowLater(window);
    EXPECT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    // No event loop runs after the release, so the pending deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    platform::widgets::releaseWindowLater(nullptr);
    platform::widgets::centerWindow(nullptr);
}
