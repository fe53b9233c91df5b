#include "platform/UndoManager.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <utility>

namespace platform {

const QString kUndoManagerWillUndoChangeNotification
    = QStringLiteral("kUndoManagerWillUndoChangeNotification");
const QString kUndoManagerDidUndoChangeNotification
    = QStringLiteral("kUndoManagerDidUndoChangeNotification");
const QString kUndoManagerWillRedoChangeNotification
    = QStringLiteral("kUndoManagerWillRedoChangeNotification");
const QString kUndoManagerDidRedoChangeNotification
    = QStringLiteral("kUndoManagerDidRedoChangeNotification");
const QString kUndoManagerDidCloseUndoGroupNotification
    = QStringLiteral("kUndoManagerDidCloseUndoGroupNotification");

UndoManager::UndoManager(QObject *parent) : QObject(parent) { }

UndoManager::~UndoManager() = default;

void UndoManager::registerUndoWithTarget(const void *target, std::function<void()> action)
{
    // The stacks are changed without locks and the actions change items that the views read.
    QLM_ASSERT(Dispatch::isMainThread(), QStringLiteral("undo registration off the main thread"));
    if (!action || m_disableCount > 0) {
        return;
    }
    if (m_state == State::Normal) {
        m_redoStack.clear();
    }
    if (m_groupingLevel == 0) {
        openGroup(true);
    }
    m_openGroup->actions.push_back(Action{target, std::move(action)});
}

void UndoManager::beginUndoGrouping()
{
    openGroup(false);
}

void UndoManager::openGroup(bool automatic)
{
    if (m_groupingLevel == 0) {
        m_openGroup.emplace();
        m_openGroupIsAutomatic = automatic;
        const std::uint64_t serial = ++m_openGroupSerial;
        if (automatic) {
            Dispatch::mainAsync(this, [this, serial] { closeAutomaticGroup(serial); });
        }
    }
    ++m_groupingLevel;
}

void UndoManager::closeAutomaticGroup(std::uint64_t serial)
{
    // undo() or an explicit end may already have closed the event's group, and another group
    // may be open by now; only the group this call was queued for is closed.
    if (m_groupingLevel == 0 || !m_openGroupIsAutomatic || serial != m_openGroupSerial) {
        return;
    }
    if (m_groupingLevel > 1) {
        // A caller's explicit group inside the event's group is still open (it spans a nested
        // event loop); closing under it would unbalance its end, so look again next turn.
        Dispatch::mainAsync(this, [this, serial] { closeAutomaticGroup(serial); });
        return;
    }
    endUndoGrouping();
}

void UndoManager::endUndoGrouping()
{
    QLM_ASSERT(m_groupingLevel > 0, QStringLiteral("endUndoGrouping without an open undo group"));
    --m_groupingLevel;
    if (m_groupingLevel == 0) {
        Group group = std::move(*m_openGroup);
        m_openGroup.reset();
        m_openGroupIsAutomatic = false;
        pushClosedGroup(std::move(group));
    }
    post(kUndoManagerDidCloseUndoGroupNotification);
}

void UndoManager::pushClosedGroup(Group group)
{
    if (group.actions.empty()) {
        return;
    }
    std::deque<Group> &stack = m_state == State::Undoing ? m_redoStack : m_undoStack;
    stack.push_back(std::move(group));
    trim(stack);
}

void UndoManager::setActionName(const QString &actionName)
{
    // A change made while registration is disabled left no step of its own; naming the last
    // step instead would relabel an unrelated change in the Edit menu.
    if (m_disableCount > 0) {
        return;
    }
    if (m_openGroup) {
        m_openGroup->actionName = actionName;
    } else if (!m_undoStack.empty()) {
        m_undoStack.back().actionName = actionName;
    }
}

QString UndoManager::undoActionName() const
{
    if (m_state == State::Normal && m_openGroup && !m_openGroup->actions.empty()) {
        return m_openGroup->actionName;
    }
    return m_undoStack.empty() ? QString() : m_undoStack.back().actionName;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().actionName;
}

bool UndoManager::canUndo() const
{
    return !m_undoStack.empty()
        || (m_state == State::Normal && m_openGroup && !m_openGroup->actions.empty());
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

void UndoManager::undo()
{
    runLastGroup(State::Undoing);
}

void UndoManager::redo()
{
    runLastGroup(State::Redoing);
}

void UndoManager::runLastGroup(State state)
{
    const bool undoing = state == State::Undoing;
    QLM_ASSERT(m_state == State::Normal,
               undoing ? QStringLiteral("undo called while undoing or redoing")
                       : QStringLiteral("redo called while undoing or redoing"));
    QLM_ASSERT(m_groupingLevel <= 1,
               undoing ? QStringLiteral("undo called with nested undo groups open")
                       : QStringLiteral("redo called with nested undo groups open"));
    if (m_groupingLevel == 1) {
        endUndoGrouping();
    }
    std::deque<Group> &source = undoing ? m_undoStack : m_redoStack;
    if (source.empty()) {
        return;
    }
    post(undoing ? kUndoManagerWillUndoChangeNotification : kUndoManagerWillRedoChangeNotification);
    // A registration from a will-observer would open a group of its own and be mixed into the
    // step recorded below.
    QLM_ASSERT(m_groupingLevel == 0,
               QStringLiteral("undo registered while the undo manager prepared to run a step"));

    // Taken off the stack before it runs, so that its actions may change the stacks freely.
    Group group = std::move(source.back());
    source.pop_back();
    m_state = state;
    openGroup(false);
    m_openGroup->actionName = group.actionName;
    for (auto action = group.actions.rbegin(); action != group.actions.rend(); ++action) {
        action->run();
    }
    QLM_ASSERT(m_groupingLevel == 1,
               QStringLiteral("undo actions left their undo groups unbalanced"));
    endUndoGrouping();
    m_state = State::Normal;
    post(undoing ? kUndoManagerDidUndoChangeNotification : kUndoManagerDidRedoChangeNotification);
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    if (m_openGroup) {
        m_openGroup->actions.clear();
        m_openGroup->actionName.clear();
    }
    m_disableCount = 0;
}

void UndoManager::removeAllActionsWithTarget(const void *target)
{
    const auto hasTarget = [target](const Action &action) { return action.target == target; };
    for (std::deque<Group> *stack : {&m_undoStack, &m_redoStack}) {
        for (Group &group : *stack) {
            std::erase_if(group.actions, hasTarget);
        }
        std::erase_if(*stack, [](const Group &group) { return group.actions.empty(); });
    }
    if (m_openGroup) {
        std::erase_if(m_openGroup->actions, hasTarget);
    }
}

void UndoManager::disableUndoRegistration()
{
    ++m_disableCount;
}

void UndoManager::enableUndoRegistration()
{
    // removeAllActions enables registration at once, so a caller's balancing enable may come
    // after it; that is not worth ending the program for.
    if (m_disableCount == 0) {
        QLM_ERROR(QStringLiteral("enableUndoRegistration without a matching disable"));
        return;
    }
    --m_disableCount;
}

void UndoManager::setLevelsOfUndo(std::size_t levels)
{
    m_levelsOfUndo = levels;
    trim(m_undoStack);
    trim(m_redoStack);
}

void UndoManager::trim(std::deque<Group> &stack) const
{
    if (m_levelsOfUndo == 0) {
        return;
    }
    while (stack.size() > m_levelsOfUndo) {
        stack.pop_front();
    }
}

void UndoManager::post(const QString &name)
{
    NotificationCenter::defaultCenter()->post(name, static_cast<QObject *>(this));
}

} // namespace platform
