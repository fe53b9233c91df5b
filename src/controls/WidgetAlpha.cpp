/*
 * Reads and sets a widget's opacity through its graphics effect, which is the only place the value
 * is stored.
 */
#include "controls/WidgetAlpha.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <algorithm>

namespace WidgetAlpha {

double alphaValue(const QWidget *widget)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void setAlphaValue(QWidget *widget, double alpha)
{
    alpha = std::clamp(alpha, 0.0, 1.0);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (alpha >= 1.0) {
        if (effect) {
            // Passing null makes Qt delete the installed effect, so `effect` must not be used
            // afterwards.
            widget->setGraphicsEffect(nullptr);
        }
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        // The widget takes ownership of the effect.
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

} // namespace WidgetAlpha
