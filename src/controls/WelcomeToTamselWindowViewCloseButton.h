#pragma once

#include "controls/QLMImageButton.h"

// The close button of the welcome window; its click (default click name) closes that window.
class WelcomeToTamselWindowViewCloseButton final : public QLMImageButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeToTamselWindowViewCloseButton)

public:
    explicit WelcomeToTamselWindowViewCloseButton(QWidget *parent = nullptr);
    ~WelcomeToTamselWindowViewCloseButton() override;

    // Image "close", darkened by black at 0.1 under the pointer and 0.3 when pressed, always
    // fully opaque.
    QLMImageButtonImageData imageData() const override;
};
