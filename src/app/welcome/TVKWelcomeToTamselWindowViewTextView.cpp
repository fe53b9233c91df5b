/*
 * Passes its parent to WelcomeWindowMovingLabel, whose constructor installs the window dragging.
 */
#include "app/welcome/TVKWelcomeToTamselWindowViewTextView.h"

TVKWelcomeToTamselWindowViewTextView::TVKWelcomeToTamselWindowViewTextView(QWidget *parent)
    : WelcomeWindowMovingLabel(parent)
{
}

TVKWelcomeToTamselWindowViewTextView::~TVKWelcomeToTamselWindowViewTextView() = default;
