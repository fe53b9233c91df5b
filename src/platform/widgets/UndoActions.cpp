/*
 * Decides whether an undo or redo action can run, titles its menu item and runs it. Performing
 * goes through the same validation as the menu, so both follow one rule.
 */
#include "platform/widgets/UndoActions.h"

#include "platform/UndoManager.h"

#include <QAction>

namespace platform::widgets::UndoActions {

namespace {

QString titled(const QString &verb, const QString &actionName)
{
    // "Undo" with "Typing" gives "Undo Typing"; an empty name gives the bare verb, with no
    // trailing space.
    return actionName.isEmpty() ? verb : verb + u' ' + actionName;
}

} // namespace

QString undoMenuItemTitleForUndoActionName(const QString &actionName)
{
    return titled(QStringLiteral("Undo"), actionName);
}

QString redoMenuItemTitleForRedoActionName(const QString &actionName)
{
    return titled(QStringLiteral("Redo"), actionName);
}

bool isUndoOrRedoAction(const QString &action)
{
    return action == kUndoAction || action == kRedoAction;
}

bool validateAction(const QString &action, const UndoManager *undoManager, QAction *menuItem)
{
    const bool undo = action == kUndoAction;
    // The title is set before the checks below, so an item that ends up disabled is still
    // retitled; without a manager it gets the bare verb.
    if (menuItem) {
        const QString name = !undoManager ? QString()
            : undo                        ? undoManager->undoActionName()
                                          : undoManager->redoActionName();
        menuItem->setText(undo ? undoMenuItemTitleForUndoActionName(name)
                               : redoMenuItemTitleForRedoActionName(name));
    }
    if (!undoManager || !isUndoOrRedoAction(action)) {
        return false;
    }
    // An undo or redo under way cannot start another.
    if (undoManager->isUndoing() || undoManager->isRedoing()) {
        return false;
    }
    return undo ? undoManager->canUndo() : undoManager->canRedo();
}

void performAction(const QString &action, UndoManager *undoManager)
{
    if (!validateAction(action, undoManager, nullptr)) {
        return;
    }
    // Validation has ruled out a null manager and other actions, so the else branch can only be
    // redo.
    if (action == kUndoAction) {
        undoManager->undo();
    } else {
        undoManager->redo();
    }
}

} // namespace platform::widgets::UndoActions
