#include "storage/settings/TVKDictionaryFileWriter.h"

#include "platform/Dispatch.h"
#include "platform/PropertyList.h"
#include "support/SettingsWriteGate.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

class DictionaryFileWriterTest : public ::testing::Test
{
protected:
    void TearDown() override { platform::PropertyList::setWriteFailureForTesting({}); }

    QString path(const QString &name) const { return m_dir.path() + u'/' + name; }
    static QVariantMap version(qint64 number) { return {{u"version"_s, number}}; }

    QTemporaryDir m_dir{testsupport::processTemporaryFolder() + u"/dictionary-writer-XXXXXX"};
    testsupport::LogCapture m_log;
};

// While one write is under way, a burst of changes waits and is written once, with the latest
// content, after it; the content being written is what reads get meanwhile. Writes of other files
// wait their turn: one write at a time.
TEST_F(DictionaryFileWriterTest, ABurstIsWrittenOnceWithTheLatestContent)
{
    testsupport::SettingsWriteGate gate(testsupport::SettingsWriteGate::WhenWaitedFor::StaysShut);
    TVKDictionaryFileWriter writer;
    TVKDictionaryFileWriter other;
    const QString file = path(u"preferences.plist"_s);
    writer.write(file, version(1), 1);
    ASSERT_TRUE(gate.waitUntilReached(1));
    for (const qint64 number : {2, 3, 4}) {
        writer.write(file, version(number), quint64(number));
    }
    other.write(path(u"other.plist"_s), version(9), 9);
    EXPECT_EQ(writer.contentBeingWritten(), version(4));
    EXPECT_FALSE(writer.takeOutcome().has_value()) << "no outcome while writes are under way";
    EXPECT_FALSE(writer.waitForWrites(0.01));
    EXPECT_FALSE(QFile::exists(file));

    gate.open();
    ASSERT_TRUE(writer.waitForWrites(5));
    ASSERT_TRUE(other.waitForWrites(5));
    EXPECT_EQ(gate.reached(), 3) << "the first write, the latest of the burst, the other file";
    EXPECT_EQ(gate.mostAtOnce(), 1);
    EXPECT_EQ(platform::PropertyList::readFile(file), QVariant(version(4)));
    EXPECT_EQ(writer.contentBeingWritten(), std::nullopt);
    const std::optional<TVKDictionaryFileWriter::Outcome> outcome = writer.takeOutcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->tag, 4u);
    EXPECT_TRUE(outcome->error.isNull());
    EXPECT_FALSE(writer.takeOutcome().has_value()) << "an outcome is taken once";
}

// A refused write comes back as the outcome, with the system's cause, and the handler hears of
// the end on the main thread.
TEST_F(DictionaryFileWriterTest, ARefusalComesBackToTheMainThread)
{
    const QString file = path(u"preferences.plist"_s);
    platform::PropertyList::setWriteFailureForTesting(
        [file](const QString &written) { return written == file ? ENOSPC : 0; });
    TVKDictionaryFileWriter writer;
    int ended = 0;
    writer.setWritesEndedHandler([&ended] {
        EXPECT_TRUE(platform::Dispatch::isMainThread());
        ++ended;
    });
    writer.write(file, version(1), 7);
    ASSERT_TRUE(testsupport::waitUntil([&ended] { return ended == 1; }));
    const std::optional<TVKDictionaryFileWriter::Outcome> outcome = writer.takeOutcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->tag, 7u);
    EXPECT_EQ(platform::posixCodeOf(outcome->error), ENOSPC);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(m_log.contains(u"Unable to write new dictionary to URL: "_s + file));
}

// What was asked for is written though its writer goes before the write is done.
TEST_F(DictionaryFileWriterTest, AWriteOutlivesItsWriter)
{
    testsupport::SettingsWriteGate gate(testsupport::SettingsWriteGate::WhenWaitedFor::StaysShut);
    const QString file = path(u"preferences.plist"_s);
    auto writer = std::make_unique<TVKDictionaryFileWriter>();
    bool endedAfterwards = false;
    writer->setWritesEndedHandler([&endedAfterwards] { endedAfterwards = true; });
    writer->write(file, version(1), 1);
    ASSERT_TRUE(gate.waitUntilReached(1));
    writer.reset();
    gate.open();
    // The next write of the one thread of settings writes comes after it.
    TVKDictionaryFileWriter later;
    later.write(path(u"later.plist"_s), version(2), 2);
    ASSERT_TRUE(later.waitForWrites(5));
    EXPECT_EQ(platform::PropertyList::readFile(file), QVariant(version(1)));
    EXPECT_TRUE(testsupport::drainEventLoop());
    EXPECT_FALSE(endedAfterwards) << "no handler runs for a writer that is gone";
}

} // namespace
