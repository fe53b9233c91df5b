/*
 * Runs the right pane's toggle as one animation at a time. toolsButtonClicked starts the arrow
 * button's fade, sets m_animating and hands animationEnded to the split view as its completion.
 * animationEnded clears the flag, brings the arrow button in line with the pane and saves the new
 * state. Before an expansion the pane's width is read from the preferences; a collapse needs no
 * such value.
 */
#include "library/inner/TVKInnerLibraryToolsButtonNotificationObserver.h"

#include "controls/LibraryBottomBarArrowButton.h"
#include "controls/LibraryBottomBarToolsButton.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"
#include "views/TVKInnerLibraryMainSplitView.h"
#include "views/rightpane/TVKRightPaneViewControllerInterface.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

using namespace Qt::StringLiterals;

namespace {

// The arrow button's fade, as long as the pane's animation.
void fadeArrowButton(QWidget *arrow, double from, double to)
{
    // The effect of an earlier fade is reused. Installing a new one would make Qt delete the old
    // effect together with any fade that is still parented to it.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(arrow->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(arrow);
        arrow->setGraphicsEffect(effect);
    }
    // Set before the arrow is shown, so that a fade from 0 to 1 does not begin with a flash of the
    // fully opaque button.
    effect->setOpacity(from);
    arrow->show();
    // The effect owns the animation, which also deletes itself when it stops, so no pointer to it
    // is kept.
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(TVKInnerLibraryMainSplitView::kAnimationDurationMilliseconds);
    fade->setStartValue(from);
    fade->setEndValue(to);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

TVKInnerLibraryToolsButtonNotificationObserver::TVKInnerLibraryToolsButtonNotificationObserver(
    TVKInnerLibraryViewController *innerLibraryViewController)
    : TVKInnerLibraryNotificationObserver(innerLibraryViewController)
{
    // Every library window has a tools button: from any object, this window's checked below.
    observe(
        LibraryBottomBarToolsButton::clickedNotificationName(),
        [this](const platform::Notification &notification) { toolsButtonClicked(notification); });
}

TVKInnerLibraryToolsButtonNotificationObserver::~TVKInnerLibraryToolsButtonNotificationObserver()
    = default;

void TVKInnerLibraryToolsButtonNotificationObserver::toolsButtonClicked(
    const platform::Notification &notification)
{
    auto *button = qobject_cast<LibraryBottomBarToolsButton *>(notification.sender.data());
    QLM_ASSERT(button, u"invalid class"_s);
    TVKInnerLibraryViewController *controller = innerLibraryViewController();
    if (!controller || !controller->view() || button->window() != controller->view()->window()) {
        return;
    }
    if (m_animating) {
        return;
    }
    auto *view = qobject_cast<TVKInnerLibraryMainSplitView *>(controller->view());
    QLM_ASSERT(view, u"invalid class"_s);
    TVKLibraryWindowController *windowController = controller->libraryWindowController();
    TVKInnerLibraryPreferencesHelper *preferences = controller->innerLibraryPreferencesHelper();
    if (!windowController || !preferences) {
        return;
    }
    QWidget *arrow = windowController->bottomRightArrowButton();

    if (view->rightViewIsCollapsed()) {
        std::optional<double> width;
        platform::Error error;
        // A width that was never stored is a success with an empty optional and leads to
        // kDefaultRightViewWidth, 180. A failed read returns before the fade starts and the flag
        // is set, so the pane stays collapsed and the next click tries again.
        if (!preferences->mainSplitViewRightViewWidth(&width, &error)) {
            QLM_ERROR(u"Unable to obtain right view width. Error: "_s + error.description());
            AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
                controller->libraryName(), error, ErrorCustom::Access::Read));
            return;
        }
        if (arrow) {
            fadeArrowButton(arrow, 0, 1);
        }
        // Set before the call. Should the split view run its completion at once, the flag is
        // cleared after being set; in the other order it would stay set and block later clicks.
        m_animating = true;
        view->expandRightViewToWidth(width.value_or(kDefaultRightViewWidth),
                                     [this] { animationEnded(false); });
        return;
    }

    if (arrow) {
        fadeArrowButton(arrow, 1, 0);
    }
    // A field of the right pane being edited would go on editing out of sight.
    const QWidget *rightView = controller->rightPaneViewController()
        ? controller->rightPaneViewController()->view()
        : nullptr;
    if (QWidget *window = button->window(); window && rightView) {
        // Only focus inside the right pane is taken away. A focus in the item list, for example,
        // stays where it is.
        if (QWidget *focus = QApplication::focusWidget();
            focus && focus->window() == window && rightView->isAncestorOf(focus)) {
            focus->clearFocus();
            window->setFocus();
        }
    }
    m_animating = true;
    view->collapseRightViewWithEndBlock([this] { animationEnded(true); });
}

void TVKInnerLibraryToolsButtonNotificationObserver::animationEnded(bool collapsed)
{
    // Cleared whatever the save's outcome: one failed write must not leave the toggle dead for
    // the rest of the window's life.
    m_animating = false;
    TVKInnerLibraryViewController *controller = innerLibraryViewController();
    if (!controller) {
        return;
    }
    // After a fade to 0 the arrow is invisible but still a shown widget. This call hides it for
    // good, or keeps it shown after an expansion, going by the pane's actual state.
    controller->setHiddenStatusOfBottomBarArrowButtonAccordingToTheCollapsedStatusOfRightPane();
    TVKInnerLibraryPreferencesHelper *preferences = controller->innerLibraryPreferencesHelper();
    platform::Error error;
    // Comes last because a failure ends in a modal alert; by then the flag and the arrow button
    // are already settled.
    if (preferences && !preferences->setMainSplitViewRightViewIsCollapsed(collapsed, &error)) {
        QLM_ERROR(u"Unable to save right view is collapsed. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
            controller->libraryName(), error, ErrorCustom::Access::Write));
    }
}
