/*
 * Adds nothing to WelcomeWindowMovingLabel, whose constructor already makes drags move the window.
 */
#include "app/welcome/TVKWelcomeToTamselWindowViewImageView.h"

TVKWelcomeToTamselWindowViewImageView::TVKWelcomeToTamselWindowViewImageView(QWidget *parent)
    : WelcomeWindowMovingLabel(parent)
{
}

TVKWelcomeToTamselWindowViewImageView::~TVKWelcomeToTamselWindowViewImageView() = default;
