#pragma once

#include <QWidget>

// A row of a row stack (TVKRowsContainer): it knows its height when fully open and its current
// height, which the stack animates between 0 (closed) and the full height.
class TVKFullAndIntrinsicHeightView : public QWidget
{
    Q_OBJECT

public:
    explicit TVKFullAndIntrinsicHeightView(QWidget *parent = nullptr);
    ~TVKFullAndIntrinsicHeightView() override;

    // Set once by the row's owner when it makes the row; changes nothing on screen.
    double fullHeight() const { return m_fullHeight; }
    void setFullHeight(double fullHeight) { m_fullHeight = fullHeight; }

    // The current height: 0 when closed, fullHeight() when open. Setting it invalidates the
    // size hint.
    double intrinsicHeight() const { return m_intrinsicHeight; }
    void setIntrinsicHeight(double intrinsicHeight);

    // No width of its own; the height of intrinsicHeight(), rounded up.
    QSize sizeHint() const override;

private:
    double m_fullHeight = 0.0;
    double m_intrinsicHeight = 0.0;
};
