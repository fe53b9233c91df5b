#pragma once

#include "controls/QLMDrawnImage.h"
#include "controls/QLMPoint.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QString>

// Draws a number in a small red badge with a serrated outline: two semicircles edged with
// equilateral triangles, joined, when the number is too wide for a plain serrated circle, by a
// straight middle section edged with the same triangles above and below; a soft dark shadow and
// the number in white. A second operation composes an image with such a badge (the drag image
// of several rows of the item list).
//
// The geometry is y-up (origin at the bottom-left of the badge image), as the outline was
// designed; the drawing converts to Qt's y-down coordinates. The instance holds only its
// constants; the geometry steps are virtual so that a subclass can draw another badge, and the
// composition asks the instance's own badgeImageForCount().
class QLMCountBadge
{
public:
    QLMCountBadge();
    virtual ~QLMCountBadge();
    QLMCountBadge(const QLMCountBadge &) = default;
    QLMCountBadge &operator=(const QLMCountBadge &) = default;

    double circleRadius() const { return m_circleRadius; }
    qint64 trianglesPerSemicircle() const { return m_trianglesPerSemicircle; }
    double allowanceForCountInsideSemicircle() const { return m_allowanceForCountInsideSemicircle; }
    double xMargin() const { return m_xMargin; }
    double yMargin() const { return m_yMargin; }
    double shadowXOffset() const { return m_shadowXOffset; }
    double shadowYOffset() const { return m_shadowYOffset; }
    double shadowBlurRadius() const { return m_shadowBlurRadius; }
    QColor shadowColor() const { return m_shadowColor; }

    // The badge with the count in decimal (a minus sign for a negative count).
    virtual QLMDrawnImage badgeImageForCount(qint64 count) const;
    // `image` centred, with the badge of `badgeCount` whose left edge is `badgeXOffset` and whose
    // vertical centre is `badgeYOffset` from the image's centre (y-up points), the whole moved by
    // the centre offsets inside a canvas of whole points large enough for it and for the badge
    // mirrored about both axes, so the image stays centred.
    virtual QLMDrawnImage wholeImageUsingImage(const QImage &image, qint64 badgeCount,
                                               double badgeXOffset, double badgeYOffset,
                                               double centerXOffset, double centerYOffset) const;

    // Geometry steps (angles in radians; angle 0 is the top of the circle, growing clockwise).
    virtual QLMPoint pointOnCircle(double angle) const;
    // The outer apex of the equilateral triangle on the chord from `angle` to the next step.
    virtual QLMPoint triangleTip(double angle) const;
    // Circle point and tip for each of the N steps of one half, without the half's end point.
    virtual QList<QLMPoint> semicirclePoints(bool right) const;
    virtual QList<QLMPoint> rightSemicirclePoints() const;
    virtual QList<QLMPoint> leftSemicirclePoints() const;
    virtual double triangleSide() const;
    virtual double triangleHeight() const;
    // The largest x of the right half's points, at least 0.
    virtual double semicircleWidth() const;
    // The triangles of the straight middle section needed for a text `textWidth` wide.
    virtual qint64 middleTriangleCount(double textWidth) const;
    virtual QList<QLMPoint> upperMiddlePoints(double textWidth) const;
    virtual QList<QLMPoint> lowerMiddlePoints(double textWidth) const;
    virtual QList<QLMPoint> translatedPoints(const QList<QLMPoint> &points,
                                             const QLMPoint &delta) const;
    // Clockwise: down the right end, along the bottom, up the left end, along the top.
    virtual QList<QLMPoint> badgeOutline(double textWidth) const;
    // The closed outline with round joins, y-up.
    virtual QPainterPath badgePath(double textWidth) const;

    // The size of the badge image for a text `textWidth` wide; not rounded.
    QSizeF badgeSizeForTextWidth(double textWidth) const;
    // The font of the number: bold, 10 points, letters 0.8 points apart.
    static QFont countFont();

private:
    double m_circleRadius = 10.0;
    qint64 m_trianglesPerSemicircle = 11;
    double m_allowanceForCountInsideSemicircle = 4.0;
    double m_xMargin = 2.0;
    double m_yMargin = 3.0;
    double m_shadowXOffset = 1.1;
    double m_shadowYOffset = -1.1;
    double m_shadowBlurRadius = 2.0;
    QColor m_shadowColor = QColor::fromRgbF(0, 0, 0, 0.8f);
};
