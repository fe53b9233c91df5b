/*
 * Checks how an item stores, compares and hands out its values, whether they are written by
 * setter, by key or by resolved key. Builders at the top make known items, and
 * expectChangeTracking runs tables of before and after values through both ways of writing,
 * clearing the modified flag between the two writes. Later tests cover undecoded values, refused
 * writes, texts and keys shared between items, and filters reading items. The last test measures
 * memory per item; it needs an exact allocator, and it puts keys and texts into the shared tables
 * before it measures.
 */
#include "storage/items/TVKItem.h"

#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKStringItemFilter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(TAMSEL_SANITIZER_RUNTIME)
// Other builds leave the macro undefined, which the plain #if tests below read as 0:
// allocatedBytes() then returns nothing and MemoryPerItem skips itself.
#define TAMSEL_EXACT_ALLOCATION_COUNTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Asked in a nested #if, because a preprocessor without __has_feature could not parse the call
// even behind a false defined() on the same line.
#define TAMSEL_EXACT_ALLOCATION_COUNTS 1
#endif
#endif
#if TAMSEL_EXACT_ALLOCATION_COUNTS
// From the sanitizer runtime's allocator interface; g++ 12 installs no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The same UUID as kLower but for the case of its letters. Tests that use both depend on the two
// spellings being separate attribute keys.
const QString kUpper = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
const QString kLower = u"0a1b2c3d-4e5f-6789-abcd-ef0123456789"_s;
const QString kOther = u"FFFFFFFF-0000-0000-0000-000000000000"_s;

// Fixed to UTC, so that expected dates do not depend on the time zone of the machine that runs the
// tests.
QDateTime utc(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::UTC);
}

// The constructor takes the content modification date before the creation date. Both have the same
// type, so the sample years differ (2020 and 2019) and an exchange of the two shows up in the
// tests. The file name is the sample item's name, a dot and the extension.
TVKFileSystemAttributes sampleAttributes()
{
    return TVKFileSystemAttributes(utc(2020, 1, 2), utc(2019, 5, 6), u"pdf"_s, u"Report.pdf"_s,
                                   u"/home/user/Documents"_s, qint64(1500));
}

// Each call makes a new item, so a test may change its own freely. Several tests expect the fixed
// values given here: id 7, the name "Report" and a size of 1500.
std::shared_ptr<TVKItem> sampleItem(const QVariantMap &attributes = {})
{
    return std::make_shared<TVKItem>(7, u"Report"_s, utc(2021, 3, 4), true, sampleAttributes(),
                                     attributes);
}

TEST(TVKItem, StartsUnmodifiedWithTheGivenValues)
{
    // An invalid QVariant in the map given to the constructor stands for nil, so of these two keys
    // only kUpper may appear in the dictionary.
    const auto item = sampleItem({{kUpper, u"x"_s}, {kOther, QVariant()}});
    EXPECT_FALSE(item->modified());
    EXPECT_EQ(item->attributesDictionary(), (QVariantMap{{kUpper, u"x"_s}})) << "nil is no entry";
    EXPECT_EQ(item->lastResolvedFileSize(), 1500);

    const TVKItem bare(1, QString(), QDateTime(), false, std::nullopt, {});
    EXPECT_TRUE(bare.lastResolvedFileName().isNull());
    EXPECT_FALSE(bare.lastResolvedFileSize().has_value());
    EXPECT_FALSE(bare.lastResolvedFileContentModificationDate().isValid());

    // 01:00 at an offset of 3600 seconds is 00:00 UTC. QDateTime compares moments, so the equality
    // check alone would also pass for an unconverted date; the check of the time spec shows that
    // the date was converted.
    const TVKItem offset(2, u"n"_s,
                         QDateTime(QDate(2021, 1, 1), QTime(1, 0), Qt::OffsetFromUTC, 3600), true,
                         std::nullopt, {});
    EXPECT_EQ(offset.dateAdded().timeSpec(), Qt::UTC);
    EXPECT_EQ(offset.dateAdded(), utc(2021, 1, 1, 0));
}

// --- Change tracking --------------------------------------------------------------------------

struct ChangeCase
{
    const char *name;
    // An invalid QVariant means nil here, for texts, dates and sizes alike.
    QVariant before;
    QVariant after;
    // The expected state of the modified flag after the second write.
    bool changes;
};

// A key, and how to write it directly (not through setValue).
struct Setter
{
    const char *key;
    // Has to turn an invalid QVariant into whatever its setter takes for nil: a null QString, an
    // invalid QDateTime or an empty optional.
    std::function<void(TVKItem &, const QVariant &)> set;
};

// Runs each case twice, once with the direct setter and once with setValue, so that the two ways
// of writing cannot drift apart in what they count as a change.
void expectChangeTracking(const Setter &setter, const std::vector<ChangeCase> &cases)
{
    for (const ChangeCase &c : cases) {
        for (const bool byKey : {false, true}) {
            SCOPED_TRACE(std::string(setter.key) + " " + c.name + (byKey ? " by key" : ""));
            // A new item for each run, so that no value or flag carries over from the case before.
            TVKItem item(1, QString(), QDateTime(), true, std::nullopt, {});
            const QString key = QString::fromLatin1(setter.key);
            item.setValue(c.before, key);
            // Storing the first value may itself have marked the item. Without this reset,
            // "equalText" would find the flag already set.
            item.setModified(false);
            if (byKey) {
                item.setValue(c.after, key);
            } else {
                setter.set(item, c.after);
            }
            EXPECT_EQ(item.modified(), c.changes);
            // This also pins how nil reads by key: as an invalid QVariant, not as a QVariant that
            // holds a null text or date, which would not compare equal to it.
            EXPECT_EQ(item.valueForKey(key), c.after);
        }
    }
}

TEST(TVKItem, StringSettersMarkOnlyRealChanges)
{
    // A string made at run time, so that "equal" is not "the same object".
    const QVariant name(QString::fromLatin1("Re") + u"port"_s);
    // Nil and "" count as different values, so going from one to the other is a change in both
    // directions.
    const std::vector<ChangeCase> cases{
        {"nilToNil", QVariant(), QVariant(), false},
        {"equalText", QVariant(u"Report"_s), name, false},
        {"otherText", QVariant(u"Report"_s), QVariant(u"Other"_s), true},
        {"nilOverText", QVariant(u"Report"_s), QVariant(), true},
        {"textOverNil", QVariant(), QVariant(u"Report"_s), true},
        {"emptyOverNil", QVariant(), QVariant(u""_s), true},
        {"nilOverEmpty", QVariant(u""_s), QVariant(), true},
    };
    // Nil becomes a null QString while "" stays empty but not null; the last two cases depend on
    // that difference.
    const auto string = [](const QVariant &v) { return v.isValid() ? v.toString() : QString(); };
    expectChangeTracking({"name", [&](TVKItem &i, const QVariant &v) { i.setName(string(v)); }},
                         cases);
    expectChangeTracking(
        {"lastResolvedFileExtension",
         [&](TVKItem &i, const QVariant &v) { i.setLastResolvedFileExtension(string(v)); }},
        cases);
    expectChangeTracking(
        {"lastResolvedFileName",
         [&](TVKItem &i, const QVariant &v) { i.setLastResolvedFileName(string(v)); }},
        cases);
    expectChangeTracking(
        {"lastResolvedFilePath",
         [&](TVKItem &i, const QVariant &v) { i.setLastResolvedFilePath(string(v)); }},
        cases);
}

// Texts of every make come back as they were given, as QStrings and as views: a literal's, raw
// data, one that grew at its front, one shared with its caller.
TEST(TVKItem, TextsOfEveryMakeReadBackAsGiven)
{
    // Growing at the front can leave the characters starting somewhere inside their buffer, so
    // code that takes the text to begin where the buffer does would read the wrong characters.
    QString grown = u"report"_s;
    grown.prepend(u"annual "_s);
    // Has no terminating null, and fromRawData does not copy it, so the array must live as long as
    // any QString that refers to it.
    const QChar raw[] = {u'r', u'a', u'w'};
    QString shared = u"/home/user/shared"_s;
    // The literal's characters are static data. Detaching gives the string a counted buffer of its
    // own, which it can then really share with the item.
    shared.detach();
    TVKItem item(1, grown, QDateTime(), true,
                 TVKFileSystemAttributes(QDateTime(), QDateTime(), QString::fromRawData(raw, 3),
                                         u"annual report.raw"_s, shared, std::nullopt),
                 {});
    EXPECT_EQ(item.name(), u"annual report"_s);
    EXPECT_EQ(item.nameView(), u"annual report");
    EXPECT_EQ(item.lastResolvedFileExtension(), u"raw"_s);
    EXPECT_EQ(item.lastResolvedFileName(), u"annual report.raw"_s);
    EXPECT_EQ(item.lastResolvedFilePath(), shared);
    EXPECT_EQ(item.lastResolvedFilePathView(), shared);
    // The file name equals the name, a dot and the extension, so replacing the name also tests
    // that the file name does not follow it. The name is first made empty and then null, and the
    // two must stay distinguishable in the QString and in the view.
    item.setName(u""_s);
    EXPECT_FALSE(item.name().isNull());
    EXPECT_TRUE(item.nameView().isEmpty());
    EXPECT_FALSE(item.nameView().isNull());
    EXPECT_EQ(item.lastResolvedFileName(), u"annual report.raw"_s) << "kept when the name went";
    item.setName(QString());
    EXPECT_TRUE(item.name().isNull());
    EXPECT_TRUE(item.nameView().isNull());
}

// An import names an item after its file, and the item then composes its file name from its
// name and extension: the file name stays what it was through changes of either, and the search
// finds in it exactly what it finds in the text.
TEST(TVKItem, AFileNameMadeOfTheNameAndTheExtensionStaysWhatItWas)
{
    const auto item
        = std::make_shared<TVKItem>(1, u"Annual Report"_s, QDateTime(), true,
                                    TVKFileSystemAttributes(QDateTime(), QDateTime(), u"pdf"_s,
                                                            u"Annual Report.pdf"_s, u"/srv"_s, 1),
                                    QVariantMap());
    // Reads by key, while other checks here use the getter or fileSystemAttributes(), so the file
    // name is seen through three ways of reading.
    const auto fileName = [&] { return item->valueForKey(u"lastResolvedFileName"_s).toString(); };
    EXPECT_EQ(item->lastResolvedFileName(), u"Annual Report.pdf"_s);

    item->setName(u"Renamed"_s);
    EXPECT_EQ(fileName(), u"Annual Report.pdf"_s);
    item->setLastResolvedFileExtension(u"txt"_s);
    EXPECT_EQ(item->fileSystemAttributes().fileName(), u"Annual Report.pdf"_s);
    // With the name and extension back at their first values, the next write gives the file name
    // as a newly joined string. It must be compared by its text, and the flag is cleared first
    // because the restoring writes set it.
    item->setName(u"Annual Report"_s);
    item->setLastResolvedFileExtension(u"pdf"_s);
    item->setModified(false);
    item->setLastResolvedFileName(u"Annual "_s + u"Report.pdf"_s);
    EXPECT_FALSE(item->modified()) << "the same file name";
    // Only the case of the extension differs. The comparison for changes respects case, although
    // the searches below ignore it.
    item->setLastResolvedFileName(u"Annual Report.PDF"_s);
    EXPECT_TRUE(item->modified());
    EXPECT_EQ(fileName(), u"Annual Report.PDF"_s);
    // A null file name must stay null even though the item still has a name and an extension from
    // which one could be composed.
    item->setLastResolvedFileName(QString());
    EXPECT_TRUE(item->lastResolvedFileName().isNull());

    const auto make = [](const QString &name, const QString &extension, const QString &file) {
        return std::make_shared<TVKItem>(
            2, name, QDateTime(), true,
            TVKFileSystemAttributes(QDateTime(), QDateTime(), extension, file, u"/srv"_s, 1),
            QVariantMap());
    };
    // The items cover a file name made of name and extension, one equal to the name without an
    // extension, one unrelated to the name, a null one, and one whose extension contains a dot
    // itself.
    const std::shared_ptr<TVKItem> items[] = {
        make(u"Annual Report"_s, u"pdf"_s, u"Annual Report.pdf"_s),
        make(u"README"_s, QString(), u"README"_s),
        make(u"Other"_s, u"pdf"_s, u"Annual Report.pdf"_s),
        make(u"Annual Report"_s, u"pdf"_s, QString()),
        make(u"a"_s, u"tar.gz"_s, u"a.tar.gz"_s),
    };
    // Some needles cross the place where the parts meet: "t.p" takes the end of the name, the dot
    // and the start of "pdf". "rt.pdfx" matches up to the end of the file name and then runs past
    // it, so it must not be found.
    const QString needles[]
        = {u"report"_s, u"t.p"_s,     u".PDF"_s, u"pdf"_s,   u"Annual Report.pdf"_s,
           u"x"_s,      u"rt.pdfx"_s, u"ME"_s,   u"a.tar"_s, u"r.g"_s};
    for (const auto &each : items) {
        for (const QString &needle : needles) {
            const QStringMatcher matcher(needle, Qt::CaseInsensitive);
            // The plain search in the whole text is the reference. A search that looked at the
            // name and the extension separately would miss "t.p" and differ from it.
            const bool inFileName
                = each->lastResolvedFileName().contains(needle, Qt::CaseInsensitive);
            EXPECT_EQ(each->lastResolvedFileNameContains(matcher), inFileName)
                << each->lastResolvedFileName().toStdString() << " / " << needle.toStdString();
            // The item with a null file name tells the two searches apart: "report" is found here
            // through the name, but not by the search of the file name alone.
            EXPECT_EQ(each->nameOrLastResolvedFileNameContains(matcher),
                      inFileName || each->name().contains(needle, Qt::CaseInsensitive))
                << each->name().toStdString() << " / " << needle.toStdString();
        }
    }
}

TEST(TVKItem, DateSizeAndStatusSettersMarkOnlyRealChanges)
{
    const std::vector<ChangeCase> dates{
        {"nilToNil", QVariant(), QVariant(), false},
        {"sameMoment", QVariant(utc(2020, 1, 1, 12)), QVariant(utc(2020, 1, 1, 12)), false},
        {"otherMoment", QVariant(utc(2020, 1, 1, 12)), QVariant(utc(2020, 1, 1, 13)), true},
        {"nilOverDate", QVariant(utc(2020, 1, 1)), QVariant(), true},
        {"dateOverNil", QVariant(), QVariant(utc(2020, 1, 1)), true},
    };
    expectChangeTracking({"lastResolvedFileContentModificationDate",
                          [](TVKItem &i, const QVariant &v) {
                              // toDateTime() turns an invalid QVariant into an invalid QDateTime,
                              // which is how the setter is given nil.
                              i.setLastResolvedFileContentModificationDate(v.toDateTime());
                          }},
                         dates);
    expectChangeTracking(
        {"lastResolvedFileCreationDate",
         [](TVKItem &i, const QVariant &v) { i.setLastResolvedFileCreationDate(v.toDateTime()); }},
        dates);

    expectChangeTracking({"lastResolvedFileSize",
                          [](TVKItem &i, const QVariant &v) {
                              // Nil needs its own branch: toLongLong() gives 0 for an invalid
                              // QVariant, and "nilOverZero" would then write the size that is
                              // already there.
                              i.setLastResolvedFileSize(v.isValid()
                                                            ? std::optional<qint64>(v.toLongLong())
                                                            : std::nullopt);
                          }},
                         {{"nilToNil", QVariant(), QVariant(), false},
                          {"same", QVariant(qint64(5)), QVariant(qint64(5)), false},
                          {"other", QVariant(qint64(5)), QVariant(qint64(6)), true},
                          {"zeroOverNil", QVariant(), QVariant(qint64(0)), true},
                          {"nilOverZero", QVariant(qint64(0)), QVariant(), true}});

    // There are no nil cases, because the status is a plain bool; RefusedWritesChangeNothing
    // covers nil written to it by key.
    expectChangeTracking(
        {"lastResolvedExistenceStatus",
         [](TVKItem &i, const QVariant &v) { i.setLastResolvedExistenceStatus(v.toBool()); }},
        {{"same", QVariant(true), QVariant(true), false},
         {"differs", QVariant(true), QVariant(false), true}});
}

TEST(TVKItem, EqualMomentInAnotherZoneIsNoChange)
{
    TVKItem item(1, QString(), QDateTime(), true, std::nullopt, {});
    item.setLastResolvedFileCreationDate(utc(2020, 1, 1, 12));
    item.setModified(false);
    // 14:00 at an offset of 7200 seconds is 12:00 UTC, the moment already stored.
    item.setLastResolvedFileCreationDate(
        QDateTime(QDate(2020, 1, 1), QTime(14, 0), Qt::OffsetFromUTC, 7200));
    EXPECT_FALSE(item.modified());
}

TEST(TVKItem, FileSystemAttributesChangeOnlyWhatDiffers)
{
    const auto item = sampleItem();
    item->setFileSystemAttributes(sampleAttributes());
    EXPECT_FALSE(item->modified()) << "equal values";

    const TVKFileSystemAttributes a = sampleAttributes();
    // Repeats the current values except for the size, 1501 instead of 1500, so the flag can only
    // come from that one difference.
    item->setFileSystemAttributes(
        TVKFileSystemAttributes(a.fileContentModificationDate(), a.fileCreationDate(),
                                a.fileExtension(), a.fileName(), a.filePath(), qint64(1501)));
    EXPECT_TRUE(item->modified()) << "only the size changed";
    EXPECT_EQ(item->lastResolvedFileSize(), 1501);
    EXPECT_EQ(item->lastResolvedFileName(), u"Report.pdf"_s);

    const TVKFileSystemAttributes back = item->fileSystemAttributes();
    EXPECT_EQ(back.fileContentModificationDate(), utc(2020, 1, 2));
    EXPECT_EQ(back.fileCreationDate(), utc(2019, 5, 6));
    EXPECT_EQ(back.fileExtension(), u"pdf"_s);
    EXPECT_EQ(back.filePath(), u"/home/user/Documents"_s);
    EXPECT_EQ(back.fileSize(), 1501);

    item->setModified(false);
    // Attributes made without arguments hold nil throughout, so setting them clears the path and
    // the size instead of leaving the old values.
    item->setFileSystemAttributes(TVKFileSystemAttributes());
    EXPECT_TRUE(item->modified());
    EXPECT_TRUE(item->lastResolvedFilePath().isNull());
    EXPECT_FALSE(item->lastResolvedFileSize().has_value());
}

TEST(TVKItem, AttributeValuesByKey)
{
    struct Case
    {
        const char *name;
        QVariant before;
        QVariant after;
        bool changes;
    };
    // Numbers are compared by value across types, so 5.0 over the integer 5 is no change, but the
    // text "5" and the number 5 differ. Writing nil removes the entry, and that is a change only
    // if there was one.
    const Case cases[] = {
        {"nilRemovesEntry", QVariant(u"x"_s), QVariant(), true},
        {"nilWithoutEntry", QVariant(), QVariant(), false},
        {"newEntry", QVariant(), QVariant(u"x"_s), true},
        {"equalValue", QVariant(qint64(5)), QVariant(qint64(5)), false},
        {"equalNumberOfAnotherType", QVariant(qint64(5)), QVariant(5.0), false},
        {"otherValue", QVariant(u"x"_s), QVariant(u"y"_s), true},
        {"textAndNumberDiffer", QVariant(u"5"_s), QVariant(qint64(5)), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first value goes in through the constructor, which leaves the item unmodified, so no
        // reset is needed before the write under test.
        const auto item
            = sampleItem(c.before.isValid() ? QVariantMap{{kUpper, c.before}} : QVariantMap{});
        item->setValue(c.after, kUpper);
        EXPECT_EQ(item->modified(), c.changes);
        EXPECT_EQ(item->valueForKey(kUpper), c.after);
        EXPECT_EQ(item->attributeCount(), c.after.isValid() ? 1 : 0);
    }
}

TEST(TVKItem, LowerAndUpperCaseUuidsAreTwoAttributeKeys)
{
    const auto item = sampleItem();
    item->setValue(u"upper"_s, kUpper);
    item->setValue(u"lower"_s, kLower);
    EXPECT_EQ(item->attributeCount(), 2);
    EXPECT_EQ(item->valueForKey(kUpper), QVariant(u"upper"_s));
    EXPECT_EQ(item->valueForKey(kLower), QVariant(u"lower"_s));
    EXPECT_EQ(item->valueForKeyAssumingUuidStringKey(kLower), QVariant(u"lower"_s));
    EXPECT_EQ(TVKItem::resolveKey(kLower).kind, QLMResolvedKey::Kind::Attribute);
    // Nil removes the entry of exactly this spelling; the upper-case one has to survive.
    item->setValue(QVariant(), kLower);
    EXPECT_EQ(item->attributesDictionary(), (QVariantMap{{kUpper, u"upper"_s}}));
}

// A stored value that could not be decoded reads as nil; the item remembers it until a setter
// stores a new value, so that the save leaves the stored one alone meanwhile.
TEST(TVKItem, UndecodedValuesReadAsNilUntilANewValueIsSet)
{
    using Property = TVKItem::Property;
    // Collects what a load could not decode: built-in values as properties, attributes by their
    // key texts. The item gets nil for the name and the path, and no map entries for the two keys.
    TVKItem::UndecodedValues undecoded;
    undecoded.addProperty(Property::Name);
    undecoded.addProperty(Property::LastResolvedFilePath);
    undecoded.attributeKeys = {kUpper, kLower};
    TVKItem item(7, QString(), utc(2021, 3, 4), true, std::nullopt, {{kOther, u"fine"_s}},
                 undecoded);
    const QLMResolvedKey upper = TVKItem::resolveKey(kUpper);
    const QLMResolvedKey lower = TVKItem::resolveKey(kLower);
    EXPECT_TRUE(item.hasUndecodedValues());
    EXPECT_TRUE(item.hasUndecodedValue(Property::Name));
    EXPECT_TRUE(item.hasUndecodedValue(Property::LastResolvedFilePath));
    EXPECT_FALSE(item.hasUndecodedValue(Property::LastResolvedFileName));
    EXPECT_TRUE(item.hasUndecodedAttributeValue(upper));
    EXPECT_FALSE(item.hasUndecodedAttributeValue(TVKItem::resolveKey(kOther)));
    EXPECT_FALSE(item.valueForKey(kUpper).isValid());
    EXPECT_FALSE(item.valueForResolvedKey(upper).isValid());
    EXPECT_EQ(item.attributesDictionary(), (QVariantMap{{kOther, u"fine"_s}}));
    // Only kOther counts. The two undecoded attributes stay out of the count and the dictionary,
    // although the item still remembers them.
    EXPECT_EQ(item.attributeCount(), 1);

    // nil over a value that reads as nil is no change.
    item.setName(QString());
    item.setValue(QVariant(), kUpper);
    // The same nil write as the line before, but through the resolved key, as both ways must keep
    // the undecoded mark.
    item.setValue(QVariant(), upper);
    EXPECT_FALSE(item.modified());
    EXPECT_TRUE(item.hasUndecodedValue(Property::Name));
    EXPECT_TRUE(item.hasUndecodedAttributeValue(upper));

    // Another value changes only what it replaces.
    item.setLastResolvedFileName(u"Report.pdf"_s);
    EXPECT_TRUE(item.modified());
    EXPECT_TRUE(item.hasUndecodedValue(Property::Name));

    item.setName(u"New"_s);
    item.setValue(u"upper"_s, upper);
    EXPECT_FALSE(item.hasUndecodedValue(Property::Name));
    EXPECT_FALSE(item.hasUndecodedAttributeValue(upper));
    EXPECT_EQ(item.valueForKey(kUpper), QVariant(u"upper"_s));
    EXPECT_TRUE(item.hasUndecodedValues()) << "the path and the lower-case key are left";

    // The last two marks are cleared by writes with text keys, one for a built-in value and one
    // for an attribute, after the setter and the resolved key were used above.
    item.setValue(u"/new"_s, u"lastResolvedFilePath"_s);
    item.setValue(u"lower"_s, kLower);
    EXPECT_FALSE(item.hasUndecodedValues());
    // kOther from the constructor, and kUpper and kLower from the writes above.
    EXPECT_EQ(item.attributeCount(), 3);
}

TEST(TVKItem, BuiltInValuesByKey)
{
    const auto item = sampleItem({{kUpper, qint64(3)}});
    // The list holds every built-in key used in these tests, an attribute with a value, one
    // without, and two names that are no keys. "modified" is among the latter although the item
    // has a getter of that name.
    const struct
    {
        const char *key;
        QVariant value;
    } cases[] = {
        {"itemId", QVariant(quint64(7))},
        {"name", QVariant(u"Report"_s)},
        {"dateAdded", QVariant(utc(2021, 3, 4))},
        {"lastResolvedExistenceStatus", QVariant(true)},
        {"lastResolvedFileContentModificationDate", QVariant(utc(2020, 1, 2))},
        {"lastResolvedFileCreationDate", QVariant(utc(2019, 5, 6))},
        {"lastResolvedFileExtension", QVariant(u"pdf"_s)},
        {"lastResolvedFileName", QVariant(u"Report.pdf"_s)},
        {"lastResolvedFilePath", QVariant(u"/home/user/Documents"_s)},
        {"lastResolvedFileSize", QVariant(qint64(1500))},
        {"0A1B2C3D-4E5F-6789-ABCD-EF0123456789", QVariant(qint64(3))},
        {"FFFFFFFF-0000-0000-0000-000000000000", QVariant()},
        {"unknownKey", QVariant()},
        {"modified", QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        const QVariant value = item->valueForKey(key);
        EXPECT_EQ(value, c.value);
        // QVariant finds equal numbers of different types equal, so the types are compared
        // separately; otherwise an itemId returned as a signed number would pass.
        EXPECT_EQ(value.metaType(), c.value.metaType());
        EXPECT_EQ(item->valueForResolvedKey(TVKItem::resolveKey(key)), c.value) << "resolved";
        // A key resolved by the general resolver, without TVKItem's own resolveKey, must read the
        // same value from the item.
        EXPECT_EQ(item->valueForResolvedKey(QLMKeyResolver::byName().resolveKey(key)), c.value)
            << "resolved by name";
    }
    EXPECT_EQ(TVKItem::resolveKey(u"unknownKey"_s).kind, QLMResolvedKey::Kind::Unknown);
    EXPECT_EQ(TVKItem::resolveKey(u"lastResolvedFileSize"_s).property,
              qint32(TVKItem::Property::LastResolvedFileSize));
}

TEST(TVKItem, ValueForKeyAssumingUuidStringKeySkipsTheUuidTest)
{
    const auto item = sampleItem({{u"legacyColumn"_s, u"v"_s}});
    EXPECT_EQ(item->valueForKeyAssumingUuidStringKey(u"legacyColumn"_s), QVariant(u"v"_s));
    EXPECT_FALSE(item->valueForKey(u"legacyColumn"_s).isValid())
        << "not a UUID, so not an attribute";
    // The assumption works the other way too: "name" is looked up as an attribute and finds
    // nothing, although the item has a name.
    EXPECT_FALSE(item->valueForKeyAssumingUuidStringKey(u"name"_s).isValid());
}

TEST(TVKItem, RefusedWritesChangeNothing)
{
    const auto item = sampleItem();
    // Has to exist before the first refused write, since the test expects one captured line for
    // each of the seven.
    testsupport::LogCapture log;
    // The seven writes fail for different reasons: the id and the date added cannot be written, a
    // number is no name, a text and a fraction are no sizes, nil is no status, and the last key is
    // unknown.
    item->setValue(quint64(9), u"itemId"_s);
    item->setValue(QVariant(utc(2000, 1, 1)), u"dateAdded"_s);
    item->setValue(qint64(1), u"name"_s);
    item->setValue(u"big"_s, u"lastResolvedFileSize"_s);
    item->setValue(1.5, u"lastResolvedFileSize"_s);
    item->setValue(QVariant(), u"lastResolvedExistenceStatus"_s);
    item->setValue(u"x"_s, u"noSuchKey"_s);
    EXPECT_FALSE(item->modified());
    EXPECT_EQ(item->itemId(), 7u);
    EXPECT_EQ(item->name(), u"Report"_s);
    EXPECT_EQ(item->lastResolvedFileSize(), 1500);
    EXPECT_EQ(log.lines().size(), 7);
    EXPECT_TRUE(log.contains(u"UnlikelyContinue("_s));
    EXPECT_TRUE(log.contains(u"Unknown item key 'noSuchKey'. Ignoring the value."_s));

    // 2000.0 has no fraction, so it is accepted where 1.5 was refused. It comes after the log
    // checks and the check of the modified flag, which it would upset if it came first.
    item->setValue(2000.0, u"lastResolvedFileSize"_s);
    EXPECT_EQ(item->lastResolvedFileSize(), 2000) << "a whole real is a size";
}

TEST(TVKItem, AttributeKeysAreSharedByAllItems)
{
    // Two separately built copies of the same text.
    const QString first = QString::fromLatin1("0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    const QString second = QString::fromUtf8("0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    // Makes sure that the two texts really have separate buffers; without that, the comparisons of
    // addresses below would prove nothing.
    ASSERT_NE(first.constData(), second.constData());
    const auto a = sampleItem({{first, qint64(1)}});
    const auto b = sampleItem();
    b->setValue(qint64(2), second);
    // Compares addresses, not characters: both items must hand out the one interned copy,
    // whichever text they were given.
    EXPECT_EQ(a->attributesDictionary().firstKey().constData(),
              b->attributesDictionary().firstKey().constData());
    EXPECT_EQ(TVKItem::resolveKey(second).attribute, TVKItem::internedAttributeKey(first));
}

TEST(TVKItem, EqualFolderPathsShareOneTextAndSurviveSweeps)
{
    // The return type is spelled out so that a QString is built even when QStringBuilder makes +
    // return a proxy, which would refer to temporaries that are gone after the return.
    const auto folder
        = [](int n) -> QString { return u"/home/user/folder "_s + QString::number(n); };
    const auto a = sampleItem();
    const auto b = sampleItem();
    a->setLastResolvedFilePath(folder(1));
    b->setLastResolvedFilePath(folder(1));
    // Each call of folder(1) builds a new string, so equal addresses mean that the items share one
    // text.
    EXPECT_EQ(a->lastResolvedFilePathView().data(), b->lastResolvedFilePathView().data());

    // Enough distinct folders to make the table sweep its unused entries several times.
    std::vector<std::shared_ptr<TVKItem>> items;
    for (int i = 0; i < 5000; ++i) {
        auto item = std::make_shared<TVKItem>(
            i, QString(), QDateTime(), true,
            TVKFileSystemAttributes(QDateTime(), QDateTime(), QString::number(i % 7), QString(),
                                    folder(i), std::nullopt),
            QVariantMap());
        // Items with odd numbers die at the end of their round and leave their folders without a
        // user, apart from folder 1, which a and b still hold. These are the entries a sweep can
        // remove among those it must keep.
        if (i % 2 == 0) {
            items.push_back(item);
        }
    }
    for (const auto &item : items) {
        EXPECT_EQ(item->lastResolvedFilePath(), folder(int(item->itemId())));
        EXPECT_EQ(item->lastResolvedFileExtension(), QString::number(item->itemId() % 7));
    }
    // A folder still in use stays shared through the sweeps.
    const auto again = sampleItem();
    again->setLastResolvedFilePath(folder(2));
    // Only even numbers were kept, so items[1] is the item made with i = 2 and holds folder(2).
    EXPECT_EQ(again->lastResolvedFilePathView().data(),
              items[1]->lastResolvedFilePathView().data());
    EXPECT_EQ(a->lastResolvedFilePath(), folder(1));
    a->setModified(false);
    a->setLastResolvedFilePath(folder(1));
    EXPECT_FALSE(a->modified());
}

TEST(TVKItem, FiltersReadItemsThroughResolvedKeys)
{
    std::vector<std::shared_ptr<TVKItem>> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(std::make_shared<TVKItem>(
            i, u"Item "_s + QString::number(i), QDateTime(), true, std::nullopt,
            QVariantMap{{kUpper, qint64(i)}, {kLower, u"low"_s}}));
    }
    // The number filter lets items 2 to 5 through, the lower-case key lets all through because
    // "Is" ignores case in "LOW", and the name filter drops "Item 4". Items 2, 3 and 5 remain, in
    // their given order.
    auto number = std::make_shared<TVKNumberItemFilter>(kUpper);
    number->setOperator(TVKItemFilterConstants::OrderedOperator::IsGreaterThan);
    number->setRightHandSide(qint64(1));
    auto lower = std::make_shared<TVKStringItemFilter>(kLower);
    lower->setOperator(TVKItemFilterConstants::StringOperator::Is);
    lower->setRightHandSide(u"LOW"_s);
    auto notFour = std::make_shared<TVKStringItemFilter>(u"name"_s);
    notFour->setOperator(TVKItemFilterConstants::StringOperator::DoesNotEndWith);
    notFour->setRightHandSide(u"4"_s);
    TVKCompoundItemFilter root;
    root.subfilters() = {number, lower, notFour};

    const std::vector<std::shared_ptr<TVKItem>> passing = root.filterItems(items);
    EXPECT_EQ(passing, (std::vector<std::shared_ptr<TVKItem>>{items[2], items[3], items[5]}));

    testsupport::LogCapture log;
    // Misspelled on purpose. The key resolves to nothing, yet the filter without a right hand side
    // passes every item, and the warning must come once for all six.
    TVKStringItemFilter unknown(u"nmae"_s);
    EXPECT_TRUE(unknown.filterItems(items).size() == items.size()) << "contains nothing";
    EXPECT_TRUE(
        log.contains(u"Warning: Unknown left hand side 'nmae'. No item has a value for it."_s));
    EXPECT_EQ(log.lines().size(), 1) << "one warning per run, not per item";
}

// The bytes the allocator hands out at the moment, when it can tell them exactly: the sanitizer's
// allocator counts requested sizes; glibc's figures include chunk headers and the thread caches,
// which hold freed blocks as if they were in use.
std::optional<size_t> allocatedBytes()
{
#if TAMSEL_EXACT_ALLOCATION_COUNTS
    // Counts the whole process, so only the difference between two calls is of use, with nothing
    // else allocating in between.
    return __sanitizer_get_current_allocated_bytes();
#else
    return std::nullopt;
#endif
}

// The attribute keys of the measurement, interned before it.
QString measuredKey(int index)
{
    // Twelve decimal digits padded with zeros, so index 7 ends in 000000000007 and the text has
    // the form of a UUID. Each call builds a new string, as a load would.
    return QString::fromLatin1("00000000-0000-0000-0000-%1").arg(index, 12, 10, QLatin1Char('0'));
}

// What one item costs the allocator when it is made as a load makes it: the same name and
// file values as the items before it, and `values` attribute values read under fresh copies of
// the key texts among `nils` NULL columns. The copies go with the values read.
size_t bytesPerLoadedItem(int values, int nils)
{
    // The result is an average rounded down over this many items. It must only be called when
    // allocatedBytes() has a value, because the results are used unchecked.
    constexpr int kItems = 32;
    // A name in a buffer of its own, as a load reads it, of which the file name is composed.
    QString name = u"Report"_s;
    name.detach();
    const std::optional<TVKFileSystemAttributes> file = sampleAttributes();
    std::vector<std::shared_ptr<TVKItem>> items;
    // Room for all pointers is taken before the first reading, or the vector's growth would be
    // counted as part of the items.
    items.reserve(kItems);
    const size_t before = *allocatedBytes();
    for (int i = 0; i < kItems; ++i) {
        // Destroyed at the end of each round, so the map and its key texts are gone before the
        // second reading unless an item kept hold of them, which would then show as extra bytes.
        QVariantMap read;
        int valuesLeft = values;
        int nilsLeft = nils;
        for (int column = 0; column < values + nils; ++column) {
            // Every other column is NULL while both last, so that the NULLs lie between values.
            const bool nil = nilsLeft > 0 && (valuesLeft == 0 || column % 2 == 1);
            // Takes one from whichever count was used. With 3 values and 4 nils the columns become
            // value, nil, value, nil, value, nil, nil.
            --(nil ? nilsLeft : valuesLeft);
            read.insert(measuredKey(column), nil ? QVariant() : QVariant(qint64(i)));
        }
        items.push_back(std::make_shared<TVKItem>(i, name, utc(2021, 1, 1), true, file, read));
    }
    // Read while the vector still holds the items, so that the difference is what living items
    // keep.
    const size_t after = *allocatedBytes();
    EXPECT_EQ(items.back()->attributeCount(), values);
    return (after - before) / kItems;
}

// A library holds 100,000 items and more, so an item's memory is its layout: the object itself,
// one block of its name's characters, and for each attribute value a cell of the value and the
// number of the one interned copy of its key, in a block that holds their count and no spare room
// after a load, however many values it holds and however many NULL columns it skipped. (What this
// comes to per item is reported by the in-memory items benchmark.)
TEST(TVKItem, MemoryPerItem)
{
    if (!allocatedBytes()) {
        GTEST_SKIP() << "exact allocation counts need the sanitizer allocator";
    }
    // Interning a key allocates once for all items, so it is done beforehand. Twenty keys are more
    // than enough: the widest cases below have nine columns.
    for (int column = 0; column < 20; ++column) {
        TVKItem::internedAttributeKey(measuredKey(column));
    }
    sampleItem(); // the file's folder and extension join the shared texts

    // The item, its shared_ptr control block and its name's characters after two counts; the
    // file values share the texts of the items before, and the file name is the name and the
    // extension.
    const size_t bare = bytesPerLoadedItem(0, 0);
    // The literal takes 14 bytes with its terminator and 12 without, so with two counts of 4 bytes
    // the block comes to 20.
    const size_t nameBlock = 2 * sizeof(quint32) + (sizeof(u"Report") - sizeof(char16_t));
    EXPECT_LE(bare, sizeof(TVKItem) + 2 * sizeof(void *) + nameBlock);
    // The cell alone, not a copy of the key text, after the count of cells.
    const size_t cell = sizeof(TVKItemAttributeValues::Cell);
    // What one value costs beyond its cell. The subtraction is unsigned, so a cost below bare plus
    // one cell would wrap to a huge number and fail the next check instead of passing unseen.
    const size_t countOfCells = bytesPerLoadedItem(1, 0) - bare - cell;
    EXPECT_LE(countOfCells, sizeof(quint64));

    const struct
    {
        int values;
        int nils;
    } cases[] = {{2, 0}, {3, 0}, {5, 0}, {9, 0}, {3, 4}, {5, 3}, {1, 8}, {0, 6}};
    // The expected bytes depend on the values alone: 3 values among 4 nils must cost the same as 3
    // values without any. With no values there must be no block at all, so {0, 6} has to add
    // nothing to the bare item.
    for (const auto &c : cases) {
        EXPECT_EQ(bytesPerLoadedItem(c.values, c.nils) - bare,
                  c.values == 0 ? 0 : countOfCells + size_t(c.values) * cell)
            << c.values << " values among " << c.nils << " NULL columns";
    }
}

} // namespace
