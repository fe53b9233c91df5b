#pragma once

#include "app/welcome/WelcomeWindowMovingLabel.h"

// The welcome window's text: a drag on it moves the window.
class TVKWelcomeToTamselWindowViewTextView final : public WelcomeWindowMovingLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKWelcomeToTamselWindowViewTextView)

public:
    explicit TVKWelcomeToTamselWindowViewTextView(QWidget *parent = nullptr);
    ~TVKWelcomeToTamselWindowViewTextView() override;
};
