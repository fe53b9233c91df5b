#pragma once

#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionSlider>

// The sidebar's vertical scroll bar: a QScrollBar that keeps its last painting. The sidebar is
// painted whole whenever its window is (a resize, an expose, a render of the window), and the
// style's scroll bar, a tall gradient, cost more than all the rows it scrolls. While the pointer
// is elsewhere and no mouse button is held, the bar looks as its option says (Qt paints the
// hovered and pressed parts from state of its own), so that painting is kept under the option
// and the pixel ratio and painted again whenever one of them changes. Hovered, while a button is
// held, and with a style whose bars fade out, it is painted by QScrollBar itself. Main thread
// only.
class TVKSidebarScrollBar final : public QScrollBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSidebarScrollBar)

public:
    explicit TVKSidebarScrollBar(QWidget *parent = nullptr);
    ~TVKSidebarScrollBar() override;

    // How often the kept painting was used, for tests.
    int reusedPaintings() const { return m_reused; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool matchesKeptOption(const QStyleOptionSlider &option, qreal ratio) const;

    QPixmap m_kept;
    QStyleOptionSlider m_keptOption;
    qint64 m_keptPalette = 0;
    const void *m_keptStyle = nullptr;
    int m_reused = 0;
};
