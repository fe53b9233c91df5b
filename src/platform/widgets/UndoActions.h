#pragma once

#include <QString>

class QAction;

namespace platform {
class UndoManager;
}

namespace platform::widgets {

// The Edit menu's Undo and Redo, as a window answers them for the undo manager it works with
// (its delegate's): enabled only when there is a step to undo (redo), titled after the step.
namespace UndoActions {

// The actions that the Undo and Redo items send along the action chain.
inline const QString kUndoAction = QStringLiteral("undo");
inline const QString kRedoAction = QStringLiteral("redo");

// "Undo", or "Undo <action name>" when the step has a name; the same for "Redo".
QString undoMenuItemTitleForUndoActionName(const QString &actionName);
QString redoMenuItemTitleForRedoActionName(const QString &actionName);

bool isUndoOrRedoAction(const QString &action);
// Whether `action` (undo or redo) can run on `undoManager` (null: never). A menu item being
// validated gets the title of the step.
bool validateAction(const QString &action, const UndoManager *undoManager, QAction *menuItem);
// Undoes or redoes the step when there is one.
void performAction(const QString &action, UndoManager *undoManager);

} // namespace UndoActions

} // namespace platform::widgets
