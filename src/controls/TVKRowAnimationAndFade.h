#pragma once

#include "controls/TVKRowAnimation.h"

#include <QPointer>

class QWidget;

// A row animation that fades one other view at the same time: in (inOrOut 0, alpha 0 to 1) or
// out (inOrOut 1, alpha 1 to 0), such as the plus button of the row that stops or starts being
// the last one.
class TVKRowAnimationAndFade final : public TVKRowAnimation
{
public:
    TVKRowAnimationAndFade(double duration, const QList<TVKFullAndIntrinsicHeightView *> &rows,
                           const QList<TVKRowRange> &rowsToResize, quint64 animationType,
                           QWidget *fadeView, quint64 inOrOut);
    ~TVKRowAnimationAndFade() override;

    QWidget *view() const { return m_view; }
    quint64 inOrOut() const { return m_inOrOut; }

    // The row frame first, then the fade view's alpha, then the fade view repaints.
    void setCurrentProgress(double progress) override;

private:
    QPointer<QWidget> m_view;
    quint64 m_inOrOut;
};
