// The spinner: its phase and drawing, and how it starts and stops.

#include "ControlsTestSupport.h"

#include "controls/TVKKvProgressIndicator.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

TEST(TVKKvProgressIndicator, turnsOnceEveryHalfSecond)
{
    const struct
    {
        double seconds;
        double phase;
    } cases[] = {{0, 0}, {0.1, 20}, {0.25, 50}, {0.5, 0}, {0.6, 20}, {2.27, 54}, {2.51, 2}};
    for (const auto &c : cases) {
        EXPECT_NEAR(TVKKvProgressIndicator::phaseAt(c.seconds, 0.5), c.phase, 1e-9) << c.seconds;
    }
}

TEST(TVKKvProgressIndicator, shadesTheSpokesFromTheDarkestCounterClockwise)
{
    // At phase 0 the spoke pointing up is black and the one 30 degrees clockwise from it, the
    // last counter-clockwise, is the lightest.
    EXPECT_EQ(TVKKvProgressIndicator::spokeLevel(0, 0), 0.0);
    EXPECT_NEAR(TVKKvProgressIndicator::spokeLevel(11, 0), 0.669, 1e-3);
    // The level formula goes below 0 for the next spoke as well, which draws black too.
    EXPECT_EQ(TVKKvProgressIndicator::spokeLevel(1, 0), 0.0);
    for (int spoke = 2; spoke < 12; ++spoke) {
        EXPECT_GT(TVKKvProgressIndicator::spokeLevel(spoke, 0),
                  TVKKvProgressIndicator::spokeLevel(spoke - 1, 0));
    }
    // Half a turn later the darkest spoke points down.
    EXPECT_EQ(TVKKvProgressIndicator::spokeLevel(6, 50), 0.0);
}

TEST(TVKKvProgressIndicator, placesTheSpokesOnASquareView)
{
    const QSizeF size(100, 100);
    const QLineF up = TVKKvProgressIndicator::spokeLine(0, size);
    EXPECT_NEAR(up.p1().x(), 50, 1e-9);
    EXPECT_NEAR(up.p1().y(), 50 - 22, 1e-9);
    EXPECT_NEAR(up.p2().y(), 50 - 40, 1e-9);
    // Spoke 3 is a quarter turn counter-clockwise: it points left.
    const QLineF left = TVKKvProgressIndicator::spokeLine(3, size);
    EXPECT_NEAR(left.p1().x(), 50 - 22, 1e-9);
    EXPECT_NEAR(left.p2().x(), 50 - 40, 1e-9);
    EXPECT_NEAR(left.p2().y(), 50, 1e-9);
    for (int spoke = 0; spoke < 12; ++spoke) {
        EXPECT_NEAR(TVKKvProgressIndicator::spokeWidth(spoke, size), 8, 1e-9) << spoke;
    }
}

namespace {

class Spinner : public ::testing::Test
{
protected:
    std::unique_ptr<TVKKvProgressIndicator> indicator = std::make_unique<TVKKvProgressIndicator>();
    int blockRuns = 0;
    std::function<void()> countingBlock()
    {
        return [this] { ++blockRuns; };
    }
};

} // namespace

TEST_F(Spinner, aGracefulStopFinishesATurnAndComesBackNearTheStart)
{
    indicator->setSecondsPerTurn(0.05);
    indicator->startAnimation();
    EXPECT_TRUE(indicator->animationRunning());
    EXPECT_TRUE(indicator->isLoopRunning());

    indicator->stopAnimationWithBlock(countingBlock());
    EXPECT_FALSE(indicator->animationRunning());
    EXPECT_EQ(blockRuns, 0) << "the block runs later, on the main queue";
    ASSERT_TRUE(testsupport::waitUntil([&] { return blockRuns > 0; }));
    EXPECT_EQ(blockRuns, 1);
    EXPECT_TRUE(indicator->oneRoundDone());
    EXPECT_LE(indicator->currentValue(), 5.0);
    EXPECT_FALSE(indicator->isLoopRunning());

    QCoreApplication::processEvents();
    EXPECT_EQ(blockRuns, 1);
}

TEST_F(Spinner, anImmediateStopDoesNotWaitForATurnAndStillRunsTheBlock)
{
    // A turn far longer than the wait below: only the immediate stop can end the loop.
    indicator->setSecondsPerTurn(600);
    indicator->startAnimation();
    indicator->stopAnimationWithBlock(countingBlock());
    indicator->stopAnimationImmediately();
    ASSERT_TRUE(testsupport::waitUntil([&] { return blockRuns == 1; }));
    EXPECT_FALSE(indicator->oneRoundDone());
    EXPECT_FALSE(indicator->isLoopRunning());

    // Without a block it simply stops.
    indicator->startAnimation();
    EXPECT_TRUE(indicator->isLoopRunning());
    indicator->stopAnimationImmediately();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !indicator->isLoopRunning(); }));
    EXPECT_EQ(blockRuns, 1);
}

// A progress sheet that waits for the block would otherwise stay up for ever.
TEST_F(Spinner, aGracefulStopWhileNotTurningStillRunsTheBlock)
{
    indicator->stopAnimationWithBlock(countingBlock());
    EXPECT_EQ(blockRuns, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return blockRuns == 1; }));

    // Also after a run that has ended.
    indicator->setSecondsPerTurn(600);
    indicator->startAnimation();
    indicator->stopAnimationImmediately();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !indicator->isLoopRunning(); }));
    indicator->stopAnimationWithBlock(countingBlock());
    ASSERT_TRUE(testsupport::waitUntil([&] { return blockRuns == 2; }));
}

TEST_F(Spinner, aPendingBlockGoesWithTheIndicator)
{
    indicator->setSecondsPerTurn(600);
    indicator->startAnimation();
    indicator->stopAnimationWithBlock(countingBlock());
    indicator.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(blockRuns, 0);
}

TEST_F(Spinner, keepsTurningWhenStartedAgainWhileStopping)
{
    indicator->setSecondsPerTurn(600);
    indicator->startAnimation();
    indicator->stopAnimationWithBlock(countingBlock());
    indicator->startAnimation();
    EXPECT_TRUE(indicator->animationRunning());
    EXPECT_TRUE(indicator->isLoopRunning());
    // The stored block runs when that loop ends.
    indicator->stopAnimationImmediately();
    ASSERT_TRUE(testsupport::waitUntil([&] { return blockRuns == 1; }));
}

TEST(TVKKvProgressIndicator, rendersItsSpokes)
{
    QWidget strip;
    auto *layout = new QHBoxLayout(&strip);
    for (const double phase : {0.0, 33.0, 66.0}) {
        auto *indicator = new TVKKvProgressIndicator;
        indicator->setFixedSize(64, 64);
        indicator->setCurrentValue(phase);
        layout->addWidget(indicator);
    }
    auto *small = new TVKKvProgressIndicator;
    small->setFixedSize(16, 16);
    layout->addWidget(small);
    EXPECT_TRUE(controlstest::saveRendering(&strip, QStringLiteral("progress-indicator")));
}
