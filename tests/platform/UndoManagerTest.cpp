#include "platform/UndoManager.h"

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <utility>
#include <vector>

using platform::UndoManager;
using testsupport::waitUntil;

namespace {

const QString kValueChange = QStringLiteral("“Value” Change");

// Lets the current turn of the event loop end: the close of the event's undo group was queued
// before this marker, and main-thread work runs in the order it was queued.
bool finishTurn()
{
    bool reached = false;
    platform::Dispatch::mainAsync([&reached] { reached = true; });
    return waitUntil([&reached] { return reached; });
}

// The setter pattern of the program's models: it registers "set the old value again" and names
// the step, and undoing calls the setter itself, which records the redo step by the same road.
struct UndoableValue
{
    UndoManager &undoManager;
    int value = 0;

    void set(int newValue)
    {
        const int old = value;
        value = newValue;
        undoManager.registerUndoWithTarget(this, [this, old] { set(old); });
        undoManager.setActionName(kValueChange);
    }
};

class UndoManagerTest : public ::testing::Test
{
protected:
    // Registers an action that records `tag` in `ran` when undone.
    void registerTagged(const void *target, int tag)
    {
        undoManager.registerUndoWithTarget(target, [this, tag] { ran.push_back(tag); });
    }

    UndoManager undoManager;
    UndoableValue value{undoManager};
    std::vector<int> ran;
};

} // namespace

TEST_F(UndoManagerTest, RegistrationsOfOneEventLoopTurnFormOneStep)
{
    registerTagged(this, 1);
    registerTagged(this, 2);
    EXPECT_EQ(undoManager.groupingLevel(), 1);
    EXPECT_TRUE(undoManager.canUndo());
    ASSERT_TRUE(finishTurn());
    EXPECT_EQ(undoManager.groupingLevel(), 0);
    registerTagged(this, 3);
    ASSERT_TRUE(finishTurn());

    undoManager.undo();
    EXPECT_EQ(ran, std::vector<int>({3}));
    undoManager.undo();
    EXPECT_EQ(ran, std::vector<int>({3, 2, 1})) << "a step is undone in reverse order";
    EXPECT_FALSE(undoManager.canUndo());
    undoManager.undo(); // nothing left: no effect
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(UndoManagerTest, UndoClosesTheEventsGroupAndItsQueuedCloseLeavesLaterGroupsAlone)
{
    registerTagged(this, 1);
    undoManager.undo();
    EXPECT_EQ(ran, std::vector<int>({1}));
    EXPECT_EQ(undoManager.groupingLevel(), 0);

    // The close queued for the event's group above must not close this explicit group.
    registerTagged(this, 2);
    undoManager.undo();
    undoManager.beginUndoGrouping();
    ASSERT_TRUE(finishTurn());
    EXPECT_EQ(undoManager.groupingLevel(), 1);
    undoManager.endUndoGrouping();
    EXPECT_EQ(undoManager.groupingLevel(), 0);
}

TEST_F(UndoManagerTest, ExplicitGroupsNestAndSplitATurn)
{
    undoManager.beginUndoGrouping();
    undoManager.endUndoGrouping();
    EXPECT_FALSE(undoManager.canUndo()) << "a group without actions is dropped";

    undoManager.beginUndoGrouping();
    registerTagged(this, 1);
    undoManager.beginUndoGrouping();
    registerTagged(this, 2);
    undoManager.endUndoGrouping();
    EXPECT_EQ(undoManager.groupingLevel(), 1);
    registerTagged(this, 3);
    undoManager.endUndoGrouping();
    undoManager.beginUndoGrouping();
    registerTagged(this, 4);
    undoManager.endUndoGrouping();
    EXPECT_EQ(undoManager.groupingLevel(), 0);

    undoManager.undo();
    EXPECT_EQ(ran, std::vector<int>({4}));
    undoManager.undo();
    EXPECT_EQ(ran, std::vector<int>({4, 3, 2, 1}));
}

TEST_F(UndoManagerTest, TheEventsGroupWaitsForAnExplicitGroupOpenInsideIt)
{
    registerTagged(this, 1);
    undoManager.beginUndoGrouping();
    registerTagged(this, 2);
    ASSERT_TRUE(finishTurn());
    EXPECT_EQ(undoManager.groupingLevel(), 2);
    undoManager.endUndoGrouping();
    ASSERT_TRUE(waitUntil([this] { return undoManager.groupingLevel() == 0; }));
    undoManager.undo();
    EXPECT_EQ(ran, std::vector<int>({2, 1}));
}

TEST_F(UndoManagerTest, ActionNamesFollowTheStepsThroughUndoAndRedo)
{
    value.set(1);
    EXPECT_EQ(undoManager.undoActionName(), kValueChange) << "the open group is what undo runs";
    ASSERT_TRUE(finishTurn());
    EXPECT_EQ(undoManager.undoActionName(), kValueChange);
    EXPECT_EQ(undoManager.redoActionName(), QString());
    undoManager.undo();
    EXPECT_EQ(undoManager.undoActionName(), QString());
    EXPECT_EQ(undoManager.redoActionName(), kValueChange);
    undoManager.redo();
    EXPECT_EQ(undoManager.undoActionName(), kValueChange);
    EXPECT_EQ(undoManager.redoActionName(), QString());

    // No group open: the last step is renamed.
    undoManager.setActionName(QStringLiteral("Renamed"));
    EXPECT_EQ(undoManager.undoActionName(), QStringLiteral("Renamed"));
}

TEST_F(UndoManagerTest, TheRedoStepKeepsTheUndoneNameUnlessTheUndoActionsSetAnother)
{
    struct Case
    {
        const char *label;
        QString nameSetWhileUndoing; // empty: the undo action names nothing
        QString expectedRedoName;
    };
    const Case cases[] = {
        {"inherited", QString(), QStringLiteral("Typing")},
        {"renamed", QStringLiteral("Retyping"), QStringLiteral("Retyping")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        UndoManager manager;
        manager.registerUndoWithTarget(this, [&manager, &c, this] {
            manager.registerUndoWithTarget(this, [] {});
            if (!c.nameSetWhileUndoing.isEmpty()) {
                manager.setActionName(c.nameSetWhileUndoing);
            }
        });
        manager.setActionName(QStringLiteral("Typing"));
        manager.undo();
        EXPECT_TRUE(manager.canRedo());
        EXPECT_EQ(manager.redoActionName(), c.expectedRedoName);
    }
}

TEST_F(UndoManagerTest, ASelfInverseSetterGivesUndoRedoChains)
{
    for (int step = 1; step <= 3; ++step) {
        value.set(step);
        ASSERT_TRUE(finishTurn());
    }
    enum Op { Undo, Redo };
    struct Step
    {
        Op op;
        int value;
        bool canUndo;
        bool canRedo;
    };
    const Step steps[] = {
        {Undo, 2, true, true}, {Undo, 1, true, true}, {Redo, 2, true, true},
        {Undo, 1, true, true}, {Redo, 2, true, true}, {Redo, 3, true, false},
        {Undo, 2, true, true}, {Undo, 1, true, true}, {Undo, 0, false, true},
        {Redo, 1, true, true}, {Redo, 2, true, true}, {Redo, 3, true, false},
    };
    int index = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(index++);
        if (step.op == Undo) {
            undoManager.undo();
        } else {
            undoManager.redo();
        }
        EXPECT_EQ(value.value, step.value);
        EXPECT_EQ(undoManager.canUndo(), step.canUndo);
        EXPECT_EQ(undoManager.canRedo(), step.canRedo);
        EXPECT_FALSE(undoManager.isUndoing() || undoManager.isRedoing());
    }
}

TEST_F(UndoManagerTest, ANewChangeClearsRedo)
{
    value.set(1);
    ASSERT_TRUE(finishTurn());
    value.set(2);
    ASSERT_TRUE(finishTurn());
    undoManager.undo();
    ASSERT_TRUE(undoManager.canRedo());

    value.set(5);
    EXPECT_FALSE(undoManager.canRedo());
    undoManager.redo(); // nothing to redo: no effect
    EXPECT_EQ(value.value, 5);
    undoManager.undo();
    EXPECT_EQ(value.value, 1);
}

TEST_F(UndoManagerTest, RemovingATargetsActionsKeepsTheOthers)
{
    int a = 0;
    int b = 0;
    registerTagged(&a, 1);
    registerTagged(&b, 2);
    undoManager.setActionName(QStringLiteral("Both"));
    ASSERT_TRUE(finishTurn());
    registerTagged(&a, 3);
    undoManager.setActionName(QStringLiteral("Only a"));
    ASSERT_TRUE(finishTurn());
    // A redo step for a, recorded while undoing a third step.
    undoManager.registerUndoWithTarget(&a, [this, &a] { registerTagged(&a, 4); });
    undoManager.undo();
    ASSERT_TRUE(undoManager.canRedo());

    undoManager.removeAllActionsWithTarget(&a);
    EXPECT_FALSE(undoManager.canRedo());
    EXPECT_EQ(undoManager.undoActionName(), QStringLiteral("Both"));
    undoManager.undo();
    EXPECT_EQ(ran, std::vector<int>({2}));
    EXPECT_FALSE(undoManager.canUndo());

    // The open group loses a's actions too.
    registerTagged(&a, 5);
    registerTagged(&b, 6);
    undoManager.removeAllActionsWithTarget(&a);
    undoManager.undo();
    EXPECT_EQ(ran, std::vector<int>({2, 6}));
}

TEST_F(UndoManagerTest, RemoveAllActionsEmptiesEverythingAndEnablesRegistration)
{
    value.set(1);
    ASSERT_TRUE(finishTurn());
    value.set(2);
    ASSERT_TRUE(finishTurn());
    undoManager.undo();
    ASSERT_TRUE(undoManager.canUndo() && undoManager.canRedo());
    undoManager.disableUndoRegistration();

    undoManager.removeAllActions();
    EXPECT_FALSE(undoManager.canUndo());
    EXPECT_FALSE(undoManager.canRedo());
    EXPECT_EQ(undoManager.undoActionName(), QString());
    EXPECT_TRUE(undoManager.isUndoRegistrationEnabled());

    // An open group is emptied but stays open, so that its caller's end stays balanced.
    undoManager.beginUndoGrouping();
    value.set(3);
    undoManager.removeAllActions();
    EXPECT_FALSE(undoManager.canUndo());
    EXPECT_EQ(undoManager.groupingLevel(), 1);
    undoManager.endUndoGrouping();
    EXPECT_FALSE(undoManager.canUndo());
}

TEST_F(UndoManagerTest, DisabledRegistrationIsCountedAndLeavesTheHistoryAlone)
{
    value.set(1);
    ASSERT_TRUE(finishTurn());
    value.set(2);
    ASSERT_TRUE(finishTurn());
    undoManager.undo();

    undoManager.disableUndoRegistration();
    undoManager.disableUndoRegistration();
    registerTagged(this, 1);
    undoManager.setActionName(QStringLiteral("Unrecorded"));
    EXPECT_EQ(undoManager.groupingLevel(), 0);
    EXPECT_TRUE(undoManager.canRedo()) << "an ignored registration must not clear redo";
    EXPECT_EQ(undoManager.undoActionName(), kValueChange);
    undoManager.enableUndoRegistration();
    EXPECT_FALSE(undoManager.isUndoRegistrationEnabled());
    undoManager.enableUndoRegistration();
    EXPECT_TRUE(undoManager.isUndoRegistrationEnabled());

    testsupport::LogCapture log;
    undoManager.enableUndoRegistration();
    EXPECT_TRUE(log.contains(QStringLiteral("enableUndoRegistration without a matching disable")));
    EXPECT_TRUE(undoManager.isUndoRegistrationEnabled());

    undoManager.undo();
    EXPECT_EQ(value.value, 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(UndoManagerTest, TheLevelLimitDropsTheOldestSteps)
{
    EXPECT_EQ(undoManager.levelsOfUndo(), 0u);
    undoManager.setLevelsOfUndo(2);
    for (int step = 1; step <= 3; ++step) {
        value.set(step);
        ASSERT_TRUE(finishTurn());
    }
    undoManager.undo();
    undoManager.undo();
    EXPECT_EQ(value.value, 1);
    EXPECT_FALSE(undoManager.canUndo());
    undoManager.redo();
    undoManager.redo();
    EXPECT_EQ(value.value, 3);

    undoManager.setLevelsOfUndo(1);
    undoManager.undo();
    EXPECT_EQ(value.value, 2);
    EXPECT_FALSE(undoManager.canUndo());
}

TEST_F(UndoManagerTest, NotificationsArePostedInOrderWithTheManagerAsObject)
{
    struct Seen
    {
        QString name;
        bool undoing;
        bool redoing;
        int value;
    };
    std::vector<Seen> seen;
    bool senderIsManager = true;
    platform::NotificationToken token = platform::NotificationCenter::defaultCenter()->addObserver(
        QString(), &undoManager, platform::NotificationQueue::Main,
        [&](const platform::Notification &notification) {
            seen.push_back(
                {notification.name, undoManager.isUndoing(), undoManager.isRedoing(), value.value});
            senderIsManager = senderIsManager && notification.sender == &undoManager;
        });
    const auto takeSeen = [&seen] { return std::exchange(seen, {}); };
    const auto expectSeen = [&takeSeen](const std::vector<Seen> &expected) {
        const std::vector<Seen> actual = takeSeen();
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(expected[i].name.toStdString());
            EXPECT_EQ(actual[i].name, expected[i].name);
            EXPECT_EQ(actual[i].undoing, expected[i].undoing);
            EXPECT_EQ(actual[i].redoing, expected[i].redoing);
            EXPECT_EQ(actual[i].value, expected[i].value);
        }
    };
    using namespace platform;

    value.set(1);
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(finishTurn());
    expectSeen({{kUndoManagerDidCloseUndoGroupNotification, false, false, 1}});

    undoManager.undo();
    expectSeen({{kUndoManagerWillUndoChangeNotification, false, false, 1},
                {kUndoManagerDidCloseUndoGroupNotification, true, false, 0},
                {kUndoManagerDidUndoChangeNotification, false, false, 0}});
    undoManager.redo();
    expectSeen({{kUndoManagerWillRedoChangeNotification, false, false, 0},
                {kUndoManagerDidCloseUndoGroupNotification, false, true, 1},
                {kUndoManagerDidRedoChangeNotification, false, false, 1}});

    // Undo with the event's group still open closes it first.
    value.set(2);
    undoManager.undo();
    expectSeen({{kUndoManagerDidCloseUndoGroupNotification, false, false, 2},
                {kUndoManagerWillUndoChangeNotification, false, false, 2},
                {kUndoManagerDidCloseUndoGroupNotification, true, false, 1},
                {kUndoManagerDidUndoChangeNotification, false, false, 1}});

    undoManager.undo();
    takeSeen();
    // With nothing to undo or redo, undo and redo post nothing.
    undoManager.undo();
    undoManager.redo();
    undoManager.redo();
    undoManager.redo();
    expectSeen({{kUndoManagerWillRedoChangeNotification, false, false, 0},
                {kUndoManagerDidCloseUndoGroupNotification, false, true, 1},
                {kUndoManagerDidRedoChangeNotification, false, false, 1},
                {kUndoManagerWillRedoChangeNotification, false, false, 1},
                {kUndoManagerDidCloseUndoGroupNotification, false, true, 2},
                {kUndoManagerDidRedoChangeNotification, false, false, 2}});
    EXPECT_TRUE(senderIsManager);
    EXPECT_EQ(kUndoManagerDidUndoChangeNotification,
              QStringLiteral("kUndoManagerDidUndoChangeNotification"));
}

using UndoManagerDeathTest = UndoManagerTest;

TEST_F(UndoManagerDeathTest, BrokenInvariantsEndTheProgram)
{
    EXPECT_DEATH(
        {
            undoManager.registerUndoWithTarget(this, [this] { undoManager.undo(); });
            undoManager.undo();
        },
        "QLMAssert failed.*undo called while undoing or redoing");
    EXPECT_DEATH(undoManager.endUndoGrouping(),
                 "QLMAssert failed.*endUndoGrouping without an open undo group");
}
