/*
 * Checks the text that the logging macros and functions produce, by catching lines in a scoped
 * capture and by matching what a dying child process prints. A capture receives only lines written
 * while it is in scope, so it is created before the logging starts. The fatal macros end the
 * process, so they run inside EXPECT_DEATH.
 */
#include "platform/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A separate function gives the log line a short, exact signature to compare; inside a test body
// it would name the generated TestBody method.
void failingOperation()
{
    QLM_ERROR(QStringLiteral("Unable to open file"));
}

} // namespace

TEST(Log, LineFormatsCarryTheSignatureAndMessage)
{
    testsupport::LogCapture log;
    failingOperation();
    QLM_WARNING(QStringLiteral("Invalid window frame read."));
    QLM_UNLIKELY_CONTINUE(QStringLiteral("skipping entry"));
    qlm_log(QStringLiteral("hello"));
    QLM_INFO(QStringLiteral("Recovery successful."));

    const QStringList lines = log.lines();
    // The indexing below needs all five lines, so a wrong count ends the test here.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0],
              QStringLiteral("Error(void {anonymous}::failingOperation()): Unable to open file"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Error(")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("): Warning: Invalid window frame read.")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("UnlikelyContinue(")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("): skipping entry")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("qlm_log(LogTest.cpp:")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("): hello")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Info(")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("): Recovery successful.")));
}

TEST(LogDeathTest, BrokenInvariantsEndTheProgramWithTheirLine)
{
    // The pattern is a regular expression, so the literal parentheses are escaped.
    EXPECT_DEATH(QLM_ASSERT(1 + 1 == 3, QStringLiteral("arithmetic expected")),
                 "QLMAssert failed \\(.*TestBody.*, [0-9]+\\): arithmetic expected");
    EXPECT_DEATH(QLM_CRASH(QStringLiteral("don't call init")),
                 "QLMCrash crashed app \\(.*, [0-9]+\\): don't call init");
    EXPECT_DEATH(qlm_assert(false, QStringLiteral("view expected")),
                 "qlm_assert\\(LogTest.cpp:[0-9]+\\): view expected");
}

TEST(Log, CaptureEndsWithItsScope)
{
    QStringList seen;
    {
        platform::Log::ScopedCapture capture([&seen](const QString &line) { seen.append(line); });
        platform::Log::write(QStringLiteral("inside"));
    }
    platform::Log::write(QStringLiteral("outside"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("inside")});
}
