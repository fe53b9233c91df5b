// The row stack: its operations with and without animation, the frame notifications, the row
// heights while rows open and close, and what may run while an animation blocks.

#include "ControlsTestSupport.h"

#include "controls/TVKAlternatingBackgroundsHelper.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowAnimation.h"
#include "controls/TVKRowsContainer.h"
#include "controls/WidgetAlpha.h"
#include "platform/Dispatch.h"

#include "support/TestSupport.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using controlstest::NotificationRecorder;

namespace {

// One frame notification in checkable form. `rowHeights` has one entry for each row of the stack
// during that frame, including a row that is just opening or about to go, and `ranges` holds index
// ranges into that list.
struct Frame
{
    qint64 animationType = -1;
    QList<TVKRowRange> ranges;
    QList<double> rowHeights;
};

// Unpacks the three entries of a frame's user info. It returns a value, so it can only use the
// EXPECT macros: a malformed payload marks the test as failed, but the caller still gets a `Frame`
// and goes on.
Frame decode(const platform::Notification &notification)
{
    Frame frame;
    const QVariantMap &info = notification.userInfo;
    EXPECT_EQ(info.size(), 3);
    // This check is what tells a missing entry from a closing frame: `toLongLong()` on an invalid
    // variant gives 0, and 0 is the type that the closing tests expect.
    EXPECT_EQ(info.value(QStringLiteral("animationType")).typeId(), QMetaType::LongLong);
    frame.animationType = info.value(QStringLiteral("animationType")).toLongLong();
    for (const QVariant &range : info.value(QStringLiteral("ranges")).toList()) {
        const std::optional<TVKRowRange> decoded = TVKRowRange::fromVariant(range);
        EXPECT_TRUE(decoded.has_value());
        // A range that cannot be decoded still adds an entry, so the empty optional is never
        // dereferenced and later ranges keep their positions.
        frame.ranges.append(decoded.value_or(TVKRowRange{}));
    }
    for (const QVariant &height : info.value(QStringLiteral("rowHeights")).toList()) {
        frame.rowHeights.append(height.toDouble());
    }
    return frame;
}

// A shown window whose scroll area holds the row stack, as the sheets and the folder-access pane
// hold theirs.
class RowStack
{
public:
    // The scroll area's fixed height decides whether the rows overflow. With a viewport of 100,
    // two rows of 30 fit, while four of them need 120 and bring up the scroll bar. The assertions
    // are EXPECT because a constructor cannot return from a fatal one.
    explicit RowStack(int viewportHeight = 300)
    {
        window.resize(240, viewportHeight + 40);
        auto *layout = new QVBoxLayout(&window);
        fadeView = new QLabel(QStringLiteral("+"));
        layout->addWidget(fadeView);
        area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFixedHeight(viewportHeight);
        area->setFrameShape(QFrame::NoFrame);
        container = new TVKRowsContainer;
        // A short default keeps the animated tests quick. Tests that need an immediate change or
        // more frames set their own duration afterwards.
        container->setAnimationDuration(0.03);
        area->setWidget(container);
        layout->addWidget(area);
        layout->addStretch();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The row is created without a parent. Handing it to the container makes it a child of the
    // stack, and from then on the stack decides when it is deleted. The filled background makes
    // the row visible in the saved renderings.
    static TVKFullAndIntrinsicHeightView *makeRow(double height, QColor color = Qt::lightGray)
    {
        auto *row = new TVKFullAndIntrinsicHeightView;
        row->setFullHeight(height);
        row->setAutoFillBackground(true);
        row->setPalette(QPalette(color));
        return row;
    }

    // Colours are assigned by position and start again after the fourth row. The 4 in the modulo
    // must match the number of entries in `colors`, or the index runs past the array.
    QList<TVKFullAndIntrinsicHeightView *> makeRows(std::initializer_list<double> heights)
    {
        static const QColor colors[] = {QColor(0xd8, 0xe6, 0xf5), QColor(0xf0, 0xf0, 0xf0),
                                        QColor(0xf5, 0xde, 0xc8), QColor(0xd5, 0xf0, 0xd5)};
        QList<TVKFullAndIntrinsicHeightView *> rows;
        for (const double height : heights) {
            rows.append(makeRow(height, colors[rows.size() % 4]));
        }
        return rows;
    }

    // Owns the whole widget tree: the layout makes the label and the scroll area its children, and
    // the scroll area takes the container. The raw pointers below are therefore valid only as long
    // as this object.
    QWidget window;
    QLabel *fadeView = nullptr;
    QScrollArea *area = nullptr;
    TVKRowsContainer *container = nullptr;
};

// Delivers pending `deleteLater()` requests at once, for all objects, without running the rest of
// the event loop. Tests can thus look at a row after it has left the stack but before it is gone,
// and then again afterwards.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(TVKRowAnimation, opensRowsLastFirstAndClosesThemFirstFirst)
{
    RowStack stack;
    stack.container->resetWithRows(stack.makeRows({30, 40, 50}));
    const auto &rows = stack.container->rows();
    // A range is a start index and a length, so {0, 2} covers rows 0 and 1 and leaves row 2
    // outside. The last argument is the type: 1 opens, 0 closes.
    const TVKRowAnimation opening(0.1, rows, {{0, 2}}, 1);
    const TVKRowAnimation closing(0.1, rows, {{0, 2}}, 0);
    const struct
    {
        const TVKRowAnimation *animation;
        double progress;
        double first;
        double second;
    } cases[] = {
        {&opening, 0.0, 0, 0},     {&opening, 0.25, 0, 17.5}, {&opening, 0.75, 12.5, 40},
        {&opening, 1.0, 30, 40},   {&closing, 0.0, 30, 40},   {&closing, 0.25, 12.5, 40},
        {&closing, 0.75, 0, 17.5}, {&closing, 1.0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.animation->animationType() << " at " << c.progress);
        EXPECT_DOUBLE_EQ(c.animation->heightOfRow(rows.at(0), c.progress), c.first);
        EXPECT_DOUBLE_EQ(c.animation->heightOfRow(rows.at(1), c.progress), c.second);
        // A row outside the range keeps its full height.
        EXPECT_DOUBLE_EQ(c.animation->heightOfRow(rows.at(2), c.progress), 50);
    }
    // The result is the position of the matching range in the list given to the constructor, not a
    // row index, so row 1 yields 0.
    EXPECT_EQ(opening.rangeOfRow(1), 0);
    EXPECT_EQ(opening.rangeOfRow(2), std::nullopt);
    EXPECT_EQ(opening.superview(), stack.container);
}

// Each row starts where the previous one ends: heights of 30, 40 and 50 give tops of 0, 30 and 70
// and a total of 120. A second reset that shares one row with the first must keep that row and let
// go of the others.
TEST(TVKRowsContainer, resetStacksOpenRowsFromTheTop)
{
    RowStack stack;
    const QList<TVKFullAndIntrinsicHeightView *> first = stack.makeRows({30, 40, 50});
    stack.container->resetWithRows(first);
    EXPECT_EQ(stack.container->rows(), first);
    EXPECT_DOUBLE_EQ(stack.container->intrinsicHeight(), 120);
    EXPECT_EQ(stack.container->height(), 120);
    EXPECT_EQ(first.at(0)->geometry(), QRect(0, 0, stack.container->width(), 30));
    EXPECT_EQ(first.at(1)->geometry(), QRect(0, 30, stack.container->width(), 40));
    EXPECT_EQ(first.at(2)->geometry(), QRect(0, 70, stack.container->width(), 50));

    // The rows that leave are deleted later; the ones kept stay.
    const QPointer<TVKFullAndIntrinsicHeightView> leaving = first.at(0);
    // The old third row becomes the new first one, so it has to move up from 70 to 0. The new
    // total is 50 + 35 = 85.
    const QList<TVKFullAndIntrinsicHeightView *> second{first.at(2), RowStack::makeRow(35)};
    stack.container->resetWithRows(second);
    EXPECT_EQ(stack.container->rows(), second);
    EXPECT_DOUBLE_EQ(stack.container->intrinsicHeight(), 85);
    // A leaving row is hidden immediately but still exists until deferred deletions are processed,
    // so pointers to it stay usable for the rest of the current call.
    EXPECT_FALSE(leaving.isNull());
    EXPECT_TRUE(leaving->isHidden());
    processDeferredDeletes();
    EXPECT_TRUE(leaving.isNull());
    EXPECT_EQ(second.at(0)->geometry().top(), 0);
}

namespace {

// The parameter is the animation duration. Zero and a positive duration must lead to the same
// final stack, and opening rows posts at least one frame notification in both cases.
class TVKRowsContainerAnimated : public ::testing::TestWithParam<double>
{
};

} // namespace

// The index names the row after which the new one goes, so 0 puts it between the two existing
// rows. The call returns only when the animation is over, which is why the final state can be
// checked right after it.
TEST_P(TVKRowsContainerAnimated, opensANewRowAndFadesTheGivenViewOut)
{
    RowStack stack;
    stack.container->setAnimationDuration(GetParam());
    const QList<TVKFullAndIntrinsicHeightView *> rows = stack.makeRows({30, 40});
    stack.container->resetWithRows(rows);
    NotificationRecorder frames(kTVKRowAnimationAnimationFrameNotification, stack.container);
    std::vector<double> fadeAlphas;
    const platform::NotificationToken fades
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKRowAnimationAnimationFrameNotification, stack.container,
            platform::NotificationQueue::Main, [&](const platform::Notification &) {
                fadeAlphas.push_back(WidgetAlpha::alphaValue(stack.fadeView));
            });

    TVKFullAndIntrinsicHeightView *added = RowStack::makeRow(20);
    stack.container->addNewRow(added, 0, stack.fadeView);

    EXPECT_EQ(stack.container->rows(),
              (QList<TVKFullAndIntrinsicHeightView *>{rows.at(0), added, rows.at(1)}));
    // Must be fatal, because `back()` on an empty list further down would be undefined.
    ASSERT_FALSE(frames.notifications.empty());
    double previous = 0;
    for (const platform::Notification &notification : frames.notifications) {
        EXPECT_EQ(notification.object, static_cast<const void *>(stack.container));
        const Frame frame = decode(notification);
        EXPECT_EQ(frame.animationType, 1);
        // The range refers to the stack that already contains the new row: one row, starting at
        // index 1.
        EXPECT_EQ(frame.ranges, (QList<TVKRowRange>{{1, 1}}));
        ASSERT_EQ(frame.rowHeights.size(), 3);
        EXPECT_DOUBLE_EQ(frame.rowHeights.at(0), 30);
        EXPECT_DOUBLE_EQ(frame.rowHeights.at(2), 40);
        EXPECT_GE(frame.rowHeights.at(1), previous);
        previous = frame.rowHeights.at(1);
    }
    // Compared exactly: the last frame must carry the full height itself, not a value rounded
    // close to it.
    EXPECT_EQ(decode(frames.notifications.back()).rowHeights.at(1), 20);
    EXPECT_EQ(added->intrinsicHeight(), 20);
    EXPECT_DOUBLE_EQ(stack.container->intrinsicHeight(), 90);
    EXPECT_EQ(rows.at(1)->geometry().top(), 50);
    EXPECT_EQ(stack.container->height(), 90);
    EXPECT_EQ(WidgetAlpha::alphaValue(stack.fadeView), 0.0);
    // Sorted when read backwards means that the opacity never rises from one frame to the next.
    EXPECT_TRUE(std::is_sorted(fadeAlphas.rbegin(), fadeAlphas.rend()));
    EXPECT_FALSE(stack.container->isAnimating());
}

// While a row closes, it still counts as part of the stack: the frames report three heights and a
// range at the row's old index, although `rows()` has only two entries once the call has returned.
TEST_P(TVKRowsContainerAnimated, closesARowAndFadesTheGivenViewIn)
{
    RowStack stack;
    stack.container->setAnimationDuration(GetParam());
    const QList<TVKFullAndIntrinsicHeightView *> rows = stack.makeRows({30, 20, 40});
    stack.container->resetWithRows(rows);
    WidgetAlpha::setAlphaValue(stack.fadeView, 0.0);
    NotificationRecorder frames(kTVKRowAnimationAnimationFrameNotification, stack.container);
    // The row is deleted by the stack, not by the test. A guarded pointer shows when that happens,
    // where a plain one would dangle.
    const QPointer<TVKFullAndIntrinsicHeightView> removed = rows.at(1);

    stack.container->removeRowAtIndex(1, stack.fadeView);

    EXPECT_EQ(stack.container->rows(),
              (QList<TVKFullAndIntrinsicHeightView *>{rows.at(0), rows.at(2)}));
    ASSERT_FALSE(frames.notifications.empty());
    double previous = 20;
    for (const platform::Notification &notification : frames.notifications) {
        const Frame frame = decode(notification);
        EXPECT_EQ(frame.animationType, 0);
        EXPECT_EQ(frame.ranges, (QList<TVKRowRange>{{1, 1}}));
        ASSERT_EQ(frame.rowHeights.size(), 3);
        EXPECT_LE(frame.rowHeights.at(1), previous);
        previous = frame.rowHeights.at(1);
    }
    EXPECT_EQ(decode(frames.notifications.back()).rowHeights.at(1), 0);
    EXPECT_DOUBLE_EQ(stack.container->intrinsicHeight(), 70);
    EXPECT_EQ(rows.at(2)->geometry().top(), 30);
    EXPECT_EQ(WidgetAlpha::alphaValue(stack.fadeView), 1.0);
    // At full opacity the view must be left without a graphics effect, so it is painted just as it
    // was before any fade.
    EXPECT_EQ(stack.fadeView->graphicsEffect(), nullptr);
    ASSERT_FALSE(removed.isNull());
    EXPECT_TRUE(removed->isHidden());
    processDeferredDeletes();
    EXPECT_TRUE(removed.isNull());
}

// Two rows opened or closed together form a single range {1, 2}, not two ranges of one. They share
// one run of 25 + 35 = 60 points: while opening, the first 35 points go to row 2 and only then
// does row 1 start. While closing, the first 25 points come out of row 1.
TEST_P(TVKRowsContainerAnimated, opensAndClosesSeveralRowsAsOneRange)
{
    RowStack stack;
    stack.container->setAnimationDuration(GetParam());
    const QList<TVKFullAndIntrinsicHeightView *> rows = stack.makeRows({30, 40});
    stack.container->resetWithRows(rows);
    const QList<TVKFullAndIntrinsicHeightView *> added = stack.makeRows({25, 35});

    {
        NotificationRecorder frames(kTVKRowAnimationAnimationFrameNotification, stack.container);
        stack.container->addNewRows(added, 0);
        EXPECT_EQ(stack.container->rows(),
                  (QList<TVKFullAndIntrinsicHeightView *>{rows.at(0), added.at(0), added.at(1),
                                                          rows.at(1)}));
        ASSERT_FALSE(frames.notifications.empty());
        for (const platform::Notification &notification : frames.notifications) {
            const Frame frame = decode(notification);
            EXPECT_EQ(frame.ranges, (QList<TVKRowRange>{{1, 2}}));
            // The last row of the range opens first.
            if (frame.rowHeights.at(1) > 0) {
                EXPECT_EQ(frame.rowHeights.at(2), 35);
            }
        }
        EXPECT_DOUBLE_EQ(stack.container->intrinsicHeight(), 130);
    }
    {
        // A new recorder holds only the frames of the removal, so the loop can demand the closing
        // type for each of them.
        NotificationRecorder frames(kTVKRowAnimationAnimationFrameNotification, stack.container);
        stack.container->removeRowsInRange({1, 2});
        EXPECT_EQ(stack.container->rows(), rows);
        for (const platform::Notification &notification : frames.notifications) {
            const Frame frame = decode(notification);
            EXPECT_EQ(frame.animationType, 0);
            // The first row of the range closes first.
            if (frame.rowHeights.at(2) < 35) {
                EXPECT_EQ(frame.rowHeights.at(1), 0);
            }
        }
        EXPECT_DOUBLE_EQ(stack.container->intrinsicHeight(), 70);
    }
}

// A cross-fade needs exactly one row, fully open, and a replacement with the same full height,
// hence 30 for both. The stack's height does not change, and the old row leaves by deferred
// deletion as with the other operations.
TEST_P(TVKRowsContainerAnimated, crossFadesTheOnlyRowIntoAnother)
{
    RowStack stack;
    stack.container->setAnimationDuration(GetParam());
    TVKFullAndIntrinsicHeightView *placeholder = RowStack::makeRow(30, Qt::gray);
    stack.container->resetWithRows({placeholder});
    const QPointer<TVKFullAndIntrinsicHeightView> old = placeholder;
    NotificationRecorder frames(kTVKRowAnimationAnimationFrameNotification, stack.container);

    TVKFullAndIntrinsicHeightView *row = RowStack::makeRow(30, Qt::cyan);
    stack.container->replaceSingleRowWithRow(row);

    EXPECT_EQ(stack.container->rows(), QList<TVKFullAndIntrinsicHeightView *>{row});
    EXPECT_TRUE(frames.notifications.empty()) << "a cross-fade opens and closes no rows";
    EXPECT_EQ(WidgetAlpha::alphaValue(row), 1.0);
    EXPECT_EQ(row->geometry(), QRect(0, 0, stack.container->width(), 30));
    EXPECT_DOUBLE_EQ(stack.container->intrinsicHeight(), 30);
    processDeferredDeletes();
    EXPECT_TRUE(old.isNull());
}

// Test names may contain only letters, digits and underscores, so the durations are turned into
// words instead of being printed as numbers.
INSTANTIATE_TEST_SUITE_P(Durations, TVKRowsContainerAnimated, ::testing::Values(0.0, 0.03),
                         [](const ::testing::TestParamInfo<double> &info) {
                             return info.param > 0 ? std::string("animated")
                                                   : std::string("immediate");
                         });

namespace {

// A row that leaves the stack and is put back before the event loop runs: its deferred deletion
// must not happen, and it must still be deleted when it leaves for good.
struct ReturningRowCase
{
    const char *name;
    // Starts from the stack {first, second}; `first` leaves and comes back.
    std::function<void(TVKRowsContainer &, TVKFullAndIntrinsicHeightView *first,
                       TVKFullAndIntrinsicHeightView *second)>
        leaveAndReturn;
    // The expected stack afterwards, as indexes into {first, second}.
    QList<int> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it, a failure would print the bytes of the structure.
void PrintTo(const ReturningRowCase &c, std::ostream *os)
{
    *os << c.name;
}

class TVKRowsContainerReturningRow : public ::testing::TestWithParam<ReturningRowCase>
{
};

} // namespace

// Leaving the stack schedules a row's deletion, and coming back must cancel it. Processing the
// deferred deletions after the return would otherwise destroy a row that the stack still lists.
// The last part empties the stack to prove that the cancelled deletion can be scheduled anew.
TEST_P(TVKRowsContainerReturningRow, staysUntilItLeavesAgain)
{
    const ReturningRowCase &c = GetParam();
    RowStack stack;
    // With no duration the row can leave and return within one call, before any pending deletion
    // is delivered.
    stack.container->setAnimationDuration(0.0);
    const QList<TVKFullAndIntrinsicHeightView *> rows = stack.makeRows({30, 40});
    stack.container->resetWithRows(rows);
    const QPointer<TVKFullAndIntrinsicHeightView> returning = rows.at(0);

    c.leaveAndReturn(*stack.container, rows.at(0), rows.at(1));
    processDeferredDeletes();

    // Fatal, since the checks below dereference the row.
    ASSERT_FALSE(returning.isNull());
    QList<TVKFullAndIntrinsicHeightView *> expected;
    // Cases name their rows by index because the rows themselves exist only once the test body has
    // made them.
    for (const int index : c.expected) {
        expected.append(rows.at(index));
    }
    EXPECT_EQ(stack.container->rows(), expected);
    EXPECT_FALSE(returning->isHidden());
    EXPECT_EQ(returning->parentWidget(), stack.container);
    EXPECT_DOUBLE_EQ(stack.container->intrinsicHeight(),
                     30.0 * c.expected.count(0) + 40.0 * c.expected.count(1));

    stack.container->resetWithRows({});
    processDeferredDeletes();
    EXPECT_TRUE(returning.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TVKRowsContainerReturningRow,
    ::testing::Values(
        ReturningRowCase{"resetWithoutThenWithIt",
                         [](TVKRowsContainer &container, TVKFullAndIntrinsicHeightView *first,
                            TVKFullAndIntrinsicHeightView *second) {
                             container.resetWithRows({second});
                             container.resetWithRows({first, second});
                         },
                         {0, 1}},
        ReturningRowCase{"removedThenAddedAgain",
                         [](TVKRowsContainer &container, TVKFullAndIntrinsicHeightView *first,
                            TVKFullAndIntrinsicHeightView *) {
                             // After the removal only `second` is left, at index 0. Adding `first`
                             // after index 0 therefore puts it behind, which gives {1, 0}, not the
                             // original order.
                             container.removeRowAtIndex(0, nullptr);
                             container.addNewRow(first, 0, nullptr);
                         },
                         {1, 0}},
        ReturningRowCase{"rangeRemovedThenAddedAgain",
                         [](TVKRowsContainer &container, TVKFullAndIntrinsicHeightView *first,
                            TVKFullAndIntrinsicHeightView *) {
                             // The range {0, 1} is one row, starting at 0. Adding after index -1
                             // inserts at the very front, so the original order comes back.
                             container.removeRowsInRange({0, 1});
                             container.addNewRows({first}, -1);
                         },
                         {0, 1}},
        ReturningRowCase{"crossFadedAwayThenBack",
                         [](TVKRowsContainer &container, TVKFullAndIntrinsicHeightView *first,
                            TVKFullAndIntrinsicHeightView *second) {
                             // The stack is cut down to one row first, as a cross-fade accepts
                             // only a single row. This makes `second` leave and return as well,
                             // with the final reset. `other` is 30 high to match `first`.
                             container.resetWithRows({first});
                             TVKFullAndIntrinsicHeightView *other = RowStack::makeRow(30);
                             container.replaceSingleRowWithRow(other);
                             container.replaceSingleRowWithRow(first);
                             container.resetWithRows({first, second});
                         },
                         {0, 1}}),
    [](const ::testing::TestParamInfo<ReturningRowCase> &info) {
        return std::string(info.param.name);
    });

namespace {

// `message` is a regular expression that GoogleTest searches for in the error output of the dying
// process, so a part of the text is enough.
struct MisuseCase
{
    const char *name;
    std::function<void(RowStack &)> misuse;
    const char *message;
};

void PrintTo(const MisuseCase &c, std::ostream *os)
{
    *os << c.name;
}

class TVKRowsContainerMisuse : public ::testing::TestWithParam<MisuseCase>
{
};

} // namespace

// The statement runs in a child process, where the broken invariant ends the program. The stack is
// built inside the statement so that the widgets and the misuse belong to that process and the
// test process carries on unaffected.
TEST_P(TVKRowsContainerMisuse, isABrokenInvariant)
{
    const MisuseCase &c = GetParam();
    EXPECT_DEATH(
        {
            RowStack stack;
            c.misuse(stack);
        },
        c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TVKRowsContainerMisuse,
    ::testing::Values(
        MisuseCase{"replaceWithAnotherFullHeight",
                   [](RowStack &stack) {
                       stack.container->resetWithRows({RowStack::makeRow(30)});
                       // The replacement is one point higher than the current row, which is enough
                       // to be refused: a cross-fade has no step that could change the height.
                       stack.container->replaceSingleRowWithRow(RowStack::makeRow(31));
                   },
                   "same full height expected"},
        MisuseCase{"replaceAPartlyOpenRow",
                   [](RowStack &stack) {
                       stack.container->resetWithRows({RowStack::makeRow(30)});
                       // Half of the full height of 30, as if an opening had stopped midway. The
                       // replacement itself would fit.
                       stack.container->rows().first()->setIntrinsicHeight(15);
                       stack.container->replaceSingleRowWithRow(RowStack::makeRow(30));
                   },
                   "full height expected"},
        MisuseCase{"replaceOneOfTwoRows",
                   [](RowStack &stack) {
                       // Both rows have the replacement's height, so the number of rows is the
                       // only thing wrong.
                       stack.container->resetWithRows(stack.makeRows({30, 30}));
                       stack.container->replaceSingleRowWithRow(RowStack::makeRow(30));
                   },
                   "only one"},
        MisuseCase{"operationFromAFrameObserver",
                   [](RowStack &stack) {
                       stack.container->resetWithRows(stack.makeRows({30, 30}));
                       const platform::NotificationToken token
                           = platform::NotificationCenter::defaultCenter()->addObserver(
                               kTVKRowAnimationAnimationFrameNotification, stack.container,
                               platform::NotificationQueue::Main,
                               [&stack](const platform::Notification &) {
                                   // Index 0 exists, so the call is refused only because it comes
                                   // from inside a running animation. Work that has to change the
                                   // stack in response to a frame must be queued instead, as the
                                   // test of queued work further down does.
                                   stack.container->removeRowAtIndex(0, nullptr);
                               });
                       stack.container->addNewRow(RowStack::makeRow(30), 1, nullptr);
                   },
                   "row stack busy"}),
    [](const ::testing::TestParamInfo<MisuseCase> &info) { return std::string(info.param.name); });

namespace {

// These tests check every frame between the start and the end, so the frames must not depend on
// how busy the machine is.
class TVKRowsContainerScale : public ::testing::TestWithParam<double>
{
protected:
    // The switch is static and thus shared by all animations in the process. `TearDown` also runs
    // after a fatal failure, so the tests that follow get normal frames again.
    void SetUp() override { TVKBlockingAnimation::setSteppedFramesForTesting(true); }
    void TearDown() override { TVKBlockingAnimation::setSteppedFramesForTesting(false); }
};

// The tolerance is needed because an aligned height is itself a quotient, such as 44 / 1.25, and
// multiplying it back may miss the whole number by a rounding error. At 1.25, 35.2 points are 44
// pixels and pass, while 35 points are 43.75 and fail.
bool isWholeDevicePixels(double height, double ratio)
{
    const double pixels = height * ratio;
    return std::abs(pixels - std::round(pixels)) < 1e-9;
}

} // namespace

// Only the rows that move are aligned to device pixels, and the end heights are exact: at 1.25 a
// 35-point row aligned at its end would be 35.2 high, and the cross-fade that follows (which
// requires a fully open row) would end the program.
TEST_P(TVKRowsContainerScale, alignsIntermediateHeightsAndEndsOnExactOnes)
{
    const double ratio = GetParam();
    RowStack stack;
    stack.container->setAlignmentDevicePixelRatio(ratio);
    stack.container->setAnimationDuration(0.05);
    stack.container->resetWithRows({RowStack::makeRow(35)});

    // One frame at a time.
    {
        TVKFullAndIntrinsicHeightView *row = RowStack::makeRow(35);
        stack.container->resetWithRows({row});
        // Puts the row into the state from which an opening starts. The animation is then driven
        // by hand through `setCurrentProgress`, so no timing is involved.
        row->setIntrinsicHeight(0);
        TVKRowAnimation animation(0.1, stack.container->rows(), {{0, 1}}, 1);
        animation.setCurrentProgress(0.5);
        // Half of 35 is 17.5 points. At 1.25 that is 21.875 pixels, rounded to 22, which is 17.6
        // points. At 1.0 it rounds up to 18.
        EXPECT_DOUBLE_EQ(row->intrinsicHeight(), std::round(17.5 * ratio) / ratio);
        // Nearly open: aligned, or at its full height where the nearest pixel lies beyond it.
        animation.setCurrentProgress(0.999);
        EXPECT_TRUE(row->intrinsicHeight() == 35.0
                    || isWholeDevicePixels(row->intrinsicHeight(), ratio))
            << row->intrinsicHeight();
        // At 1.25, 34.965 points are about 43.7 pixels, and the nearest whole pixel, 44, would be
        // 35.2 points. A row must never be higher than its full height, so it stops at 35.
        EXPECT_LE(row->intrinsicHeight(), 35.0);
        animation.setCurrentProgress(1.0);
        EXPECT_EQ(row->intrinsicHeight(), 35.0);
    }

    // Open a row, close the other one, then cross-fade the opened row.
    NotificationRecorder frames(kTVKRowAnimationAnimationFrameNotification, stack.container);
    TVKFullAndIntrinsicHeightView *opened = RowStack::makeRow(35);
    stack.container->addNewRow(opened, 0, nullptr);
    // Closes the original row at index 0. The opened one moves from index 1 to the front and is
    // then the only row, as the cross-fade requires.
    stack.container->removeRowAtIndex(0, nullptr);
    ASSERT_EQ(stack.container->rows(), QList<TVKFullAndIntrinsicHeightView *>{opened});
    // Checked fatally before the cross-fade, because any deviation from the full height would end
    // the whole test program there.
    ASSERT_EQ(opened->intrinsicHeight(), 35.0);
    stack.container->replaceSingleRowWithRow(RowStack::makeRow(35));
    EXPECT_EQ(stack.container->intrinsicHeight(), 35.0);
    ASSERT_GE(frames.notifications.size(), 2u);
    // The cross-fade posts no frames, so this is the end of the removal: one height is 0 and the
    // other 35.
    const Frame last = decode(frames.notifications.back());
    for (const double height : last.rowHeights) {
        EXPECT_TRUE(height == 0.0 || height == 35.0) << height;
    }
}

// A window that follows the stack is as high as the rows in every frame. The rows that stand
// still keep their exact heights: ten 31-point rows aligned one by one would measure 312 at 1.25
// and 313.3 at 1.5, so the stack would jump by several points at the first frame and back at the
// last. Only the moving rows are aligned, so the stack grows or shrinks steadily between its
// exact start and end heights.
TEST_P(TVKRowsContainerScale, keepsTheRowsThatDoNotMoveExact)
{
    const double ratio = GetParam();
    constexpr double kRow = 31.0;
    // The highest stack below has twelve rows, 12 × 31 = 372 points, which still fits into this
    // viewport.
    RowStack stack(400);
    stack.container->setAlignmentDevicePixelRatio(ratio);
    stack.container->setAnimationDuration(0.05);
    QList<TVKFullAndIntrinsicHeightView *> rows;
    for (int i = 0; i < 10; ++i) {
        rows.append(RowStack::makeRow(kRow));
    }
    stack.container->resetWithRows(rows);

    struct Step
    {
        const char *name;
        std::function<void()> run;
        int rowsAfter;
    };
    // The steps work on the same stack and depend on their order. "open" inserts after index 4, so
    // "close" removes that very row at 5. "openTwo" inserts after 2, so "closeTwo" removes the
    // range of two rows that starts at 3. The count goes 10, 11, 10, 12, 10.
    const Step steps[] = {
        {"open", [&] { stack.container->addNewRow(RowStack::makeRow(kRow), 4, nullptr); }, 11},
        {"close", [&] { stack.container->removeRowAtIndex(5, nullptr); }, 10},
        {"openTwo",
         [&] {
             stack.container->addNewRows(stack.makeRows({kRow, kRow}), 2);
         },
         12},
        {"closeTwo",
         [&] {
             stack.container->removeRowsInRange({3, 2});
         },
         10},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const double from = stack.container->intrinsicHeight();
        const double to = kRow * step.rowsAfter;
        std::vector<double> stackHeights;
        std::vector<Frame> decoded;
        const platform::NotificationToken token
            = platform::NotificationCenter::defaultCenter()->addObserver(
                kTVKRowAnimationAnimationFrameNotification, stack.container,
                platform::NotificationQueue::Main, [&](const platform::Notification &notification) {
                    // Read while the frame is being reported, since the stack's height has moved
                    // on by the time the call returns. It is compared with the heights in the same
                    // notification below.
                    stackHeights.push_back(stack.container->intrinsicHeight());
                    decoded.push_back(decode(notification));
                });
        step.run();
        // Stepped frames guarantee something between start and end. With the final frame alone,
        // the checks for steady movement would prove nothing.
        ASSERT_GE(decoded.size(), 2u) << "no frame between the start and the end";

        // Starting from the height before the step makes the first frame subject to the same rule:
        // it may not jump away from the target either.
        double previous = from;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            const Frame &frame = decoded.at(i);
            double sum = 0.0;
            for (qsizetype row = 0; row < frame.rowHeights.size(); ++row) {
                const double height = frame.rowHeights.at(row);
                sum += height;
                const bool moving
                    = std::any_of(frame.ranges.cbegin(), frame.ranges.cend(),
                                  [row](const TVKRowRange &range) { return range.contains(row); });
                if (!moving) {
                    EXPECT_EQ(height, kRow) << "row " << row << " of frame " << i;
                    continue;
                }
                EXPECT_GE(height, 0.0);
                EXPECT_LE(height, kRow);
                EXPECT_TRUE(height == 0.0 || height == kRow || isWholeDevicePixels(height, ratio))
                    << height << " in frame " << i;
            }
            EXPECT_DOUBLE_EQ(stackHeights.at(i), sum);
            EXPECT_GE(stackHeights.at(i), std::min(from, to)) << "frame " << i;
            EXPECT_LE(stackHeights.at(i), std::max(from, to)) << "frame " << i;
            if (to > from) {
                EXPECT_GE(stackHeights.at(i), previous) << "frame " << i;
            } else {
                EXPECT_LE(stackHeights.at(i), previous) << "frame " << i;
            }
            previous = stackHeights.at(i);
        }
        // Whole multiples of 31 are represented exactly, so the end can be compared without a
        // tolerance, and the conversion to `int` below loses nothing.
        EXPECT_EQ(stackHeights.back(), to);
        EXPECT_EQ(stack.container->height(), int(to));
    }
}

// Ratios become names such as x125, as a decimal point is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P(Ratios, TVKRowsContainerScale, ::testing::Values(1.0, 1.25, 1.5, 2.0),
                         [](const ::testing::TestParamInfo<double> &info) {
                             return "x" + std::to_string(int(std::lround(info.param * 100)));
                         });

TEST(TVKRowsContainer, alignsToTheScreenUnlessGivenARatio)
{
    RowStack stack;
    // No ratio has been set yet, so the screen's applies. The expectation holds where 35 points
    // are whole pixels, for instance at 1 or 2.
    EXPECT_DOUBLE_EQ(stack.container->alignedHeight(35.0), 35.0);
    stack.container->setAlignmentDevicePixelRatio(1.25);
    // 35 points are 43.75 pixels, rounded to 44, and 44 / 1.25 = 35.2. In the same way 17.5 points
    // become 22 pixels, or 17.6 points. Unlike a row in an animation, the result is not limited to
    // the height passed in.
    EXPECT_DOUBLE_EQ(stack.container->alignedHeight(35.0), 35.2);
    EXPECT_DOUBLE_EQ(stack.container->alignedHeight(17.5), 17.6);
}

// Neither queued work nor user input reaches the window while an animation runs: both wait
// until the operation has returned, and then run normally.
TEST(TVKRowsContainer, queuedWorkAndInputWaitForTheAnimation)
{
    RowStack stack;
    stack.container->setAnimationDuration(0.05);
    stack.container->resetWithRows(stack.makeRows({30}));
    // A child of the window outside its layout, placed by hand, so that there is a target for
    // input that has nothing to do with the stack.
    auto *button = new QPushButton(QStringLiteral("Other"), &stack.window);
    button->setGeometry(150, 5, 60, 20);
    button->show();
    QSignalSpy pressed(button, &QPushButton::pressed);

    QStringList order;
    bool queued = false;
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKRowAnimationAnimationFrameNotification, stack.container,
            platform::NotificationQueue::Main, [&](const platform::Notification &) {
                // Work is queued at the first frame only. The removal queued below animates too
                // and calls this observer again, which would otherwise queue more work without
                // end.
                if (std::exchange(queued, true)) {
                    return;
                }
                platform::Dispatch::mainAsync([&] {
                    order.append(QStringLiteral("queued"));
                    EXPECT_FALSE(stack.container->isAnimating());
                    // Index 1 is the row added after index 0. An operation is allowed here because
                    // the queue is served only after `addNewRow` has returned; inside the observer
                    // itself it would break the stack's invariant.
                    stack.container->removeRowAtIndex(1, nullptr);
                });
                QTimer::singleShot(0, [&] { order.append(QStringLiteral("timer")); });
                const QPointF inside(5, 5);
                for (const QEvent::Type type :
                     {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    // The events are posted, not sent, as a sent event would reach the button
                    // directly and bypass the waiting. Qt takes ownership of posted events, so
                    // they must be allocated with `new`.
                    QCoreApplication::postEvent(
                        button,
                        new QMouseEvent(type, inside, button->mapToGlobal(inside), Qt::LeftButton,
                                        type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                         : Qt::NoButton,
                                        Qt::NoModifier));
                }
            });

    stack.container->addNewRow(RowStack::makeRow(40), 0, nullptr);
    order.append(QStringLiteral("returned"));
    // Press and release were posted during the animation, but the button must not have seen them
    // yet.
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(stack.container->rows().size(), 2);

    // Waits for all three entries and the click. The order of the queued call and the timer is
    // left open; what counts is that "returned" comes before both.
    ASSERT_TRUE(testsupport::waitUntil([&] { return order.size() == 3 && pressed.count() == 1; }));
    EXPECT_EQ(order.first(), QStringLiteral("returned"));
    EXPECT_EQ(stack.container->rows().size(), 1);
}

// Two rows of 30 fit into 100 points, and the added 60 make 120, so the bar becomes necessary
// partway through. It must not appear until the animation is over, or the rows would change width
// in the middle of it.
TEST(TVKRowsContainer, aHiddenScrollBarStaysHiddenDuringTheAnimation)
{
    RowStack stack(100);
    stack.container->resetWithRows(stack.makeRows({30, 30}));
    QScrollBar *bar = stack.area->verticalScrollBar();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar->isVisibleTo(stack.area); }));

    std::vector<bool> barShown;
    std::vector<int> containerHeights;
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKRowAnimationAnimationFrameNotification, stack.container,
            platform::NotificationQueue::Main, [&](const platform::Notification &) {
                barShown.push_back(bar->isVisibleTo(stack.area));
                containerHeights.push_back(stack.container->height());
            });
    stack.container->addNewRow(RowStack::makeRow(60), 1, nullptr);

    // `none_of` is true for an empty list, so at least one frame has to be recorded for the next
    // check to mean anything.
    ASSERT_FALSE(barShown.empty());
    EXPECT_TRUE(std::none_of(barShown.begin(), barShown.end(), [](bool b) { return b; }));
    // The scroll area follows the frames: the container has its new height at the last one.
    EXPECT_EQ(containerHeights.back(), 120);
    // The policy must allow the bar again once the call has returned, since 120 points no longer
    // fit into 100 and the bar is expected to show up next.
    EXPECT_EQ(stack.area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(testsupport::waitUntil([&] { return bar->isVisibleTo(stack.area); }));
}

// The counterpart: 120 points already overflow the viewport of 100 and the new last row makes it
// 150, so the bar is needed throughout and must not vanish for a single frame.
TEST(TVKRowsContainer, aVisibleScrollBarStaysVisible)
{
    RowStack stack(100);
    stack.container->resetWithRows(stack.makeRows({30, 30, 30, 30}));
    QScrollBar *bar = stack.area->verticalScrollBar();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->isVisibleTo(stack.area); }));

    std::vector<bool> barShown;
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKRowAnimationAnimationFrameNotification, stack.container,
            platform::NotificationQueue::Main, [&](const platform::Notification &) {
                barShown.push_back(bar->isVisibleTo(stack.area));
            });
    stack.container->addNewRow(RowStack::makeRow(30), 3, nullptr);

    ASSERT_FALSE(barShown.empty());
    EXPECT_TRUE(std::all_of(barShown.begin(), barShown.end(), [](bool b) { return b; }));
}

// Without a layout or scroll area above it the container gives itself the rows' height.
TEST(TVKRowsContainer, sizesItselfWhenNothingElseDoes)
{
    // The container is a plain child here. Its width of 150 must be kept, while the height of 10
    // gives way to the rows: 30 + 45 = 75, then 45 after the first one is removed.
    QWidget window;
    auto *container = new TVKRowsContainer(&window);
    container->setAnimationDuration(0);
    container->resize(150, 10);
    container->resetWithRows({RowStack::makeRow(30), RowStack::makeRow(45)});
    EXPECT_EQ(container->size(), QSize(150, 75));
    container->removeRowAtIndex(0, nullptr);
    EXPECT_EQ(container->size(), QSize(150, 45));
}

namespace {

// Keeps each value it is given, in order, so that the results of several passes can be told apart.
class BackgroundRow final : public TVKSetBackgroundProtocol
{
public:
    void setBackground(quint64 background) override { backgrounds.push_back(background); }
    std::vector<quint64> backgrounds;
};

} // namespace

TEST(TVKAlternatingBackgroundsHelper, alternatesFromTheStartingBackground)
{
    // Created at its final size, because the list below stores pointers to the elements and a
    // growing vector would invalidate them.
    std::vector<BackgroundRow> rows(5);
    QList<BackgroundRow *> list;
    for (BackgroundRow &row : rows) {
        list.append(&row);
    }
    TVKAlternatingBackgroundsHelper::updateAlternatingBackgroundsForObjectsInArray(list, 0, 1);
    // The second pass swaps the two values, so each row must receive the opposite of its first
    // one. Row 3, for example, gets 1 and then 0.
    TVKAlternatingBackgroundsHelper::updateAlternatingBackgroundsForObjectsInArray(list, 1, 0);
    const std::vector<std::vector<quint64>> expected{{0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows.at(i).backgrounds, expected.at(i)) << "row " << i;
    }
}

TEST(TVKRowsContainer, rendersARowOpeningHalfway)
{
    RowStack stack;
    stack.container->setAnimationDuration(0.2);
    stack.container->resetWithRows(stack.makeRows({30, 30, 30}));
    bool saved = false;
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKRowAnimationAnimationFrameNotification, stack.container,
            platform::NotificationQueue::Main, [&](const platform::Notification &notification) {
                const Frame frame = decode(notification);
                // The new row goes in after index 1 and is thus at index 2. The first frame in
                // which it has 12 of its 30 points is saved, and once that succeeds the flag skips
                // the rest. The final frame at 30 also qualifies, so the rendering does not depend
                // on a frame near the middle.
                if (!saved && frame.rowHeights.at(2) >= 12) {
                    saved = controlstest::saveRendering(&stack.window,
                                                        QStringLiteral("rows-container-opening"));
                }
            });
    stack.container->addNewRow(RowStack::makeRow(30, QColor(0xf5, 0xc8, 0xc8)), 1, stack.fadeView);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(controlstest::saveRendering(&stack.window, QStringLiteral("rows-container-open")));
}
