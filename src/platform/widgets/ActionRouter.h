#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace platform::widgets {

// An object that can answer named actions ("listOpen", "delete", "undo", ...). Widgets answer by
// deriving from it; a controller answers for a widget it is attached to (ActionRouter::
// setResponderOfWidget), typically a window's controller for its window.
class ActionResponder
{
public:
    virtual ~ActionResponder();

    // Whether this object answers `action`; the first object of the chain that does receives it
    // and decides alone whether it is enabled.
    virtual bool respondsToAction(const QString &action) const = 0;
    virtual void performAction(const QString &action) = 0;
    // Whether `action` is enabled now. `menuItem` is the item of a menu about to show, which the
    // responder may retitle; it is null when a shortcut fires or the action is sent by code.
    virtual bool validateAction(const QString &action, QAction *menuItem) const;
};

// Sends actions along the chain that menus and shortcuts address: from the focus widget (or a
// given widget) through its parents up to its window, then the window's attached controller,
// then the application's responder. Each link is the widget itself when it is an
// ActionResponder, then the object attached to it. Main thread only.
//
// A bound item stays enabled while its menu is closed, so that its shortcut always fires; the
// action is validated when it fires and performed only when enabled. A menu validates its bound
// items each time it is about to show (enabled state and, through the responder, the title).
class ActionRouter final
{
public:
    ActionRouter() = delete;

    // Where a chain starts when no widget is given: the focus widget, or the active window when
    // nothing has focus; a popup (an open menu) is looked through to the active window.
    static QWidget *defaultStartWidget();

    // The first responder of the chain from `start` (defaultStartWidget when null) that answers
    // `action`, or null.
    static ActionResponder *targetForAction(const QString &action, QWidget *start = nullptr);
    // Whether the target exists and validates `action`.
    static bool validateAction(const QString &action, QWidget *start = nullptr,
                               QAction *menuItem = nullptr);
    // Performs `action` on its target when it is enabled; answers whether it was performed.
    static bool sendAction(const QString &action, QWidget *start = nullptr);

    // Makes `responder` (an ActionResponder) answer after `widget` itself in the chain; held
    // weakly, replaced by a later call, removed with null.
    static void setResponderOfWidget(QWidget *widget, QObject *responder);
    // The last link of every chain (the application's delegate); held weakly.
    static void setApplicationResponder(QObject *responder);

    // Makes `item` send `action` when triggered, through the chain from `startWidget()` (the
    // default start when not given; a contextual menu gives its view).
    static void bindItem(QAction *item, const QString &action,
                         std::function<QWidget *()> startWidget = {});
    // The action `item` was bound to, or an empty string.
    static QString actionOfItem(const QAction *item);
    // Validates the bound items of `menu` in its aboutToShow and enables them again when it
    // hides. Submenus validate themselves when they are handed to this function too.
    static void validateItemsOnShow(QMenu *menu);
};

} // namespace platform::widgets
