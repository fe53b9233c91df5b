/*
 * Paints the window's backdrop and turns pointer crossings into the window's mouse-over posts.
 * Both need the welcome window as the top-level widget; under another one nothing is painted or
 * posted. The shape comes from the window, so the outline has one source.
 */
#include "app/welcome/TVKWelcomeToTamselWindowContentView.h"

#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "app/welcome/WelcomeWindowDrag.h"

#include <QPainter>

TVKWelcomeToTamselWindowContentView::TVKWelcomeToTamselWindowContentView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("contentView"));
    WelcomeWindowDrag::enable(this);
}

TVKWelcomeToTamselWindowContentView::~TVKWelcomeToTamselWindowContentView() = default;

void TVKWelcomeToTamselWindowContentView::paintEvent(QPaintEvent *)
{
    auto *window = qobject_cast<TVKWelcomeToTamselWindow *>(this->window());
    if (!window) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode overwrites pixels including their alpha; under SourceOver, filling with
    // transparent would leave the old ones in place.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The path is in window coordinates, so it is shifted back by this view's offset in the
    // window.
    painter.fillPath(window->backgroundPath().translated(-mapTo(window, QPoint(0, 0))), Qt::white);
}

// Qt sends no leave event when the pointer moves on to a child widget, so the state stays "over"
// above the shown view.
void TVKWelcomeToTamselWindowContentView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (auto *window = qobject_cast<TVKWelcomeToTamselWindow *>(this->window())) {
        window->postMouseIsOverNotification(true);
    }
}

void TVKWelcomeToTamselWindowContentView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // The content view covers the whole window: leaving it is leaving the window, also for
    // another application's window.
    if (auto *window = qobject_cast<TVKWelcomeToTamselWindow *>(this->window())) {
        window->postMouseIsOverNotification(false);
    }
}
