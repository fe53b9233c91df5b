#pragma once

#include "controls/LibraryBottomBarButton.h"

#include <QMenu>
#include <QPointer>

// The left-hand bottom-bar button. A press opens its menu (whose items carry their own
// actions) instead of tracking a click, so it never posts a click notification.
class LibraryBottomBarPlusButton final : public LibraryBottomBarButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryBottomBarPlusButton)

public:
    explicit LibraryBottomBarPlusButton(QWidget *parent = nullptr);
    ~LibraryBottomBarPlusButton() override;

    // The menu the button opens; the button takes ownership (it becomes the menu's parent).
    QMenu *contextualMenu() const { return m_contextualMenu; }
    void setContextualMenu(QMenu *contextualMenu);

    // Where the menu's top-left corner goes, in the button's coordinates: 2 points below the
    // button's bottom-left corner, or, when the menu would reach below the visible area of the
    // button's screen, so high that the menu overlaps the button's top 6 points.
    QPoint contextualMenuLocation() const;

    // Image "bottom-plus", no offset.
    LibraryBottomBarButtonImageInfo imageInfo() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Shows the menu and returns when it closes; the button is drawn pressed meanwhile.
    void popUpContextualMenuRunningNestedEventLoop();

    QPointer<QMenu> m_contextualMenu;
};
