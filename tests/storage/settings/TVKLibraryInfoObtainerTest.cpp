/*
 * These tests read a library's name straight from its folder path, with no window controller and
 * no facade object in between. The reader must leave the folder as it found it: an absent file or
 * a name of the wrong type gives a null name and success, and a root that is not a dictionary
 * gives failure.
 */
#include "storage/settings/TVKLibraryInfoObtainer.h"

#include "SettingsFixture.h"

#include <gtest/gtest.h>

#include <QFile>

using settingsfixture::readBytes;

namespace {

using LibraryInfoObtainerTest = settingsfixture::SettingsFixture;

TEST_F(LibraryInfoObtainerTest, ReadsTheNameWithoutWritingAnything)
{
    QString name = QStringLiteral("stale");
    ASSERT_TRUE(TVKLibraryInfoObtainer::name(&name, libraryFolder(), nullptr));
    EXPECT_TRUE(name.isNull());
    // Unlike the facade's getter, which creates an empty info.plist, this read must not leave a
    // file behind.
    EXPECT_FALSE(QFile::exists(filePath(QStringLiteral("info.plist"))));

    writePlist(QStringLiteral("info.plist"),
               QVariantMap{{QStringLiteral("name"), QStringLiteral("Books")}});
    ASSERT_TRUE(TVKLibraryInfoObtainer::name(&name, libraryFolder(), nullptr));
    EXPECT_EQ(name, QStringLiteral("Books"));

    writePlist(QStringLiteral("info.plist"), QVariantMap{{QStringLiteral("name"), true}});
    ASSERT_TRUE(TVKLibraryInfoObtainer::name(&name, libraryFolder(), nullptr));
    // The name still held "Books" from the read before, so null shows that it was reset.
    EXPECT_TRUE(name.isNull());
    EXPECT_TRUE(
        m_log.contains(u"Warning: Invalid name in info file of library: " + libraryFolder()));
}

TEST_F(LibraryInfoObtainerTest, AnInfoFileThatIsNotADictionaryFails)
{
    writePlist(QStringLiteral("info.plist"), QStringLiteral("Books"));
    const QByteArray before = readBytes(filePath(QStringLiteral("info.plist")));
    QString name;
    EXPECT_FALSE(TVKLibraryInfoObtainer::name(&name, libraryFolder(), nullptr));
    EXPECT_TRUE(m_log.contains(u"Unable to get value from info file: "
                               + filePath(QStringLiteral("info.plist"))));
    // Two messages are expected, one naming the file and one naming the value that was wanted.
    EXPECT_TRUE(m_log.contains(QStringLiteral("Unable to obtain name")));
    EXPECT_EQ(readBytes(filePath(QStringLiteral("info.plist"))), before);
}

} // namespace
