#pragma once

class QWidget;

// The opacity of a widget and its children (the alpha value of the row stack's fades), kept in
// a QGraphicsOpacityEffect while it is below 1. A widget without that effect is opaque.
namespace WidgetAlpha {

double alphaValue(const QWidget *widget);
// Clamped to 0..1. At 1 the effect is removed, so an opaque widget paints directly again.
void setAlphaValue(QWidget *widget, double alpha);

} // namespace WidgetAlpha
