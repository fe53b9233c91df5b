/*
 * Checks the registry of type plug-ins against folders of prepared bundles. A good folder has to
 * give one instance per bundle, and a call made with a type identifier has to reach the matching
 * instance; a bad bundle or a folder that cannot be listed has to give no registry and one logged
 * error. Where messages matter, a log capture is opened before the load, so that the errors of the
 * load fall into it. The remaining tests cover the cache of attribute types, the end of the
 * program on an unknown type, the check of value kinds and the shared instance under several
 * threads.
 */
#include "storage/types/TVKAppLevelTypeHelper.h"

#include "companion/TVKAbstractComparisonItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using ValueType = TVKTamsel10TypeProtocol::ItemValueType;

const QString kAlpha = u"com.quillmarsh.Tamsel.test.alpha"_s;
const QString kBeta = u"com.quillmarsh.Tamsel.test.beta"_s;

// TAMSEL_TEST_TYPE_PLUGINS_DIR has to expand to a string literal, because QStringLiteral turns it
// into UTF-16 at compile time.
QString caseFolder(const QString &name)
{
    return QStringLiteral(TAMSEL_TEST_TYPE_PLUGINS_DIR) + u'/' + name;
}

// The path becomes part of whole error messages that are compared for equality, so it has to be
// spelled exactly as the registry writes it, separators included.
QString bundle(const QString &caseName, const QString &bundleName)
{
    return caseFolder(caseName) + u'/' + bundleName + u".tqtype";
}

// The messages of the "Error(<signature>): <message>" lines among `lines`.
QStringList errorMessages(const QStringList &lines)
{
    QStringList messages;
    for (const QString &line : lines) {
        if (!line.startsWith(u"Error(")) {
            continue;
        }
        // The signature holds parentheses of its own; the message follows the first "): " after
        // the signature's closing one.
        const qsizetype end = line.indexOf(u"): "_s, line.indexOf(u')'));
        // In "Error(f(int)): bad" the first ')' is at 11, the search from there finds "): " at 12,
        // and the text from 15 on is "bad". A line without that separator is kept whole rather
        // than dropped, so it still shows up in a comparison.
        messages.append(end < 0 ? line : line.mid(end + 3));
    }
    return messages;
}

TEST(TVKAppLevelTypeHelperTest, LoadsEveryBundleOfTheFolderAndForwardsToEach)
{
    testsupport::LogCapture log;
    const auto helper = TVKAppLevelTypeHelper::initWithTypePlugInsFolder(caseFolder(u"good"_s));
    ASSERT_TRUE(helper);
    EXPECT_TRUE(errorMessages(log.lines()).isEmpty()) << log.lines().join(u'\n').toStdString();

    // The comparison of lists depends on order, so alpha has to come before beta and neither may
    // appear twice.
    EXPECT_EQ(helper->allAvailableTypes(), (QStringList{kAlpha, kBeta}));
    ASSERT_EQ(helper->typeDictionary().size(), 2);
    for (const QString &type : {kAlpha, kBeta}) {
        QObject *instance = helper->typeDictionary().value(type);
        ASSERT_TRUE(instance);
        EXPECT_STREQ(instance->metaObject()->className(), "TVKTestType");
        EXPECT_TRUE(qobject_cast<TVKTamsel10TypeProtocol *>(instance));
    }
    // Two modules built from one source are two plug-ins with an instance each.
    EXPECT_NE(helper->typeDictionary().value(kAlpha), helper->typeDictionary().value(kBeta));

    EXPECT_EQ(helper->displayNameForType(kAlpha), u"Alpha"_s);
    EXPECT_EQ(helper->displayNameForType(kBeta), u"Beta"_s);
    EXPECT_EQ(helper->tableColumnSortingSelectorForType(kAlpha), TVKSortComparison::Localized);
    EXPECT_EQ(helper->itemValueTypeForType(kAlpha), ValueType::Data);
    EXPECT_EQ(helper->sqliteValueTypeForType(kAlpha), TVKSQLiteFile::BlobColumn);
    // The explicit length keeps the leading zero byte; without it the constructor would stop at
    // that byte and give an empty array.
    const QVariant data = QByteArray("\x00\x01", 2);
    EXPECT_EQ(helper->sqliteObjectFromItemObject(data, kAlpha), data);
    // The type holds data, so a string has to come back as an invalid QVariant and not as the
    // bytes of its text.
    EXPECT_FALSE(helper->sqliteObjectFromItemObject(u"text"_s, kAlpha).isValid());
    EXPECT_EQ(helper->itemObjectFromSqliteObject(data, kBeta), data);
    EXPECT_EQ(helper->comparisonItemFilterClassForType(kAlpha),
              TVKStringItemFilter::classNameInCookedPropertyListRepresentation());
    const auto filter = helper->newComparisonItemFilter(u"name"_s, kAlpha);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->leftHandSideRepresentedObject(), u"name"_s);
    EXPECT_EQ(filter->cookedClassName(), helper->comparisonItemFilterClassForType(kAlpha));
}

TEST(TVKAppLevelTypeHelperTest, TypeIsAvailableOnlyForRegisteredIdentifiers)
{
    const auto helper = TVKAppLevelTypeHelper::initWithTypePlugInsFolder(caseFolder(u"good"_s));
    ASSERT_TRUE(helper);
    EXPECT_TRUE(helper->typeIsAvailable(kAlpha));
    EXPECT_FALSE(helper->typeIsAvailable(QString()));
    EXPECT_FALSE(helper->typeIsAvailable(u""_s));
    EXPECT_FALSE(helper->typeIsAvailable(u"com.quillmarsh.Tamsel.test.gamma"_s));
    // Identifiers are compared exactly, as attributes.plist stores them.
    EXPECT_FALSE(helper->typeIsAvailable(kAlpha.toUpper()));
    // The bundle's folder name is no identifier.
    EXPECT_FALSE(helper->typeIsAvailable(u"alpha"_s));
}

TEST(TVKAppLevelTypeHelperTest, AnEmptyFolderGivesARegistryWithoutTypes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Entries without the bundle extension are not bundles.
    QDir(folder.path()).mkdir(u"notes"_s);
    // The extension is matched by case. Had this folder been taken for a bundle, its missing
    // Info.plist would have failed the load, so a registry without errors shows that it was passed
    // over.
    QDir(folder.path()).mkdir(u"other.TQTYPE"_s);

    testsupport::LogCapture log;
    const auto helper = TVKAppLevelTypeHelper::initWithTypePlugInsFolder(folder.path());
    ASSERT_TRUE(helper);
    EXPECT_TRUE(helper->allAvailableTypes().isEmpty());
    EXPECT_TRUE(helper->typeDictionary().isEmpty());
    EXPECT_TRUE(errorMessages(log.lines()).isEmpty());
}

TEST(TVKAppLevelTypeHelperTest, AFolderThatCannotBeListedFailsTheLoading)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString file = scratch.filePath(u"TypePlugIns"_s);
    // The temporary QFile closes at the end of the statement and leaves an empty regular file, a
    // path that exists but is no folder.
    QFile(file).open(QIODevice::WriteOnly);

    for (const QString &folder : {scratch.filePath(u"missing"_s), file, QString()}) {
        // A capture for each folder lets the check below demand exactly one message per failed
        // load instead of a growing list.
        testsupport::LogCapture log;
        EXPECT_FALSE(TVKAppLevelTypeHelper::initWithTypePlugInsFolder(folder))
            << folder.toStdString();
        EXPECT_EQ(errorMessages(log.lines()), QStringList{u"Unable to obtain type bundle URLs"_s});
    }
}

struct FailureCase
{
    const char *caseName;
    const char *bundleName; // the bundle that fails, written as {bundle} in the message
    QString message;
};

// Every bad bundle fails the whole loading, with one message for the first failure met.
TEST(TVKAppLevelTypeHelperTest, OneBadBundleLeavesNoRegistry)
{
    const std::vector<FailureCase> cases = {
        {"duplicate-identifier", "b",
         u"Attempting to insert the bundle identifier 'com.quillmarsh.Tamsel.test.duplicate' "
         u"more than once."_s},
        {"short-identifier", "plugin",
         u"Invalid bundle identifier in type bundle. Bundle identifier: 'x'\nBundle URL: {bundle}"_s},
        {"missing-identifier", "plugin",
         u"Invalid bundle identifier in type bundle. Bundle identifier: '(null)'\n"
         u"Bundle URL: {bundle}"_s},
        {"missing-principal-class", "plugin",
         u"Unable to obtain principal class of type bundle: {bundle}"_s},
        {"other-principal-class", "plugin",
         u"Unable to obtain principal class of type bundle: {bundle}"_s},
        {"not-conforming", "plugin",
         u"Principal class of bundle\n{bundle}\ndoes not conform to protocol "
         u"TVKTamsel10TypeProtocol"_s},
        {"no-plugin-metadata", "plugin", u"Unable to load type bundle: {bundle}"_s},
        {"missing-module", "plugin", u"Unable to load type bundle: {bundle}"_s},
        {"module-outside-bundle", "plugin", u"Unable to load type bundle: {bundle}"_s},
        {"missing-info-plist", "plugin", u"Unable to read type bundle: {bundle}"_s},
        {"damaged-info-plist", "plugin", u"Unable to read type bundle: {bundle}"_s},
        // a has no Info.plist; b, with its one-character identifier, is never looked at.
        {"stops-at-first-failure", "a", u"Unable to read type bundle: {bundle}"_s},
    };
    for (const FailureCase &failure : cases) {
        SCOPED_TRACE(failure.caseName);
        const QString name = QString::fromUtf8(failure.caseName);
        QString expected = failure.message;
        // The message for a duplicate identifier has no {bundle}, so the replacement leaves it as
        // it is and the bundle name of that row has no effect.
        expected.replace(u"{bundle}"_s, bundle(name, QString::fromUtf8(failure.bundleName)));
        testsupport::LogCapture log;
        EXPECT_FALSE(TVKAppLevelTypeHelper::initWithTypePlugInsFolder(caseFolder(name)));
        // Comparing the whole list also proves that loading ended at the first failure: in
        // "stops-at-first-failure" a second message, about b, would make the list too long.
        EXPECT_EQ(errorMessages(log.lines()), QStringList{expected})
            << log.lines().join(u'\n').toStdString();
    }
}

TEST(TVKAppLevelTypeHelperTest, TheAttributeTypeCacheRemembersWhatItIsTold)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An empty folder is enough here, as the cache works without a single loaded type.
    const auto helper = TVKAppLevelTypeHelper::initWithTypePlugInsFolder(folder.path());
    ASSERT_TRUE(helper);
    const QString uuid = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;

    EXPECT_TRUE(helper->cachedTypeIdentifierForAttributeUuid(uuid).isNull());
    // The type identifier comes first and the attribute's UUID second. Both are strings, so
    // swapped arguments would still compile.
    helper->setCachedTypeIdentifier(kAlpha, uuid);
    helper->setCachedTypeIdentifier(kBeta, u"11111111-2222-3333-4444-555555555555"_s);
    EXPECT_EQ(helper->cachedTypeIdentifierForAttributeUuid(uuid), kAlpha);
    EXPECT_EQ(helper->cachedTypeIdentifiersDictionary().size(), 2);
    // The cache does not check availability: the item list fills it only after a lookup of an
    // available type.
    EXPECT_FALSE(helper->typeIsAvailable(kAlpha));
}

// GoogleTest runs suites whose names end in "DeathTest" before the others, which keeps these child
// processes apart from the test below that calls the registry from several threads. EXPECT_DEATH
// runs its statement in a child process and matches the pattern against what that process writes
// to stderr.
TEST(TVKAppLevelTypeHelperDeathTest, AForwarderForAnUnavailableTypeEndsTheProgram)
{
    const auto helper = TVKAppLevelTypeHelper::initWithTypePlugInsFolder(caseFolder(u"good"_s));
    ASSERT_TRUE(helper);
    EXPECT_DEATH(helper->displayNameForType(u"com.quillmarsh.Tamsel.test.gamma"_s),
                 "QLMAssert failed \\(.*displayNameForType.*\\): type expected");
    EXPECT_DEATH(helper->itemObjectFromSqliteObject(QVariant(), QString()), "type expected");
}

TEST(TVKAppLevelTypeHelperTest, ItemValueTypesTellTheKindsOfValuesApart)
{
    const QDateTime date(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC);
    struct Row
    {
        const char *name;
        QVariant value;
        ValueType accepting; // the one kind that takes the value; Data for none below
        bool accepted;
    };
    // The integer and floating types all count as numbers, while a bool does not, although
    // QVariant could convert it to one. An invalid date is no date, so that row is refused by
    // every kind, as nil is.
    const std::vector<Row> rows = {
        {"string", u"5"_s, ValueType::String, true},
        {"empty string", u""_s, ValueType::String, true},
        {"double", 2.5, ValueType::Number, true},
        {"integer", qint64(5), ValueType::Number, true},
        {"unsigned", quint64(5), ValueType::Number, true},
        {"int", 5, ValueType::Number, true},
        {"bool", true, ValueType::Boolean, true},
        {"date", date, ValueType::Date, true},
        {"invalid date", QDateTime(), ValueType::Date, false},
        {"data", QByteArray("x"), ValueType::Data, true},
        {"array", QVariantList{1}, ValueType::Array, true},
        {"dictionary", QVariantMap{{u"k"_s, 1}}, ValueType::Dictionary, true},
        {"nil", QVariant(), ValueType::Data, false},
    };
    const std::vector<ValueType> all
        = {ValueType::String, ValueType::Number, ValueType::Boolean,   ValueType::Date,
           ValueType::Data,   ValueType::Array,  ValueType::Dictionary};
    for (const Row &row : rows) {
        for (ValueType type : all) {
            SCOPED_TRACE(::testing::Message() << row.name << " as kind " << int(type));
            // The expected result is true for one kind at most. The 13 rows against 7 kinds make
            // 91 checks, so a kind that accepts too much fails just as one that accepts too
            // little.
            EXPECT_EQ(TVKTamsel10TypeProtocol::valueIsOfItemValueType(row.value, type),
                      row.accepted && type == row.accepting);
        }
    }
}

TEST(TVKAppLevelTypeHelperTest, SharedInstanceIsMadeOnceForAllThreads)
{
    constexpr std::size_t kThreads = 8;
    std::vector<TVKAppLevelTypeHelper *> seen(kThreads, nullptr);
    // Each call writes only the element of its own index, so the vector needs no lock. The loop
    // below reads the elements right away and therefore relies on apply returning only after the
    // last call has ended.
    platform::Dispatch::apply(kThreads, [&](std::size_t index) {
        seen[index] = TVKAppLevelTypeHelper::sharedInstance();
    });
    for (TVKAppLevelTypeHelper *helper : seen) {
        EXPECT_EQ(helper, TVKAppLevelTypeHelper::sharedInstance());
    }
}

} // namespace
