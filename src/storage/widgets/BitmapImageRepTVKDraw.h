#pragma once

#include <QImage>

#include <functional>

class QPainter;

namespace BitmapImageRepTVKDraw {

// A new bitmap of pixelWidth × pixelHeight pixels drawn by `drawingBlock`: 8 bits per sample,
// four samples with alpha, 32 bits per pixel, 4 × width bytes per row, premultiplied
// (QImage::Format_ARGB32_Premultiplied), sRGB, starting fully transparent. The painter draws in
// pixels; flipped, its origin is the top-left corner and y grows downwards (Qt's own way), not
// flipped, its origin is the bottom-left corner and y grows upwards, as the original's unflipped
// contexts are (text and images drawn that way come out upside down, so callers that draw them
// ask for a flipped painter). The painter's state is saved around the callback and the painter is
// ended afterwards, which flushes every stroke into the bitmap. A width or height that is not
// positive is a broken invariant ("nonzero width and height expected").
QImage bitmapImageRepOfPixelWidth(int pixelWidth, int pixelHeight, bool flippedGraphicsContext,
                                  const std::function<void(QPainter &painter)> &drawingBlock);

} // namespace BitmapImageRepTVKDraw
