/*
 * Reports the modifier keys: an injected state wins, and otherwise the window system is asked
 * afresh on each call.
 */
#include "platform/widgets/Modifiers.h"

#include <QGuiApplication>

namespace platform::widgets::Modifiers {

namespace {

std::optional<Qt::KeyboardModifiers> &injected()
{
    static std::optional<Qt::KeyboardModifiers> modifiers;
    return modifiers;
}

} // namespace

Qt::KeyboardModifiers current()
{
    if (injected()) {
        return *injected();
    }
    // The cast fails both without an application object and with a plain QCoreApplication, neither
    // of which has a keyboard to ask.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return Qt::NoModifier;
    }
    return QGuiApplication::queryKeyboardModifiers();
}

bool isOptionKeyHeld()
{
    return current().testFlag(Qt::AltModifier);
}

void setForTesting(std::optional<Qt::KeyboardModifiers> modifiers)
{
    injected() = modifiers;
}

} // namespace platform::widgets::Modifiers
