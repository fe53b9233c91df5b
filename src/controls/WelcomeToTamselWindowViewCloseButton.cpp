/*
 * Gives QLMImageButton the picture and the two darkening strengths with which this close button is
 * drawn.
 */
#include "controls/WelcomeToTamselWindowViewCloseButton.h"

#include "platform/Log.h"

WelcomeToTamselWindowViewCloseButton::WelcomeToTamselWindowViewCloseButton(QWidget *parent)
    : QLMImageButton(parent)
{
}

WelcomeToTamselWindowViewCloseButton::~WelcomeToTamselWindowViewCloseButton() = default;

QLMImageButtonImageData WelcomeToTamselWindowViewCloseButton::imageData() const
{
    QLMImageButtonImageData data;
    data.image = imageNamed(QStringLiteral("close"));
    // The image is looked up by name, so a missing "close" resource shows up only here, when the
    // data is requested.
    qlm_assert(!data.image.isNull(), QStringLiteral("image expected"));
    data.mouseOverBlackAlpha = 0.1;
    data.mousePressedBlackAlpha = 0.3;
    return data;
}
