#include "storage/widgets/YUpRect.h"

#include <ostream>

YUpRect YUpRect::fromYDown(const QRectF &rect, const QRectF &reference)
{
    // The y-down bottom edge of `rect` is y + height; its distance above the reference's bottom
    // edge is its y-up origin.
    const double referenceBottom = reference.y() + reference.height();
    return {rect.x(), referenceBottom - (rect.y() + rect.height()), rect.width(), rect.height()};
}

QRectF YUpRect::toYDown(const QRectF &reference) const
{
    const double referenceBottom = reference.y() + reference.height();
    return {x, referenceBottom - maxY(), width, height};
}

void PrintTo(const YUpRect &rect, std::ostream *os)
{
    *os << '{' << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << '}';
}
