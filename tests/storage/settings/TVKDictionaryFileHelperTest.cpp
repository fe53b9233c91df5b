#include "storage/settings/TVKDictionaryFileHelper.h"

#include "SettingsFixture.h"
#include "platform/PropertyList.h"
#include "storage/ErrorCustom.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using settingsfixture::readBytes;
using settingsfixture::writeBytes;
using Helper = TVKDictionaryFileHelper;

namespace {

class DictionaryFileHelperTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.path() + u'/' + name; }

    QTemporaryDir m_dir{testsupport::processTemporaryFolder() + u"/dictionary-file-XXXXXX"};
    testsupport::LogCapture m_log;
};

TEST_F(DictionaryFileHelperTest, ReadingAMissingFileCreatesItEmpty)
{
    const QString file = path(QStringLiteral("info.plist"));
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

    ASSERT_TRUE(Helper::setValue(qint64(1), QStringLiteral("dataVersion"), file, nullptr));
    ASSERT_TRUE(Helper::setValue(QStringLiteral("Papers"), QStringLiteral("name"), file, nullptr));
    EXPECT_EQ(platform::PropertyList::readFile(file),
              QVariant(QVariantMap{{QStringLiteral("name"), QStringLiteral("Papers")},
                                   {QStringLiteral("dataVersion"), qint64(1)}}));
    QVariant value;
    ASSERT_TRUE(Helper::value(&value, QStringLiteral("dataVersion"), file, nullptr));
    EXPECT_EQ(value, QVariant(qint64(1)));
}

// Whatever sits at the path and is not a dictionary file stays exactly as it is, and so does a
// file that a link there leads to; the error says why it could not be used.
TEST_F(DictionaryFileHelperTest, NeverReplacesAFileItCannotRead)
{
    const QString damaged = u"The settings file is damaged, or is not a file Tamsel can read."_s;
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        QString cause;
        bool link = false;
    };
    const QString outside = path(QStringLiteral("outside.plist"));
    ASSERT_TRUE(platform::PropertyList::writeFile(
        outside, QVariantMap{{QStringLiteral("name"), QStringLiteral("Elsewhere")}}));
    const QByteArray outsideBefore = readBytes(outside);
    const Case cases[] = {
        {"root is an array",
         [](const QString &p) {
             ASSERT_TRUE(platform::PropertyList::writeFile(p, QVariantList{QStringLiteral("x")}));
         },
         damaged},
        {"root is a string",
         [](const QString &p) {
             ASSERT_TRUE(platform::PropertyList::writeFile(p, QStringLiteral("x")));
         },
         damaged},
        {"not a property list", [](const QString &p) { writeBytes(p, "<plist><dict><key>"); },
         damaged},
        {"empty file", [](const QString &p) { writeBytes(p, {}); }, damaged},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); },
         u"A folder stands where the settings file should be."_s},
        {"a dangling link", [](const QString &p) { ASSERT_TRUE(QFile::link(p + u".gone", p)); },
         u"A symbolic link stands where the settings file should be."_s, true},
        {"a link to a dictionary file",
         [&outside](const QString &p) { ASSERT_TRUE(QFile::link(outside, p)); },
         u"A symbolic link stands where the settings file should be."_s, true},
        {"a pipe",
         [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         u"A pipe stands where the settings file should be."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromUtf8(c.name).replace(u' ', u'-'));
        c.make(file);
        // A pipe is never opened: that would wait for a writer.
        const auto bytesAt
            = [&file] { return QFileInfo(file).isFile() ? readBytes(file) : QByteArray(); };
        const QByteArray before = bytesAt();
        m_log.clear();

        QVariant value;
        platform::Error error;
        EXPECT_FALSE(Helper::value(&value, QStringLiteral("name"), file, &error));
        EXPECT_TRUE(m_log.contains(u"Unable to read dictionary from file at URL: " + file));
        EXPECT_EQ(ErrorCustom::causeSentence(error, u"settings file"_s, ErrorCustom::Access::Read),
                  c.cause)
            << qPrintable(error.description());
        EXPECT_FALSE(Helper::value(&value, QStringLiteral("name"), file, nullptr,
                                   Helper::MissingFile::ReadAsAbsent));
        error = {};
        EXPECT_FALSE(Helper::setValue(QStringLiteral("v"), QStringLiteral("name"), file, &error));
        EXPECT_TRUE(m_log.contains(u"Unable to obtain dictionary from file at URL: " + file));
        EXPECT_EQ(ErrorCustom::causeSentence(error, u"settings file"_s, ErrorCustom::Access::Read),
                  c.cause);
        EXPECT_EQ(bytesAt(), before);
        EXPECT_EQ(QFileInfo(file).isSymLink(), c.link);
        EXPECT_EQ(readBytes(outside), outsideBefore);
    }
}

// A binary file of another writer can hold a name with a NUL, which XML cannot carry: a change of
// another key writes the file back in the binary form, the name as it stood. Such text for a file
// of ours is refused as before.
TEST_F(DictionaryFileHelperTest, TextThatXmlCannotCarryIsKeptThroughAChange)
{
    const QString file = path(QStringLiteral("info.plist"));
    const QString name = QString::fromUtf16(u"ab\0cd", 5);
    writeBytes(file,
               platform::PropertyList::writeBinary(
                   QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("isOpen"), false}}));
    ASSERT_TRUE(Helper::setValue(true, QStringLiteral("isOpen"), file, nullptr));
    EXPECT_EQ(
        platform::PropertyList::readFile(file),
        QVariant(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("isOpen"), true}}));
    EXPECT_TRUE(m_log.contains(u"is written in binary form, as it was: " + file));

    const QString ours = path(QStringLiteral("ours.plist"));
    ASSERT_TRUE(Helper::setValue(QStringLiteral("Books"), QStringLiteral("name"), ours, nullptr));
    const QByteArray before = readBytes(ours);
    EXPECT_FALSE(Helper::setValue(name, QStringLiteral("name"), ours, nullptr));
    EXPECT_EQ(readBytes(ours), before);
}

TEST_F(DictionaryFileHelperTest, AFileThatCannotBeCreatedFails)
{
    const QString file = path(QStringLiteral("no-such-folder/info.plist"));
    QVariant value;
    EXPECT_FALSE(Helper::value(&value, QStringLiteral("name"), file, nullptr));
    EXPECT_TRUE(m_log.contains(u"Unable to write out empty dictionary to URL: " + file));
    platform::Error error;
    EXPECT_FALSE(Helper::setValue(QStringLiteral("Books"), QStringLiteral("name"), file, &error));
    EXPECT_TRUE(m_log.contains(u"Unable to write {name,Books} dictionary to URL: " + file));
    EXPECT_TRUE(ErrorCustom::isCauseOutsideProgram(error)) << qPrintable(error.description());
}

// A write that the disk refuses hands its cause up, so that a library's save can tell the user
// why, and leaves the file as it was.
TEST_F(DictionaryFileHelperTest, AWriteTheDiskRefusesHandsUpItsCause)
{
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
    EXPECT_FALSE(Helper::setValue(QVariant(), QStringLiteral("name"), file, nullptr));
    EXPECT_FALSE(Helper::setValue(QRectF(0, 0, 1, 1), QStringLiteral("frame"), file, nullptr));
    EXPECT_EQ(readBytes(file), before);
}

} // namespace
