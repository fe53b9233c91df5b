/*
 * Finds the object that answers a named action by walking up from a widget, and connects menu
 * items and their menus to that search. Responders, bindings and the validation mark are kept as
 * child objects of the widget, item or menu they belong to, so they go when it goes. A triggered
 * item runs sendAction, which finds the target, validates and then performs; a menu about to show
 * runs the same search but only sets the enabled state.
 */
#include "platform/widgets/ActionRouter.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace platform::widgets {

namespace {

// The controller attached to a widget: a child of the widget, so it goes with it, holding the
// controller weakly because a window's controller may go first (it is deleted later).
class AttachedResponder final : public QObject
{
public:
    AttachedResponder(QWidget *widget, QObject *responder) : QObject(widget), m_responder(responder)
    {
    }
    ActionResponder *responder() const
    {
        // A cross-cast, since ActionResponder is not a QObject: it gives null when the object is
        // gone or does not derive from ActionResponder.
        return dynamic_cast<ActionResponder *>(m_responder.data());
    }
    void setResponder(QObject *responder) { m_responder = responder; }

private:
    QPointer<QObject> m_responder;
};

// What a bound item sends: a child of the item.
class ItemBinding final : public QObject
{
public:
    ItemBinding(QAction *item, QString action, std::function<QWidget *()> startWidget)
        : QObject(item), action(std::move(action)), startWidget(std::move(startWidget))
    {
    }
    // Evaluated at each trigger or show, not when the item is bound. A null answer makes
    // targetForAction use the default start.
    QWidget *start() const { return startWidget ? startWidget() : nullptr; }

    QString action;
    std::function<QWidget *()> startWidget;
};

// Marks a menu whose items are validated already, so that a second call adds nothing.
class MenuValidation final : public QObject
{
public:
    using QObject::QObject;
};

QPointer<QObject> g_applicationResponder;

// Looks at direct children only and returns the first match, so callers keep at most one helper of
// a type per parent. The helpers have no Q_OBJECT, so qobject_cast could not tell them apart.
// `parent` must not be null.
template<typename T>
T *childOfType(const QObject *parent)
{
    for (QObject *child : parent->children()) {
        if (auto *found = dynamic_cast<T *>(child)) {
            return found;
        }
    }
    return nullptr;
}

ActionResponder *attachedResponder(const QWidget *widget)
{
    const AttachedResponder *attached = childOfType<AttachedResponder>(widget);
    return attached ? attached->responder() : nullptr;
}

} // namespace

ActionResponder::~ActionResponder() = default;

// Unless overridden, whatever a responder answers is enabled.
bool ActionResponder::validateAction(const QString &, QAction *) const
{
    return true;
}

QWidget *ActionRouter::defaultStartWidget()
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window()->windowType() != Qt::Popup) {
        return focus;
    }
    QWidget *window = QApplication::activeWindow();
    if (!window) {
        return nullptr;
    }
    // A window remembers its own focus widget even while the application's focus is in a popup.
    return window->focusWidget() ? window->focusWidget() : window;
}

ActionResponder *ActionRouter::targetForAction(const QString &action, QWidget *start)
{
    if (!start) {
        start = defaultStartWidget();
    }
    // With the focus in a field inside a panel, the field, the panel and the window are asked in
    // turn, each followed by the object attached to it.
    for (QWidget *widget = start; widget; widget = widget->parentWidget()) {
        if (auto *responder = dynamic_cast<ActionResponder *>(widget);
            responder && responder->respondsToAction(action)) {
            return responder;
        }
        if (ActionResponder *responder = attachedResponder(widget);
            responder && responder->respondsToAction(action)) {
            return responder;
        }
        // A window ends the chain of widgets: a dialog's parent window does not answer for it.
        if (widget->isWindow()) {
            break;
        }
    }
    // Also reached when there is no start widget at all, so application-wide actions work with no
    // active window.
    if (auto *responder = dynamic_cast<ActionResponder *>(g_applicationResponder.data());
        responder && responder->respondsToAction(action)) {
        return responder;
    }
    return nullptr;
}

bool ActionRouter::validateAction(const QString &action, QWidget *start, QAction *menuItem)
{
    const ActionResponder *target = targetForAction(action, start);
    return target && target->validateAction(action, menuItem);
}

bool ActionRouter::sendAction(const QString &action, QWidget *start)
{
    ActionResponder *target = targetForAction(action, start);
    // A target that refuses ends the matter: the search does not go on to a later responder.
    if (!target || !target->validateAction(action, nullptr)) {
        return false;
    }
    target->performAction(action);
    return true;
}

void ActionRouter::setResponderOfWidget(QWidget *widget, QObject *responder)
{
    if (!widget) {
        return;
    }
    // The existing holder is reused, because childOfType would never find a second one.
    if (AttachedResponder *attached = childOfType<AttachedResponder>(widget)) {
        if (responder) {
            attached->setResponder(responder);
        } else {
            delete attached;
        }
    } else if (responder) {
        new AttachedResponder(widget, responder);
    }
}

void ActionRouter::setApplicationResponder(QObject *responder)
{
    g_applicationResponder = responder;
}

void ActionRouter::bindItem(QAction *item, const QString &action,
                            std::function<QWidget *()> startWidget)
{
    if (!item) {
        return;
    }
    // Deleting the old binding also ends its connection, as it is the connection's context object;
    // otherwise a rebound item would send both actions.
    delete childOfType<ItemBinding>(item);
    auto *binding = new ItemBinding(item, action, std::move(startWidget));
    QObject::connect(item, &QAction::triggered, binding,
                     [binding] { sendAction(binding->action, binding->start()); });
}

QString ActionRouter::actionOfItem(const QAction *item)
{
    const ItemBinding *binding = item ? childOfType<ItemBinding>(item) : nullptr;
    return binding ? binding->action : QString();
}

void ActionRouter::validateItemsOnShow(QMenu *menu)
{
    if (!menu || childOfType<MenuValidation>(menu)) {
        return;
    }
    auto *validation = new MenuValidation(menu);
    QObject::connect(menu, &QMenu::aboutToShow, validation, [menu] {
        const QList<QAction *> items = menu->actions();
        for (QAction *item : items) {
            // Items without a binding keep whatever enabled state their owner gave them.
            if (const ItemBinding *binding = childOfType<ItemBinding>(item)) {
                item->setEnabled(validateAction(binding->action, binding->start(), item));
            }
        }
    });
    // Closed, the items are enabled again so that their shortcuts reach sendAction, which
    // validates them at that moment: the state seen when the menu last opened may be stale.
    QObject::connect(menu, &QMenu::aboutToHide, validation, [menu] {
        const QList<QAction *> items = menu->actions();
        for (QAction *item : items) {
            if (childOfType<ItemBinding>(item)) {
                item->setEnabled(true);
            }
        }
    });
}

} // namespace platform::widgets
