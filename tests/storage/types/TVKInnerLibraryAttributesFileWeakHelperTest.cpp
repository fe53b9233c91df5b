#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"

#include "SettingsFixture.h"
#include "companion/QLMUuid.h"

#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <QUuid>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;
using settingsfixture::readBytes;
using settingsfixture::writeBytes;

namespace {

const QString kAttributes = u"attributes.plist"_s;
const QString kText = u"com.quillmarsh.Tamsel.type.builtin.text"_s;
const QString kNumber = u"com.quillmarsh.Tamsel.type.builtin.number"_s;
const QString kDate = u"com.quillmarsh.Tamsel.type.builtin.date"_s;
const QUuid kUuidA = *QLMUuid::fromString(u"AAAAAAAA-0000-4000-8000-000000000001");
const QUuid kUuidB = *QLMUuid::fromString(u"BBBBBBBB-0000-4000-8000-000000000002");
const QUuid kUuidC = *QLMUuid::fromString(u"CCCCCCCC-0000-4000-8000-000000000003");
const QUuid kUuidD = *QLMUuid::fromString(u"DDDDDDDD-0000-4000-8000-000000000004");

QVariantMap entry(const QVariant &uuid, const QVariant &type, const QVariant &name)
{
    QVariantMap result;
    if (uuid.isValid()) {
        result.insert(u"uuid"_s, uuid);
    }
    if (type.isValid()) {
        result.insert(u"type"_s, type);
    }
    if (name.isValid()) {
        result.insert(u"name"_s, name);
    }
    return result;
}

QVariantMap entry(const QUuid &uuid, const QString &type, const QString &name)
{
    return entry(QLMUuid::canonicalString(uuid), type, name);
}

// What the log says after "Kind(signature): ", one element per line.
QStringList messages(const testsupport::LogCapture &log)
{
    QStringList result;
    for (const QString &line : log.lines()) {
        const qsizetype at = line.indexOf(u"): "_s);
        result.append(at < 0 ? line : line.mid(at + 3));
    }
    return result;
}

class AttributesFileTest : public settingsfixture::SettingsFixture
{
protected:
    TVKInnerLibraryAttributesFileWeakHelper helper() const
    {
        return TVKInnerLibraryAttributesFileWeakHelper(m_innerController.get());
    }

    struct Read
    {
        bool ok = false;
        QList<QUuid> uuids;
        QStringList types;
        QStringList names;
    };
    Read read() const
    {
        Read result;
        result.ok = helper().attributeUuids(&result.uuids, &result.types, &result.names, nullptr);
        return result;
    }
};

TEST_F(AttributesFileTest, AMissingFileReadsAsNoAttributesAndIsCreatedEmpty)
{
    const Read result = read();
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.uuids.isEmpty() && result.types.isEmpty() && result.names.isEmpty());
    EXPECT_EQ(readPlist(kAttributes), QVariant(QVariantList()));
    EXPECT_TRUE(m_log.lines().isEmpty()) << m_log.lines().join(u'\n').toStdString();
}

// Names come back in the user's language's order, not by character code: "A" before "b", and the
// precomposed "é" (U+00E9) between "b" and "f". Equal names keep their file order. The file keeps
// the order of adding, with canonical UUID strings.
TEST_F(AttributesFileTest, AddedAttributesAreStoredInOrderAndReadSortedByName)
{
    // English whatever the environment's locale is.
    const QLocale previousLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(previousLocale); });

    const QUuid kUuidE = *QLMUuid::fromString(u"EEEEEEEE-0000-4000-8000-000000000005");
    ASSERT_TRUE(helper().addAttributesWithUuids({kUuidA, kUuidB, kUuidC}, {kText, kNumber, kDate},
                                                {u"b"_s, u"A"_s, u"f"_s}, nullptr));
    ASSERT_TRUE(helper().addAttributesWithUuids({kUuidD, kUuidE}, {kText, kDate},
                                                {u"\u00e9"_s, u"b"_s}, nullptr));

    EXPECT_EQ(readPlist(kAttributes),
              QVariant(QVariantList{entry(kUuidA, kText, u"b"_s), entry(kUuidB, kNumber, u"A"_s),
                                    entry(kUuidC, kDate, u"f"_s), entry(kUuidD, kText, u"\u00e9"_s),
                                    entry(kUuidE, kDate, u"b"_s)}));

    const Read result = read();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.names, (QStringList{u"A"_s, u"b"_s, u"b"_s, u"\u00e9"_s, u"f"_s}));
    EXPECT_EQ(result.uuids, (QList<QUuid>{kUuidB, kUuidA, kUuidE, kUuidD, kUuidC}));
    EXPECT_EQ(result.types, (QStringList{kNumber, kText, kDate, kText, kDate}));

    // Each list may be asked for alone.
    QStringList names;
    ASSERT_TRUE(helper().attributeUuids(nullptr, nullptr, &names, nullptr));
    EXPECT_EQ(names, result.names);
}

// Attribute names (column titles, inspector labels) sort as the program's other texts do, under
// the C locale of a program started from a script as under English: case ignored, "été" beside
// "e", "item 9" before "item 10".
TEST_F(AttributesFileTest, NamesSortAlikeUnderTheCAndAnEnglishLocale)
{
    const QLocale previousLocale;
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(previousLocale); });
    const QStringList fileOrder
        = {u"item 10"_s, u"Zeta"_s, u"Beta"_s, u"item 9"_s, u"\u00E9t\u00E9"_s, u"alpha"_s};
    QList<QUuid> uuids;
    for (qsizetype i = 0; i < fileOrder.size(); ++i) {
        uuids.append(QUuid::createUuid());
    }
    ASSERT_TRUE(helper().addAttributesWithUuids(uuids, QStringList(fileOrder.size(), kText),
                                                fileOrder, nullptr));
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const Read result = read();
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.names,
                  (QStringList{u"alpha"_s, u"Beta"_s, u"\u00E9t\u00E9"_s, u"item 9"_s, u"item 10"_s,
                               u"Zeta"_s}));
        EXPECT_EQ(result.uuids,
                  (QList<QUuid>{uuids[5], uuids[2], uuids[4], uuids[3], uuids[0], uuids[1]}));
    }
}

// Nothing is remembered between operations, not even within one helper: a change made to the
// file by someone else (the migration, another helper) is seen by the next call.
TEST_F(AttributesFileTest, EveryOperationReadsTheFileAfresh)
{
    const TVKInnerLibraryAttributesFileWeakHelper oneHelper(m_innerController.get());
    ASSERT_TRUE(oneHelper.addAttributesWithUuids({kUuidA}, {kText}, {u"First"_s}, nullptr));
    writePlist(kAttributes, QVariantList{entry(kUuidB, kNumber, u"Replaced"_s)});

    QList<QUuid> uuids;
    ASSERT_TRUE(oneHelper.attributeUuids(&uuids, nullptr, nullptr, nullptr));
    EXPECT_EQ(uuids, QList<QUuid>{kUuidB});
    ASSERT_TRUE(oneHelper.addAttributesWithUuids({kUuidC}, {kText}, {u"Added"_s}, nullptr));
    EXPECT_EQ(readPlist(kAttributes).toList().size(), 2);
}

struct DamagedEntryCase
{
    const char *name;
    QVariant element;
    // The line logged for the skipped element.
    QString message;
};

void PrintTo(const DamagedEntryCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedAttributeEntries
    : public AttributesFileTest
    , public ::testing::WithParamInterface<DamagedEntryCase>
{
};

// The damaged element follows a valid one (so that a second declaration of its UUID is the later
// one); it is skipped with its line, the valid one is read, and adding keeps both in the file and
// appends after them.
TEST_P(DamagedAttributeEntries, AreSkippedByReadingAndKeptByAdding)
{
    const DamagedEntryCase &c = GetParam();
    const QVariantList stored{entry(kUuidA, kText, u"Valid"_s), c.element};
    writePlist(kAttributes, stored);

    const Read result = read();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.uuids, QList<QUuid>{kUuidA});
    EXPECT_EQ(result.names, QStringList{u"Valid"_s});
    EXPECT_EQ(messages(m_log), QStringList{c.message});

    ASSERT_TRUE(helper().addAttributesWithUuids({kUuidC, kUuidD}, {kText, kDate},
                                                {u"New 1"_s, u"New 2"_s}, nullptr));
    EXPECT_EQ(readPlist(kAttributes),
              QVariant(stored
                       + QVariantList{entry(kUuidC, kText, u"New 1"_s),
                                      entry(kUuidD, kDate, u"New 2"_s)}));
}

const QString kNotDict = u"not dict"_s;
const QString kNotUuidString = u"not uuid str"_s;
const QString kNilUuidTypeOrName = u"nil uuid, type, or name"_s;
const QVariant kNil;

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedAttributeEntries,
    ::testing::Values(
        DamagedEntryCase{"string", u"name"_s, kNotDict},
        DamagedEntryCase{"array", QVariantList{QLMUuid::canonicalString(kUuidB), kText}, kNotDict},
        DamagedEntryCase{"uuidMissing", entry(kNil, kText, u"B"_s), kNotUuidString},
        DamagedEntryCase{"uuidNumber", entry(qint64(7), kText, u"B"_s), kNotUuidString},
        DamagedEntryCase{"uuidNotAUuid", entry(u"not-a-uuid"_s, kText, u"B"_s), kNilUuidTypeOrName},
        DamagedEntryCase{"uuidInBraces",
                         entry(u"{BBBBBBBB-0000-4000-8000-000000000002}"_s, kText, u"B"_s),
                         kNilUuidTypeOrName},
        DamagedEntryCase{"typeMissing", entry(QLMUuid::canonicalString(kUuidB), kNil, u"B"_s),
                         kNilUuidTypeOrName},
        DamagedEntryCase{"nameMissing", entry(QLMUuid::canonicalString(kUuidB), kText, kNil),
                         kNilUuidTypeOrName},
        DamagedEntryCase{"typeNotString",
                         entry(QLMUuid::canonicalString(kUuidB), qint64(1), u"B"_s),
                         kNilUuidTypeOrName},
        DamagedEntryCase{"nameNotString",
                         entry(QLMUuid::canonicalString(kUuidB), kText, QVariantList{u"B"_s}),
                         kNilUuidTypeOrName},
        // One items column per UUID: the first declaration is the attribute.
        DamagedEntryCase{"uuidDeclaredTwice",
                         entry(QLMUuid::canonicalString(kUuidA).toLower(), kNumber, u"Again"_s),
                         u"Warning: Attribute UUID AAAAAAAA-0000-4000-8000-000000000001 declared "
                         u"twice in attributes file. Ignoring the later entry."_s}),
    [](const ::testing::TestParamInfo<DamagedEntryCase> &info) { return info.param.name; });

// A UUID stored in lower case names the same attribute (and items column) as its canonical
// spelling; it is read, and removed by that UUID.
TEST_F(AttributesFileTest, ALowerCaseUuidIsTheSameAttribute)
{
    writePlist(kAttributes,
               QVariantList{entry(QLMUuid::canonicalString(kUuidB).toLower(), kText, u"B"_s)});
    EXPECT_EQ(read().uuids, QList<QUuid>{kUuidB});
    EXPECT_TRUE(m_log.lines().isEmpty());
    ASSERT_TRUE(helper().removeAttributesWithUuids({kUuidB}, nullptr));
    EXPECT_EQ(readPlist(kAttributes), QVariant(QVariantList()));
}

// Removing by UUID drops exactly the entries naming those UUIDs, every declaration of one; damaged
// elements and entries it cannot parse stay, and are logged when their UUID cannot be read.
TEST_F(AttributesFileTest, RemovingSomeKeepsEverythingElse)
{
    const QVariantMap damagedUuid = entry(u"not-a-uuid"_s, kText, u"X"_s);
    const QVariantMap noUuid = entry(kNil, kText, u"Y"_s);
    writePlist(kAttributes,
               QVariantList{entry(kUuidA, kText, u"A"_s), u"stray"_s, entry(kUuidB, kText, u"B"_s),
                            damagedUuid, noUuid, entry(kUuidC, kDate, u"C"_s),
                            entry(kUuidA, kNumber, u"A again"_s)});

    ASSERT_TRUE(helper().removeAttributesWithUuids({kUuidA, kUuidC, kUuidD}, nullptr));
    EXPECT_EQ(
        readPlist(kAttributes),
        QVariant(QVariantList{u"stray"_s, entry(kUuidB, kText, u"B"_s), damagedUuid, noUuid}));
    EXPECT_EQ(messages(m_log), (QStringList{kNotDict, kNotUuidString}));
}

TEST_F(AttributesFileTest, RemovingAllWritesAnEmptyArray)
{
    writePlist(kAttributes, QVariantList{entry(kUuidA, kText, u"A"_s), u"stray"_s});
    ASSERT_TRUE(helper().removeAllAttributesWithError(nullptr));
    EXPECT_EQ(readPlist(kAttributes), QVariant(QVariantList()));
}

struct UnreadableFileCase
{
    const char *name;
    std::function<void(const QString &path)> make;
};

void PrintTo(const UnreadableFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnreadableAttributesFile
    : public AttributesFileTest
    , public ::testing::WithParamInterface<UnreadableFileCase>
{
};

// A file that is not an array is never replaced by reading, adding or removing some: they fail,
// leave the out-parameters alone and the bytes on disk as they were.
TEST_P(UnreadableAttributesFile, FailsEveryOperationButRemovingAllAndStaysAsItIs)
{
    const QString path = filePath(kAttributes);
    GetParam().make(path);
    const QByteArray before = QFileInfo(path).isDir() ? QByteArray() : readBytes(path);

    QList<QUuid> uuids{kUuidD};
    QStringList names{u"untouched"_s};
    platform::Error error;
    EXPECT_FALSE(helper().attributeUuids(&uuids, nullptr, &names, &error));
    EXPECT_FALSE(error.isNull()) << "the read's error";
    EXPECT_TRUE(error.message.contains(path)) << qPrintable(error.description());
    EXPECT_EQ(uuids, QList<QUuid>{kUuidD});
    EXPECT_EQ(names, QStringList{u"untouched"_s});
    EXPECT_EQ(messages(m_log).mid(1),
              (QStringList{u"Unable to obtain array."_s, u"Unable to obtain array."_s}));
    EXPECT_FALSE(helper().addAttributesWithUuids({kUuidA}, {kText}, {u"A"_s}, nullptr));
    EXPECT_FALSE(helper().removeAttributesWithUuids({kUuidA}, nullptr));

    if (QFileInfo(path).isDir()) {
        error = {};
        EXPECT_FALSE(helper().removeAllAttributesWithError(&error));
        EXPECT_EQ(error.code, platform::PropertyList::FileError) << qPrintable(error.description());
        EXPECT_TRUE(m_log.contains(u"): Unable to write empty array."_s));
        EXPECT_TRUE(QFileInfo(path).isDir());
    } else {
        EXPECT_EQ(readBytes(path), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableAttributesFile,
    ::testing::Values(UnreadableFileCase{"dictionaryRoot",
                                         [](const QString &path) {
                                             ASSERT_TRUE(platform::PropertyList::writeFile(
                                                 path, QVariantMap{{u"uuid"_s, u"x"_s}}));
                                         }},
                      UnreadableFileCase{
                          "notAPropertyList",
                          [](const QString &path) { writeBytes(path, "<plist><array>"); }},
                      UnreadableFileCase{
                          "folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }}),
    [](const ::testing::TestParamInfo<UnreadableFileCase> &info) { return info.param.name; });

// A name that a property list cannot carry makes the write fail, with the write's error; the file
// keeps what it had.
TEST_F(AttributesFileTest, AFailedWriteLeavesTheFileAsItWas)
{
    ASSERT_TRUE(helper().addAttributesWithUuids({kUuidA}, {kText}, {u"A"_s}, nullptr));
    const QByteArray before = readBytes(filePath(kAttributes));
    platform::Error error;
    EXPECT_FALSE(helper().addAttributesWithUuids({kUuidB}, {kText}, {u"bell \x07"_s}, &error));
    EXPECT_EQ(error.code, platform::PropertyList::InvalidValueError) << "the write's error";
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_EQ(readBytes(filePath(kAttributes)), before);
    EXPECT_TRUE(m_log.contains(u"): Unable to write array."_s));
}

// Without a library folder every operation fails with the location's error.
TEST_F(AttributesFileTest, ALibraryThatCannotBeLocatedFailsWithTheError)
{
    ASSERT_TRUE(QDir(libraryFolder()).removeRecursively());
    platform::Error error;
    EXPECT_FALSE(helper().attributeUuids(nullptr, nullptr, nullptr, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(messages(m_log),
              (QStringList{u"Unable to obtain attributes file URL."_s, u"Unable to obtain url."_s,
                           u"Unable to obtain array."_s}));

    error = {};
    EXPECT_FALSE(helper().removeAllAttributesWithError(&error));
    EXPECT_FALSE(error.isNull());

    // A helper whose controller is gone finds nothing either.
    const TVKInnerLibraryAttributesFileWeakHelper orphan(nullptr);
    EXPECT_FALSE(orphan.addAttributesWithUuids({kUuidA}, {kText}, {u"A"_s}, nullptr));
}

TEST_F(AttributesFileTest, ListsOfUnequalCountsAreABrokenInvariant)
{
    EXPECT_DEATH(helper().addAttributesWithUuids({kUuidA, kUuidB}, {kText}, {u"A"_s}, nullptr),
                 "count mismatch");
}

} // namespace
