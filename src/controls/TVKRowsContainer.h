#pragma once

#include "controls/TVKRowRange.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class TVKFullAndIntrinsicHeightView;

// The row stack of the editor sheets and the folder-access pane: rows (TVKFullAndIntrinsicHeight
// views) stacked from the top, each as wide as the container and directly below the one before;
// the container is as high as the rows (intrinsicHeight()). Rows are inserted, removed and
// replaced with short animations that post kTVKRowAnimationAnimationFrameNotification for every
// frame, so that the owner can resize its window and scroll along.
//
// Every animated operation blocks: it returns after the last frame, and no event is processed
// meanwhile (see TVKBlockingAnimation), so user input and queued main-thread work that would
// change the stack run only after it. Calling an operation from inside a frame observer is a
// broken invariant ("row stack busy").
//
// Ownership: the container owns its rows (they become its children). A row that leaves it is
// hidden and deleted later, never at once, because rows usually leave from inside a click on one
// of their own buttons; a row put back before then is kept. Owners keep rows through QPointer.
//
// Main thread only.
class TVKRowsContainer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKRowsContainer)

public:
    explicit TVKRowsContainer(QWidget *parent = nullptr);
    ~TVKRowsContainer() override;

    // Top to bottom.
    const QList<TVKFullAndIntrinsicHeightView *> &rows() const { return m_rows; }

    // Replaces all rows at once, each fully open, without animation.
    void resetWithRows(const QList<TVKFullAndIntrinsicHeightView *> &rows);
    // Cross-fades the only row, which must be fully open and opaque, into `row`, which must have
    // the same full height.
    void replaceSingleRowWithRow(TVKFullAndIntrinsicHeightView *row);
    // Opens `row` after the row at `afterRowWithIndex` (-1: at the top), fading `fadeOutView`
    // (may be null) out meanwhile.
    void addNewRow(TVKFullAndIntrinsicHeightView *row, qsizetype afterRowWithIndex,
                   QWidget *fadeOutView);
    // Closes and removes the row at `index`, fading `fadeInView` (may be null) in meanwhile.
    void removeRowAtIndex(qsizetype index, QWidget *fadeInView);
    // Opens several rows after `afterRowWithIndex` together, as one range.
    void addNewRows(const QList<TVKFullAndIntrinsicHeightView *> &rows,
                    qsizetype afterRowWithIndex);
    // Closes and removes the rows of `range` together.
    void removeRowsInRange(const TVKRowRange &range);

    // The sum of the rows' current heights.
    double intrinsicHeight() const;

    // The length of each animation, 0.1 s unless changed (tests shorten it).
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }

    // The device pixels per point that intermediate row heights are aligned to; 0 (the default)
    // takes the ratio of the container's screen. Tests set fractional scales through it, since
    // QT_SCALE_FACTOR holds for the whole process.
    double alignmentDevicePixelRatio() const { return m_alignmentDevicePixelRatio; }
    void setAlignmentDevicePixelRatio(double ratio) { m_alignmentDevicePixelRatio = ratio; }
    // `height` aligned to whole device pixels (to the nearest).
    double alignedHeight(double height) const;

    // Whether an animated operation is running.
    bool isAnimating() const { return m_busy; }

    // Stacks the rows: full width, the first at the top, each directly below the one before.
    void updateConstraints();
    // The rows' heights changed: new size hint, the stack and its enclosing layouts laid out at
    // once (the animations call it for every frame).
    void layOutAfterHeightChangeNow();
    // Paints the container's window at once, after the layouts that are due (an animation frame
    // cannot wait for the event loop).
    void displayNow();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class BusyScope;
    class ScrollerScope;

    void adoptRow(TVKFullAndIntrinsicHeightView *row);
    void releaseRow(TVKFullAndIntrinsicHeightView *row);
    QList<QWidget *> subviews() const;

    QList<TVKFullAndIntrinsicHeightView *> m_rows;
    // The row fading in over the only row during replaceSingleRowWithRow(); it joins the rows
    // only when the fade has ended, so that the stack's height stays that of one row.
    QPointer<TVKFullAndIntrinsicHeightView> m_incomingRow;
    double m_animationDuration = 0.1;
    double m_alignmentDevicePixelRatio = 0.0;
    bool m_busy = false;
};
