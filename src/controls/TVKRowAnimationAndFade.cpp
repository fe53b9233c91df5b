/*
 * Adds a fade to a row animation, both driven by the same progress. Each frame first goes through
 * the row animation, which sets the heights, posts its notification and displays the container,
 * and then changes the fade view's alpha. The starting alpha is not checked here.
 */
#include "controls/TVKRowAnimationAndFade.h"

#include "controls/WidgetAlpha.h"
#include "platform/Log.h"

#include <QWidget>

TVKRowAnimationAndFade::TVKRowAnimationAndFade(double duration,
                                               const QList<TVKFullAndIntrinsicHeightView *> &rows,
                                               const QList<TVKRowRange> &rowsToResize,
                                               quint64 animationType, QWidget *fadeView,
                                               quint64 inOrOut)
    : TVKRowAnimation(duration, rows, rowsToResize, animationType)
    , m_view(fadeView)
    , m_inOrOut(inOrOut)
{
}

TVKRowAnimationAndFade::~TVKRowAnimationAndFade() = default;

void TVKRowAnimationAndFade::setCurrentProgress(double progress)
{
    // Must come first: it stores the clamped progress that currentValue() returns below.
    TVKRowAnimation::setCurrentProgress(progress);
    // Without a fade view, or once it is deleted, the rows still animate.
    if (!m_view) {
        return;
    }
    const double value = currentValue();
    switch (m_inOrOut) {
    case 0:
        WidgetAlpha::setAlphaValue(m_view, value);
        break;
    case 1:
        WidgetAlpha::setAlphaValue(m_view, 1.0 - value);
        break;
    default:
        qlm_assert(false, QStringLiteral("invalid fade type"));
    }
    // The row frame has painted the window already; only the fade view changed since.
    m_view->repaint();
}
