#pragma once

#include <Qt>

#include <optional>

// The modifier keys held now, in the program's terms: Command is Ctrl, Option is Alt, Control is
// Meta. The state is read from the window system at each question (a menu that is open keeps
// the keyboard, so the application's last input event may be old). Tests inject a state of
// their own, since the offscreen platform holds no keys. Main thread only.
namespace platform::widgets::Modifiers {

Qt::KeyboardModifiers current();

// Option (Alt) is held now.
bool isOptionKeyHeld();

// Answers `modifiers` instead of the window system's state until reset with std::nullopt.
void setForTesting(std::optional<Qt::KeyboardModifiers> modifiers);

} // namespace platform::widgets::Modifiers
