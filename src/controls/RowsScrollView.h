#pragma once

namespace platform {
struct Notification;
}
class QScrollArea;
class TVKRowsContainer;

// How a scroll view that shows a rows container follows the container's animations. Main thread
// only.
namespace RowsScrollView {

// Scrolls `scrollView`, which shows `rowsContainer`, to the container's last row.
void scrollToBottom(QScrollArea *scrollView, const TVKRowsContainer *rowsContainer);

// On a frame of rows opening (kTVKRowAnimationAnimationFrameNotification with animation type 1)
// while the rows do not fit, scrolls to the last row, so that a row being added is in view.
void followAnimationFrame(const platform::Notification &frame, QScrollArea *scrollView,
                          const TVKRowsContainer *rowsContainer);

} // namespace RowsScrollView
