#pragma once

#include <QPointF>

#include <cmath>

// A point with vector arithmetic, for the count badge's outline. Like the badge's geometry it is
// y-up; the badge converts to Qt's y-down coordinates only where it paints.
struct QLMPoint
{
    double x = 0.0;
    double y = 0.0;

    constexpr QLMPoint() = default;
    constexpr QLMPoint(double x, double y) : x(x), y(y) { }

    QPointF toPointF() const { return QPointF(x, y); }

    QLMPoint operator+(const QLMPoint &other) const { return {x + other.x, y + other.y}; }
    QLMPoint operator-(const QLMPoint &other) const { return {x - other.x, y - other.y}; }
    QLMPoint operator-() const { return {-x, -y}; }
    QLMPoint &operator+=(const QLMPoint &other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    QLMPoint &operator-=(const QLMPoint &other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    bool operator==(const QLMPoint &other) const = default;

    // Counter-clockwise by `angle` radians.
    QLMPoint rotated(double angle) const
    {
        return {x * std::cos(angle) - y * std::sin(angle),
                x * std::sin(angle) + y * std::cos(angle)};
    }
    double length() const { return std::sqrt(x * x + y * y); }
};

inline QLMPoint operator*(double factor, const QLMPoint &point)
{
    return {factor * point.x, factor * point.y};
}
