// The migrator: reading the old store's identities and lists root, converting old predicates,
// and whole runs through the facade read back with the library's own readers.

#include "MigrationFixture.h"

#include "../storage/LibraryFolderFixture.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/QLMUuid.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "migration/TVKOldTamselMigrator.h"
#include "migration/oldformats/TVKOldTamselComparisonSemiPredicate.h"
#include "migration/oldformats/TVKOldTamselCompoundSemiPredicate.h"
#include "platform/PropertyList.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/settings/TVKArrayFileHelper.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/types/TVKTypeItemFilter.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "support/OldDataWriter.h"

#include <QDirIterator>
#include <QFile>

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;
using migrationfixture::OldDataPlace;
using olddata::Node;
using olddata::OldData;
using oldformats::PredicateSpec;

namespace {

const QString kText = u"TextComparisonSemiPredicate"_s;
const QString kNumber = u"NumberComparisonSemiPredicate"_s;
const QString kDate = u"DateComparisonSemiPredicate"_s;
const QString kType = u"TypeComparisonSemiPredicate"_s;

QString libraries()
{
    return FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(nullptr);
}

// Leaves the libraries folder present but empty, so that the plain library name is free and a test
// can tell by an empty folder that a refused run put nothing there. The old table layouts live in
// the user defaults, outside the folder, and have to go separately or they would slip into the
// next run.
void clearLibraries()
{
    QDir(libraries()).removeRecursively();
    QDir().mkpath(libraries());
    platform::UserDefaults::standardUserDefaults()->removeObject(
        TVKOldTamselMigrator::kOldTableLayoutsUserDefaultKey);
}

// Gives one line per file, its path and its content in hex, so two equal lists mean that no file
// was added, removed, renamed or altered. Hidden files count too. Empty folders, dates and
// permissions do not show.
QStringList filesIn(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.append(path + u' ' + QString::fromLatin1(file.readAll().toHex()));
    }
    // The iterator promises no order, so the lines are sorted before they can be compared.
    files.sort();
    return files;
}

// Rows of items.sqlite3, one text per row: the values joined by "|", NULL as "-".
QStringList itemRows(const QString &library, const QStringList &extraColumns = {})
{
    sqlite3 *db = nullptr;
    // Opened for reading only, so that looking at a library without a store does not create an
    // empty one.
    sqlite3_open_v2(QFile::encodeName(library + u"/items.sqlite3").constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    QStringList columns{u"itemId"_s,
                        u"name"_s,
                        u"dateAdded"_s,
                        u"lastResolvedExistenceStatus"_s,
                        u"lastResolvedFileExtension"_s,
                        u"lastResolvedFileName"_s};
    for (const QString &column : extraColumns) {
        // These column names are UUID strings, which SQL accepts only in double quotes. SQLite may
        // take an unknown quoted name for a text, so a missing column can show up as its own name
        // in every row instead of as an error.
        columns.append(u'"' + column + u'"');
    }
    sqlite3_stmt *ps = nullptr;
    sqlite3_prepare_v2(
        db,
        (u"select " + columns.join(u", ") + u" from Item order by itemId;").toUtf8().constData(),
        -1, &ps, nullptr);
    QStringList rows;
    // If the store could not be opened or the query not prepared, ps is null and the result is an
    // empty list, which the callers notice by the number of rows.
    while (ps && sqlite3_step(ps) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(ps); ++i) {
            if (sqlite3_column_type(ps, i) == SQLITE_NULL) {
                row.append(u"-"_s);
            } else if (sqlite3_column_type(ps, i) == SQLITE_FLOAT) {
                // The "r" tells a real number from an integer: 5.0 becomes "5r" and the integer 5
                // becomes "5". Comparing rows therefore also checks how a value was stored.
                // Fractions are rounded away.
                row.append(QString::number(sqlite3_column_double(ps, i), 'f', 0) + u'r');
            } else {
                row.append(
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(ps, i))));
            }
        }
        rows.append(row.join(u'|'));
    }
    // The statement goes before the connection, because sqlite3_close refuses to close while a
    // statement is still open.
    sqlite3_finalize(ps);
    sqlite3_close(db);
    return rows;
}

// Writes a date as itemRows writes a real column, in whole seconds since 1970 followed by "r", so
// that it can be pasted into an expected row.
QString seconds(const QDateTime &date)
{
    return QString::number(double(date.toSecsSinceEpoch()), 'f', 0) + u'r';
}

// Does the first half of a run, the reading, from the two places under the old folder where
// OldData writes. A test then starts the second half with performMigrationWithError. The error is
// dropped, as callers only assert success.
bool readOldData(TVKOldTamselMigrator &migrator, const OldDataPlace &place)
{
    return migrator.obtainAllOldDataFromModelFileUrl(place.folder() + u"/Model",
                                                     place.folder() + u"/Data", nullptr);
}

// An array of "jpg" and a data object, which no list of extensions holds.
QByteArray archivedTextAndData()
{
    // The array is written out piece by piece: its count of 2 comes before the elements, and each
    // part is announced by a type code. The archive itself is well formed, so a refusal must come
    // from the second element being data and not from a broken format.
    oldformats::SequentialWriter writer;
    writer.types("@");
    writer.beginObject(u"NSArray"_s);
    writer.types("i");
    writer.integer(2);
    writer.types("@");
    writer.stringObject(u"jpg"_s);
    writer.types("@");
    writer.dataObject(QByteArray("png"));
    writer.endObject();
    return writer.bytes();
}

// An old store with one example of each thing the migration treats differently: items with and
// without values, name, date and alias, type groups that decode and that do not, and a regular
// list, a smart list, a folder and a special group below the lists root.
struct Standard
{
    OldData data;
    // The identities are made afresh for each object, before the constructor's body uses them, so
    // tests have to take them from these members.
    QString text = olddata::newOldUuid();
    QString number = olddata::newOldUuid();
    QString date = olddata::newOldUuid();
    QString images = olddata::newOldUuid();
    QDateTime added = QDateTime(QDate(2009, 7, 1), QTime(10, 0), Qt::UTC);
    QDateTime due = QDateTime(QDate(2010, 3, 5), QTime(12, 0), Qt::UTC);
    // This and the next two are indexes into data.nodes, not sort indexes. Inserting a node in
    // front of them makes them point to the wrong one.
    int reading = 0;
    int smart = 0;
    int folder = 0;

    Standard()
    {
        data.attributes = {{text, u"Notes"_s, u"Text"_s},
                           {number, u"Rating"_s, u"Number"_s},
                           {date, u"Due"_s, u"Date"_s}};
        olddata::Item report{
            u"i1"_s,
            u"Report"_s,
            added,
            oldformats::archivedAlias(oldformats::aliasRecord(u"/Users/a/Documents/Report.pdf"_s)),
            {}};
        // The number has a fraction on purpose: the new library stores it as the integer 2.
        report.values = {{text, u"hello"_s}, {number, 2.75}, {date, due}};
        data.items.push_back(report);
        data.items.push_back(
            {u"i2"_s,
             u"Notes"_s,
             QVariant(),
             oldformats::archivedAlias(oldformats::aliasRecord(u"/Users/a/Notes"_s)),
             {}});
        // With no name, date or alias this item has to come out with NULL in those columns, and
        // not be skipped.
        data.items.push_back({u"i3"_s, QVariant(), QVariant(), QVariant(), {}});
        data.items.push_back(
            {u"i4"_s,
             u"Hidden"_s,
             QVariant(),
             oldformats::archivedAlias(oldformats::aliasRecord(u"/Users/a/.hidden"_s)),
             {}});
        // Only the first and last group decode to texts, so those two reach the types file. Images
        // also carries a blank extension and Empty has none at all, which the library's own reader
        // drops later, leaving Images with jpg and png.
        data.groups
            = {{images, u"Images"_s, oldformats::archivedStrings({u"jpg"_s, u"png"_s, u""_s})},
               {olddata::newOldUuid(), u"Bad"_s, QByteArray("not an archive")},
               {olddata::newOldUuid(), u"Not texts"_s, archivedTextAndData()},
               {olddata::newOldUuid(), u"Empty"_s, oldformats::archivedStrings({})}};
        data.typeSettings = QVariant(oldformats::archivedStrings({u"pdf"_s}));
        const int root = data.addListsRoot();
        // The number after the name is the sort index. Reading has 2, Smart 1 and Folder 2, so
        // Smart moves to the front, while Reading and Folder tie and keep their store order:
        // Smart, Reading, Folder.
        reading = data.addNode(Node::List, u"Reading"_s, 2, root);
        // Positions in data.items, counted from 0; after the migration they are the item ids 1 and
        // 2.
        data.nodes[size_t(reading)].items = {0, 1};
        smart = data.addNode(Node::SmartList, u"Smart"_s, 1, root);
        // The third comparison names an attribute that the store does not have. It is dropped on
        // conversion, so the migrated smart list holds two filters, with the type filter second.
        data.nodes[size_t(smart)].predicate = oldformats::archivedPredicate(PredicateSpec::compound(
            0,
            {PredicateSpec::comparison(kText, u"name"_s, 0, u"rep"_s),
             PredicateSpec::comparison(kType, u"lastResolvedFileExtension"_s, 2, images),
             PredicateSpec::comparison(kText, u"no-such-attribute"_s, 0, u"x"_s)}));
        folder = data.addNode(Node::Folder, u"Folder"_s, 2, root);
        // Built by hand to carry the special mark. Its sort index of 0 would put it in front of
        // the lists, so if it were not skipped, the first entry of the sidebar file would give it
        // away.
        Node special;
        special.kind = Node::Group;
        special.uuid = olddata::newOldUuid();
        special.displayName = u"SPECIAL"_s;
        special.isSpecialGroup = true;
        special.sortIndex = qint64(0);
        data.nodes.push_back(special);
        // Children are kept as positions in data.nodes, so the node has to be added before its own
        // index can be taken.
        data.nodes[size_t(root)].children.append(int(data.nodes.size()) - 1);
    }
};

} // namespace

// Covers the reading alone, without writing a library: the maps from old identities to new ones,
// the choice of the lists root, and which damaged stores make the whole read fail.
TEST(TVKOldTamselMigrator, ReadsIdentitiesAndTheListsRoot)
{
    OldDataPlace place;
    place.make(migrationfixture::OldData::Folder);
    Standard standard;
    // A "LISTS" that is no special group comes first and is passed over.
    Node impostor;
    impostor.kind = Node::Folder;
    impostor.uuid = olddata::newOldUuid();
    impostor.displayName = u"LISTS"_s;
    impostor.isSpecialGroup = false;
    impostor.sortIndex = qint64(0);
    standard.data.nodes.insert(standard.data.nodes.begin(), impostor);
    // The new node in front pushes the others back by one, and children are stored as positions,
    // so each of them has to be raised to keep the tree the same.
    for (Node &node : standard.data.nodes) {
        for (int &child : node.children) {
            ++child;
        }
    }
    ASSERT_TRUE(standard.data.write(place.folder()));
    TVKOldTamselMigrator migrator;
    platform::Error error;
    ASSERT_TRUE(migrator.obtainAllOldDataFromModelFileUrl(place.folder() + u"/Model",
                                                          place.folder() + u"/Data", &error))
        << error.description().toStdString();
    ASSERT_EQ(migrator.fileItems().size(), 4u);
    // Item ids count from 1 in store order, so "i1" becomes 1 and "i4" becomes 4.
    for (quint64 id = 1; id <= 4; ++id) {
        EXPECT_EQ(migrator.fileItemUuidsToItemIds().value(u'i' + QString::number(id)), id);
    }
    EXPECT_EQ(migrator.attributeInformationUuidsToUuidStrings().size(), 3);
    EXPECT_TRUE(QLMUuid::fromString(migrator.typeGroupUuidsToUuidStrings().value(standard.images)));
    EXPECT_TRUE(migrator.typeSettings());
    // Reading, Smart, Folder and the special group, which is still there after reading and is left
    // out only on conversion. The "LISTS" put in front has no children, so taking it for the root
    // would give 0.
    EXPECT_EQ(migrator.rootLevelTreeNodes().size(), 4u);
    // Identities are handed out to the nodes outside the lists as well: the one put in front, the
    // root and its four children make six.
    EXPECT_EQ(migrator.treeNodeUuidsToSidebarItemUuidStrings().size(), 6);
    EXPECT_FALSE(migrator.oldTableLayoutsDictionary());

    // No root at all reads as no lists; a uuid twice fails the whole read.
    struct Case
    {
        const char *name;
        std::function<void(OldData &)> change;
        bool read;
    };
    const Case cases[] = {
        {"no lists root", [](OldData &d) { d.nodes.clear(); }, true},
        {"a file item uuid twice", [](OldData &d) { d.items[1].uuid = d.items[0].uuid; }, false},
        {"an attribute uuid twice",
         [](OldData &d) {
             // The where clause belongs to the inner select alone, so the update reaches all
             // attributes and gives them the uuid of the first.
             d.extraSql = {u"update ZATTRIBUTEINFORMATION set ZUUID = (select ZUUID from "
                           u"ZATTRIBUTEINFORMATION where Z_PK = 1);"_s};
         },
         false},
        {"a tree node uuid twice", [](OldData &d) { d.nodes[2].uuid = d.nodes[1].uuid; }, false},
        {"a type group uuid that is no string",
         [](OldData &d) { d.groups[0].uuid = QByteArray("7"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each change alters the store for good, so every case starts from a new Standard.
        Standard fresh;
        c.change(fresh.data);
        place.make(migrationfixture::OldData::Folder);
        ASSERT_TRUE(fresh.data.write(place.folder()));
        TVKOldTamselMigrator again;
        EXPECT_EQ(again.obtainAllOldDataFromModelFileUrl(place.folder() + u"/Model",
                                                         place.folder() + u"/Data", &error),
                  c.read);
        if (c.read) {
            // Clearing the nodes takes away the root too, which counts as a store without lists
            // and not as damage.
            EXPECT_TRUE(again.rootLevelTreeNodes().empty());
        }
    }
}

namespace {

// A predicate class that the conversion does not know.
class StrangeSemiPredicate final : public TVKOldTamselSemiPredicate
{
public:
    QString className() const override { return u"StrangeSemiPredicate"_s; }
};

} // namespace

// Compares each converted comparison with its expected class, left-hand side, operator and
// right-hand side. Conversion goes through the identities found while reading, so the migrator has
// to read a store before it can convert anything.
TEST(TVKOldTamselMigrator, ConvertsOldPredicatesOntoTheNewFilters)
{
    OldDataPlace place;
    place.make(migrationfixture::OldData::Folder);
    Standard standard;
    ASSERT_TRUE(standard.data.write(place.folder()));
    TVKOldTamselMigrator migrator;
    ASSERT_TRUE(migrator.obtainAllOldDataFromModelFileUrl(place.folder() + u"/Model",
                                                          place.folder() + u"/Data", nullptr));
    // The new identities are made during the read and differ from run to run, so the expected
    // values are looked up here rather than written down.
    const QString newText = migrator.attributeInformationUuidsToUuidStrings().value(standard.text);
    const QString newNumber
        = migrator.attributeInformationUuidsToUuidStrings().value(standard.number);
    const QString newDate = migrator.attributeInformationUuidsToUuidStrings().value(standard.date);
    const QString newImages = migrator.typeGroupUuidsToUuidStrings().value(standard.images);
    using Kind = TVKOldTamselComparisonSemiPredicate::Kind;
    const QDateTime moment(QDate(2010, 3, 5), QTime(12, 0), Qt::UTC);
    struct Case
    {
        const char *name;
        TVKOldTamselSemiPredicate::Pointer old;
        const char *newClass; // null: dropped
        QString leftHandSide;
        quint64 op;
        QVariant rightHandSide;
    };
    // Takes the operator before the right-hand side, while make wants them the other way round, so
    // that the rows below read from left to right like a comparison.
    const auto comparison
        = [](Kind kind, const QString &keyPath, quint64 op, const QVariant &rightHandSide) {
              return TVKOldTamselComparisonSemiPredicate::make(kind, keyPath, rightHandSide, op);
          };
    // Text works on the name and on known attributes, a number on attributes but not on the name.
    // A date on "dateAdded" gives an ordinary date filter and on an attribute a pure GMT one, both
    // with the moment turned into its pure GMT day. A type comparison ignores its key path "x" and
    // uses the file extension; a known group is replaced by its new identity, "other" stays, and
    // an unknown group keeps the filter with a null right-hand side.
    const Case cases[] = {
        {"text on the name", comparison(Kind::Text, u"name"_s, 4, u"a"_s), "StringItemFilter",
         u"name"_s, 4, u"a"_s},
        {"text on an attribute", comparison(Kind::Text, standard.text, 1, u"b"_s),
         "StringItemFilter", newText, 1, u"b"_s},
        {"text on a missing attribute",
         comparison(Kind::Text, u"gone"_s, 1, u"b"_s),
         nullptr,
         {},
         0,
         {}},
        {"number on an attribute", comparison(Kind::Number, standard.number, 3, 2.5),
         "NumberItemFilter", newNumber, 3, 2.5},
        {"number on the name", comparison(Kind::Number, u"name"_s, 3, 2.5), nullptr, {}, 0, {}},
        {"date added", comparison(Kind::Date, u"dateAdded"_s, 2, moment), "OrdinaryDateItemFilter",
         u"dateAdded"_s, 2, TVKPureGMTDateItemFilter::pureGmtDateFromDate(moment)},
        {"date on an attribute", comparison(Kind::Date, standard.date, 1, moment),
         "PureGMTDateItemFilter", newDate, 1,
         TVKPureGMTDateItemFilter::pureGmtDateFromDate(moment)},
        {"type in a group", comparison(Kind::Type, u"x"_s, 2, standard.images), "TypeItemFilter",
         u"lastResolvedFileExtension"_s, 2, newImages},
        {"type in other", comparison(Kind::Type, u"x"_s, 3, u"other"_s), "TypeItemFilter",
         u"lastResolvedFileExtension"_s, 3, u"other"_s},
        {"type in an unknown group", comparison(Kind::Type, u"x"_s, 2, u"unknown"_s),
         "TypeItemFilter", u"lastResolvedFileExtension"_s, 2, QVariant()},
        {"an unknown class", std::make_shared<StrangeSemiPredicate>(), nullptr, {}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The conversion takes a compound, so each comparison is wrapped in one of mode 2. A
        // dropped comparison then shows as a compound that is still there, with its mode, but has
        // no subfilters.
        const TVKOldTamselCompoundSemiPredicate old(
            std::vector<TVKOldTamselSemiPredicate::Pointer>{c.old}, 2);
        const std::shared_ptr<TVKCompoundItemFilter> filter
            = migrator.compoundItemFilterFromCompoundSemiPredicate(old);
        EXPECT_EQ(filter->mode(), 2u) << "the compound is kept";
        if (!c.newClass) {
            EXPECT_TRUE(filter->subfilters().empty());
            continue;
        }
        ASSERT_EQ(filter->subfilters().size(), 1u);
        const auto *leaf
            = dynamic_cast<const TVKAbstractComparisonItemFilter *>(filter->subfilters()[0].get());
        ASSERT_TRUE(leaf);
        EXPECT_TRUE(leaf->cookedClassName().endsWith(QLatin1String(c.newClass)))
            << leaf->cookedClassName().toStdString();
        EXPECT_EQ(leaf->leftHandSideRepresentedObject(), c.leftHandSide);
        EXPECT_EQ(leaf->filterOperator(), c.op);
        EXPECT_EQ(leaf->rightHandSide(), c.rightHandSide);
    }

    // Nested compounds keep their order.
    const TVKOldTamselCompoundSemiPredicate nested(
        std::vector<TVKOldTamselSemiPredicate::Pointer>{
            std::make_shared<TVKOldTamselCompoundSemiPredicate>(
                std::vector<TVKOldTamselSemiPredicate::Pointer>{}, 1),
            comparison(Kind::Text, u"name"_s, 0, u"z"_s)},
        0);
    // The inner compound is empty and is kept all the same, in first place. Only comparisons that
    // cannot be converted are dropped; a compound without contents is not.
    const auto filter = migrator.compoundItemFilterFromCompoundSemiPredicate(nested);
    ASSERT_EQ(filter->subfilters().size(), 2u);
    EXPECT_TRUE(dynamic_cast<const TVKCompoundItemFilter *>(filter->subfilters()[0].get()));
}

// Expects midnight GMT of the day that the moment has in local time. 23:30 GMT on 5 March is 8:30
// on the 6th in Tokyo, nine hours ahead, and gives the 6th; 0:30 GMT is 16:30 on the 4th in Los
// Angeles, eight hours behind, and gives the 4th. The other two moments stay on the 5th.
TEST(TVKOldTamselMigrator, PureGmtDatesFollowTheLocalDayEastAndWestOfGmt)
{
    // qgetenv gives a null array when TZ is not set and an empty one when it is set to nothing;
    // the end of the test needs that difference to restore it.
    const QByteArray saved = qgetenv("TZ");
    const QDateTime lateOnTheFifth(QDate(2010, 3, 5), QTime(23, 30), Qt::UTC);
    const QDateTime earlyOnTheFifth(QDate(2010, 3, 5), QTime(0, 30), Qt::UTC);
    struct Case
    {
        const char *zone;
        QDateTime moment;
        QDate day;
    };
    const Case cases[] = {
        {"Asia/Tokyo", lateOnTheFifth, QDate(2010, 3, 6)},
        {"Asia/Tokyo", earlyOnTheFifth, QDate(2010, 3, 5)},
        {"America/Los_Angeles", lateOnTheFifth, QDate(2010, 3, 5)},
        {"America/Los_Angeles", earlyOnTheFifth, QDate(2010, 3, 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        qputenv("TZ", c.zone);
        // The C library keeps the zone it has read, so a change of TZ is taken up reliably only
        // after tzset.
        tzset();
        EXPECT_EQ(TVKOldTamselMigrator::pureGmtDateFromDate(c.moment),
                  QDateTime(c.day, QTime(0, 0), Qt::UTC));
    }
    // The zone belongs to the whole process, and other tests use local days. The loop above uses
    // EXPECT and not ASSERT, so a failing case still gets here.
    if (saved.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", saved);
    }
    tzset();
}

// Runs the migration through the facade over the Standard store and checks each file of the new
// library, partly by reading the file itself and partly with the library's own classes. The new
// identities tie the files together, so those found in attributes.plist and types.plist are used
// again in the checks of items, lists and layouts.
TEST(TVKOldTamselMigrator, AWholeRunMakesTheLibraryAndLeavesTheOldFolderAsItWas)
{
    OldDataPlace place;
    place.make(migrationfixture::OldData::Folder);
    clearLibraries();
    Standard standard;
    ASSERT_TRUE(standard.data.write(place.folder()));
    // Three of the five ordered columns survive: the name, the extension, which gets its new key
    // and stays hidden, and the text attribute. "bogus" matches no column, and the number
    // attribute has neither a visible entry nor a width. The sort order loses "bogus" in the same
    // way.
    const QVariantMap nodeLayout{
        {u"visible"_s,
         QVariantMap{{u"name"_s, true},
                     {u"extension"_s, false},
                     {standard.text, true},
                     {u"bogus"_s, true}}},
        {u"widths"_s, QVariantMap{{u"name"_s, 200}, {u"extension"_s, 50.5}, {standard.text, 80}}},
        {u"order"_s,
         QVariantList{u"name"_s, u"extension"_s, standard.text, standard.number, u"bogus"_s}},
        {u"sortDescriptors"_s,
         oldformats::archivedSortDescriptors(
             {{u"name"_s, false}, {standard.text, true}, {u"bogus"_s, true}})}};
    const QString readingUuid = standard.data.nodes[size_t(standard.reading)].uuid;
    // Stores three layouts: one for the library itself, an empty one for the Reading list, and one
    // under a key that is no node. The last has nowhere to go, so two come out.
    ASSERT_TRUE(platform::UserDefaults::standardUserDefaults()->setObject(
        QVariantMap{{u"KvLibraryListSidebarUuid"_s, nodeLayout},
                    {readingUuid,
                     QVariantMap{{u"order"_s, QVariantList{}},
                                 {u"visible"_s, QVariantMap{}},
                                 {u"widths"_s, QVariantMap{}}}},
                    {u"not a node"_s, nodeLayout}},
        TVKOldTamselMigrator::kOldTableLayoutsUserDefaultKey));
    // Taken after the store is written and before the run, so that a difference later on can only
    // come from the migration.
    const QStringList oldFilesBefore = filesIn(place.folder());

    // Two libraries of that name are there already.
    ASSERT_TRUE(QDir().mkpath(libraries() + u"/Tamsel Library.tqlib"));
    ASSERT_TRUE(QDir().mkpath(libraries() + u"/Tamsel Library 2.tqlib"));
    ASSERT_TRUE(TVKOldTamselFacade::migrateOldData());
    // The plain name and number 2 are taken by the folders made above, so the first free one is 3.
    const QString library = libraries() + u"/Tamsel Library 3.tqlib";
    ASSERT_TRUE(QFileInfo(library).isDir());
    EXPECT_EQ(filesIn(place.folder()), oldFilesBefore);
    EXPECT_TRUE(QFileInfo::exists(library + u"/.migrated"));
    EXPECT_FALSE(QFileInfo::exists(library + u"/bookmarks.sqlite3"));
    EXPECT_FALSE(QFileInfo::exists(library + u"/folders.plist"));
    // The number belongs to the folder only; the name inside the library stays without it.
    EXPECT_EQ(platform::PropertyList::readFile(library + u"/info.plist"),
              QVariant(QVariantMap{{u"name"_s, u"Tamsel Library"_s}}));

    // Attributes in store order, with their new identities.
    const std::optional<QVariantList> attributes
        = TVKArrayFileHelper::arrayInArrayFile(library + u"/attributes.plist");
    ASSERT_TRUE(attributes);
    ASSERT_EQ(attributes->size(), 3);
    QStringList newUuids;
    const QStringList types{u"com.quillmarsh.Tamsel.type.builtin.text"_s,
                            u"com.quillmarsh.Tamsel.type.builtin.number"_s,
                            u"com.quillmarsh.Tamsel.type.builtin.date"_s};
    for (qsizetype i = 0; i < 3; ++i) {
        const QVariantMap entry = attributes->at(i).toMap();
        EXPECT_EQ(entry.value(u"type"_s), QVariant(types.at(i)));
        // Kept for later: the columns of the items, the layouts and the sort orders all go by
        // these identities.
        newUuids.append(entry.value(u"uuid"_s).toString());
        EXPECT_TRUE(QLMUuid::fromString(newUuids.last()));
    }
    EXPECT_EQ(attributes->at(0).toMap().value(u"name"_s), QVariant(u"Notes"_s));

    // Items: 2.75 stored as 2, the date as its pure GMT day, NULLs, the alias paths taken apart.
    const QString dueDay = seconds(TVKPureGMTDateItemFilter::pureGmtDateFromDate(standard.due));
    // In the first row the 2 has no "r", so 2.75 was cut to an integer and not kept as a real.
    // Items 2 and 4 have an empty extension, shown as nothing between two bars, because "Notes"
    // has no suffix and ".hidden" only starts with a dot. Item 3 has no alias at all and gets
    // NULL, shown as "-".
    EXPECT_EQ(itemRows(library, newUuids),
              (QStringList{u"1|Report|"_s + seconds(standard.added) + u"|0|pdf|Report.pdf|hello|2|"
                               + dueDay,
                           u"2|Notes|-|0||Notes|-|-|-"_s, u"3|-|-|0|-|-|-|-|-"_s,
                           u"4|Hidden|-|0||.hidden|-|-|-"_s}));

    // Types: groups mode, restricted because there were allowed extensions; the groups that do
    // not decode to texts left out.
    const QVariantMap typesFile
        = platform::PropertyList::readFile(library + u"/types.plist").toMap();
    EXPECT_EQ(typesFile.value(u"extensionsMode"_s), QVariant(false));
    EXPECT_EQ(typesFile.value(u"allowTheImportingOfFilesInSpecifiedGroupsOnly"_s), QVariant(true));
    EXPECT_EQ(typesFile.value(u"groupNames"_s), QVariant(QVariantList{u"Images"_s, u"Empty"_s}));
    EXPECT_EQ(typesFile.value(u"groupExtensionsArrays"_s),
              QVariant(QVariantList{QVariantList{u"jpg"_s, u"png"_s, u""_s}, QVariantList{}}));
    // The identity given to Images; the smart list has to refer to the group by the same one.
    const QString newImages = typesFile.value(u"groupUuids"_s).toList().value(0).toString();
    // The library's types reader keeps the good group, leaving out the empty one and the blank
    // extension instead of losing every group.
    libraryfolder::TestLibraryWindowController window(library);
    libraryfolder::TestInnerLibraryController inner(&window);
    TVKInnerLibraryTypesHelper typesHelper(&inner);
    TVKTypesSheetInfo info;
    ASSERT_TRUE(typesHelper.loadAndCacheTypesSheetInfo(&info, nullptr));
    EXPECT_FALSE(info.extensionsMode);
    EXPECT_TRUE(info.allowTheImportingOfFilesInSpecifiedGroupsOnly);
    EXPECT_EQ(info.groupNames, QStringList{u"Images"_s});
    EXPECT_EQ(info.groupExtensionsArrays, (QList<QStringList>{{u"jpg"_s, u"png"_s}}));

    // Lists, by sort index and then store order; the special group skipped.
    const QVariant items
        = QLMPropertyListRepresentationChef::objectFromCookedPropertyListRepresentation(
            platform::PropertyList::readFile(library + u"/sidebar-items.plist"),
            TVKInnerLibraryStoredSidebarItemsHelper::storedSidebarItemClasses());
    const QVariantList top = items.toList();
    ASSERT_EQ(top.size(), 3);
    // Each decoded entry is held as a pointer to the common base. The casts below give null for an
    // entry of another class, which the assertion after them catches.
    const auto object = [](const QVariant &value) {
        return value.value<std::shared_ptr<QLMPropertyListRepresentationProtocol>>();
    };
    const auto smart = std::dynamic_pointer_cast<TVKInnerLibrarySmartListItem>(object(top.at(0)));
    const auto reading
        = std::dynamic_pointer_cast<TVKInnerLibraryRegularListItem>(object(top.at(1)));
    const auto folder = std::dynamic_pointer_cast<TVKInnerLibraryListFolderItem>(object(top.at(2)));
    ASSERT_TRUE(smart && reading && folder);
    EXPECT_EQ(reading->title(), u"Reading"_s);
    EXPECT_EQ(reading->itemIds(), (QSet<quint64>{1, 2}));
    // No children may be stored either as no list or as an empty one; both are accepted.
    EXPECT_FALSE(folder->children() && !folder->children()->empty());
    ASSERT_EQ(smart->compoundItemFilter()->subfilters().size(), 2u) << "the missing attribute";
    const auto *type = dynamic_cast<const TVKTypeItemFilter *>(
        smart->compoundItemFilter()->subfilters()[1].get());
    ASSERT_TRUE(type);
    // The old filter pointed to the old group. If the two were not moved to the same new identity,
    // the list would ask for a group that types.plist does not have.
    EXPECT_EQ(type->rightHandSide(), QVariant(newImages));

    // Layouts and sort orders under this installation's preferences UUID.
    const QVariantMap preferences
        = platform::PropertyList::readFile(library + u"/preferences.plist")
              .toMap()
              .value(TVKAppLevelUuidHelper::sharedInstance()->appLevelPreferencesUuid())
              .toMap();
    const QVariantMap layouts = preferences.value(u"mainTableViewLayouts"_s).toMap();
    EXPECT_EQ(layouts.size(), 2);
    EXPECT_EQ(
        layouts.value(u"librarySidebarItem"_s),
        QVariant(QVariantList{
            QVariantMap{{u"identifier"_s, u"name"_s}, {u"hidden"_s, false}, {u"width"_s, 200.0}},
            QVariantMap{{u"identifier"_s, u"lastResolvedFileExtension"_s},
                        {u"hidden"_s, true},
                        {u"width"_s, 50.5}},
            QVariantMap{
                {u"identifier"_s, newUuids.at(0)}, {u"hidden"_s, false}, {u"width"_s, 80.0}}}));
    // Layouts of lists are filed under the new identity of the sidebar item, in capitals and
    // without braces. An empty old layout is still written, as an empty list, and not left out.
    EXPECT_EQ(layouts.value(reading->uuid().toString(QUuid::WithoutBraces).toUpper()),
              QVariant(QVariantList{}));
    EXPECT_EQ(
        preferences.value(u"mainTableViewSortDescriptorRepresentations"_s)
            .toMap()
            .value(u"librarySidebarItem"_s),
        QVariant(QVariantList{QVariantMap{{u"key"_s, u"name"_s}, {u"ascending"_s, false}},
                              QVariantMap{{u"key"_s, newUuids.at(0)}, {u"ascending"_s, true}}}));
}

// Uses a small store without lists or layouts and changes one thing per case. Reading succeeds in
// every case; where a run fails, it fails in the migration step, with the unfinished library left
// in the temporary folder.
TEST(TVKOldTamselMigrator, OddOldDataShapesTheTypesAndFailsWithoutTouchingLibraries)
{
    OldDataPlace place;
    struct Case
    {
        const char *name;
        std::function<void(OldData &)> change;
        QVariantMap types; // empty: the run fails
    };
    // Whether there are groups decides the mode: with groups it is the groups mode, and allowed
    // extensions merely switch the restriction on; without groups it is the extensions mode, and
    // the allowed extensions are copied if there are any. The last two cases have no expected
    // types, because the run has to fail on data it cannot use.
    const Case cases[] = {
        {"groups without allowed extensions",
         [](OldData &d) { d.typeSettings.reset(); },
         {{u"extensionsMode"_s, false},
          {u"allowTheImportingOfFilesInSpecifiedGroupsOnly"_s, false}}},
        {"no groups and no allowed extensions",
         [](OldData &d) {
             d.groups.clear();
             // Here the settings are present with a null value, whereas the first case has no
             // settings at all; both count as no allowed extensions.
             d.typeSettings = QVariant();
         },
         {{u"extensionsMode"_s, true}}},
        {"no groups but allowed extensions",
         [](OldData &d) { d.groups.clear(); },
         {{u"extensionsMode"_s, true}, {u"allowedImportExtensions"_s, QVariantList{u"pdf"_s}}}},
        {"allowed extensions that are no data",
         [](OldData &d) { d.typeSettings = QVariant(u"pdf"_s); },
         {}},
        {"a number attribute holding text",
         [](OldData &d) { d.items[0].values.insert(d.attributes[1].uuid, u"many"_s); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        place.make(migrationfixture::OldData::Folder);
        clearLibraries();
        OldData data;
        // The order counts: the last case takes the number attribute from position 1.
        data.attributes.push_back({olddata::newOldUuid(), u"Notes"_s, u"Text"_s});
        data.attributes.push_back({olddata::newOldUuid(), u"Rating"_s, u"Number"_s});
        data.items.push_back({u"i1"_s, u"One"_s, QVariant(), QVariant(), {}});
        data.groups
            = {{olddata::newOldUuid(), u"Images"_s, oldformats::archivedStrings({u"jpg"_s})}};
        data.typeSettings = QVariant(oldformats::archivedStrings({u"pdf"_s}));
        c.change(data);
        ASSERT_TRUE(data.write(place.folder()));
        TVKOldTamselMigrator migrator;
        ASSERT_TRUE(readOldData(migrator, place));
        testsupport::LogCapture log;
        const bool migrated = migrator.performMigrationWithError(nullptr);
        EXPECT_EQ(migrated, !c.types.isEmpty());
        if (!migrated) {
            // A library is built in the temporary folder and gets to the libraries folder only
            // when the run succeeds. A failed one leaves nothing here, while its info.plist shows
            // that the building had begun.
            EXPECT_TRUE(QDir(libraries()).isEmpty());
            EXPECT_TRUE(QFileInfo::exists(migrator.temporaryLibraryFolder() + u"/info.plist"));
            continue;
        }
        QVariantMap types
            = platform::PropertyList::readFile(migrator.migratedLibraryFolder() + u"/types.plist")
                  .toMap();
        // The identities are new on each run and the group contents are checked in the test of the
        // whole run, so only the mode, the restriction and the allowed extensions are compared.
        // Removing a key that is absent does nothing, as in the extensions mode.
        types.remove(u"groupUuids"_s);
        types.remove(u"groupNames"_s);
        types.remove(u"groupExtensionsArrays"_s);
        EXPECT_EQ(types, c.types);
        // The store has no lists and no old layouts, so these two files are not written at all,
        // not even as empty ones.
        EXPECT_FALSE(QFileInfo::exists(migrator.migratedLibraryFolder() + u"/sidebar-items.plist"));
        EXPECT_FALSE(QFileInfo::exists(migrator.migratedLibraryFolder() + u"/preferences.plist"));
    }
    // The failure names the entity, the property and the uuid.
    place.make(migrationfixture::OldData::Folder);
    // Uses fixed identities in place of random ones, so that the whole message can be compared.
    OldData data;
    data.attributes.push_back({u"rating-uuid"_s, u"Rating"_s, u"Number"_s});
    data.items.push_back(
        {u"item-uuid"_s, u"One"_s, QVariant(), QVariant(), {{u"rating-uuid"_s, u"many"_s}}});
    ASSERT_TRUE(data.write(place.folder()));
    testsupport::LogCapture log;
    EXPECT_FALSE(TVKOldTamselFacade::migrateOldData());
    EXPECT_TRUE(log.contains(u"'FileItem' with uuid 'item-uuid': 'rating-uuid' is not a number"_s));
    EXPECT_TRUE(log.contains(u"Perform migration error"_s));
}

// A refused run stops at the first step that refuses, in step order (every item's row, then the
// attributes, then every item's values), and leaves that step's files behind as they stood.
TEST(TVKOldTamselMigrator, ARefusedRunStopsAtTheFirstRefusingStepAndLeavesItsFiles)
{
    OldDataPlace place;
    // Counts the columns of Item, or gives -1 if the store cannot be read, a number that matches
    // no expected count.
    const auto columnCount = [](const QString &library) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(library + u"/items.sqlite3").constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *ps = nullptr;
        sqlite3_prepare_v2(db, "select count(*) from pragma_table_info('Item');", -1, &ps, nullptr);
        const int count = ps && sqlite3_step(ps) == SQLITE_ROW ? sqlite3_column_int(ps, 0) : -1;
        sqlite3_finalize(ps);
        sqlite3_close(db);
        return count;
    };
    // The values other than NULL in the columns from `first` on.
    const auto valuesFrom = [](const QString &library, int first) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(library + u"/items.sqlite3").constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *ps = nullptr;
        sqlite3_prepare_v2(db, "select * from Item;", -1, &ps, nullptr);
        int count = 0;
        while (ps && sqlite3_step(ps) == SQLITE_ROW) {
            // Columns count from 0 here, so passing the number of built-in columns as first starts
            // at the first attribute column.
            for (int i = first; i < sqlite3_column_count(ps); ++i) {
                count += sqlite3_column_type(ps, i) != SQLITE_NULL ? 1 : 0;
            }
        }
        sqlite3_finalize(ps);
        sqlite3_close(db);
        return count;
    };
    struct Case
    {
        const char *name;
        std::function<void(OldData &)> change;
        QString failure;
        // The message that a later step would have logged. Its absence shows that the run stopped
        // at the expected step and did not merely collect errors.
        QString notLogged;
        int rows;
        bool attributesFile;
        // Counted on top of the columns the table has without attributes.
        int addedColumns;
    };
    const QString badAlias = u"Unable to unarchive alias data object"_s;
    const QString badValue = u"'FileItem' with uuid 'i2': 'rating-uuid' is not a number"_s;
    // In the first case the bad value belongs to the earlier item, yet the alias is reported,
    // because every row goes in before any value; not even the good first row stays. In the
    // second, both rows, both columns and the attributes file are there when the value is refused.
    // In the third, the rows are in, but the unknown type stops the attributes before a column or
    // the file is made.
    const Case cases[] = {
        {"a bad value before a bad alias",
         [](OldData &d) {
             d.items[0].values.insert(u"rating-uuid"_s, u"many"_s);
             d.items[1].alias = QByteArray("not an archive");
         },
         badAlias, u"is not a number"_s, 0, false, 0},
        {"a bad value after good rows",
         [](OldData &d) { d.items[1].values.insert(u"rating-uuid"_s, u"many"_s); }, badValue,
         badAlias, 2, true, 2},
        {"an unknown attribute type before a bad value",
         [](OldData &d) {
             d.attributes[0].type = u"Colour"_s;
             d.items[1].values.insert(u"rating-uuid"_s, u"many"_s);
         },
         u"Unknown type 'Colour'. Should never happen."_s, u"is not a number"_s, 2, false, 0},
    };
    clearLibraries();
    OldData good;
    good.attributes.push_back({u"notes-uuid"_s, u"Notes"_s, u"Text"_s});
    good.attributes.push_back({u"rating-uuid"_s, u"Rating"_s, u"Number"_s});
    good.items.push_back({u"i1"_s,
                          u"One"_s,
                          QVariant(),
                          QVariant(),
                          {{u"notes-uuid"_s, u"first"_s}, {u"rating-uuid"_s, 1.0}}});
    good.items.push_back(
        {u"i2"_s, u"Two"_s, QVariant(), QVariant(), {{u"notes-uuid"_s, u"second"_s}}});
    // An unchanged run comes first to find out how many columns Item has without attributes: the
    // total less the two added for Notes and Rating. The cases then do not depend on the exact
    // layout of the table.
    int columns = 0;
    {
        place.make(migrationfixture::OldData::Folder);
        ASSERT_TRUE(good.write(place.folder()));
        TVKOldTamselMigrator migrator;
        ASSERT_TRUE(readOldData(migrator, place));
        ASSERT_TRUE(migrator.performMigrationWithError(nullptr));
        columns = columnCount(migrator.migratedLibraryFolder()) - 2;
        EXPECT_EQ(itemRows(migrator.migratedLibraryFolder()).size(), 2);
        // Two values of the first item and one of the second make three, which also shows that
        // valuesFrom counts what it should before the cases expect 0 from it.
        EXPECT_EQ(valuesFrom(migrator.migratedLibraryFolder(), columns), 3);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the library of the run before; without this the check for an empty libraries
        // folder would fail.
        clearLibraries();
        place.make(migrationfixture::OldData::Folder);
        // Works on a copy, so that one case's damage does not reach the next.
        OldData data = good;
        c.change(data);
        ASSERT_TRUE(data.write(place.folder()));
        TVKOldTamselMigrator migrator;
        ASSERT_TRUE(readOldData(migrator, place));
        testsupport::LogCapture log;
        EXPECT_FALSE(migrator.performMigrationWithError(nullptr));
        EXPECT_TRUE(log.contains(c.failure));
        EXPECT_FALSE(log.contains(c.notLogged));
        EXPECT_TRUE(QDir(libraries()).isEmpty());
        const QString folder = migrator.temporaryLibraryFolder();
        const QStringList rows = itemRows(folder);
        EXPECT_EQ(rows.size(), c.rows);
        if (c.rows == 2) {
            EXPECT_EQ(rows[1], u"2|Two|-|0|-|-"_s);
        }
        EXPECT_EQ(columnCount(folder), columns + c.addedColumns);
        // This holds in the second case too, although the first item has two good values ahead of
        // the refused one: values are kept together or not at all.
        EXPECT_EQ(valuesFrom(folder, columns), 0);
        EXPECT_EQ(QFileInfo::exists(folder + u"/attributes.plist"), c.attributesFile);
        // The types come after the steps that refuse here, so their file must not exist yet.
        EXPECT_FALSE(QFileInfo::exists(folder + u"/types.plist"));
    }
}

// Many items: every row goes in whole and in order, and a value refused near the end fails the run
// at the values, after every row went in and before any value did.
TEST(TVKOldTamselMigrator, ManyItemsGoInWholeAndALateRefusedValueFailsTheRun)
{
    constexpr int kItems = 5000;
    // Far enough towards the end that 4499 items with good values come before it; if values were
    // kept as they go in, many would be left behind.
    constexpr int kRefused = 4500;
    OldData data;
    data.attributes.push_back({u"notes-uuid"_s, u"Notes"_s, u"Text"_s});
    data.attributes.push_back({u"rating-uuid"_s, u"Rating"_s, u"Number"_s});
    for (int i = 1; i <= kItems; ++i) {
        const QString number = QString::number(i);
        data.items.push_back(
            {QString(u'i' + number),
             QString(u"Item "_s + number),
             QVariant(),
             QVariant(),
             {{u"notes-uuid"_s, QString(u"note "_s + number)}, {u"rating-uuid"_s, double(i)}}});
    }
    OldDataPlace place;
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "whole");
        if (refused) {
            // kRefused counts from 1 like the uuids, so this is position 4499 and item "i4500".
            // The insert replaces the good rating and stays in data, which is why the refused
            // round has to come second.
            data.items[kRefused - 1].values.insert(u"rating-uuid"_s, u"many"_s);
        }
        clearLibraries();
        place.make(migrationfixture::OldData::Folder);
        ASSERT_TRUE(data.write(place.folder()));
        TVKOldTamselMigrator migrator;
        ASSERT_TRUE(readOldData(migrator, place));
        testsupport::LogCapture log;
        EXPECT_EQ(migrator.performMigrationWithError(nullptr), !refused);
        // The attribute columns carry new identities, which are known only after the migrator has
        // read the store.
        const QHash<QString, QString> &uuids = migrator.attributeInformationUuidsToUuidStrings();
        const QStringList rows = itemRows(
            refused ? migrator.temporaryLibraryFolder() : migrator.migratedLibraryFolder(),
            {uuids.value(u"notes-uuid"_s), uuids.value(u"rating-uuid"_s)});
        // An ASSERT, because the loop below takes rows by index up to this number.
        ASSERT_EQ(rows.size(), kItems);
        int wrong = 0;
        for (int i = 1; i <= kItems; ++i) {
            // The rows go in before the values, which the refusal leaves out.
            const QString expected = refused ? u"%1|Item %1|-|0|-|-|-|-"_s.arg(i)
                                             : u"%1|Item %1|-|0|-|-|note %1|%1"_s.arg(i);
            // For item 7 a whole run gives "7|Item 7|-|0|-|-|note 7|7", with the rating 7.0 stored
            // as an integer and so without "r". The rows come sorted by id, so row i - 1 holding
            // "Item i" shows that the ids follow the store order.
            if (rows[i - 1] != expected) {
                ADD_FAILURE() << qPrintable(rows[i - 1]) << " instead of " << qPrintable(expected);
                // Stops after five, so that one fault in the order does not print thousands of
                // lines.
                if (++wrong == 5) {
                    break;
                }
            }
        }
        EXPECT_EQ(log.contains(u"'FileItem' with uuid 'i4500': 'rating-uuid' is not a number"_s),
                  refused);
    }
}

// A tree node listed under itself, or under two folders, is converted once and then skipped.
TEST(TVKOldTamselMigrator, ANodeMetAgainInTheTreeIsSkipped)
{
    OldDataPlace place;
    place.make(migrationfixture::OldData::Folder);
    clearLibraries();
    OldData data;
    // Outer has to sit both under the root and under Inner. A join table can record several
    // parents for one node.
    data.childrenInJoinTable = true;
    const int root = data.addListsRoot();
    const int outer = data.addNode(Node::Folder, u"Outer"_s, 0, root);
    const int inner = data.addNode(Node::Folder, u"Inner"_s, 0, outer);
    // Closes the circle: the root holds Outer, Outer holds Inner, and Inner holds Outer and
    // itself. A conversion that did not remember the nodes it had met would go round without end.
    data.nodes[size_t(inner)].children.append(outer);
    data.nodes[size_t(inner)].children.append(inner);
    ASSERT_TRUE(data.write(place.folder()));
    testsupport::LogCapture log;
    ASSERT_TRUE(TVKOldTamselFacade::migrateOldData());
    EXPECT_TRUE(log.contains(u"is met again inside the lists tree; skipped."_s));
    const QVariantList top
        = QLMPropertyListRepresentationChef::objectFromCookedPropertyListRepresentation(
              platform::PropertyList::readFile(libraries()
                                               + u"/Tamsel Library.tqlib/sidebar-items.plist"),
              TVKInnerLibraryStoredSidebarItemsHelper::storedSidebarItemClasses())
              .toList();
    // The first meeting counts, so Outer stays at the top and Inner inside it.
    ASSERT_EQ(top.size(), 1);
    const auto outerItem = std::dynamic_pointer_cast<TVKInnerLibraryListFolderItem>(
        top.at(0).value<std::shared_ptr<QLMPropertyListRepresentationProtocol>>());
    ASSERT_TRUE(outerItem && outerItem->children());
    ASSERT_EQ(outerItem->children()->size(), 1u);
    const auto innerItem
        = std::dynamic_pointer_cast<TVKInnerLibraryListFolderItem>(outerItem->children()->at(0));
    ASSERT_TRUE(innerItem);
    // Both children of Inner had been met before and were skipped, which leaves it empty but still
    // present; the run as a whole succeeds.
    EXPECT_FALSE(innerItem->children() && !innerItem->children()->empty());
}

// Folders nested as deep as the sidebar items file holds are migrated; one level more is refused
// with the cooking step's message before the conversion goes on down, however deep the tree.
TEST(TVKOldTamselMigrator, ListsNestedDeeperThanTheSidebarFileHoldsAreRefused)
{
    OldDataPlace place;
    struct Case
    {
        const char *name;
        // How many folders are nested in one chain, not counting the lists root.
        int folders;
        bool migrated;
    };
    const Case cases[] = {
        {"as deep as it holds", 170, true},
        {"one level deeper", 171, false},
        {"far deeper than a thread's stack holds", 50'000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        place.make(migrationfixture::OldData::Folder);
        clearLibraries();
        OldData data;
        int parent = data.addListsRoot();
        for (int i = 0; i < c.folders; ++i) {
            // Each new folder becomes the parent of the next, so the depth equals the number of
            // folders.
            parent = data.addNode(Node::Folder, u"Folder "_s + QString::number(i), 0, parent);
        }
        ASSERT_TRUE(data.write(place.folder()));
        TVKOldTamselMigrator migrator;
        // Reading has to cope with every depth here, also 50,000; the limit applies only once the
        // migration converts the lists.
        ASSERT_TRUE(readOldData(migrator, place));
        testsupport::LogCapture log;
        EXPECT_EQ(migrator.performMigrationWithError(nullptr), c.migrated);
        if (c.migrated) {
            EXPECT_TRUE(
                QFileInfo::exists(migrator.migratedLibraryFolder() + u"/sidebar-items.plist"));
            continue;
        }
        EXPECT_TRUE(log.contains(u"Unable to cook. The lists nest more than 170 list folders"_s));
        // The refusal comes before the sidebar file is written, so not even the temporary library
        // has one, and nothing is put among the libraries.
        EXPECT_FALSE(
            QFileInfo::exists(migrator.temporaryLibraryFolder() + u"/sidebar-items.plist"));
        EXPECT_TRUE(QDir(libraries()).isEmpty());
    }
}
