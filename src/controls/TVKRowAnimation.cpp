#include "controls/TVKRowAnimation.h"

#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowsContainer.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <algorithm>

const QString kTVKRowAnimationAnimationFrameNotification
    = QStringLiteral("kTVKRowAnimationAnimationFrameNotification");

TVKRowAnimation::TVKRowAnimation(double duration,
                                 const QList<TVKFullAndIntrinsicHeightView *> &rows,
                                 const QList<TVKRowRange> &rowsToResize, quint64 animationType)
    : TVKBlockingAnimation(duration)
    , m_rows(rows)
    , m_ranges(rowsToResize)
    , m_animationType(animationType)
{
    if (!rows.isEmpty()) {
        m_superview = qobject_cast<TVKRowsContainer *>(rows.last()->parentWidget());
    }
    qlm_assert(m_superview, QStringLiteral("invalid class"));
    for (const TVKRowRange &range : m_ranges) {
        qlm_assert(range.location >= 0 && range.length >= 0 && range.end() <= rows.size(),
                   QStringLiteral("range inside the rows expected"));
    }
}

TVKRowAnimation::~TVKRowAnimation() = default;

void TVKRowAnimation::setCurrentProgress(double progress)
{
    TVKBlockingAnimation::setCurrentProgress(progress);
    const double value = currentValue();
    // Only the heights of the rows that move are aligned to device pixels, so that their edges
    // step in whole pixels. A row that stands still (outside the ranges, or not yet opening or
    // closing) keeps its exact height: aligned one by one, ten 30-point rows measure 304 at a
    // scale of 1.25, and a window that follows the stack would jump by 4 points at the first
    // frame and back at the last. An aligned height never passes the row's full height. The end
    // heights are exact too: later steps compare a row's height with its full height, and at
    // 1.25 a 35-point row would otherwise end at 35.2.
    const bool lastFrame = currentProgress() >= 1.0;
    QVariantList rowHeights;
    rowHeights.reserve(m_rows.size());
    for (TVKFullAndIntrinsicHeightView *row : m_rows) {
        const double height = lastFrame ? endHeightOfRow(row) : frameHeightOfRow(row, value);
        row->setIntrinsicHeight(height);
        rowHeights.append(height);
    }
    m_superview->layOutAfterHeightChangeNow();

    QVariantList ranges;
    for (const TVKRowRange &range : m_ranges) {
        ranges.append(range.toVariant());
    }
    const QVariantMap userInfo{{QStringLiteral("animationType"), qint64(m_animationType)},
                               {QStringLiteral("ranges"), ranges},
                               {QStringLiteral("rowHeights"), rowHeights}};
    platform::NotificationCenter::defaultCenter()->post(
        kTVKRowAnimationAnimationFrameNotification, static_cast<QObject *>(m_superview), userInfo);
    m_superview->displayNow();
}

std::optional<qsizetype> TVKRowAnimation::rangeOfRow(qsizetype rowIndex) const
{
    for (qsizetype i = 0; i < m_ranges.size(); ++i) {
        if (m_ranges.at(i).contains(rowIndex)) {
            return i;
        }
    }
    return std::nullopt;
}

double TVKRowAnimation::heightOfRow(const TVKFullAndIntrinsicHeightView *row, double progress) const
{
    const qsizetype index = m_rows.indexOf(row);
    qlm_assert(index >= 0, QStringLiteral("row should be found"));
    const double fullHeight = row->fullHeight();
    qlm_assert(fullHeight > 0, QStringLiteral("positive full height expected"));
    const std::optional<qsizetype> rangeIndex = rangeOfRow(index);
    if (!rangeIndex) {
        return fullHeight;
    }
    const TVKRowRange range = m_ranges.at(*rangeIndex);
    double total = 0.0;
    double before = 0.0;
    double after = 0.0;
    for (qsizetype i = range.location; i < range.end(); ++i) {
        const double height = m_rows.at(i)->fullHeight();
        total += height;
        if (i < index) {
            before += height;
        } else if (i > index) {
            after += height;
        }
    }
    const double done = progress * total;
    switch (m_animationType) {
    case 0:
        return done <= before ? fullHeight : std::max(0.0, fullHeight - (done - before));
    case 1:
        return done <= after ? 0.0 : std::min(fullHeight, done - after);
    default:
        qlm_assert(false, QStringLiteral("invalid animation type"));
    }
    return fullHeight;
}

double TVKRowAnimation::frameHeightOfRow(const TVKFullAndIntrinsicHeightView *row,
                                         double progress) const
{
    const double height = heightOfRow(row, progress);
    const double fullHeight = row->fullHeight();
    if (height <= 0.0 || height >= fullHeight) {
        return height;
    }
    return std::clamp(m_superview->alignedHeight(height), 0.0, fullHeight);
}

double TVKRowAnimation::endHeightOfRow(const TVKFullAndIntrinsicHeightView *row) const
{
    const qsizetype index = m_rows.indexOf(row);
    qlm_assert(index >= 0, QStringLiteral("row should be found"));
    qlm_assert(row->fullHeight() > 0, QStringLiteral("positive full height expected"));
    if (!rangeOfRow(index)) {
        return row->fullHeight();
    }
    switch (m_animationType) {
    case 0:
        return 0.0;
    case 1:
        return row->fullHeight();
    default:
        qlm_assert(false, QStringLiteral("invalid animation type"));
    }
    return row->fullHeight();
}
