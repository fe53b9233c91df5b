/*
 * Cross-fades two widgets whose alphas add up to 1 in every frame. The constructor checks the
 * starting alphas, 1 and 0, so the first frame does not jump. After that, each progress from the
 * blocking loop sets both alphas and repaints at once, because no paint event is processed between
 * frames.
 */
#include "controls/TVKFadeReplaceAnimation.h"

#include "controls/WidgetAlpha.h"
#include "platform/Log.h"

#include <QWidget>

TVKFadeReplaceAnimation::TVKFadeReplaceAnimation(double duration, QWidget *fadeOutView,
                                                 QWidget *fadeInView)
    : TVKBlockingAnimation(duration), m_fadeOutView(fadeOutView), m_fadeInView(fadeInView)
{
    qlm_assert(fadeOutView && WidgetAlpha::alphaValue(fadeOutView) == 1.0,
               QStringLiteral("fade out view should be opaque"));
    qlm_assert(fadeInView && WidgetAlpha::alphaValue(fadeInView) == 0.0,
               QStringLiteral("fade in view should be transparent"));
}

TVKFadeReplaceAnimation::~TVKFadeReplaceAnimation() = default;

void TVKFadeReplaceAnimation::setCurrentProgress(double progress)
{
    TVKBlockingAnimation::setCurrentProgress(progress);
    const double value = currentValue();
    qlm_assert(value >= 0.0 && value <= 1.0,
               QStringLiteral("current value between 0 and 1 expected"));
    // The guarded pointer turns null if the widget is deleted; the other one still fades.
    if (m_fadeInView) {
        WidgetAlpha::setAlphaValue(m_fadeInView, value);
        m_fadeInView->repaint();
    }
    if (m_fadeOutView) {
        WidgetAlpha::setAlphaValue(m_fadeOutView, 1.0 - value);
        m_fadeOutView->repaint();
    }
}
