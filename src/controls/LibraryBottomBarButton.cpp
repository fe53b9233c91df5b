#include "controls/LibraryBottomBarButton.h"

LibraryBottomBarButton::LibraryBottomBarButton(QWidget *parent) : QLMImageButton(parent) { }

LibraryBottomBarButton::~LibraryBottomBarButton() = default;

LibraryBottomBarButtonImageInfo LibraryBottomBarButton::imageInfo() const
{
    return {};
}

QLMImageButtonImageData LibraryBottomBarButton::imageData() const
{
    const LibraryBottomBarButtonImageInfo info = imageInfo();
    QLMImageButtonImageData data;
    data.image = info.image;
    data.offset = info.offset;
    data.mousePressedBlackAlpha = 0.15;
    data.otherAlphas = QLMImageButtonAlphas{0.95, 0.6, 0.6, 0.4};
    return data;
}
