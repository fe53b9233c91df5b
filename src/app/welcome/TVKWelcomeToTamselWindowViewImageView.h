#pragma once

#include "app/welcome/WelcomeWindowMovingLabel.h"

// The welcome window's picture: a drag on it moves the window.
class TVKWelcomeToTamselWindowViewImageView final : public WelcomeWindowMovingLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKWelcomeToTamselWindowViewImageView)

public:
    explicit TVKWelcomeToTamselWindowViewImageView(QWidget *parent = nullptr);
    ~TVKWelcomeToTamselWindowViewImageView() override;
};
