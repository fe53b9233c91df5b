#pragma once

#include <QWidget>

// The welcome window's content view: it paints the white rounded background over the window's
// whole frame (clear outside the corners), tells the window when the pointer enters or leaves
// it, and lets a drag on the margin move the window.
class TVKWelcomeToTamselWindowContentView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKWelcomeToTamselWindowContentView)

public:
    explicit TVKWelcomeToTamselWindowContentView(QWidget *parent = nullptr);
    ~TVKWelcomeToTamselWindowContentView() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
