/*
 * Keeps an attribute label's text colour in step with whether its window is the main one. The
 * constructor listens for windows becoming and resigning main, and both those notifications and
 * each showing of the label end in applyProperTextColor(). That method works the colour out anew
 * from the current window, so calling it once too often changes nothing.
 */
#include "views/rightpane/TVKAttributesPaneLabel.h"

#include "platform/Log.h"
#include "platform/widgets/WindowEvents.h"

using namespace Qt::StringLiterals;

namespace WindowEvents = platform::widgets::WindowEvents;

TVKAttributesPaneLabel::TVKAttributesPaneLabel(QWidget *parent) : QLabel(parent)
{
    platform::NotificationCenter *center = platform::NotificationCenter::defaultCenter();
    // window() returns the label itself while it has no parent, so a label outside a window
    // ignores both notifications.
    const auto ownWindowChanged = [this](const platform::Notification &notification) {
        if (notification.object == window() && window() != this) {
            applyProperTextColor();
        }
    };
    m_obs1 = center->addObserver(WindowEvents::kWindowDidBecomeMainNotification, nullptr,
                                 platform::NotificationQueue::Main, ownWindowChanged);
    m_obs2 = center->addObserver(WindowEvents::kWindowDidResignMainNotification, nullptr,
                                 platform::NotificationQueue::Main, ownWindowChanged);
    applyProperTextColor();
}

TVKAttributesPaneLabel::~TVKAttributesPaneLabel()
{
    // Both observers capture this, so they must be removed before the label is gone.
    QLM_ASSERT(m_obs1.isValid() && m_obs2.isValid(), u"observers expected"_s);
    platform::NotificationCenter::defaultCenter()->removeObserver(m_obs1);
    platform::NotificationCenter::defaultCenter()->removeObserver(m_obs2);
}

TVKAttributesPaneLabel *
TVKAttributesPaneLabel::copyLabel(const TVKAttributesPaneLabel *labelTemplate, const QString &text,
                                  QWidget *parent)
{
    auto *label = new TVKAttributesPaneLabel(parent);
    if (labelTemplate) {
        label->setFont(labelTemplate->font());
        label->setPalette(labelTemplate->palette());
        label->setAlignment(labelTemplate->alignment());
        label->setSizePolicy(labelTemplate->sizePolicy());
        label->setTextFormat(labelTemplate->textFormat());
    }
    label->setText(text);
    // The copied palette carries the template's own alpha, so the colour is computed again for the
    // window of the new label.
    label->applyProperTextColor();
    return label;
}

QColor TVKAttributesPaneLabel::textColor() const
{
    return palette().color(QPalette::Active, QPalette::WindowText);
}

void TVKAttributesPaneLabel::applyProperTextColor()
{
    // Black blended with 30% of the base colour: each channel is 0.3 of the base's.
    const double fraction = 0.3;
    // For red, 0.3 * 95 / 255 is about 0.112, or 28.5 on a scale of 255.
    QColor colour = QColor::fromRgbF(float(fraction * 95 / 255.0), float(fraction * 96 / 255.0),
                                     float(fraction * 99 / 255.0), 1.0f);
    const QWidget *ownWindow = window();
    if (ownWindow != this && !WindowEvents::isMainWindow(ownWindow)) {
        colour.setAlphaF(float(kInactiveAlpha));
    }
    QPalette textPalette = palette();
    // Qt picks the group by window activation, which is not the same as being main, so both groups
    // get one colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        textPalette.setColor(group, QPalette::WindowText, colour);
    }
    setPalette(textPalette);
    update();
}

void TVKAttributesPaneLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    // Placed into a window since it was made.
    applyProperTextColor();
}
