#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// Posted on NotificationCenter::defaultCenter() with the undo manager as the object and no
// user info. Each value is the constant's own name.
extern const QString kUndoManagerWillUndoChangeNotification;
extern const QString kUndoManagerDidUndoChangeNotification;
extern const QString kUndoManagerWillRedoChangeNotification;
extern const QString kUndoManagerDidRedoChangeNotification;
extern const QString kUndoManagerDidCloseUndoGroupNotification;

// The undo history of one window, in the manner of the original platform's undo manager (which
// QUndoStack does not model: it has no grouping by event, no registrations made while undoing,
// no removal by target).
//
// Grouping. Everything registered during one turn of the event loop is one undo step: the first
// registration with no group open opens a group, and a call queued with Dispatch::mainAsync
// closes it at the end of the current turn. beginUndoGrouping/endUndoGrouping open and close a
// group explicitly; groups nest, and a nested group becomes part of the group around it (its
// actions are undone together with the enclosing group's). A group closed without actions is
// dropped, so it never becomes a step of its own.
//
// Undo and redo. undo() closes the open group first, then runs the actions of the last step in
// the reverse order of their registration. Whatever those actions register becomes one step on
// the redo stack, carrying the undone step's action name unless the actions set another one.
// redo() does the same the other way round. The usual pattern therefore needs nothing more: a
// setter registers "set the old value again" and names the step; undoing calls the setter, which
// registers the redo step by the same road. A registration made neither while undoing nor while
// redoing empties the redo stack, because the steps there no longer follow from the current
// state.
//
// A QObject so that the queued close of the event's group is dropped when the manager goes
// away, and so that notification observers can follow it as their sender. Main thread only.
class UndoManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UndoManager)

public:
    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    // Records `action` as the undo of a change made to `target` (an identity, compared by
    // address; it is only used by removeAllActionsWithTarget). While undoing (redoing), the
    // action goes to the redo (undo) step being recorded; otherwise to the open undo group,
    // opening the event's group when none is open. Ignored while registration is disabled; an empty
    // action registers nothing.
    void registerUndoWithTarget(const void *target, std::function<void()> action);

    // Opens a group, nested in the open one if there is one.
    void beginUndoGrouping();
    // Closes the innermost open group. Closing a group that was not opened is a broken
    // invariant and ends the program.
    void endUndoGrouping();
    // Number of open groups (the event's group counts as one).
    int groupingLevel() const { return m_groupingLevel; }

    // Names the step that undo or redo would show: the open group while one is open (the outer
    // one when groups nest; while undoing, the redo step being recorded), otherwise the last
    // step on the undo stack. Nothing is named when there is no such step, nor while
    // registration is disabled (the change being named left no step).
    void setActionName(const QString &actionName);
    // The name of the step that undo() (redo()) would run; empty when there is none.
    QString undoActionName() const;
    QString redoActionName() const;

    // Whether there is something to undo (the open group counts once it has an action) or redo.
    bool canUndo() const;
    bool canRedo() const;

    // Runs the last undo step, closing an open group first; does nothing when there is no step.
    // Broken invariants that end the program: called while undoing or redoing, or while groups
    // are nested more than one deep (only the event's group, or one explicit group, may be
    // open: closing it is part of undoing).
    void undo();
    // Runs the last redo step, with the same rules.
    void redo();
    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }

    // Empties both stacks and the open group (the groups stay open, so that a caller's
    // begin/end pair stays balanced) and enables registration again, as the original does.
    void removeAllActions();
    // Removes every action registered for `target` from both stacks and from the open group;
    // steps left without actions go away, the others keep their names.
    void removeAllActionsWithTarget(const void *target);

    // Counted: registration is enabled again after as many enables as there were disables. An
    // enable with none outstanding is logged and changes nothing.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disableCount == 0; }

    // The most undo steps kept (the redo stack is held to the same number); the oldest ones go
    // first. 0, the default, keeps every step.
    std::size_t levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(std::size_t levels);

private:
    enum class State { Normal, Undoing, Redoing };

    struct Action
    {
        const void *target;
        std::function<void()> run;
    };
    struct Group
    {
        std::vector<Action> actions;
        QString actionName;
    };

    void openGroup(bool automatic);
    void closeAutomaticGroup(std::uint64_t serial);
    void pushClosedGroup(Group group);
    void runLastGroup(State state);
    void trim(std::deque<Group> &stack) const;
    void post(const QString &name);

    std::deque<Group> m_undoStack;
    std::deque<Group> m_redoStack;
    // The outermost open group; nested groups add to it directly.
    std::optional<Group> m_openGroup;
    int m_groupingLevel = 0;
    // Set while the outermost open group is the one a registration opened for the event; its
    // serial tells the queued close whether that group is still the one open.
    bool m_openGroupIsAutomatic = false;
    std::uint64_t m_openGroupSerial = 0;
    State m_state = State::Normal;
    int m_disableCount = 0;
    std::size_t m_levelsOfUndo = 0;
};

} // namespace platform
