/*
 * These tests drive the name, data version and open flag of a library through a facade, and check
 * the outcome in the library's info.plist and in the log. A getter answers twice over: its return
 * value tells whether the file could be used, and the out-parameter carries the value. A stored
 * value of the wrong type is therefore a successful read with a fallback and a warning, while a
 * root that is not a dictionary or a folder that cannot be reached makes the call fail. The tests
 * put the file in place behind the facade's back, so they rely on the next call reading it as it
 * stands on disk.
 */
#include "storage/settings/TVKLibraryInfoFileFacade.h"

#include "SettingsFixture.h"

#include <gtest/gtest.h>

#include <QDir>

using settingsfixture::readBytes;
using Facade = TVKLibraryInfoFileFacade;

namespace {

class LibraryInfoFileFacadeTest : public settingsfixture::SettingsFixture
{
protected:
    QString infoPath() const { return filePath(QStringLiteral("info.plist")); }
    // A root that is not a dictionary turns into an empty map here, so a test that has to tell an
    // empty dictionary from something else compares the result of readPlist itself.
    QVariantMap info() const { return readPlist(QStringLiteral("info.plist")).toMap(); }

    std::unique_ptr<Facade> facade;

    void SetUp() override
    {
        // The base set-up runs first, so that the fixture is ready before the facade is handed its
        // controller.
        SettingsFixture::SetUp();
        facade = std::make_unique<Facade>(m_windowController.get());
    }
};

TEST_F(LibraryInfoFileFacadeTest, ReadingTheNameOfALibraryWithoutInfoFileCreatesAnEmptyOne)
{
    // Seeded with text so that a null name afterwards proves the getter cleared it, not that it
    // left the variable alone.
    QString name = QStringLiteral("stale");
    ASSERT_TRUE(facade->name(&name, nullptr));
    EXPECT_TRUE(name.isNull());
    EXPECT_EQ(readPlist(QStringLiteral("info.plist")), QVariant(QVariantMap()));

    ASSERT_TRUE(facade->setName(QStringLiteral("Books"), nullptr));
    ASSERT_TRUE(facade->name(&name, nullptr));
    EXPECT_EQ(name, QStringLiteral("Books"));
}

TEST_F(LibraryInfoFileFacadeTest, AnAbsentDataVersionIsOneAndIsWritten)
{
    writePlist(QStringLiteral("info.plist"), QVariantMap{{Facade::kName, QStringLiteral("B")}});
    quint64 version = 99;
    ASSERT_TRUE(facade->dataVersion(&version, nullptr));
    EXPECT_EQ(version, 1u);
    // The whole map is compared: writing the default version has to keep the name that was already
    // there.
    EXPECT_EQ(
        info(),
        (QVariantMap{{Facade::kName, QStringLiteral("B")}, {Facade::kDataVersion, qint64(1)}}));
}

// A damaged version must not be guessed at: reading it as unrecognised makes opening refuse the
// library instead of writing data in a layout it may not have.
TEST_F(LibraryInfoFileFacadeTest, StoredDataVersions)
{
    struct Case
    {
        const char *name;
        QVariant stored;
        quint64 expected;
        bool warns;
    };
    // Whole numbers that are not negative are taken whatever their stored type, so 1.0 reads as 1
    // and 1.5 is refused. The value 1 << 63 is one more than a signed 64-bit integer can hold and
    // must come back unsigned. Neither true nor the text "1" is converted to 1.
    const Case cases[] = {
        {"one", qint64(1), 1, false},
        {"a newer version", qint64(2), 2, false},
        {"zero", qint64(0), 0, false},
        {"beyond int64", quint64(1) << 63, quint64(1) << 63, false},
        {"an integral real", 1.0, 1, false},
        {"a fraction", 1.5, Facade::kUnrecognizedDataVersion, true},
        {"negative", qint64(-1), Facade::kUnrecognizedDataVersion, true},
        {"a string", QStringLiteral("1"), Facade::kUnrecognizedDataVersion, true},
        {"a boolean", true, Facade::kUnrecognizedDataVersion, true},
        {"an array", QVariantList{qint64(1)}, Facade::kUnrecognizedDataVersion, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writePlist(QStringLiteral("info.plist"), QVariantMap{{Facade::kDataVersion, c.stored}});
        // Taken before the read, because a version that is present, valid or not, must stay in the
        // file as it is; a version gets written by a read when it is absent.
        const QByteArray before = readBytes(infoPath());
        // The log gathers lines across the cases, so a warning left from one case would otherwise
        // count for the next.
        m_log.clear();
        quint64 version = 99;
        ASSERT_TRUE(facade->dataVersion(&version, nullptr));
        EXPECT_EQ(version, c.expected);
        EXPECT_EQ(m_log.contains(QStringLiteral("Warning: Invalid data version in info file.")),
                  c.warns);
        EXPECT_EQ(readBytes(infoPath()), before);
    }
    // The file still holds the array of the last case, so this also shows that a setter replaces a
    // value the getter does not recognise.
    ASSERT_TRUE(facade->setDataVersion(3, nullptr));
    EXPECT_EQ(info().value(Facade::kDataVersion), QVariant(qint64(3)));
}

TEST_F(LibraryInfoFileFacadeTest, OpenFlag)
{
    // Starts as true, so that the empty optional can come only from the call: an absent flag is
    // neither open nor closed.
    std::optional<bool> isOpen = true;
    ASSERT_TRUE(facade->isOpen(&isOpen, nullptr));
    EXPECT_EQ(isOpen, std::nullopt);

    ASSERT_TRUE(facade->setIsOpen(true, nullptr));
    EXPECT_EQ(info().value(Facade::kIsOpen), QVariant(true));
    ASSERT_TRUE(facade->isOpen(&isOpen, nullptr));
    EXPECT_EQ(isOpen, true);

    struct Case
    {
        const char *name;
        QVariant stored;
        std::optional<bool> expected;
    };
    // The integers 0 and 1 pass as flags, but 2 does not count as true, and neither does the text
    // "YES".
    const Case cases[] = {
        {"false", false, false},
        {"the integer 1", qint64(1), true},
        {"the integer 0", qint64(0), false},
        {"the integer 2", qint64(2), std::nullopt},
        {"a string", QStringLiteral("YES"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writePlist(QStringLiteral("info.plist"), QVariantMap{{Facade::kIsOpen, c.stored}});
        m_log.clear();
        ASSERT_TRUE(facade->isOpen(&isOpen, nullptr));
        EXPECT_EQ(isOpen, c.expected);
        EXPECT_EQ(m_log.contains(QStringLiteral("Warning: Invalid 'is open' status")),
                  !c.expected.has_value());
    }
}

TEST_F(LibraryInfoFileFacadeTest, ANameThatIsNotAStringReadsAsAbsent)
{
    // QVariant would readily turn the number 7 into the text "7", so the null name shows that the
    // stored type is checked before any conversion.
    writePlist(QStringLiteral("info.plist"), QVariantMap{{Facade::kName, qint64(7)}});
    QString name = QStringLiteral("stale");
    ASSERT_TRUE(facade->name(&name, nullptr));
    EXPECT_TRUE(name.isNull());
    EXPECT_TRUE(m_log.contains(QStringLiteral("Warning: Invalid name in info file.")));
}

TEST_F(LibraryInfoFileFacadeTest, AnInfoFileWhoseRootIsNotADictionaryIsRefusedAndKept)
{
    writePlist(QStringLiteral("info.plist"), QVariantList{QStringLiteral("Books")});
    const QByteArray before = readBytes(infoPath());
    QString name;
    quint64 version = 0;
    std::optional<bool> isOpen;
    EXPECT_FALSE(facade->name(&name, nullptr));
    EXPECT_FALSE(facade->dataVersion(&version, nullptr));
    EXPECT_TRUE(
        m_log.contains(QStringLiteral("Unable to obtain data version number from info file.")));
    EXPECT_FALSE(facade->isOpen(&isOpen, nullptr));
    // The setters have to refuse as well: a list has no place for a key, and putting a dictionary
    // in its stead would lose what the file holds. The byte comparison at the end covers all six
    // calls.
    EXPECT_FALSE(facade->setName(QStringLiteral("New"), nullptr));
    EXPECT_FALSE(facade->setIsOpen(false, nullptr));
    EXPECT_FALSE(facade->setDataVersion(1, nullptr));
    EXPECT_EQ(readBytes(infoPath()), before);
}

TEST_F(LibraryInfoFileFacadeTest, AnUnreachableFolderOrAGoneControllerFails)
{
    ASSERT_TRUE(QDir(libraryFolder()).removeRecursively());
    QString name;
    platform::Error error;
    EXPECT_FALSE(facade->name(&name, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(m_log.contains(QStringLiteral("Unable to obtain file url")));

    // The same message is expected a second time below, so the first one has to go.
    m_log.clear();
    m_windowController.reset();
    // The facade was given a plain pointer and yet answers null once the controller is destroyed,
    // so it must notice the controller's end and not keep a dangling pointer.
    EXPECT_EQ(facade->libraryWindowController(), nullptr);
    EXPECT_FALSE(facade->setIsOpen(false, nullptr));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Unable to obtain file url")));
}

} // namespace
