#pragma once

#include "controls/QLMImageButton.h"

// The image of a bottom-bar button and its offset from the centre (y-up points).
struct LibraryBottomBarButtonImageInfo
{
    QImage image;
    std::optional<QPointF> offset;
};

// The base of the three buttons in the library window's bottom bar: no hover look, pressed
// darkened by black at 0.15, drawn at 0.95 / 0.6 (enabled, in the main window / not) and
// 0.6 / 0.4 (disabled).
class LibraryBottomBarButton : public QLMImageButton
{
    Q_OBJECT

public:
    explicit LibraryBottomBarButton(QWidget *parent = nullptr);
    ~LibraryBottomBarButton() override;

    // The kind's image; the base answers an empty image without offset.
    virtual LibraryBottomBarButtonImageInfo imageInfo() const;

    QLMImageButtonImageData imageData() const override;
};
