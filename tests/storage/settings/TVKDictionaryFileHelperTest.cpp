/*
 * Checks how single keys of a property-list dictionary file are read and written through Helper.
 * Each test puts something at a path, calls value or setValue, then compares the disk with what
 * was there before and the captured log with the expected line. A true return means the file could
 * be used: a key that is not in it still reads as success, with an invalid QVariant. PropertyList
 * prepares and inspects the files without going through Helper, and its write-failure hook plays a
 * disk that refuses.
 */
#include "storage/settings/TVKDictionaryFileHelper.h"

#include "SettingsFixture.h"
#include "platform/PropertyList.h"
#include "storage/ErrorCustom.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRectF>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>

using settingsfixture::readBytes;
using settingsfixture::writeBytes;
using Helper = TVKDictionaryFileHelper;

namespace {

// GoogleTest builds a new fixture object for each test, so the folder and the captured log start
// fresh and no test sees another's files.
class DictionaryFileHelperTest : public ::testing::Test
{
protected:
    // Only joins the names and creates nothing, so a test starts from a missing file unless it
    // writes one itself.
    QString path(const QString &name) const { return m_dir.path() + u'/' + name; }

    QTemporaryDir m_dir{testsupport::processTemporaryFolder() + u"/dictionary-file-XXXXXX"};
    testsupport::LogCapture m_log;
};

TEST_F(DictionaryFileHelperTest, ReadingAMissingFileCreatesItEmpty)
{
    const QString file = path(QStringLiteral("info.plist"));
    // Value and error both start filled, so the checks below show that a successful read resets
    // them instead of leaving them untouched.
    QVariant value = QStringLiteral("stale");
    platform::Error error{QStringLiteral("old"), 1, {}, {}};
    ASSERT_TRUE(Helper::value(&value, QStringLiteral("name"), file, &error));
    EXPECT_FALSE(value.isValid());
    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(platform::PropertyList::readFile(file), QVariant(QVariantMap()));
}

TEST_F(DictionaryFileHelperTest, ALookingReadLeavesAMissingFileMissing)
{
    const QString file = path(QStringLiteral("info.plist"));
    QVariant value;
    // The caller gets the same answer as in the default mode, success with an invalid value, but
    // without the side effect of a new file.
    ASSERT_TRUE(Helper::value(&value, QStringLiteral("name"), file, nullptr,
                              Helper::MissingFile::ReadAsAbsent));
    EXPECT_FALSE(value.isValid());
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(DictionaryFileHelperTest, WritesKeepTheOtherKeys)
{
    const QString file = path(QStringLiteral("info.plist"));
    ASSERT_TRUE(Helper::setValue(QStringLiteral("Books"), QStringLiteral("name"), file, nullptr));
    EXPECT_EQ(platform::PropertyList::readFile(file),
              QVariant(QVariantMap{{QStringLiteral("name"), QStringLiteral("Books")}}));

    // A second key is added, then the first is overwritten. If setValue wrote just its own pair,
    // this line would lose "name" and the next would lose "dataVersion".
    ASSERT_TRUE(Helper::setValue(qint64(1), QStringLiteral("dataVersion"), file, nullptr));
    ASSERT_TRUE(Helper::setValue(QStringLiteral("Papers"), QStringLiteral("name"), file, nullptr));
    EXPECT_EQ(platform::PropertyList::readFile(file),
              QVariant(QVariantMap{{QStringLiteral("name"), QStringLiteral("Papers")},
                                   {QStringLiteral("dataVersion"), qint64(1)}}));
    QVariant value;
    ASSERT_TRUE(Helper::value(&value, QStringLiteral("dataVersion"), file, nullptr));
    EXPECT_EQ(value, QVariant(qint64(1)));
}

// Whatever sits at the path and is not a dictionary file stays exactly as it is.
TEST_F(DictionaryFileHelperTest, NeverReplacesAFileItCannotRead)
{
    struct Case
    {
        // Also gives the file name, "a folder" becoming "a-folder", and the last check of the loop
        // finds the link case by this text, so the two must change together.
        const char *name;
        std::function<void(const QString &)> make;
    };
    // Two valid property lists with the wrong root, two files that do not parse, and two things
    // that are no regular file. The dangling link matters because QFile::exists says false for it,
    // so by that test alone it would pass for a missing file and be created.
    const Case cases[] = {
        {"root is an array",
         [](const QString &p) {
             ASSERT_TRUE(platform::PropertyList::writeFile(p, QVariantList{QStringLiteral("x")}));
         }},
        {"root is a string",
         [](const QString &p) {
             ASSERT_TRUE(platform::PropertyList::writeFile(p, QStringLiteral("x")));
         }},
        {"not a property list", [](const QString &p) { writeBytes(p, "<plist><dict><key>"); }},
        {"empty file", [](const QString &p) { writeBytes(p, {}); }},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }},
        {"a dangling link", [](const QString &p) { ASSERT_TRUE(QFile::link(p + u".gone", p)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromUtf8(c.name).replace(u' ', u'-'));
        c.make(file);
        const QByteArray before = readBytes(file);
        m_log.clear();

        QVariant value;
        EXPECT_FALSE(Helper::value(&value, QStringLiteral("name"), file, nullptr));
        EXPECT_TRUE(m_log.contains(u"Unable to read dictionary from file at URL: " + file));
        // ReadAsAbsent excuses a missing file, not one that is there and cannot be read.
        EXPECT_FALSE(Helper::value(&value, QStringLiteral("name"), file, nullptr,
                                   Helper::MissingFile::ReadAsAbsent));
        EXPECT_FALSE(Helper::setValue(QStringLiteral("v"), QStringLiteral("name"), file, nullptr));
        EXPECT_TRUE(m_log.contains(u"Unable to obtain dictionary from file at URL: " + file));
        EXPECT_EQ(readBytes(file), before);
        EXPECT_EQ(QFileInfo(file).isSymLink(), QString::fromUtf8(c.name) == u"a dangling link");
    }
}

TEST_F(DictionaryFileHelperTest, AFileThatCannotBeCreatedFails)
{
    // The parent folder is never made, so nothing can be created here. The messages differ because
    // the read fails on the empty dictionary it tries to create, the write on a dictionary that
    // already holds the new pair.
    const QString file = path(QStringLiteral("no-such-folder/info.plist"));
    QVariant value;
    EXPECT_FALSE(Helper::value(&value, QStringLiteral("name"), file, nullptr));
    EXPECT_TRUE(m_log.contains(u"Unable to write out empty dictionary to URL: " + file));
    EXPECT_FALSE(Helper::setValue(QStringLiteral("Books"), QStringLiteral("name"), file, nullptr));
    EXPECT_TRUE(m_log.contains(u"Unable to write {name,Books} dictionary to URL: " + file));
}

// A write that the disk refuses hands its cause up, so that a library's save can tell the user
// why, and leaves the file as it was.
TEST_F(DictionaryFileHelperTest, AWriteTheDiskRefusesHandsUpItsCause)
{
    // The hook outlasts the test body unless it is cleared, and the guard clears it even when an
    // ASSERT returns early; otherwise writes of later tests would fail too.
    const auto restore = qScopeGuard([] { platform::PropertyList::setWriteFailureForTesting({}); });
    const QString file = path(QStringLiteral("info.plist"));
    ASSERT_TRUE(Helper::setValue(QStringLiteral("Books"), QStringLiteral("name"), file, nullptr));
    const QByteArray before = readBytes(file);
    struct Case
    {
        int code;
        QString cause;
    };
    const Case cases[] = {
        {ENOSPC, QStringLiteral("The disk is full.")},
        {EROFS, QStringLiteral("The library is on a disk that cannot be written.")},
    };
    for (const Case &c : cases) {
        platform::PropertyList::setWriteFailureForTesting([&](const QString &) { return c.code; });
        platform::Error error;
        EXPECT_FALSE(Helper::setValue(true, QStringLiteral("isOpen"), file, &error));
        // The sentence is made from the error alone, so it comes out right only if the system's
        // code survived the way up through setValue.
        EXPECT_EQ(ErrorCustom::causeSentence(error, QStringLiteral("library"),
                                             ErrorCustom::Access::Write),
                  c.cause);
        EXPECT_EQ(readBytes(file), before);
    }
}

TEST_F(DictionaryFileHelperTest, RefusesValuesThatCannotBeStored)
{
    const QString file = path(QStringLiteral("info.plist"));
    ASSERT_TRUE(Helper::setValue(QStringLiteral("Books"), QStringLiteral("name"), file, nullptr));
    const QByteArray before = readBytes(file);
    // An invalid value is refused and does not count as a request to delete the key: "name" stays
    // as it was.
    EXPECT_FALSE(Helper::setValue(QVariant(), QStringLiteral("name"), file, nullptr));
    EXPECT_FALSE(Helper::setValue(QRectF(0, 0, 1, 1), QStringLiteral("frame"), file, nullptr));
    EXPECT_EQ(readBytes(file), before);
}

} // namespace
