/*
 * Checks how an array is kept in a property list file, above all that failures cost no data.
 * Reading a missing file creates it as an empty array, whereas a file that exists but cannot be
 * read as an array is left alone. Failures give no value or false and log the path, which the
 * tests look for in the captured log.
 */
#include "storage/settings/TVKArrayFileHelper.h"

#include "SettingsFixture.h"
#include "platform/PropertyList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRectF>
#include <QTemporaryDir>

using settingsfixture::readBytes;
using settingsfixture::writeBytes;

namespace {

class ArrayFileHelperTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.path() + u'/' + name; }

    // Made anew for each test, so a file left by one test is not found by another.
    QTemporaryDir m_dir{testsupport::processTemporaryFolder() + u"/array-file-XXXXXX"};
    testsupport::LogCapture m_log;
};

TEST_F(ArrayFileHelperTest, AMissingFileIsCreatedEmptyAndWritesReplaceIt)
{
    const QString file = path(QStringLiteral("attributes.plist"));
    EXPECT_EQ(TVKArrayFileHelper::arrayInArrayFile(file), QVariantList());
    // Reads the file directly, since asking the helper again would create it if the first call had
    // not.
    EXPECT_EQ(platform::PropertyList::readFile(file), QVariant(QVariantList()));

    const QVariantList array{QStringLiteral("a"), qint64(2), QVariantList{true}};
    ASSERT_TRUE(TVKArrayFileHelper::writeNewArray(array, file));
    EXPECT_EQ(TVKArrayFileHelper::arrayInArrayFile(file), array);
}

TEST_F(ArrayFileHelperTest, NeverReplacesAFileItCannotRead)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
    };
    const Case cases[] = {
        {"root is a dictionary",
         [](const QString &p) {
             ASSERT_TRUE(
                 platform::PropertyList::writeFile(p, QVariantMap{{QStringLiteral("k"), 1}}));
         }},
        {"not a property list", [](const QString &p) { writeBytes(p, "\x00\x01garbage"); }},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log capture lasts through the whole loop, so a path of its own for each case keeps
        // an earlier case's message from satisfying a later check.
        const QString file = path(QString::fromUtf8(c.name).replace(u' ', u'-'));
        c.make(file);
        const QByteArray before = readBytes(file);
        // No value is different from an empty array: a caller that took the failure for an empty
        // list could write that list over the file.
        EXPECT_FALSE(TVKArrayFileHelper::arrayInArrayFile(file));
        EXPECT_TRUE(m_log.contains(u"Unable to read array from file: " + file));
        EXPECT_EQ(readBytes(file), before);
    }
}

TEST_F(ArrayFileHelperTest, FailedWritesLeaveTheFileAsItWas)
{
    // The folder "none" does not exist, so the empty file cannot be created, and the read fails
    // instead of returning an empty array.
    EXPECT_FALSE(TVKArrayFileHelper::arrayInArrayFile(path(QStringLiteral("none/list"))));
    EXPECT_TRUE(m_log.contains(u"Unable to write out empty array to URL: "
                               + path(QStringLiteral("none/list"))));

    const QString file = path(QStringLiteral("list"));
    ASSERT_TRUE(TVKArrayFileHelper::writeNewArray({QStringLiteral("kept")}, file));
    const QByteArray before = readBytes(file);
    // A QRectF has no property list form, so the write fails on its content although the path is
    // writable; the earlier array must survive byte for byte.
    EXPECT_FALSE(TVKArrayFileHelper::writeNewArray({QRectF()}, file));
    EXPECT_TRUE(m_log.contains(u"Unable to write array to URL: " + file));
    EXPECT_EQ(readBytes(file), before);
}

} // namespace
