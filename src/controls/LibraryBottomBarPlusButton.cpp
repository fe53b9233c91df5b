#include "controls/LibraryBottomBarPlusButton.h"

#include "platform/Log.h"

#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

LibraryBottomBarPlusButton::LibraryBottomBarPlusButton(QWidget *parent)
    : LibraryBottomBarButton(parent)
{
}

LibraryBottomBarPlusButton::~LibraryBottomBarPlusButton() = default;

void LibraryBottomBarPlusButton::setContextualMenu(QMenu *contextualMenu)
{
    if (m_contextualMenu == contextualMenu) {
        return;
    }
    if (m_contextualMenu && m_contextualMenu->parent() == this) {
        m_contextualMenu->deleteLater();
    }
    m_contextualMenu = contextualMenu;
    if (contextualMenu) {
        // A menu is a window of its own; the flag keeps it one when it gets a parent.
        contextualMenu->setParent(this, contextualMenu->windowFlags() | Qt::Popup);
    }
}

QPoint LibraryBottomBarPlusButton::contextualMenuLocation() const
{
    const int menuHeight = m_contextualMenu ? m_contextualMenu->sizeHint().height() : 0;
    const QPoint below(0, height() + 2);
    const QScreen *screen = this->screen();
    if (!screen) {
        return below;
    }
    const QPoint menuBottom = mapToGlobal(QPoint(0, height() + menuHeight));
    if (menuBottom.y() > screen->availableGeometry().bottom() + 1) {
        // Upwards: the menu's lower 6 points cover the top of the button.
        return QPoint(0, 6 - menuHeight);
    }
    return below;
}

LibraryBottomBarButtonImageInfo LibraryBottomBarPlusButton::imageInfo() const
{
    LibraryBottomBarButtonImageInfo info;
    info.image = imageNamed(QStringLiteral("bottom-plus"));
    qlm_assert(!info.image.isNull(), QStringLiteral("image expected"));
    return info;
}

void LibraryBottomBarPlusButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !isEnabled() || !m_contextualMenu || isWindow()) {
        return;
    }
    popUpContextualMenuRunningNestedEventLoop();
}

void LibraryBottomBarPlusButton::popUpContextualMenuRunningNestedEventLoop()
{
    const QPointer<LibraryBottomBarPlusButton> guard(this);
    const QPointer<QMenu> menu = m_contextualMenu;
    setMousePressed(true);
    menu->exec(mapToGlobal(contextualMenuLocation()));
    // A menu item may have closed the window that holds the button.
    if (guard) {
        setMousePressed(false);
    }
}
