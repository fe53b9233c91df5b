/*
 * Moves one integer through a set, an undo and a redo, and after the set and the undo checks which
 * of the two actions is enabled and what title it carries. The validate helper passes both actions
 * every time, so a stale title from an earlier step would show up.
 */
#include "platform/widgets/UndoActions.h"

#include "platform/UndoManager.h"

#include <gtest/gtest.h>

#include <QAction>

using namespace Qt::StringLiterals;
namespace UndoActions = platform::widgets::UndoActions;

namespace {

// Undo and Redo are enabled only with a step to run, and titled after it.
TEST(UndoActionsTest, ItemsFollowTheStepsOfTheUndoManager)
{
    platform::UndoManager manager;
    QAction undo;
    QAction redo;
    const auto validate = [&](const platform::UndoManager *undoManager) {
        return std::pair{UndoActions::validateAction(UndoActions::kUndoAction, undoManager, &undo),
                         UndoActions::validateAction(UndoActions::kRedoAction, undoManager, &redo)};
    };

    EXPECT_EQ(validate(nullptr), std::pair(false, false));
    EXPECT_EQ(undo.text(), u"Undo"_s);
    EXPECT_EQ(redo.text(), u"Redo"_s);

    int value = 0;
    // Each call registers its own inverse, so the undo that runs set(old) also registers the step
    // redo needs. The steps hold set by reference and must not run once it is gone.
    std::function<void(int)> set = [&](int newValue) {
        const int old = value;
        value = newValue;
        manager.registerUndoWithTarget(&value, [&set, old] { set(old); });
        manager.setActionName(u"\u201CName\u201D Change"_s);
    };
    set(1);
    EXPECT_EQ(validate(&manager), std::pair(true, false));
    EXPECT_EQ(undo.text(), u"Undo \u201CName\u201D Change"_s);
    EXPECT_EQ(redo.text(), u"Redo"_s);

    UndoActions::performAction(UndoActions::kUndoAction, &manager);
    EXPECT_EQ(value, 0);
    // Undoing set(1) called set(0), which recorded 1 as the old value; that is what redo brings
    // back.
    EXPECT_EQ(validate(&manager), std::pair(false, true));
    EXPECT_EQ(undo.text(), u"Undo"_s);
    EXPECT_EQ(redo.text(), u"Redo \u201CName\u201D Change"_s);

    // Nothing to redo twice; other actions are not these.
    UndoActions::performAction(UndoActions::kRedoAction, &manager);
    UndoActions::performAction(UndoActions::kRedoAction, &manager);
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(UndoActions::isUndoOrRedoAction(u"delete"_s));
    EXPECT_FALSE(UndoActions::validateAction(u"delete"_s, &manager, nullptr));
}

} // namespace
