#pragma once

#include <QHeaderView>
#include <QSet>

class QStyleOptionHeader;
class TVKKvProgressIndicator;
class TVKListTableView;

// The item list's column header. Each section is painted by a TVKListTableHeaderCell; when every
// column is hidden, the header's top line is repainted across its width in the colour sampled
// from an offscreen rendering of the empty header. It keeps each section's state (on while the
// mouse is pressed on it) and tells the table while the user drags a column
// (someTableColumnIsBeingDragged). Main thread only.
class TVKListTableHeaderView final : public QHeaderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListTableHeaderView)

public:
    explicit TVKListTableHeaderView(TVKListTableView *tableView);
    ~TVKListTableHeaderView() override;

    // The table this header belongs to (its parent), or null.
    TVKListTableView *listTableView() const;

    // A section's state: on (true) while the mouse is pressed on it.
    bool stateOfSection(int logicalIndex) const { return m_sectionsOn.contains(logicalIndex); }
    void setStateOfSection(int logicalIndex, bool on);

    // The style option Qt's own painting gives the section.
    void styleOptionForSection(QStyleOptionHeader *option, int logicalIndex) const;

    // While the list sorts in the background: a small turning indicator in the section that
    // shows the sort indicator, left of its arrow.
    void setShowsWorkUnderWay(bool shows);
    bool showsWorkUnderWay() const { return m_workIndicator != nullptr; }
    // The indicator while it shows (for tests), or null.
    TVKKvProgressIndicator *workIndicator() const { return m_workIndicator; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Whether `x` (viewport) lies on a divider, where a press resizes rather than moves.
    bool isOnDivider(int x) const;
    void endPress();
    // Puts the work indicator into the sorted section as it is now laid out and scrolled.
    void placeWorkIndicator();

    QSet<int> m_sectionsOn;
    int m_pressedSection = -1;
    QPoint m_pressPosition;
    TVKKvProgressIndicator *m_workIndicator = nullptr;
};
