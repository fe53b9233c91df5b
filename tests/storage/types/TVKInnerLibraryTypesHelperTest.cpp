/*
 * Checks how a library's types settings travel between types.plist, the helper's cache and the
 * lookup tables made from that cache. Settings come in two modes, a list of allowed extensions or
 * a list of named groups, and the file, cache and tables are checked in both. A save writes the
 * file but does not fill the cache, so tests that look at cached values or tables after a save
 * load first, while others put settings straight into the cache. The parameterised tests feed
 * tables of whole files or settings through one test body. The last tests pass the tables on to
 * item filters and check that unequal group lists end the process.
 */
#include "storage/types/TVKInnerLibraryTypesHelper.h"

#include "SettingsFixture.h"
#include "companion/QLMUuid.h"
#include "companion/TVKCompoundItemFilter.h"
#include "storage/filesystem/FileManagerTVKEnumerate.h"
#include "storage/items/TVKItem.h"
#include "storage/types/CompoundItemFilterTVKTypeItemFilter.h"
#include "storage/types/TVKTypeItemFilter.h"

#include <QDebug>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

using namespace Qt::StringLiterals;
using settingsfixture::readBytes;
using settingsfixture::writeBytes;
using Helper = TVKInnerLibraryTypesHelper;

// GoogleTest finds this overload through the namespace of its argument, so it stays outside the
// unnamed namespace below. Moved in there it would no longer be found, and a failed comparison of
// settings would not show the fields.
static void PrintTo(const TVKTypesSheetInfo &info, std::ostream *os)
{
    QString text;
    // The temporary QDebug is destroyed at the end of this statement, which completes the text
    // before the next line reads it.
    QDebug(&text).nospace() << "{extensionsMode " << info.extensionsMode << ", allowed "
                            << info.allowedImportExtensions << ", groupsOnly "
                            << info.allowTheImportingOfFilesInSpecifiedGroupsOnly << ", uuids "
                            << info.groupUuids << ", names " << info.groupNames << ", extensions "
                            << info.groupExtensionsArrays << "}";
    *os << text.toStdString();
}

namespace {

const QString kTypes = u"types.plist"_s;
// Compared with the whole warning text, so rewording the warning in the helper fails every
// damaged-file case until this string follows.
const QString kBadlyFormed
    = u"Warning: Badly formed information in types file. Using sensible defaults."_s;
// Upper case is the spelling the helper writes to the file and uses for the keys of its group
// table, so these strings serve as expected values as well as input.
const QString kPicturesString = u"AAAAAAAA-0000-4000-8000-000000000001"_s;
const QString kScansString = u"BBBBBBBB-0000-4000-8000-000000000002"_s;
const QString kDocumentsString = u"CCCCCCCC-0000-4000-8000-000000000003"_s;
// Constants at namespace scope are initialised in the order they are written in a source file, so
// the UUIDs have to come after the strings they are parsed from.
const QUuid kPictures = *QLMUuid::fromString(kPicturesString);
const QUuid kScans = *QLMUuid::fromString(kScansString);
const QUuid kDocuments = *QLMUuid::fromString(kDocumentsString);
// "é" precomposed (U+00E9) and decomposed (e + U+0301), and their upper-case forms.
const QString kPrecomposed = u"caf\u00e9"_s;
// Five UTF-16 units where the precomposed spelling has four, so a plain QString comparison finds
// the two different. This lower-case, decomposed spelling is the one the helper's tables are
// expected to hold.
const QString kDecomposed = u"cafe\u0301"_s;
const QString kPrecomposedUpper = u"CAF\u00c9"_s;
const QString kDecomposedUpper = u"CAFE\u0301"_s;
// An invalid QVariant. In a list of changes for groupsFile it removes the key, and in the
// validation table it is an element without a value.
const QVariant kNil;

// A property list array reads back as a QVariantList, and Qt 6 does not find a QVariant holding a
// QStringList equal to one holding a QVariantList, even with the same strings. Expected files are
// therefore built with this conversion.
QVariantList array(const QStringList &strings)
{
    return QVariantList(strings.cbegin(), strings.cend());
}

// The group fields keep their default values, so comparing with this result also checks that
// loading in extensions mode left them untouched. An empty list means that imports are not
// restricted.
TVKTypesSheetInfo extensionsInfo(const QStringList &allowed = {})
{
    TVKTypesSheetInfo info;
    info.extensionsMode = true;
    info.allowedImportExtensions = allowed;
    return info;
}

// The three lists are parallel: position i in each describes the same group. Nothing checks the
// lengths here, which lets the last test build settings with two UUIDs but one name.
TVKTypesSheetInfo groupsInfo(bool groupsOnly, const QList<QUuid> &uuids, const QStringList &names,
                             const QList<QStringList> &extensions)
{
    TVKTypesSheetInfo info;
    info.extensionsMode = false;
    info.allowTheImportingOfFilesInSpecifiedGroupsOnly = groupsOnly;
    info.groupUuids = uuids;
    info.groupNames = names;
    info.groupExtensionsArrays = extensions;
    return info;
}

// A valid groups-mode file (two groups), with `changes` applied: an invalid value removes the key.
QVariantMap groupsFile(const QList<std::pair<QString, QVariant>> &changes = {})
{
    // The keys come from the helper's constants, while the expected files of several round-trip
    // cases spell them out as text. Renaming a key in the helper therefore fails those cases
    // instead of passing unnoticed.
    QVariantMap file{
        {Helper::kExtensionsModeKey, false},
        {Helper::kAllowTheImportingOfFilesInSpecifiedGroupsOnlyKey, true},
        {Helper::kGroupUuidsKey, array({kPicturesString, kDocumentsString})},
        {Helper::kGroupNamesKey, array({u"Pictures"_s, u"Documents"_s})},
        {Helper::kGroupExtensionsArraysKey,
         QVariantList{array({u"jpg"_s, u"png"_s}), array({u"pdf"_s})}},
    };
    // Changes apply in list order, so a later change to the same key would win over an earlier
    // one.
    for (const auto &[key, value] : changes) {
        if (value.isValid()) {
            file.insert(key, value);
        } else {
            file.remove(key);
        }
    }
    return file;
}

class TypesHelperTest : public settingsfixture::SettingsFixture
{
protected:
    // The base set-up runs first because the helper is built from m_innerController, which is read
    // straight after it.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        helper = std::make_unique<Helper>(m_innerController.get());
    }

    // Uses EXPECT_TRUE because the ASSERT macros can't be used in a function that returns a value.
    // A damaged file also counts as a successful load, with default settings, so this check fails
    // just when the load itself reports failure.
    TVKTypesSheetInfo load()
    {
        TVKTypesSheetInfo info;
        EXPECT_TRUE(helper->loadAndCacheTypesSheetInfo(&info, nullptr));
        return info;
    }

    std::unique_ptr<Helper> helper;
};

// A missing file is the normal state of a new library, not damage: it gives the same defaults as a
// damaged file but logs nothing.
TEST_F(TypesHelperTest, ANewLibraryIsInExtensionsModeWithoutRestriction)
{
    // Nothing is known before the first load.
    EXPECT_FALSE(helper->cachedTypesSheetInfo() || helper->extensionsMode()
                 || helper->lowercaseAndDecomposedAllowedImportExtensions()
                 || helper->groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary()
                 || helper->allLowercaseAndDecomposedTypeGroupExtensions());
    EXPECT_TRUE(helper->replacementForExtensionString(u"jpg"_s).isNull());

    EXPECT_EQ(load(), extensionsInfo());
    // The cached settings are absent before the first load and present after it, even though no
    // file was there to read.
    EXPECT_EQ(helper->cachedTypesSheetInfo(), extensionsInfo());
    EXPECT_EQ(helper->extensionsMode(), true);
    // No value at all means that imports are unrestricted. It is not the same as an empty set,
    // which would hold no permitted extension.
    EXPECT_FALSE(helper->lowercaseAndDecomposedAllowedImportExtensions());
    EXPECT_FALSE(helper->groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary());
    // A null replacement means that the extension is shown as it is. In groups mode the same calls
    // would give a text such as Other or None.
    EXPECT_TRUE(helper->replacementForExtensionString(u"jpg"_s).isNull());
    EXPECT_TRUE(helper->replacementForExtensionString({}).isNull());
    // Loading does not write the defaults out, unlike the attributes file, which the first read
    // creates as an empty array.
    EXPECT_FALSE(QFileInfo::exists(filePath(kTypes)));
    EXPECT_TRUE(m_log.lines().isEmpty()) << m_log.lines().join(u'\n').toStdString();

    // The out-parameter is optional.
    EXPECT_TRUE(helper->loadAndCacheTypesSheetInfo(nullptr, nullptr));
}

struct RoundTripCase
{
    // Also becomes the last part of the test's name, so within a table it must be unique and hold
    // letters, digits and underscores alone.
    const char *name;
    // May carry fields of the mode that is not in use. Those must not reach the file, and then
    // `loaded` differs from `saved`.
    TVKTypesSheetInfo saved;
    // The complete expected property list. It is compared as a whole, so a surplus key fails the
    // case just as a missing one does.
    QVariantMap file;
    TVKTypesSheetInfo loaded;
};

// Without this overload GoogleTest would describe the parameter by its raw bytes, which include
// pointers that change from run to run.
void PrintTo(const RoundTripCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class TypesFileRoundTrip
    : public TypesHelperTest
    , public ::testing::WithParamInterface<RoundTripCase>
{
};

// The file holds the keys of the saved mode only; reading it gives the settings back. Saving
// leaves the cache as it was: callers load again.
TEST_P(TypesFileRoundTrip, SavesTheModesKeysAndReadsThemBack)
{
    const RoundTripCase &c = GetParam();
    ASSERT_TRUE(helper->saveTypesSheetInfo(c.saved, nullptr));
    EXPECT_EQ(readPlist(kTypes), QVariant(c.file));
    EXPECT_FALSE(helper->cachedTypesSheetInfo());

    EXPECT_EQ(load(), c.loaded);
    EXPECT_TRUE(m_log.lines().isEmpty()) << m_log.lines().join(u'\n').toStdString();
}

// Fills the fields that belong to the mode `info` is not in. Extensions-mode settings gain a
// Pictures group with jpg, and group settings gain the allowed extension jpg. The argument is a
// copy, so passing kTwoGroups leaves that constant as it is.
TVKTypesSheetInfo withOtherModesFields(TVKTypesSheetInfo info)
{
    if (info.extensionsMode) {
        info.allowTheImportingOfFilesInSpecifiedGroupsOnly = true;
        info.groupUuids = {kPictures};
        info.groupNames = {u"Pictures"_s};
        info.groupExtensionsArrays = {{u"jpg"_s}};
    } else {
        info.allowedImportExtensions = {u"jpg"_s};
    }
    return info;
}

// The same settings as the file built by groupsFile() without changes: Pictures with jpg and png,
// Documents with pdf, and imports limited to the groups. Change the two together, since the
// round-trip cases expect each to turn into the other.
const TVKTypesSheetInfo kTwoGroups
    = groupsInfo(true, {kPictures, kDocuments}, {u"Pictures"_s, u"Documents"_s},
                 {{u"jpg"_s, u"png"_s}, {u"pdf"_s}});
// Two of the three entries would change if saving normalised them: PDF would become pdf, and the
// precomposed accent would be decomposed. The case therefore shows that the text is stored as
// typed.
const QStringList kAllowed{u"jpg"_s, u"PDF"_s, kPrecomposed};

INSTANTIATE_TEST_SUITE_P(
    Table, TypesFileRoundTrip,
    ::testing::Values(
        RoundTripCase{"extensionsWithoutRestriction",
                      extensionsInfo(),
                      {{u"extensionsMode"_s, true}},
                      extensionsInfo()},
        // Stored as typed: only the tables are normalised.
        RoundTripCase{
            "extensionsWithRestriction",
            extensionsInfo(kAllowed),
            {{u"extensionsMode"_s, true}, {u"allowedImportExtensions"_s, array(kAllowed)}},
            extensionsInfo(kAllowed)},
        RoundTripCase{"extensionsModeLeavesGroupsOut",
                      withOtherModesFields(extensionsInfo()),
                      {{u"extensionsMode"_s, true}},
                      extensionsInfo()},
        RoundTripCase{"groups", kTwoGroups, groupsFile(), kTwoGroups},
        RoundTripCase{"groupsModeLeavesAllowedExtensionsOut", withOtherModesFields(kTwoGroups),
                      groupsFile(), kTwoGroups},
        RoundTripCase{"groupsWithoutRestriction",
                      groupsInfo(false, {kScans}, {u"Scans"_s}, {{u"tiff"_s, kDecomposed}}),
                      {{u"extensionsMode"_s, false},
                       {u"allowTheImportingOfFilesInSpecifiedGroupsOnly"_s, false},
                       {u"groupUuids"_s, array({kScansString})},
                       {u"groupNames"_s, array({u"Scans"_s})},
                       {u"groupExtensionsArrays"_s, QVariantList{array({u"tiff"_s, kDecomposed})}}},
                      groupsInfo(false, {kScans}, {u"Scans"_s}, {{u"tiff"_s, kDecomposed}})}),
    [](const ::testing::TestParamInfo<RoundTripCase> &info) { return info.param.name; });

struct DamagedFileCase
{
    const char *name;
    // A QVariant and not a map, because one of the damaged files has an array at its root.
    QVariant root;
    // Written instead of `root` when not empty.
    QByteArray bytes;
};

void PrintTo(const DamagedFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedTypesFile
    : public TypesHelperTest
    , public ::testing::WithParamInterface<DamagedFileCase>
{
};

// Every damage reads as the default settings with the warning, at every load, and the file is
// left as it is until the user changes the types: the types sheet's OK on the defaults it showed
// keeps it too.
TEST_P(DamagedTypesFile, ReadsAsTheDefaultWithTheWarningAndStaysOnDisk)
{
    const DamagedFileCase &c = GetParam();
    // Raw bytes are for content that a property list writer would not produce, such as XML that
    // breaks off in the middle of a key.
    if (c.bytes.isEmpty()) {
        writePlist(kTypes, c.root);
    } else {
        writeBytes(filePath(kTypes), c.bytes);
    }
    // Taken after the file is written, so the later comparisons are with the exact bytes on disk,
    // whichever way they got there.
    const QByteArray before = readBytes(filePath(kTypes));
    // A cache from good settings is replaced, not kept.
    helper->cacheTypesSheetInfo(kTwoGroups);

    EXPECT_EQ(load(), Helper::defaultTypesSheetInfo());
    EXPECT_EQ(helper->cachedTypesSheetInfo(), Helper::defaultTypesSheetInfo());
    EXPECT_FALSE(helper->lowercaseAndDecomposedAllowedImportExtensions());
    EXPECT_FALSE(helper->allLowercaseAndDecomposedTypeGroupExtensions());
    EXPECT_EQ(m_log.warnings(), QStringList{kBadlyFormed});
    ASSERT_TRUE(m_log.lines().last().startsWith(u"Error("_s));

    // The log adds up over the test, so a second load brings the count from one to two. The damage
    // is reported again and not just on first sight.
    EXPECT_EQ(load(), Helper::defaultTypesSheetInfo());
    EXPECT_EQ(m_log.warnings().size(), 2);
    EXPECT_EQ(readBytes(filePath(kTypes)), before);

    // Saving reports success although it writes nothing: the settings equal the defaults that
    // stood in for the unreadable file. The next checks show that the bytes and the unreadable
    // mark both remain.
    EXPECT_TRUE(helper->saveTypesSheetInfo(Helper::defaultTypesSheetInfo(), nullptr));
    EXPECT_EQ(readBytes(filePath(kTypes)), before);
    EXPECT_TRUE(helper->typesFileCouldNotBeRead());
    // These settings differ from the defaults, so now the damaged file is replaced. The mark is
    // looked at again only after the following load, so the test does not say whether the save or
    // the load clears it.
    EXPECT_TRUE(helper->saveTypesSheetInfo(extensionsInfo({u"pdf"_s}), nullptr));
    EXPECT_EQ(load(), extensionsInfo({u"pdf"_s}));
    EXPECT_FALSE(helper->typesFileCouldNotBeRead());
}

// Takes any QVariant so that a case can store something that is not a list, such as the plain
// string jpg.
QVariantMap extensionsFile(const QVariant &allowed)
{
    return {{u"extensionsMode"_s, true}, {u"allowedImportExtensions"_s, allowed}};
}

// The groups cases each change one key of a valid file, except zeroGroups: it empties all three
// lists so that their counts still agree and the lack of groups is what is refused. In noGroupLeft
// both names are blank, so dropping the nameless groups leaves none. A blank extension spoils the
// whole file in extensions mode, whereas in a group it is merely left out. A name of the wrong
// type spoils the file too, whereas an empty name costs one group.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedTypesFile,
    ::testing::Values(
        DamagedFileCase{"notAPropertyList", {}, "<plist><dict><key>extensionsMode"},
        DamagedFileCase{"arrayRoot", QVariantList{true}, {}},
        DamagedFileCase{
            "modeMissing", QVariantMap{{u"allowedImportExtensions"_s, QVariantList()}}, {}},
        DamagedFileCase{"modeString", QVariantMap{{u"extensionsMode"_s, u"YES"_s}}, {}},
        DamagedFileCase{
            "modeNaN",
            QVariantMap{{u"extensionsMode"_s, std::numeric_limits<double>::quiet_NaN()}},
            {}},
        DamagedFileCase{"allowedNotArray", extensionsFile(u"jpg"_s), {}},
        DamagedFileCase{"allowedEmptyString", extensionsFile(array({u"jpg"_s, u""_s})), {}},
        DamagedFileCase{"allowedNumber", extensionsFile(QVariantList{u"jpg"_s, qint64(3)}), {}},
        DamagedFileCase{
            "groupsOnlyFlagMissing",
            groupsFile({{Helper::kAllowTheImportingOfFilesInSpecifiedGroupsOnlyKey, kNil}}),
            {}},
        DamagedFileCase{
            "groupsOnlyFlagString",
            groupsFile({{Helper::kAllowTheImportingOfFilesInSpecifiedGroupsOnlyKey, u"true"_s}}),
            {}},
        DamagedFileCase{"uuidsMissing", groupsFile({{Helper::kGroupUuidsKey, kNil}}), {}},
        DamagedFileCase{"uuidNotAUuid",
                        groupsFile({{Helper::kGroupUuidsKey, array({kPicturesString, u"x"_s})}}),
                        {}},
        DamagedFileCase{"uuidInBraces",
                        groupsFile({{Helper::kGroupUuidsKey,
                                     array({u'{' + kPicturesString + u'}', kDocumentsString})}}),
                        {}},
        DamagedFileCase{"uuidTwice",
                        groupsFile({{Helper::kGroupUuidsKey,
                                     array({kPicturesString, kPicturesString.toLower()})}}),
                        {}},
        DamagedFileCase{"namesMissing", groupsFile({{Helper::kGroupNamesKey, kNil}}), {}},
        DamagedFileCase{
            "oneNameFewer", groupsFile({{Helper::kGroupNamesKey, array({u"Pictures"_s})}}), {}},
        DamagedFileCase{
            "noGroupLeft", groupsFile({{Helper::kGroupNamesKey, array({u""_s, u""_s})}}), {}},
        DamagedFileCase{"nameNotString",
                        groupsFile({{Helper::kGroupNamesKey, QVariantList{u"Pictures"_s, true}}}),
                        {}},
        DamagedFileCase{
            "extensionsMissing", groupsFile({{Helper::kGroupExtensionsArraysKey, kNil}}), {}},
        DamagedFileCase{"extensionsNotArray",
                        groupsFile({{Helper::kGroupExtensionsArraysKey,
                                     QVariantList{array({u"jpg"_s}), u"pdf"_s}}}),
                        {}},
        DamagedFileCase{"zeroGroups",
                        groupsFile({{Helper::kGroupUuidsKey, QVariantList()},
                                    {Helper::kGroupNamesKey, QVariantList()},
                                    {Helper::kGroupExtensionsArraysKey, QVariantList()}}),
                        {}}),
    [](const ::testing::TestParamInfo<DamagedFileCase> &info) { return info.param.name; });

struct RepairedGroupsCase
{
    const char *name;
    QVariantMap file;
    TVKTypesSheetInfo loaded;
};

void PrintTo(const RepairedGroupsCase &c, std::ostream *os)
{
    *os << c.name;
}

class RepairedTypeGroups
    : public TypesHelperTest
    , public ::testing::WithParamInterface<RepairedGroupsCase>
{
};

// A group without a name or extensions, or a blank extension, costs only itself.
TEST_P(RepairedTypeGroups, LeaveOutOnlyTheBadGroupOrExtensionWithAWarning)
{
    writePlist(kTypes, GetParam().file);
    EXPECT_EQ(load(), GetParam().loaded);
    // The comparison is with the complete list of warnings, so one load gives exactly one line,
    // and the general warning about a badly formed file must not appear beside it.
    EXPECT_EQ(m_log.warnings(),
              QStringList{u"Warning: Type groups without a name or without extensions, and blank "
                          u"extensions, were left out of the types file."_s});
}

// A dropped group disappears from all three lists, which keeps them parallel. With the names
// Pictures and an empty string, the second UUID and its pdf list go as well, leaving one entry in
// each list. In the last case both groups stay, and the first goes from jpg and a blank to jpg
// alone.
INSTANTIATE_TEST_SUITE_P(
    Table, RepairedTypeGroups,
    ::testing::Values(
        RepairedGroupsCase{"emptyName",
                           groupsFile({{Helper::kGroupNamesKey, array({u"Pictures"_s, u""_s})}}),
                           groupsInfo(true, {kPictures}, {u"Pictures"_s}, {{u"jpg"_s, u"png"_s}})},
        RepairedGroupsCase{"groupWithoutExtensions",
                           groupsFile({{Helper::kGroupExtensionsArraysKey,
                                        QVariantList{array({u"jpg"_s}), QVariantList()}}}),
                           groupsInfo(true, {kPictures}, {u"Pictures"_s}, {{u"jpg"_s}})},
        RepairedGroupsCase{
            "emptyExtension",
            groupsFile({{Helper::kGroupExtensionsArraysKey,
                         QVariantList{array({u"jpg"_s, u""_s}), array({u"pdf"_s})}}}),
            groupsInfo(true, {kPictures, kDocuments}, {u"Pictures"_s, u"Documents"_s},
                       {{u"jpg"_s}, {u"pdf"_s}})}),
    [](const ::testing::TestParamInfo<RepairedGroupsCase> &info) { return info.param.name; });

struct ValidVariantCase
{
    const char *name;
    QVariantMap file;
    TVKTypesSheetInfo loaded;
};

void PrintTo(const ValidVariantCase &c, std::ostream *os)
{
    *os << c.name;
}

class ValidTypesFileVariants
    : public TypesHelperTest
    , public ::testing::WithParamInterface<ValidVariantCase>
{
};

// The counterpart of the damaged and repaired cases: these files are unusual but valid, so the log
// has to stay empty as well.
TEST_P(ValidTypesFileVariants, AreReadWithoutAWarning)
{
    writePlist(kTypes, GetParam().file);
    EXPECT_EQ(load(), GetParam().loaded);
    EXPECT_TRUE(m_log.lines().isEmpty()) << m_log.lines().join(u'\n').toStdString();
}

// A flag is true for any non-zero integer used here: 2 reads as true, which matches the flag in
// kTwoGroups, and 0 selects groups mode. Loading keeps jpg and JPG as two entries of one group,
// since folding of case happens in the tables and not in the settings.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidTypesFileVariants,
    ::testing::Values(
        // An empty list is a list: no restriction.
        ValidVariantCase{"emptyAllowedList", extensionsFile(QVariantList()), extensionsInfo()},
        // Flags are numbers; a hand-edited integer counts.
        ValidVariantCase{"modeAsInteger", QVariantMap{{u"extensionsMode"_s, qint64(1)}},
                         extensionsInfo()},
        ValidVariantCase{
            "groupsModeAsIntegers",
            groupsFile({{Helper::kExtensionsModeKey, qint64(0)},
                        {Helper::kAllowTheImportingOfFilesInSpecifiedGroupsOnlyKey, qint64(2)}}),
            kTwoGroups},
        // The other mode's keys are not looked at, whatever they hold.
        ValidVariantCase{"extensionsModeIgnoresGroupKeys",
                         QVariantMap{{u"extensionsMode"_s, true}, {u"groupNames"_s, qint64(1)}},
                         extensionsInfo()},
        ValidVariantCase{"groupsModeIgnoresAllowedExtensions",
                         groupsFile({{Helper::kAllowedImportExtensionsKey, u"garbage"_s}}),
                         kTwoGroups},
        // A UUID in lower case is the same UUID.
        ValidVariantCase{"lowerCaseUuid",
                         groupsFile({{Helper::kGroupUuidsKey,
                                      array({kPicturesString.toLower(), kDocumentsString})}}),
                         kTwoGroups},
        // One extension in two groups, and twice in one, is allowed.
        ValidVariantCase{
            "sharedExtensions",
            groupsFile({{Helper::kGroupExtensionsArraysKey,
                         QVariantList{array({u"jpg"_s, u"JPG"_s}), array({u"jpg"_s})}}}),
            groupsInfo(true, {kPictures, kDocuments}, {u"Pictures"_s, u"Documents"_s},
                       {{u"jpg"_s, u"JPG"_s}, {u"jpg"_s}})}),
    [](const ::testing::TestParamInfo<ValidVariantCase> &info) { return info.param.name; });

TEST_F(TypesHelperTest, AFolderInPlaceOfTheFileReadsAsTheDefaultWithoutAWarning)
{
    // A folder at this path is treated like a missing file and not like a damaged one, so the
    // defaults come back with nothing logged.
    ASSERT_TRUE(QDir().mkpath(filePath(kTypes)));
    EXPECT_EQ(load(), Helper::defaultTypesSheetInfo());
    EXPECT_TRUE(m_log.lines().isEmpty());

    // Saving cannot replace it.
    EXPECT_FALSE(helper->saveTypesSheetInfo(kTwoGroups, nullptr));
    EXPECT_TRUE(
        m_log.contains(u"): Unable to write dictionary to types file: "_s + filePath(kTypes)));
    EXPECT_TRUE(QFileInfo(filePath(kTypes)).isDir());
}

// The bad character sits in a group name. The escape \x01 ends at the n because n is not a
// hexadecimal digit; a letter from a to f in its place would become part of the escape.
TEST_F(TypesHelperTest, AFailedSaveLeavesThePreviousFile)
{
    ASSERT_TRUE(helper->saveTypesSheetInfo(kTwoGroups, nullptr));
    const QByteArray before = readBytes(filePath(kTypes));
    // A control character cannot be carried by a property list.
    EXPECT_FALSE(helper->saveTypesSheetInfo(
        groupsInfo(false, {kScans}, {u"Sc\x01ns"_s}, {{u"tiff"_s}}), nullptr));
    // Equal bytes show that the failed save neither emptied nor partly overwrote the file.
    EXPECT_EQ(readBytes(filePath(kTypes)), before);
}

// Without a library folder loading fails (the one failure of loading) with the location's error
// and keeps the settings cached before; saving fails the same way.
TEST_F(TypesHelperTest, ALibraryThatCannotBeLocatedFailsAndKeepsTheCache)
{
    // The cache has to be filled while the folder still exists, otherwise there would be nothing
    // for the failed load to keep.
    ASSERT_TRUE(helper->saveTypesSheetInfo(kTwoGroups, nullptr));
    ASSERT_EQ(load(), kTwoGroups);
    ASSERT_TRUE(QDir(libraryFolder()).removeRecursively());

    platform::Error error;
    // Filled with a marker value so that the check below can tell an untouched out-parameter from
    // one reset to the defaults.
    TVKTypesSheetInfo info = extensionsInfo({u"untouched"_s});
    EXPECT_FALSE(helper->loadAndCacheTypesSheetInfo(&info, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(info, extensionsInfo({u"untouched"_s}));
    EXPECT_EQ(helper->cachedTypesSheetInfo(), kTwoGroups);
    // The tables survive along with the cached settings: PDF is still found as pdf in the
    // Documents group.
    EXPECT_EQ(helper->replacementForExtensionString(u"PDF"_s), u"Documents"_s);

    // Cleared so that the next check sees the error of the save and not the one left by the load.
    error = {};
    EXPECT_FALSE(helper->saveTypesSheetInfo(kTwoGroups, &error));
    EXPECT_FALSE(error.isNull());
    QStringList lines = m_log.lines();
    for (QString &line : lines) {
        // Cuts off the kind and signature in front of the message. The marker is three characters
        // long, hence the 3, and each line is expected to contain it.
        line = line.mid(line.indexOf(u"): "_s) + 3);
    }
    // Two lines for each failing call, first those of the load and then those of the save.
    EXPECT_EQ(lines,
              (QStringList{u"Unable to obtain URL for types file."_s,
                           u"Unable to obtain types file URL"_s,
                           u"Unable to obtain URL for types file."_s,
                           u"Unable to obtain types file URL"_s}));
}

// A group Pictures holding jpg followed by a group Scans holding JPG: the column names the last
// group, both groups' tables hold jpg, and the import restriction holds it once.
TEST_F(TypesHelperTest, GroupTablesFollowTheGroups)
{
    ASSERT_TRUE(
        helper->saveTypesSheetInfo(groupsInfo(true, {kPictures, kScans, kDocuments},
                                              {u"Pictures"_s, u"Scans"_s, u"Documents"_s},
                                              {{u"jpg"_s}, {u"JPG"_s}, {u"pdf"_s, u"TXT"_s}}),
                                   nullptr));
    load();

    EXPECT_EQ(helper->extensionsMode(), false);
    // Pictures enters jpg first and Scans then replaces it, because both spellings fold to the
    // same key. Reordering the groups would change the name shown.
    EXPECT_EQ(helper->replacementForExtensionString(u"Jpg"_s), u"Scans"_s);
    EXPECT_EQ(helper->replacementForExtensionString(u"txt"_s), u"Documents"_s);
    // An extension that belongs to no group gives Other, while an empty or null extension gives
    // None. A null result does not occur for these in groups mode.
    EXPECT_EQ(helper->replacementForExtensionString(u"gif"_s), u"Other"_s);
    EXPECT_EQ(helper->replacementForExtensionString(u""_s), u"None"_s);
    EXPECT_EQ(helper->replacementForExtensionString({}), u"None"_s);
    // Each group keeps its own list, in its stored order and with the case folded, so jpg appears
    // under both Pictures and Scans. The keys are UUID strings, not names.
    EXPECT_EQ(helper->groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(),
              (Helper::GroupTable{{kPicturesString, {u"jpg"_s}},
                                  {kScansString, {u"jpg"_s}},
                                  {kDocumentsString, {u"pdf"_s, u"txt"_s}}}));
    // Four stored extensions become three, because jpg and JPG fold together. As the flag is on,
    // the import restriction is this same set.
    const Helper::ExtensionSet all{u"jpg"_s, u"pdf"_s, u"txt"_s};
    EXPECT_EQ(helper->allLowercaseAndDecomposedTypeGroupExtensions(), all);
    EXPECT_EQ(helper->lowercaseAndDecomposedAllowedImportExtensions(), all);
    EXPECT_EQ(helper->extensionsToGroupNamesDictionary(),
              (QHash<QString, QString>{
                  {u"jpg"_s, u"Scans"_s}, {u"pdf"_s, u"Documents"_s}, {u"txt"_s, u"Documents"_s}}));

    // Without the flag imports are not restricted, and the group tables stay.
    helper->cacheTypesSheetInfo(groupsInfo(false, {kDocuments}, {u"Documents"_s}, {{u"pdf"_s}}));
    EXPECT_FALSE(helper->lowercaseAndDecomposedAllowedImportExtensions());
    EXPECT_EQ(helper->allLowercaseAndDecomposedTypeGroupExtensions(),
              Helper::ExtensionSet{u"pdf"_s});
    // Caching replaces the earlier tables completely. The Scans group is gone, so jpg, which it
    // named before, now belongs to no group.
    EXPECT_EQ(helper->replacementForExtensionString(u"jpg"_s), u"Other"_s);
}

// In extensions mode the column shows raw extensions and the group tables are gone.
TEST_F(TypesHelperTest, ExtensionsModeRestrictsImportsOnlyWhenItHasExtensions)
{
    // Group settings go in first so that there are group tables to clear. Starting from an empty
    // cache, the checks for absent tables would prove nothing.
    helper->cacheTypesSheetInfo(kTwoGroups);
    // The three spellings shrink to two entries, jpg and pdf.
    helper->cacheTypesSheetInfo(extensionsInfo({u"JPG"_s, u"Pdf"_s, u"jpg"_s}));
    EXPECT_EQ(helper->lowercaseAndDecomposedAllowedImportExtensions(),
              (Helper::ExtensionSet{u"jpg"_s, u"pdf"_s}));
    EXPECT_FALSE(helper->extensionsToGroupNamesDictionary());
    EXPECT_FALSE(helper->groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary());
    EXPECT_FALSE(helper->allLowercaseAndDecomposedTypeGroupExtensions());
    EXPECT_TRUE(helper->replacementForExtensionString(u"jpg"_s).isNull());
    EXPECT_TRUE(helper->replacementForExtensionString({}).isNull());

    // Going back to an empty list must remove the previous restriction, not leave the old set or
    // an empty one behind.
    helper->cacheTypesSheetInfo(extensionsInfo());
    EXPECT_FALSE(helper->lowercaseAndDecomposedAllowedImportExtensions());
}

struct NormalisationCase
{
    const char *name;
    // The extension as the settings hold it; `asked` is the one looked up, in another case or
    // encoding.
    QString stored;
    QString asked;
};

void PrintTo(const NormalisationCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExtensionNormalisation
    : public TypesHelperTest
    , public ::testing::WithParamInterface<NormalisationCase>
{
};

// An extension matches whatever its letter case and however its accent is encoded, in the type
// column and in the import restriction of both modes (the import walk normalises file extensions
// with the same function).
TEST_P(ExtensionNormalisation, MatchesEveryEncodingAndCase)
{
    const NormalisationCase &c = GetParam();
    // Made with the function the import walk uses, so a change to that function that the helper's
    // tables do not follow shows up here.
    const QString askedForm = FileManagerTVKEnumerate::lowercaseAndDecomposedExtension(c.asked);

    helper->cacheTypesSheetInfo(groupsInfo(true, {kPictures}, {u"Caf\u00e9"_s}, {{c.stored}}));
    // The group's name comes back exactly as stored, with its precomposed accent. Normalisation
    // applies to extensions, not to names.
    EXPECT_EQ(helper->replacementForExtensionString(c.asked), u"Caf\u00e9"_s);
    EXPECT_TRUE(helper->lowercaseAndDecomposedAllowedImportExtensions()->contains(askedForm));
    // Whichever spelling was stored, the table holds the lower-case decomposed one. The upper-case
    // precomposed form, four units long, becomes c, a, f, e and U+0301, five units.
    EXPECT_EQ(helper->groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary()->value(
                  kPicturesString),
              QStringList{kDecomposed});

    helper->cacheTypesSheetInfo(extensionsInfo({c.stored}));
    EXPECT_EQ(helper->lowercaseAndDecomposedAllowedImportExtensions(),
              Helper::ExtensionSet{kDecomposed});
    EXPECT_TRUE(helper->lowercaseAndDecomposedAllowedImportExtensions()->contains(askedForm));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExtensionNormalisation,
    ::testing::Values(
        NormalisationCase{"precomposedStoredDecomposedAsked", kPrecomposed, kDecomposed},
        NormalisationCase{"decomposedStoredPrecomposedAsked", kDecomposed, kPrecomposed},
        NormalisationCase{"upperPrecomposedStored", kPrecomposedUpper, kDecomposed},
        NormalisationCase{"upperDecomposedAsked", kPrecomposed, kDecomposedUpper}),
    [](const ::testing::TestParamInfo<NormalisationCase> &info) { return info.param.name; });

struct ValidationCase
{
    const char *name;
    QVariantList array;
    // The two answers are independent: a list of strings passes the first check and fails the
    // second, and a list of filled arrays does the reverse.
    bool nonOrEmptyString;
    bool nonOrEmptyArray;
};

void PrintTo(const ValidationCase &c, std::ostream *os)
{
    *os << c.name;
}

// Needs no library fixture, because the functions under test are static and work on the list they
// are given.
class TypesValidationHelpers : public ::testing::TestWithParam<ValidationCase>
{
};

TEST_P(TypesValidationHelpers, FindWhatTheLoaderRefuses)
{
    const ValidationCase &c = GetParam();
    EXPECT_EQ(Helper::containsNonOrEmptyString(c.array), c.nonOrEmptyString);
    EXPECT_EQ(Helper::containsNonOrEmptyArray_Or_ArrayContainingNonOrEmptyString(c.array),
              c.nonOrEmptyArray);
}

// An empty list has no offending element, so both answers are false; refusing zero groups is left
// to the loader. An inner QStringList counts as an array just like a QVariantList. One blank
// string inside an inner array is enough to make the second answer true.
INSTANTIATE_TEST_SUITE_P(
    Table, TypesValidationHelpers,
    ::testing::Values(
        ValidationCase{"empty", {}, false, false},
        ValidationCase{"strings", array({u"a"_s, u"b"_s}), false, true},
        ValidationCase{"emptyString", array({u"a"_s, u""_s}), true, true},
        ValidationCase{"nil", QVariantList{u"a"_s, kNil}, true, true},
        ValidationCase{"arrays", QVariantList{array({u"a"_s}), QVariant(QStringList{u"b"_s})}, true,
                       false},
        ValidationCase{"emptyArray", QVariantList{array({u"a"_s}), QVariantList()}, true, true},
        ValidationCase{"arrayWithEmptyString", QVariantList{array({u"a"_s, u""_s})}, true, true},
        ValidationCase{"arrayWithNumber", QVariantList{QVariantList{qint64(1)}}, true, true}),
    [](const ::testing::TestParamInfo<ValidationCase> &info) { return info.param.name; });

// A null extension gives an item without any file attributes, which is how the tests below get an
// item that has no extension at all.
std::shared_ptr<TVKItem> itemWithExtension(const QString &extension)
{
    std::optional<TVKFileSystemAttributes> attributes;
    if (!extension.isNull()) {
        attributes
            = TVKFileSystemAttributes(QDateTime(), QDateTime(), extension, u"file"_s, u"/tmp"_s, 1);
    }
    return std::make_shared<TVKItem>(1, u"file"_s, QDateTime(), true, attributes, QVariantMap());
}

// Reads the same key that the type filter is given. An item without attributes would show up here
// as an empty string, so it could not slip through a result unseen.
QStringList extensionsOf(const std::vector<std::shared_ptr<TVKItem>> &items)
{
    QStringList result;
    for (const auto &item : items) {
        result.append(item->valueForKey(u"lastResolvedFileExtension"_s).toString());
    }
    return result;
}

// What a smart list does: hand the library's current tables to its tree, then filter.
TEST_F(TypesHelperTest, SmartListsFilterByTheLoadedGroups)
{
    writePlist(kTypes,
               groupsFile({{Helper::kGroupExtensionsArraysKey,
                            QVariantList{array({u"JPG"_s, kPrecomposed}), array({u"pdf"_s})}}}));
    // The tables handed to the filters come from the cache, so without this load there would be
    // none to hand over.
    load();

    const std::vector<std::shared_ptr<TVKItem>> items{
        itemWithExtension(u"jpg"_s), itemWithExtension(kDecomposedUpper),
        itemWithExtension(u"PDF"_s), itemWithExtension(u"txt"_s), itemWithExtension({})};
    // Builds a new tree for each group. The tables are given to the tree after the type filter is
    // added and before the items are filtered, since the filter has to be in the tree to be
    // reached and needs the tables to decide membership.
    auto filterOn = [&](const QString &group) {
        auto typeFilter = std::make_shared<TVKTypeItemFilter>(u"lastResolvedFileExtension"_s);
        typeFilter->setOperator(TVKTypeItemFilter::Operator::IsInGroup);
        typeFilter->setRightHandSide(group);
        TVKCompoundItemFilter root;
        root.subfilters().push_back(typeFilter);
        CompoundItemFilterTVKTypeItemFilter::
            provideAllTypeItemFiltersWithGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
                root, helper->groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(),
                helper->allLowercaseAndDecomposedTypeGroupExtensions());
        return extensionsOf(root.filterItems(items));
    };

    // The items keep their own spelling in the result; just the comparison is folded. The stored
    // JPG matches jpg, and the stored precomposed accent matches the upper-case decomposed one.
    EXPECT_EQ(filterOn(kPicturesString), (QStringList{u"jpg"_s, kDecomposedUpper}));
    // The group is found by a lower-case UUID string although the table's keys are upper case.
    EXPECT_EQ(filterOn(kDocumentsString.toLower()), QStringList{u"PDF"_s});
    // Other takes the item with txt, which no group lists. The item without an extension is not
    // part of it.
    EXPECT_EQ(filterOn(TVKTypeItemFilter::kOtherTypeGroup), QStringList{u"txt"_s});
    EXPECT_TRUE(m_log.warnings().isEmpty()) << m_log.lines().join(u'\n').toStdString();
}

// In memory, unequal list lengths are a programming error and end the process, whereas a file with
// unequal lengths is read as damaged and gives the defaults. The call runs in a child process, so
// the test program itself goes on, and the text is matched against what the child writes to
// standard error.
TEST_F(TypesHelperTest, CachingUnequalGroupArraysIsABrokenInvariant)
{
    EXPECT_DEATH(helper->cacheTypesSheetInfo(
                     groupsInfo(false, {kPictures, kScans}, {u"Pictures"_s}, {{u"jpg"_s}})),
                 "count mismatch");
}

} // namespace
