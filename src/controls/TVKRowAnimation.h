#pragma once

#include "controls/TVKBlockingAnimation.h"
#include "controls/TVKRowRange.h"

#include <QList>
#include <QString>

#include <optional>

class TVKFullAndIntrinsicHeightView;
class TVKRowsContainer;

// Posted on the default centre for every frame of a row animation, with the rows container as
// object and the user info:
//   "animationType"  qint64: 0 rows closing, 1 rows opening
//   "ranges"         QVariantList of the animated ranges (TVKRowRange::toVariant())
//   "rowHeights"     QVariantList of double: element i is the height of row i for this frame,
//                    for every row of the container
// Observers resize their windows to the container's intrinsicHeight() and scroll along.
extern const QString kTVKRowAnimationAnimationFrameNotification;

// Opens (type 1: 0 to full height) or closes (type 0: full height to 0) the rows of some ranges
// of a rows container frame by frame. The rows of a range open one after the other, the last row
// first, and close one after the other, the first row first.
class TVKRowAnimation : public TVKBlockingAnimation
{
public:
    // `rows` is the container's own list, read live; its last row's parent must be a
    // TVKRowsContainer ("invalid class").
    TVKRowAnimation(double duration, const QList<TVKFullAndIntrinsicHeightView *> &rows,
                    const QList<TVKRowRange> &rowsToResize, quint64 animationType);
    ~TVKRowAnimation() override;

    const QList<TVKRowRange> &ranges() const { return m_ranges; }
    quint64 animationType() const { return m_animationType; }
    TVKRowsContainer *superview() const { return m_superview; }

    // Sets every row's height for the frame (frameHeightOfRow(), or on the last frame the exact
    // end heights), lays the container out at once and posts the frame notification.
    void setCurrentProgress(double progress) override;

    // The index of the first range that holds the row index, or none.
    std::optional<qsizetype> rangeOfRow(qsizetype rowIndex) const;
    // The row's height at `progress` (0 to 1), before the alignment to device pixels.
    double heightOfRow(const TVKFullAndIntrinsicHeightView *row, double progress) const;
    // The row's height in a frame at `progress`: a row between closed and open is aligned to
    // device pixels (never past its full height); a closed or fully open one keeps its exact
    // height.
    double frameHeightOfRow(const TVKFullAndIntrinsicHeightView *row, double progress) const;
    // The row's height when the animation has ended: exactly 0 or its full height.
    double endHeightOfRow(const TVKFullAndIntrinsicHeightView *row) const;

private:
    const QList<TVKFullAndIntrinsicHeightView *> &m_rows;
    QList<TVKRowRange> m_ranges;
    quint64 m_animationType;
    TVKRowsContainer *m_superview = nullptr;
};
