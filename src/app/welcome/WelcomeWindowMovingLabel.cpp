/*
 * Enables WelcomeWindowDrag on itself while being constructed, so derived labels need no setup.
 */
#include "app/welcome/WelcomeWindowMovingLabel.h"

#include "app/welcome/WelcomeWindowDrag.h"

WelcomeWindowMovingLabel::WelcomeWindowMovingLabel(QWidget *parent) : QLabel(parent)
{
    WelcomeWindowDrag::enable(this);
}

WelcomeWindowMovingLabel::~WelcomeWindowMovingLabel() = default;
