#pragma once

#include <QRectF>

#include <iosfwd>

// A rectangle in y-up screen coordinates, the geometry the window-fitting rules are written in:
// (x, y) is the bottom-left corner, y grows upwards, the top edge is y + height.
//
// Qt's global coordinates grow downwards from the top-left corner of the virtual desktop. The
// conversion pair below flips y about the bottom edge of a reference rectangle, so that y-up 0 is
// that bottom edge; x is the same in both. Any reference gives a consistent y-up system; the
// window helpers (WindowYUpFrame) use the primary screen's geometry, where the original put the
// origin of its screen coordinates, so that a frame kept in the user defaults means the same
// place whichever screen the window was on. The rules only compare y with y and add heights, so
// they do not depend on the reference.
struct YUpRect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }

    // `rect` in Qt's y-down coordinates, flipped about the bottom edge of `reference`.
    static YUpRect fromYDown(const QRectF &rect, const QRectF &reference);
    // The inverse of fromYDown with the same reference.
    QRectF toYDown(const QRectF &reference) const;

    friend bool operator==(const YUpRect &, const YUpRect &) = default;
};

// For test failure messages: "{x, y, width, height}".
void PrintTo(const YUpRect &rect, std::ostream *os);
