#pragma once

#include "controls/TVKBlockingAnimation.h"

#include <QPointer>

class QWidget;

// Cross-fades two views: one fully opaque view out while a fully transparent one fades in.
class TVKFadeReplaceAnimation final : public TVKBlockingAnimation
{
public:
    // The fade-out view must be opaque ("fade out view should be opaque") and the fade-in view
    // transparent ("fade in view should be transparent").
    TVKFadeReplaceAnimation(double duration, QWidget *fadeOutView, QWidget *fadeInView);
    ~TVKFadeReplaceAnimation() override;

    QWidget *fadeOutView() const { return m_fadeOutView; }
    QWidget *fadeInView() const { return m_fadeInView; }

    void setCurrentProgress(double progress) override;

private:
    QPointer<QWidget> m_fadeOutView;
    QPointer<QWidget> m_fadeInView;
};
