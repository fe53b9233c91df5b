#pragma once

class QWidget;

// What the preferences window asks of a pane controller. A pane is made by its factory with
// the window controller (which it may keep weakly), has a view of the size it wants (the window
// takes the view's width and height), and may name the view that gets the keyboard focus once
// it is shown.
class TVKPreferencesPaneProtocol
{
public:
    virtual ~TVKPreferencesPaneProtocol() = default;
    virtual QWidget *view() const = 0;
    virtual QWidget *firstFocusView() const { return nullptr; }
};
