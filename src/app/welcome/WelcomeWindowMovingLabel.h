#pragma once

#include <QLabel>

// A label of the welcome window on which a drag with the left button moves the window: the base
// of its text and picture views.
class WelcomeWindowMovingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WelcomeWindowMovingLabel(QWidget *parent = nullptr);
    ~WelcomeWindowMovingLabel() override;

    bool mouseDownCanMoveWindow() const { return true; }
};
