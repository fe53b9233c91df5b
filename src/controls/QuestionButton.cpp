/*
 * Supplies the look of a help button, from which the base class builds its images and size hint.
 */
#include "controls/QuestionButton.h"

#include "platform/Log.h"

QuestionButton::QuestionButton(QWidget *parent) : QLMImageButton(parent) { }

QuestionButton::~QuestionButton() = default;

QLMImageButtonImageData QuestionButton::imageData() const
{
    QLMImageButtonImageData data;
    // Rendered anew on each call, at the button's current pixel ratio.
    data.image = imageNamed(QStringLiteral("question"));
    qlm_assert(!data.image.isNull(), QStringLiteral("image expected"));
    data.mouseOverBlackAlpha = 0.1;
    data.mousePressedBlackAlpha = 0.3;
    return data;
}
