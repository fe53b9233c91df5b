/*
 * Moves a scroll area to the end of its rows, on request or on each row-opening frame while the
 * vertical bar shows.
 */
#include "controls/RowsScrollView.h"

#include "controls/TVKRowsContainer.h"
#include "platform/NotificationCenter.h"

#include <QScrollArea>
#include <QScrollBar>

namespace RowsScrollView {

void scrollToBottom(QScrollArea *scrollView, const TVKRowsContainer *rowsContainer)
{
    scrollView->ensureVisible(0, int(rowsContainer->intrinsicHeight()), 0, 0);
    // The height above is cut to whole pixels, so the bar's own maximum settles the final
    // position.
    QScrollBar *bar = scrollView->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void followAnimationFrame(const platform::Notification &frame, QScrollArea *scrollView,
                          const TVKRowsContainer *rowsContainer)
{
    if (frame.userInfo.value(QStringLiteral("animationType")).toLongLong() == 1
        && scrollView->verticalScrollBar()->isVisible()) {
        scrollToBottom(scrollView, rowsContainer);
    }
}

} // namespace RowsScrollView
