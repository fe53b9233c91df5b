/*
 * Works a library's attributes sheet through its rows and buttons, then compares what it did with
 * attributes.plist, the columns of items.sqlite3 and the alerts that the presenter recorded. A
 * typical test opens a fixture library, calls begin() to attach the sheet, edits rows and presses
 * OK or Cancel. The end of the sheet arrives in returnCode: 0 for OK, 1 for Cancel, and no value
 * while it is still up. Tests that go through several libraries or cases share one fixture, so
 * they reset returnCode and delete the sheet between rounds.
 */
#include "sheets/TVKAttributesSheetWindowController.h"

#include "views/rightpane/RightPaneFixture.h"

#include "companion/QLMUuid.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKBlockingAnimation.h"
#include "controls/TVKRowsContainer.h"
#include "sheets/TVKAttributesSheetAddNewAttributeRowViewController.h"
#include "sheets/TVKAttributesSheetAttributeRowViewController.h"
#include "sheets/TVKAttributesSheetNotificationObserver.h"
#include "storage/filesystem/TVKLibraryBackupWeakHelper.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace rightpanetest;
using Row = TVKAttributesSheetAttributeRowViewController;
using ItemsFile = TVKInnerLibrarySQLiteItemsFileWeakHelper;

namespace {

// One entry of attributes.plist. Equality covers all three strings, so a rename that also changed
// the UUID or the type would show up as a difference.
struct Stored
{
    QString uuid;
    QString type;
    QString name;
    bool operator==(const Stored &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, which is why it stands in the same namespace
// as Stored. A failed comparison then prints the name first, followed by the type and the UUID,
// instead of raw bytes.
void PrintTo(const Stored &s, std::ostream *os)
{
    *os << qPrintable(s.name) << " (" << qPrintable(s.type) << ", " << qPrintable(s.uuid) << ")";
}

// The question's text when a deleted attribute holds values.
const QString kValuesText = u"You are about to delete an attribute that is in use. All data "
                            u"associated with it will be lost. This operation cannot be undone."_s;

// Adds the sheet and readers of the library's files to the right pane's fixture. The readers go to
// the disk, not to the sheet, so they show what a commit really left behind.
class AttributesSheetTest : public RightPaneTest
{
public:
    // This switch is static and would outlast the test, so TearDown turns it off again.
    void SetUp() override { TVKBlockingAnimation::setSteppedFramesForTesting(true); }
    void TearDown() override
    {
        TVKBlockingAnimation::setSteppedFramesForTesting(false);
        // Also static: a test that stops at a failed ASSERT between arming and clearing the
        // failure would otherwise break the commits of the next one.
        TVKAttributesSheetWindowController::setCommitStepFailureForTesting(std::nullopt);
        // A test that stopped early can leave the sheet attached. It is ended before it is
        // deleted; its callback writes returnCode, which still exists at this point.
        if (sheet && platform::widgets::Sheet::attachedSheet(window()) == sheet) {
            sheet->cancel(nullptr);
        }
        delete sheet;
    }

    QWidget *window() const { return opened.controller->window(); }

    // Shows the sheet on the library window, as the library's Attributes… command does.
    void begin()
    {
        sheet = new TVKAttributesSheetWindowController(inner, window());
        // The callback runs when the sheet ends. Nothing here clears returnCode, so a test that
        // begins a second sheet has to reset it first or it would read the previous sheet's code.
        platform::widgets::Sheet::begin(window(), sheet, [this](int code) { returnCode = code; });
        ASSERT_TRUE(testsupport::waitUntil([this] { return sheet->isVisible(); }));
    }

    QList<Row *> rows() const { return sheet->attributeRowViewControllers(); }
    // Looks the row up by the name it shows now, compared exactly: after typing, a row is found
    // only under its new name. When no row matches, a failure is recorded and null returned.
    Row *rowNamed(const QString &name) const
    {
        for (Row *row : rows()) {
            if (row->name() == name) {
                return row;
            }
        }
        ADD_FAILURE() << "no row " << qPrintable(name);
        return nullptr;
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (Row *row : rows()) {
            names.append(row->name());
        }
        return names;
    }
    // Types in by the user, as the field's edits post their change.
    void type(Row *row, const QString &text)
    {
        // Selecting everything makes the typed text replace the old name instead of extending it.
        // An empty text has no key to send, so Backspace deletes the selection and the field still
        // sees a real edit.
        row->textField()->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(row->textField(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(row->textField(), text);
        }
    }

    // Keeps the order of the file, which several tests rely on by index. A file whose root is not
    // an array gives an empty result, and a missing key gives an empty string.
    std::vector<Stored> stored() const
    {
        std::vector<Stored> entries;
        const QVariant file
            = platform::PropertyList::readFile(opened.folder + u"/attributes.plist"_s);
        for (const QVariant &value : file.toList()) {
            const QVariantMap map = value.toMap();
            entries.push_back({map.value(u"uuid"_s).toString(), map.value(u"type"_s).toString(),
                               map.value(u"name"_s).toString()});
        }
        return entries;
    }
    QStringList columns() const
    {
        // A failed read gives an empty list, in which no column is found.
        return ItemsFile(inner).columnNamesWithError(nullptr).value_or(QStringList());
    }
    QStringList backups() const
    {
        return QDir(opened.folder + u"/backups"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // The values of one attribute in items.sqlite3, read afresh, by item id.
    QMap<quint64, QVariant> storedValues(const QString &uuid, const QString &type) const
    {
        QMap<quint64, QVariant> values;
        ItemsFile file(inner);
        EXPECT_TRUE(file.openForGettingAllItemsUsingAttributeUuidStrings({uuid}, {type}, nullptr));
        bool available = true;
        // Each call both moves to the next item and tells whether there was one, so the end is
        // known only after the call and must be tested before the outputs are used.
        while (true) {
            quint64 id = 0;
            TVKItemAttributeValues attributeValues;
            EXPECT_TRUE(file.itemAvailable(&available, &id, nullptr, nullptr, nullptr, nullptr,
                                           &attributeValues));
            if (!available) {
                break;
            }
            // Declared inside the loop so that an item without a cell for this attribute does not
            // inherit the value of the item before it.
            QVariant value;
            for (const TVKItemAttributeValues::Cell &cell : attributeValues) {
                if (*cell.key() == uuid) {
                    value = cell.value();
                }
            }
            values.insert(id, value);
        }
        file.closeAfterGettingAllItems();
        return values;
    }
    // What another program does to items.sqlite3, one statement at a time.
    void runOnItemsFile(const QStringList &statements) const
    {
        // Opens a handle of its own, past the library object. What that object holds in memory
        // does not follow these statements until the items are loaded again.
        std::unique_ptr<TVKSQLiteFile> file
            = ItemsFile::itemsFileHandleForUrl(opened.folder + u"/items.sqlite3"_s, nullptr);
        ASSERT_NE(file, nullptr);
        for (const QString &statement : statements) {
            ASSERT_TRUE(file->executeSingleNoResultQuery(statement)) << qPrintable(statement);
        }
        EXPECT_TRUE(file->close());
    }
    // One column of items.sqlite3 as text, by item id.
    QStringList textColumn(const QString &column) const
    {
        std::unique_ptr<TVKSQLiteFile> file
            = ItemsFile::itemsFileHandleForUrl(opened.folder + u"/items.sqlite3"_s, nullptr);
        EXPECT_NE(file, nullptr);
        if (!file) {
            return {};
        }
        QStringList texts;
        // The condition 1 holds for every row, and the order clause that follows it sorts by item
        // id, so index 0 of the result is the item with the lowest id.
        EXPECT_TRUE(file->prepareForGettingAllRowsWithColumnNames(
            {column}, {TVKSQLiteFile::TextColumn}, u"1 order by itemId"_s, {}));
        QVariantList row;
        // An empty row marks the end of the data; a failed read ends the loop as well.
        while (file->data(&row) && !row.isEmpty()) {
            // A null is written out as the word NULL to keep it apart from an empty text.
            texts.append(row.constFirst().isValid() ? row.constFirst().toString() : u"NULL"_s);
        }
        // The statement has to be finalized before the close, because SQLite does not fully close
        // a connection that still has statements.
        EXPECT_TRUE(file->finalizeGetAllRows());
        EXPECT_TRUE(file->close());
        return texts;
    }
    QMessageBox *alertSheet(const QString &message) const
    {
        // The alerts hang on the sheet, not on the library window, so the sheet is the parent to
        // search.
        return librarytest::waitForAlertSheet(sheet, message);
    }

    // Turns null when a test deletes the sheet itself, which makes the delete in TearDown
    // harmless.
    QPointer<TVKAttributesSheetWindowController> sheet;
    // Without a value the sheet has not ended, which is how the tests check that it stayed up.
    std::optional<int> returnCode;
};

// Shows a library with four attributes, one of them of a type that has no plug-in, and presses OK
// without an edit. The list may be reordered by this, but no entry may be lost or altered.
TEST_F(AttributesSheetTest, StoredAttributesShowSortedAndAnUnknownTypeIsKeptByAnUnchangedOk)
{
    open(u"AttributesOpen"_s);
    const std::vector<Stored> before = stored();
    begin();
    EXPECT_EQ(rowNames(), QStringList({u"Due"_s, u"Missing"_s, u"Notes"_s, u"Rating"_s}));
    for (Row *row : rows()) {
        SCOPED_TRACE(qPrintable(row->name()));
        EXPECT_FALSE(row->popUpButton()->isEnabled()) << "a stored type cannot change";
        EXPECT_EQ(row->plusButton()->isVisible(), row == rows().constLast());
        EXPECT_TRUE(row->minusButton()->isVisible());
    }
    EXPECT_EQ(rowNamed(u"Missing"_s)->popUpButton()->currentText(), u"Unknown"_s);
    EXPECT_EQ(rowNamed(u"Missing"_s)->type(), u"com.example.type.missing"_s);
    // The types descending by display name.
    QComboBox *types = rowNamed(u"Rating"_s)->popUpButton();
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) {
        shown.append(types->itemText(i));
    }
    EXPECT_EQ(shown.mid(0, 3), QStringList({u"Text"_s, u"Number"_s, u"Date"_s}));
    EXPECT_EQ(types->currentData().toString(), kNumberType);
    EXPECT_EQ(sheet->focusWidget(), rows().constFirst()->textField());
    librarytest::render(sheet, u"attributes-sheet-unknown"_s);

    sheet->okButton()->click();
    // Checked right after the click, without waiting: when there is nothing to ask, the sheet ends
    // within the click itself.
    EXPECT_EQ(returnCode, 0);
    EXPECT_TRUE(presenter.sheets.empty()) << "no question";
    // There is one backup even though nothing was edited.
    ASSERT_EQ(backups().size(), 1);
    EXPECT_TRUE(backups().constFirst().endsWith(u"_GMT-beforeChangingAttributes"_s));
    // Rewritten in row order, the unknown type as it was stored.
    std::vector<Stored> sortedBefore = {before[3], before[2], before[1], before[0]};
    // The file first listed Rating, Notes, Missing and Due, the reverse of the order shown, so the
    // entry that was at index 3 now comes first.
    EXPECT_EQ(stored(), sortedBefore);
    EXPECT_TRUE(columns().contains(kNotes) && columns().contains(kRating));
}

// Each change as the user makes it, then OK, checked against the library on disk.
TEST_F(AttributesSheetTest, OkCommitsRenamesAdditionsAndDeletionsAskingOnlyForUsedAttributes)
{
    // One change made through the sheet. edit runs between begin() and OK, and check runs after
    // the sheet has ended but before it is deleted; both get the fixture, whose helpers they use.
    struct Case
    {
        const char *name;
        // Smart lists with a condition on `smartListAttribute`, by title.
        QString smartListAttribute;
        QStringList smartLists;
        std::function<void(AttributesSheetTest &)> edit;
        QString question; // the informative text of the question, empty when none is asked
        std::function<void(AttributesSheetTest &)> check;
    };
    const QString smartListText = u"You are about to delete an attribute that is being used in "
                                  u"smart lists. The corresponding smart list entries will be "
                                  u"removed. This operation cannot be undone."_s;
    const Case cases[] = {
        {"a rename keeps the attribute's UUID, column and values",
         {},
         {},
         [](AttributesSheetTest &t) { t.type(t.rowNamed(u"Notes"_s), u"Remarks"_s); },
         {},
         [](AttributesSheetTest &t) {
             // Index 2 is the place of the Notes row. Sorted by the new name the entry would come
             // after Rating, at index 3, so this also shows that a commit keeps the order of the
             // rows.
             EXPECT_EQ(t.stored()[2], (Stored{kNotes, kTextType, u"Remarks"_s}));
             EXPECT_EQ(t.storedValues(kNotes, kTextType).value(1), QVariant(u"shared"_s));
         }},
        {"an added attribute gets a column of nulls",
         {},
         {},
         [](AttributesSheetTest &t) {
             // The plus button belongs to the last row only. With four stored attributes the new
             // row gets index 4, and the button moves there from the row at index 3.
             t.rows().constLast()->plusButton()->click();
             ASSERT_EQ(t.rows().size(), 5);
             EXPECT_EQ(t.rows().constLast()->name(), u"New Attribute"_s);
             EXPECT_TRUE(t.rows().constLast()->popUpButton()->isEnabled());
             EXPECT_FALSE(t.rows().at(3)->plusButton()->isVisible());
             EXPECT_TRUE(t.rows().constLast()->plusButton()->isVisible());
         },
         {},
         [](AttributesSheetTest &t) {
             ASSERT_EQ(t.stored().size(), 5u);
             const Stored added = t.stored().back();
             EXPECT_EQ(added.name, u"New Attribute"_s);
             EXPECT_EQ(added.type, kTextType) << "the pop-up's first entry";
             EXPECT_TRUE(t.columns().contains(added.uuid));
             const QMap<quint64, QVariant> values = t.storedValues(added.uuid, added.type);
             // The fixture library has six items. Each must be present with an invalid value; an
             // empty map would mean that no item was read at all.
             EXPECT_EQ(values.size(), 6);
             for (const QVariant &value : values) {
                 EXPECT_FALSE(value.isValid());
             }
         }},
        {"an unused attribute goes without a question",
         {},
         {},
         [](AttributesSheetTest &t) { t.rowNamed(u"Due"_s)->minusButton()->click(); },
         {},
         [](AttributesSheetTest &t) {
             EXPECT_EQ(t.stored().size(), 3u);
             EXPECT_FALSE(t.columns().contains(kDue));
         }},
        {"an attribute with values asks, and Cancel keeps everything",
         {},
         {},
         [](AttributesSheetTest &t) { t.rowNamed(u"Notes"_s)->minusButton()->click(); },
         kValuesText,
         [](AttributesSheetTest &t) {
             // This runs after the second OK was answered with Yes, so the column is gone by now.
             // That Cancel kept everything is checked in the loop below, between the two presses.
             EXPECT_FALSE(t.columns().contains(kNotes));
             EXPECT_EQ(t.stored().size(), 3u);
         }},
        {"an attribute only a smart list uses asks with the smart-list text, naming the list",
         kDue,
         {u"Due soon"_s},
         [](AttributesSheetTest &t) { t.rowNamed(u"Due"_s)->minusButton()->click(); },
         smartListText + u"\n\nThe smart list \u201CDue soon\u201D loses its conditions on it."_s,
         [](AttributesSheetTest &t) { EXPECT_FALSE(t.columns().contains(kDue)); }},
        // The smart lists are named whichever text comes first.
        {"an attribute with values that smart lists use names the lists too",
         kNotes,
         {u"Shared"_s, u"Remarks"_s},
         [](AttributesSheetTest &t) { t.rowNamed(u"Notes"_s)->minusButton()->click(); },
         kValuesText
             + u"\n\nThese smart lists lose their conditions on it: \u201CShared\u201D and "
               u"\u201CRemarks\u201D."_s,
         [](AttributesSheetTest &t) { EXPECT_FALSE(t.columns().contains(kNotes)); }},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case a library of its own, AttributesOk1 for the first, so that
        // no case starts from files that another has changed.
        open(u"AttributesOk"_s + QString::number(++number));
        for (const QString &title : c.smartLists) {
            auto filter = std::make_shared<TVKStringItemFilter>(c.smartListAttribute);
            filter->setRightHandSide(u"x"_s);
            auto root = std::make_shared<TVKCompoundItemFilter>();
            // The condition sits one level down, inside a compound filter, so the search for uses
            // of the attribute has to go into the subfilters.
            root->subfilters() = {filter};
            auto smartList = std::make_shared<TVKInnerLibrarySmartListItem>(root);
            smartList->setTitle(title);
            // The lists go straight into the library's sidebar items before the sheet begins, and
            // in the order in which the question is expected to name them.
            inner->innerLibraryStoredSidebarItemsHelper()->storedSidebarItems()->push_back(
                smartList);
        }
        // A smart list on another attribute is not named.
        if (!c.smartLists.isEmpty()) {
            auto other = std::make_shared<TVKCompoundItemFilter>();
            other->subfilters() = {std::make_shared<TVKStringItemFilter>(u"name"_s)};
            inner->innerLibraryStoredSidebarItemsHelper()->storedSidebarItems()->push_back(
                std::make_shared<TVKInnerLibrarySmartListItem>(other));
        }
        const std::vector<Stored> before = stored();
        returnCode.reset();
        // The presenter outlives the case, so what it recorded earlier is dropped; the count below
        // is exact.
        presenter.sheets.clear();
        begin();
        c.edit(*this);
        sheet->okButton()->click();
        if (!c.question.isEmpty()) {
            QMessageBox *question = alertSheet(u"Delete an attribute that is in use?"_s);
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->informativeText(), c.question);
            librarytest::clickButton(question, u"Cancel"_s);
            EXPECT_FALSE(returnCode.has_value());
            EXPECT_EQ(stored(), before);
            // Cancel on the question closes only the question. The sheet still has the row
            // removed, so pressing OK again asks the same thing without a new edit.
            sheet->okButton()->click();
            question = alertSheet(u"Delete an attribute that is in use?"_s);
            librarytest::clickButton(question, u"Yes"_s);
        }
        // After Yes the end of the sheet may come only once events are processed, so it is waited
        // for.
        ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
        EXPECT_EQ(returnCode, 0);
        // Two when a question is expected, one answered with Cancel and one with Yes; none
        // otherwise.
        EXPECT_EQ(presenter.sheets.size(), c.question.isEmpty() ? 0u : 2u);
        c.check(*this);
        // begin() overwrites the pointer without deleting the old sheet, so each round clears up
        // after itself.
        delete sheet;
    }
}

// Memory holds no value of an attribute whose type plug-in is missing, nor the values that could
// not be decoded: whether a deleted attribute is in use is asked of items.sqlite3 too.
TEST_F(AttributesSheetTest, DeletingAnAttributeWhoseValuesOnlyTheFileHoldsAsks)
{
    // A way to have values in the file that memory lacks: statements run on items.sqlite3 first,
    // then the row is deleted in the sheet and uuid tells which column to watch.
    struct Case
    {
        const char *name;
        QString row;
        QString uuid;
        QStringList statements;
    };
    // The first case creates the column that the unknown type lacks and gives item 2 a blob of two
    // bytes. The second turns every Notes value into the bytes 52 E9 70, where E9 opens a
    // three-byte UTF-8 sequence that 70 cannot continue.
    const Case cases[] = {
        {"a type whose plug-in is missing",
         u"Missing"_s,
         kMissing,
         {u"alter table Item add column \"%1\" blob"_s.arg(kMissing),
          u"update Item set \"%1\" = x'0102' where itemId = 2"_s.arg(kMissing)}},
        {"values that could not be decoded",
         u"Notes"_s,
         kNotes,
         // "Rép" in Latin-1, which is no UTF-8.
         {u"update Item set \"%1\" = cast(x'52e970' as text) where \"%1\" is not null"_s.arg(
             kNotes)}},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(u"AttributesValuesOnlyInTheFile"_s + QString::number(++number));
        runOnItemsFile(c.statements);
        platform::Error error;
        // The items were loaded before the statements ran, so only a new load brings memory in
        // line with the changed file.
        ASSERT_TRUE(inner->loadAllItemsFromDiskWithError(&error))
            << qPrintable(error.description());
        for (const std::shared_ptr<TVKItem> &item :
             inner->innerLibraryItemsHelper()->allItemsSet()) {
            // Guards the point of the test: a value in memory would be reason enough to ask, and
            // the question would prove nothing about the file.
            ASSERT_FALSE(item->valueForKey(c.uuid).isValid()) << "no value in memory";
        }
        returnCode.reset();
        presenter.sheets.clear();
        begin();
        rowNamed(c.row)->minusButton()->click();
        sheet->okButton()->click();
        QMessageBox *question = alertSheet(u"Delete an attribute that is in use?"_s);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->informativeText(), kValuesText);
        librarytest::clickButton(question, u"Cancel"_s);
        EXPECT_FALSE(returnCode.has_value());
        EXPECT_TRUE(columns().contains(c.uuid));

        sheet->okButton()->click();
        question = alertSheet(u"Delete an attribute that is in use?"_s);
        ASSERT_NE(question, nullptr);
        librarytest::clickButton(question, u"Yes"_s);
        ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
        EXPECT_EQ(returnCode, 0);
        EXPECT_FALSE(columns().contains(c.uuid));
        delete sheet;
    }
}

// A column that another program added to the Item table, here without a declared type, is no
// attribute: deleting attributes leaves it and its values as they were.
TEST_F(AttributesSheetTest, DeletingAnAttributeLeavesAColumnOfAnotherProgramAsItWas)
{
    open(u"AttributesForeignColumn"_s);
    runOnItemsFile({u"alter table Item add column note"_s,
                    u"update Item set note = 'kept ' || itemId where itemId <= 2"_s});
    // The statement above fills only ids 1 and 2, so the third text is NULL. The whole column is
    // kept for comparison after the commit.
    const QStringList notes = textColumn(u"note"_s);
    ASSERT_EQ(notes.mid(0, 3), (QStringList{u"kept 1"_s, u"kept 2"_s, u"NULL"_s}));
    begin();
    // Due can go without a question while Notes holds values. Deleted together they lead to a
    // single question, and one Yes covers both.
    rowNamed(u"Due"_s)->minusButton()->click();
    rowNamed(u"Notes"_s)->minusButton()->click();
    sheet->okButton()->click();
    QMessageBox *question = alertSheet(u"Delete an attribute that is in use?"_s);
    ASSERT_NE(question, nullptr);
    librarytest::clickButton(question, u"Yes"_s);
    ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
    EXPECT_EQ(returnCode, 0);
    EXPECT_TRUE(presenter.modalAlerts.empty()) << "no generic alert";
    EXPECT_FALSE(columns().contains(kDue));
    EXPECT_FALSE(columns().contains(kNotes));
    EXPECT_TRUE(columns().contains(kRating));
    // The foreign column has to keep its place after the attribute columns as well as its
    // contents, nulls included.
    EXPECT_EQ(columns().constLast(), u"note"_s);
    EXPECT_EQ(textColumn(u"note"_s), notes);
    // A stored integer would read as 7, so the ending .0 shows that the rating of the first item
    // has not been turned into one.
    EXPECT_EQ(textColumn(kRating).constFirst(), u"7.0"_s);
}

// With no type plug-in loaded a new row has no type to offer; an attribute typed "" could hold
// no value, so OK stays disabled (and Return does nothing) while such a row is there.
TEST_F(AttributesSheetTest, WithoutATypePlugInOkStaysDisabledWhileANewRowHasNoType)
{
    // Set before the sheet is built, since the rows take their types from it. The guard clears the
    // static switch even when an ASSERT leaves the test early.
    Row::setNoTypesForTesting(true);
    const auto types = qScopeGuard([] { Row::setNoTypesForTesting(false); });
    open(u"AttributesNoTypes"_s);
    const std::vector<Stored> before = stored();
    begin();
    EXPECT_TRUE(sheet->okButton()->isEnabled()) << "stored attributes keep their types";
    EXPECT_EQ(rowNamed(u"Rating"_s)->type(), kNumberType);

    rows().constLast()->plusButton()->click();
    Row *added = rows().constLast();
    EXPECT_EQ(added->popUpButton()->count(), 0);
    EXPECT_TRUE(added->type().isEmpty());
    EXPECT_EQ(added->popUpButton()->placeholderText(), u"No types available"_s);
    EXPECT_FALSE(sheet->okButton()->isEnabled());
    // An edit makes the sheet judge its rows again; OK must stay disabled although the name is now
    // fine.
    type(added, u"Pages"_s);
    EXPECT_FALSE(sheet->okButton()->isEnabled()) << "a name gives no type";
    librarytest::render(sheet, u"attributes-sheet-no-types"_s);
    sheet->ok(nullptr); // as Return would
    EXPECT_FALSE(returnCode.has_value());
    EXPECT_TRUE(presenter.sheets.empty());
    EXPECT_EQ(stored(), before);

    // Without the new row the stored attributes can be committed again.
    added->minusButton()->click();
    // Removing a row does not by itself bring OK back, as the placeholder test shows, so an edit
    // in another row is made before the button is checked.
    type(rowNamed(u"Due"_s), u"Deadline"_s);
    EXPECT_TRUE(sheet->okButton()->isEnabled());
    sheet->okButton()->click();
    EXPECT_EQ(returnCode, 0);
    for (const Stored &entry : stored()) {
        EXPECT_FALSE(entry.type.isEmpty()) << qPrintable(entry.name);
    }
    delete sheet;

    // The first attribute of an empty list, too.
    open(u"AttributesNoTypesNone"_s, {}, {});
    // This is the second sheet within one test, and the code 0 from the first would pass for its
    // result.
    returnCode.reset();
    begin();
    // rowViewControllers() includes the placeholder row, whereas rows() gives attribute rows only
    // and would be empty here.
    auto *placeholder = qobject_cast<TVKAttributesSheetAddNewAttributeRowViewController *>(
        sheet->rowViewControllers().constFirst());
    ASSERT_NE(placeholder, nullptr);
    // The placeholder is no attribute and needs no type, so an empty list can be confirmed.
    EXPECT_TRUE(sheet->okButton()->isEnabled());
    placeholder->plusButton()->click();
    EXPECT_FALSE(sheet->okButton()->isEnabled());
    sheet->ok(nullptr);
    EXPECT_FALSE(returnCode.has_value());
    EXPECT_TRUE(stored().empty());
}

// Types one bad name at a time, presses OK and follows the alert back to the row at fault. The
// same library serves every case, since a refused OK followed by Cancel must leave its file as it
// was.
TEST_F(AttributesSheetTest, NameChecksTellTheProblemAndFocusTheRowThatHasIt)
{
    open(u"AttributesNames"_s);
    const std::vector<Stored> before = stored();
    struct Case
    {
        const char *name;
        QString row;
        QString typed;
        QString message;
        // Counted in the sorted rows: Due 0, Missing 1, Notes 2, Rating 3. focusedText is the name
        // after trimming, so " notes " typed into Due is expected back as "notes".
        int focusedRow;
        QString focusedText;
    };
    // For a clash the focus goes to the first of the two rows, here Due at 0 and not Notes at 2.
    // For a reserved name the message spells the built-in title in its own case, whatever was
    // typed.
    const Case cases[] = {
        {"empty", u"Notes"_s, u""_s, u"Attribute names cannot be empty."_s, 2, u""_s},
        {"equal after trimming and ignoring case", u"Due"_s, u" notes "_s,
         u"Attribute names should be unique."_s, 0, u"notes"_s},
        {"a built-in title in another case", u"Rating"_s, u"date added"_s,
         u"Attribute names cannot be \u201cDate Added\u201d."_s, 3, u"date added"_s},
        {"a built-in title with blanks", u"Missing"_s, u" Name "_s,
         u"Attribute names cannot be \u201cName\u201d."_s, 1, u"Name"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        type(rowNamed(c.row), c.typed);
        // Only a name that is empty after trimming disables the button. Duplicates and reserved
        // names leave it enabled and are found when OK is pressed.
        EXPECT_EQ(sheet->okButton()->isEnabled(), !c.typed.trimmed().isEmpty());
        // Pressed also where the button is disabled, as Return would.
        sheet->ok(nullptr);
        QMessageBox *alert = alertSheet(c.message);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->informativeText(), u"Please fix this problem and try again."_s);
        librarytest::clickButton(alert, u"OK"_s);
        // The focus moves once the alert has closed, which may take a turn of the event loop.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return sheet->focusWidget() == rows().at(c.focusedRow)->textField(); }));
        EXPECT_EQ(rows().at(c.focusedRow)->name(), c.focusedText);
        EXPECT_FALSE(returnCode.has_value());
        EXPECT_EQ(stored(), before);
        sheet->cancel(nullptr);
        // Nothing was written, so Cancel ends with its own code; it is cleared for the next case.
        EXPECT_EQ(returnCode, 1);
        returnCode.reset();
        delete sheet;
    }
}

// Calls the naming rule directly, without a sheet: the plain name if it is free, otherwise the
// lowest free number from 2 upwards.
TEST_F(AttributesSheetTest, AppendedRowsAreNamedAfterTheFirstFreeNewAttributeName)
{
    using Observer = TVKAttributesSheetNotificationObserver;
    EXPECT_EQ(Observer::newAttributeNameBasedOnCurrentAttributeNames({}), u"New Attribute"_s);
    EXPECT_EQ(Observer::newAttributeNameBasedOnCurrentAttributeNames(
                  {u"new attribute"_s, u"New Attribute "_s}),
              u"New Attribute"_s)
        << "exact comparison";
    EXPECT_EQ(Observer::newAttributeNameBasedOnCurrentAttributeNames(
                  {u"New Attribute"_s, u"New Attribute 2"_s}),
              u"New Attribute 3"_s);
    // The gap is filled: with the plain name and 3 taken the result is 2, not 4.
    EXPECT_EQ(Observer::newAttributeNameBasedOnCurrentAttributeNames(
                  {u"New Attribute"_s, u"New Attribute 3"_s}),
              u"New Attribute 2"_s);
}

// A failure at any commit step leaves attributes.plist and the columns such that the library
// reloads with every listed attribute saved in a column; the next OK completes the change.
TEST_F(AttributesSheetTest, ACommitFailingAtAnyStepLeavesALibraryThatReloadsAndASecondOkSucceeds)
{
    using Step = TVKAttributesSheetWindowController::CommitStep;
    // For each listed attribute to have its column whatever fails, columns must be added before
    // the list names them and removed only after the list has dropped them.
    const std::pair<const char *, Step> steps[] = {{"adding the column", Step::AddColumns},
                                                   {"writing the list", Step::WriteAttributes},
                                                   {"removing the column", Step::RemoveColumns}};
    int number = 0;
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        open(u"AttributesFailure"_s + QString::number(++number));
        returnCode.reset();
        presenter.modalAlerts.clear();
        begin();
        // Deleting one attribute and adding another gives each of the three steps something to do.
        rowNamed(u"Due"_s)->minusButton()->click();
        rows().constLast()->plusButton()->click();
        // Taken before the first OK. The column checked after the second OK must carry this same
        // UUID, so the sheet has to keep the row's identity through a failed commit.
        const QString added = QLMUuid::canonicalString(rows().constLast()->uuid());
        TVKAttributesSheetWindowController::setCommitStepFailureForTesting(step);
        sheet->okButton()->click();
        EXPECT_FALSE(returnCode.has_value());
        EXPECT_EQ(presenter.modalAlerts.size(), 1u) << "the generic alert";
        for (const Stored &entry : stored()) {
            // Missing is listed without a column from the start, because its type has no plug-in,
            // so it is left out by the prefix of its type.
            if (entry.type.startsWith(u"com.quillmarsh"_s)) {
                EXPECT_TRUE(columns().contains(entry.uuid)) << qPrintable(entry.name);
            }
        }
        platform::Error error;
        EXPECT_TRUE(inner->loadAllItemsFromDiskWithError(&error))
            << qPrintable(error.description());
        // The values of an attribute that was not touched survive the failed commit and the
        // reload.
        EXPECT_EQ(valueOf(1, kNotes), QVariant(u"shared"_s));

        TVKAttributesSheetWindowController::setCommitStepFailureForTesting(std::nullopt);
        sheet->okButton()->click();
        EXPECT_EQ(returnCode, 0);
        QStringList names;
        for (const Stored &entry : stored()) {
            names.append(entry.name);
        }
        // Row order again: Due is gone and the new attribute comes last, listed once although the
        // commit ran twice.
        EXPECT_EQ(names, QStringList({u"Missing"_s, u"Notes"_s, u"Rating"_s, u"New Attribute"_s}));
        EXPECT_TRUE(columns().contains(added));
        EXPECT_FALSE(columns().contains(kDue));
        delete sheet;
    }
}

// A column that a read-only items database refuses is told with its cause, and the sheet keeps
// the new attribute for the next OK.
TEST_F(AttributesSheetTest, AColumnTheLibraryRefusesIsToldWithItsCause)
{
    open(u"AttributesReadOnly"_s);
    begin();
    rows().constLast()->plusButton()->click();
    const QString added = QLMUuid::canonicalString(rows().constLast()->uuid());
    {
        // Refuses the database but not property lists, so it is the new column that fails and not
        // the writing of the list. The block ends the refusal before OK is pressed again.
        librarytest::RefusingDisk disk(opened.folder, EACCES, /*databases=*/true,
                                       /*propertyLists=*/false);
        presenter.modalAlerts.clear();
        sheet->okButton()->click();
    }
    EXPECT_FALSE(returnCode.has_value());
    // An ASSERT, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_EQ(presenter.modalAlerts.front().messageText,
              u"The attributes of the library \u201CAttributesReadOnly\u201D could not be "
              u"changed."_s);
    EXPECT_EQ(presenter.modalAlerts.front().informativeText,
              u"The library cannot be written. Your edits stay in the sheet; press OK again once "
              u"the library can be written."_s);
    EXPECT_FALSE(columns().contains(added));
    // No edit in between: the row and its UUID are still in the sheet, and the same column is
    // created now.
    sheet->okButton()->click();
    EXPECT_EQ(returnCode, 0);
    EXPECT_TRUE(columns().contains(added));
    delete sheet;
}

// Compares the code that Cancel gives after a commit that failed before the list was written with
// the one after a commit that failed later.
TEST_F(AttributesSheetTest, CancelAfterAnOkThatWroteTheAttributesFileEndsAsOk)
{
    using Step = TVKAttributesSheetWindowController::CommitStep;
    // Before the file is written, Cancel changes nothing; after it, the library's attributes have
    // changed and the sheet must end as OK for the list and the pane to follow them.
    const std::pair<Step, int> cases[] = {{Step::WriteAttributes, 1}, {Step::RemoveColumns, 0}};
    int number = 0;
    for (const auto &[step, expected] : cases) {
        SCOPED_TRACE(expected);
        open(u"AttributesCancelAfterFailure"_s + QString::number(++number));
        returnCode.reset();
        begin();
        // Due holds no values, so OK goes on to the commit without a question, and its column
        // gives the last step something to remove.
        rowNamed(u"Due"_s)->minusButton()->click();
        TVKAttributesSheetWindowController::setCommitStepFailureForTesting(step);
        sheet->okButton()->click();
        // The failure is meant for that one OK; Cancel runs with none armed.
        TVKAttributesSheetWindowController::setCommitStepFailureForTesting(std::nullopt);
        EXPECT_FALSE(returnCode.has_value());
        sheet->cancelButton()->click();
        EXPECT_EQ(returnCode, expected);
        delete sheet;
    }
}

TEST_F(AttributesSheetTest, AnUnreadableAttributesFileShowsNoRowsAndOkChangesNothing)
{
    open(u"AttributesUnreadable"_s);
    const QString file = opened.folder + u"/attributes.plist"_s;
    // A valid property list with a dictionary where an array is expected. It can be parsed, but it
    // is no list of attributes.
    ASSERT_TRUE(platform::PropertyList::writeFile(file, QVariantMap{{u"not"_s, u"an array"_s}}));
    const QByteArray contents = innerlibrarytest::contentsOf(file);
    begin();
    // Not even the placeholder is shown, which keeps an unreadable list apart from an empty one.
    // Confirming it as empty would drop each attribute column together with its values.
    EXPECT_TRUE(sheet->rowViewControllers().isEmpty());
    EXPECT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_FALSE(sheet->okButton()->isEnabled());
    sheet->ok(nullptr);
    EXPECT_FALSE(returnCode.has_value());
    EXPECT_EQ(innerlibrarytest::contentsOf(file), contents);
    // The three columns are those of Due, Notes and Rating; Missing has none in the fixture
    // library.
    EXPECT_EQ(columns().size(), ItemsFile::kFixedColumnCount + 3) << "no column removed";
}

// Takes an empty list from the placeholder to two attributes and back again, following OK, the
// plus button, the focus and the height of the sheet on the way.
TEST_F(AttributesSheetTest, APlaceholderRowStandsForAnEmptyListAndAddsTheFirstAttribute)
{
    open(u"AttributesNone"_s, {}, {});
    {
        // Alone, without a window to end on, its buttons do nothing.
        TVKAttributesSheetWindowController alone(inner);
        alone.cancelButton()->click();
        alone.okButton()->click();
        EXPECT_TRUE(backups().size() == 1);
    }
    begin();
    ASSERT_EQ(sheet->rowViewControllers().size(), 1);
    auto *placeholder = qobject_cast<TVKAttributesSheetAddNewAttributeRowViewController *>(
        sheet->rowViewControllers().constFirst());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(sheet->okButton()->isEnabled());
    librarytest::render(sheet, u"attributes-sheet-placeholder"_s);

    const int height = sheet->height();
    // The placeholder gives way to the first real row, which takes the focus so that its name can
    // be typed over at once.
    placeholder->plusButton()->click();
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().constFirst()->name(), u"New Attribute"_s);
    EXPECT_TRUE(rows().constFirst()->popUpButton()->isEnabled());
    EXPECT_EQ(sheet->focusWidget(), rows().constFirst()->textField());
    rows().constFirst()->plusButton()->click();
    EXPECT_EQ(rowNames(), QStringList({u"New Attribute"_s, u"New Attribute 2"_s}));
    EXPECT_GT(sheet->height(), height) << "the sheet grows with its rows";
    // Two blanks trim to an empty name, which disables OK just as an empty field does.
    type(rows().constLast(), u"  "_s);
    EXPECT_FALSE(sheet->okButton()->isEnabled());
    // Removing the row with the only empty name leaves OK as it was until the next edit.
    rows().constLast()->minusButton()->click();
    EXPECT_FALSE(sheet->okButton()->isEnabled());
    // The remaining row is the last one again and gets the plus button back.
    EXPECT_TRUE(rows().constFirst()->plusButton()->isVisible());
    rows().constFirst()->minusButton()->click();
    ASSERT_EQ(sheet->rowViewControllers().size(), 1);
    EXPECT_NE(qobject_cast<TVKAttributesSheetAddNewAttributeRowViewController *>(
                  sheet->rowViewControllers().constFirst()),
              nullptr);

    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(returnCode, 1) << "Escape cancels";
}

// The whole sheet works without a mouse: Tab goes from each row's name field to its type pop-up
// (where the type can still change), its − and, on the last row, its +, then to Cancel and OK and
// round again; Shift+Tab the other way. The placeholder row's + is reached too, and a focused
// button takes Space.
TEST_F(AttributesSheetTest, TabReachesEveryControlOfTheSheet)
{
    open(u"AttributesTab"_s);
    begin();
    ASSERT_EQ(rows().size(), 4);
    rows().constLast()->plusButton()->click();
    ASSERT_EQ(rows().size(), 5);
    // The expected order is built from the controls as they are now, so a disabled pop-up, which
    // Tab skips, is left out.
    QList<QWidget *> loop;
    for (Row *row : rows()) {
        loop << row->textField();
        if (row->popUpButton()->isEnabled()) {
            loop << row->popUpButton();
        }
        loop << row->minusButton();
    }
    loop << rows().constLast()->plusButton() << sheet->cancelButton() << sheet->okButton();
    // Five rows with a name field and a minus button each make 10, then the new row's pop-up, the
    // one plus button, and Cancel and OK: 14 stops.
    ASSERT_EQ(loop.size(), 5 * 2 + 1 + 1 + 2) << "only the new row's pop-up can change";
    // Asked again for each key, since the key has to go to the control that the previous one moved
    // to.
    const auto focused = [this] { return sheet->focusWidget(); };
    rows().constFirst()->textField()->setFocus(Qt::OtherFocusReason);
    for (qsizetype step = 1; step <= loop.size(); ++step) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        // After 14 steps the index is 14 % 14 = 0, so the last Tab has to wrap round to the first
        // name field.
        EXPECT_EQ(focused(), loop.at(step % loop.size())) << "Tab " << step;
    }
    for (qsizetype step = 1; step <= loop.size(); ++step) {
        QTest::keyClick(focused(), Qt::Key_Backtab);
        // Starts from the first field, where the Tab loop ended: step 1 gives 13 % 14, the OK
        // button, and step 14 gives 0, the first field again.
        EXPECT_EQ(focused(), loop.at((loop.size() - step) % loop.size())) << "Shift+Tab " << step;
    }

    // − by the keyboard, down to the placeholder row, whose + is in the loop.
    while (!rows().isEmpty()) {
        // Works from the bottom up. Once the last attribute row is removed the placeholder takes
        // its place, rows() is empty and the loop ends.
        rows().constLast()->minusButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused(), Qt::Key_Space);
    }
    auto *placeholder = qobject_cast<TVKAttributesSheetAddNewAttributeRowViewController *>(
        sheet->rowViewControllers().value(0));
    ASSERT_NE(placeholder, nullptr);
    // With the placeholder the round has three stops: its plus button, Cancel and OK. Starting at
    // OK tests the wrap to the first of them.
    sheet->okButton()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), placeholder->plusButton());
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), sheet->cancelButton());
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_EQ(rows().size(), 1) << "Space on the placeholder's + adds an attribute";
    // The focus moves on to the new row's name field, so typing can continue without a mouse.
    EXPECT_EQ(focused(), rows().constFirst()->textField());
}

} // namespace
