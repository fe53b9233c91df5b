#pragma once

#include "controls/QLMImageButton.h"

// A help button placed in interface files; its click (default click name) opens the
// explanation of the pane that holds it.
class QuestionButton final : public QLMImageButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuestionButton)

public:
    explicit QuestionButton(QWidget *parent = nullptr);
    ~QuestionButton() override;

    // Image "question", darkened by black at 0.1 under the pointer and 0.3 when pressed,
    // always fully opaque.
    QLMImageButtonImageData imageData() const override;
};
