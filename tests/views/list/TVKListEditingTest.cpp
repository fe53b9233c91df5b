/*
 * Opens real libraries with three known items and edits their list cells through simulated key
 * presses and clicks. The fixture opens the library first and then builds EditedList over it, so
 * the list reads the library's live shown items and must be destroyed before the library. A
 * typical test opens an editor with F2, retypes its text, ends it with a key and then compares the
 * item, the undo manager, the reload counters and the captured alerts or beeps. Two tests drop
 * that list and drive the one in the library window, because focus, Return handling and closing
 * belong to the window. The last test sets two libraries side by side to check that their undo
 * notifications stay apart.
 */
#include "InnerLibraryTestSupport.h"

#include "companion/TVKItemKeys.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "platform/UndoManager.h"
#include "storage/AlertCustom.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKAppLevelTypeHelper.h"
#include "views/list/TVKListCellEditor.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListExtraDelegate.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListTableViewEditingNotificationObserver.h"
#include "views/list/TVKListUndoNotificationObserver.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

// Editing the item list in place: the table, its column set, data source and delegates as the
// list controller assembles them, over the shown items of a real library, with the list's two
// editing observers.

namespace {

const QString kTextType = u"com.quillmarsh.Tamsel.type.builtin.text"_s;
const QString kNumberType = u"com.quillmarsh.Tamsel.type.builtin.number"_s;
// Each of these identifiers is used in several places that must agree: the attributes file entry,
// the key of an item's value and the column identifier of the list. Except for kMissing, it is
// also the name of a database column.
const QString kNotes = u"5C0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F50"_s; // text "Notes"
const QString kRating = u"5C0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F51"_s; // number "Rating"
const QString kMissing = u"5C0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F52"_s; // a type no plug-in has
const QString kDue = u"5C0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F53"_s; // date "Due"
const QString kDateType = u"com.quillmarsh.Tamsel.type.builtin.date"_s;

// The Library row: every item, in the order given.
class LibraryRow final : public TVKGeneralSidebarItemProtocol
{
public:
    // Ignores the dictionary and the controller and hands back the list as it came. Together with
    // the empty sort descriptor list passed below, this keeps row 0 for item 1, row 1 for item 2
    // and row 2 for item 3, which the tests rely on when they name rows by number.
    std::optional<Items> filterAllItems(const Items &allItems, const ItemsDictionary &,
                                        TVKInnerLibraryControllerInterface *) override
    {
        return allItems;
    }
};

// The date is a constant in UTC, so items do not vary with the clock or the time zone of the
// machine. The file name is derived from the name: Alpha gets Alpha.pdf in /docs.
std::shared_ptr<TVKItem> makeItem(quint64 itemId, const QString &name, const QVariantMap &values)
{
    const QDateTime date(QDate(2024, 1, 1), QTime(12, 0), QTimeZone::utc());
    return std::make_shared<TVKItem>(
        itemId, name, date, true,
        TVKFileSystemAttributes(date, QDateTime(), u"pdf"_s, name + u".pdf"_s, u"/docs"_s, 42),
        values);
}

// A library holding Alpha (1), Beta (2) and Gamma (3), with a text, a number and an unavailable
// attribute, shown in id order.
librarytest::OpenedLibrary openLibraryWithItems(const QString &name)
{
    librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(name);
    TVKInnerLibraryViewController *inner = innerOf(opened.controller.get());
    EXPECT_NE(inner, nullptr);
    // Checked by hand because gtest's ASSERT macros return without a value and so cannot be used
    // in a function that returns one. The caller gets the library as it is and has to check the
    // inner controller itself.
    if (!inner) {
        return opened;
    }
    const auto entry = [](const QString &uuid, const QString &type, const QString &title) {
        return QVariantMap{{u"uuid"_s, uuid}, {u"type"_s, type}, {u"name"_s, title}};
    };
    // All four attributes are declared here, but kMissing gets a type that is not available. Its
    // identifier, com.example.type.missing, comes back word for word in the warning that a later
    // test expects.
    EXPECT_TRUE(platform::PropertyList::writeFile(
        opened.folder + u"/attributes.plist"_s,
        QVariantList{entry(kNotes, kTextType, u"Notes"_s), entry(kRating, kNumberType, u"Rating"_s),
                     entry(kMissing, u"com.example.type.missing"_s, u"Missing"_s),
                     entry(kDue, kDateType, u"Due"_s)}));
    using ItemsFile = TVKInnerLibrarySQLiteItemsFileWeakHelper;
    // Only the three attributes with a usable type get a database column. The columns are added
    // before the file is opened for replacing items, since that call names the same three.
    for (const QString &uuid : {kNotes, kRating, kDue}) {
        EXPECT_TRUE(ItemsFile(inner).addNewBlobColumnWithName(uuid, nullptr));
    }
    ItemsFile file(inner);
    // The two lists run in parallel: the type at a position belongs to the attribute at the same
    // position, so an attribute added to one needs its type at the same place in the other.
    EXPECT_TRUE(file.openForReplacingItemsUsingAttributeUuidStrings(
        {kNotes, kRating, kDue}, {kTextType, kNumberType, kDateType}, nullptr));
    // The values are spread so that both filled and empty cells exist: Alpha has only notes, Beta
    // has no attribute value at all, and Gamma has a rating of 7 and a due date of 9 March 2024.
    // Tests that need an empty cell to start from use Beta, in row 1.
    const std::vector<std::shared_ptr<TVKItem>> items{
        makeItem(1, u"Alpha"_s, {{kNotes, u"first"_s}}), makeItem(2, u"Beta"_s, {}),
        makeItem(
            3, u"Gamma"_s,
            {{kRating, 7.0}, {kDue, QDateTime(QDate(2024, 3, 9), QTime(0, 0), QTimeZone::utc())}})};
    // The items reach the list by way of the disk: they are written, the file is closed, the
    // library loads them back, and the filter call then fills the shown items. Without that last
    // step there would be no rows for the tests to edit.
    EXPECT_TRUE(file.replaceItems(items, nullptr));
    EXPECT_TRUE(file.closeAfterReplacingItems());
    platform::Error error;
    EXPECT_TRUE(inner->loadAllItemsFromDiskWithError(&error));
    LibraryRow row;
    inner->innerLibraryItemsHelper()->filterAndSortForItem(&row, {});
    return opened;
}

// The list's pieces over the shown items of `inner`, with the two observers, standing in for the
// list controller.
class EditedList final : public TVKListViewControllerInterface
{
public:
    explicit EditedList(TVKInnerLibraryViewController *inner) : m_inner(inner)
    {
        // The column set belongs to the table and is only borrowed here. The data source is built
        // on the same set, so model columns and table columns share one numbering.
        columns = table.columns();
        // The data source gets a function instead of a list, so it asks the library for its
        // current shown items at each call. A filter or sort made in the library is therefore
        // visible to the data source before the table has been reloaded, which the failed commit
        // test makes use of.
        dataSource = new TVKListDataSource(
            columns,
            [inner]() -> const TVKListDataSource::Items * {
                TVKInnerLibraryItemsHelper *helper = inner->innerLibraryItemsHelper();
                return helper ? &helper->filteredAndSortedItemsPossiblySearchFiltered() : nullptr;
            },
            &table);
        table.setModel(dataSource);
        // The delegate reaches the library through this controller, so it is connected before any
        // column is given the delegate.
        table.listExtraDelegate()->setListViewController(this);
        // The name and file name columns are appended without a delegate of their own, while the
        // attribute columns below share the table's extra delegate. The function shown() depends
        // on this difference.
        columns->appendColumn({.identifier = TVKItemKeys::name, .title = u"Name"_s, .width = 150});
        columns->appendColumn({.identifier = TVKItemKeys::lastResolvedFileName,
                               .title = u"File Name"_s,
                               .width = 150});
        for (const auto &[uuid, title] :
             {std::pair{kNotes, u"Notes"_s}, std::pair{kRating, u"Rating"_s},
              std::pair{kMissing, u"Missing"_s}, std::pair{kDue, u"Due"_s}}) {
            columns->appendColumn(
                {.identifier = uuid, .title = title, .delegate = table.listExtraDelegate()});
        }
        // Created once the table, its model and its columns are in place, because both observers
        // receive this controller, whose methods use the table and the data source.
        editing = std::make_unique<TVKListTableViewEditingNotificationObserver>(this);
        undo = std::make_unique<TVKListUndoNotificationObserver>(this);
        table.resize(800, 300);
        // The table has to be really on screen: openEditor() accepts only visible editors, and a
        // child widget is not visible while its parent is hidden.
        table.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }

    QWidget *view() const override { return const_cast<TVKListTableView *>(&table); }
    // The table is a direct member and so is const inside a const method, while the interface asks
    // for a pointer through which it can be changed.
    QTableView *tableView() const override { return const_cast<TVKListTableView *>(&table); }
    TVKInnerLibraryViewController *innerLibraryViewController() const override { return m_inner; }
    quint64 numberOfRowsInTableView() const override { return quint64(dataSource->rowCount()); }
    QList<quint64> selectedTableViewRowIndexes() const override
    {
        QList<quint64> rows;
        for (int row : table.selectedRows()) {
            rows.append(quint64(row));
        }
        return rows;
    }
    void selectTableViewRowIndexes(const QList<quint64> &rowIndexes) override
    {
        // Each select() call below adds a row to what is already selected, so the old selection is
        // cleared first. For {0, 1, 2} the result is three selected rows. The current cell is not
        // moved by any of this, as selection and current index are separate in Qt.
        table.clearSelection();
        for (quint64 row : rowIndexes) {
            table.selectionModel()->select(dataSource->index(int(row), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    QList<TVKSortDescriptor> sortDescriptors() const override { return columns->sortDescriptors(); }
    void setTableColumnLayoutWithPropertyListRepresentation(const QVariant &) override { }
    void setSortDescriptorsWithPropertyListRepresentation(const QVariant &) override { }
    QVariant propertyListRepresentationOfTableColumnLayout() const override { return {}; }
    QVariant propertyListRepresentationOfSortDescriptors() const override { return {}; }
    void reloadTableView() override
    {
        // Full reloads and reloads in place are counted apart, so a test can tell which kind an
        // action caused as well as how many.
        ++reloads;
        dataSource->reloadTableView();
    }
    void reloadTableViewPreservingSelection() override
    {
        ++inPlaceReloads;
        dataSource->reloadTableViewPreservingSelection();
    }
    void refreshTableColumnsWithRespectToCustomAttributes() override { }
    void postRequestingItemDeletionNotification() override { }
    void scrollTableViewToTop() override { }
    void showIfHiddenExistenceStatusColumn() override { }
    void hideIfShownExistenceStatusColumn() override { }

    QModelIndex cell(int row, const QString &identifier) const
    {
        // The index of a column in the column set is also its column in the model, so one lookup
        // is enough.
        return dataSource->index(row, columns->indexOfIdentifier(identifier));
    }
    // Gives the text a user would read in the cell. The name comes from the model's display data,
    // and the other columns are asked of the extra delegate, which formats the value by its type,
    // as in 1234.5 being shown as 1,234.5.
    QString shown(int row, const QString &identifier) const
    {
        const QModelIndex index = cell(row, identifier);
        QStyleOptionViewItem option;
        option.initFrom(&table);
        return identifier == TVKItemKeys::name ? index.data().toString()
                                               : table.listExtraDelegate()->textForCell(index);
    }
    // Opens the editor of a cell, as F2 does on the current cell.
    TVKListCellEditor *beginEditing(int row, const QString &identifier)
    {
        // The selection stays as it is.
        table.selectionModel()->setCurrentIndex(cell(row, identifier),
                                                QItemSelectionModel::NoUpdate);
        table.setFocus();
        // QTest delivers the key before it returns, so the editor can be looked up right away. The
        // result is null when the cell offers no editor, and callers check for that.
        QTest::keyClick(&table, Qt::Key_F2);
        return openEditor();
    }
    // The editor being shown, null when none is.
    TVKListCellEditor *openEditor() const
    {
        // Editors are direct children of the viewport. One that was closed can remain there for a
        // while, since Qt hides it and deletes it later, so being found is not enough and
        // visibility decides.
        for (TVKListCellEditor *editor : table.viewport()->findChildren<TVKListCellEditor *>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            if (editor->isVisible()) {
                return editor;
            }
        }
        return nullptr;
    }
    // Replaces the editor's text as the user types it.
    static void retype(TVKListCellEditor *editor, const QString &text)
    {
        // With everything selected, the first typed character replaces the old text. An empty text
        // sends no characters at all, so a Backspace has to remove the selection instead.
        editor->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(editor, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(editor, text);
        }
    }
    // Ends the edit with `key` and waits until the editor is gone.
    bool endEditing(TVKListCellEditor *editor, Qt::Key key = Qt::Key_Return)
    {
        // The editor may be deleted while this waits, so it is watched through a QPointer, which
        // turns null at that moment. Gone means either deleted or hidden. A refused text keeps its
        // editor open, so this is meant for edits that are expected to end.
        QPointer<TVKListCellEditor> guard(editor);
        QTest::keyClick(editor, key);
        return testsupport::waitUntil([&] { return !guard || !guard->isVisible(); });
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // two observers go before the table they work with.
    TVKListTableView table;
    TVKListTableColumnSet *columns = nullptr;
    TVKListDataSource *dataSource = nullptr;
    std::unique_ptr<TVKListTableViewEditingNotificationObserver> editing;
    std::unique_ptr<TVKListUndoNotificationObserver> undo;
    int reloads = 0;
    int inPlaceReloads = 0;

private:
    // Borrowed from the library's controller, which must outlive this list.
    TVKInnerLibraryViewController *m_inner;
};

class TVKListEditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the library and the list exist. The expected texts are in American English
        // form, such as 1,234.5 for a number and 12/31/2024 for a date, and would differ under
        // another locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_opened = openLibraryWithItems(u"Editing"_s);
        m_inner = innerOf(m_opened.controller.get());
        ASSERT_NE(m_inner, nullptr);
        // A fatal failure here keeps gtest from running the test body, so the tests can use
        // m_inner and m_list without checking them again.
        ASSERT_EQ(items().size(), 3u);
        m_list = std::make_unique<EditedList>(m_inner);
    }
    void TearDown() override
    {
        // The list holds a plain pointer into the library, so it goes first, while m_opened still
        // keeps the library alive.
        m_list.reset();
        QLocale::setDefault(QLocale::c());
    }

    // The shown items in row order. A search filter shortens this list, whereas item() below looks
    // in the dictionary of all items by id and still finds an item that the filter hides.
    const TVKInnerLibraryItemsHelper::Items &items() const
    {
        return m_inner->innerLibraryItemsHelper()->filteredAndSortedItemsPossiblySearchFiltered();
    }
    std::shared_ptr<TVKItem> item(quint64 itemId) const
    {
        return m_inner->innerLibraryItemsHelper()->allItemsDictionary().value(itemId);
    }
    platform::UndoManager *undoManager() const { return m_inner->undoManager(); }

    // Declared before the library so that the captured alerts and beeps and the shortened delays
    // last until after it has been destroyed.
    librarytest::SheetPresenter m_presenter;
    librarytest::ShortDelays m_delays;
    librarytest::OpenedLibrary m_opened;
    // Valid only as long as the controller in m_opened is the same one. A test that closes and
    // reopens the library has to fetch it again.
    TVKInnerLibraryViewController *m_inner = nullptr;
    std::unique_ptr<EditedList> m_list;
};

} // namespace

TEST_F(TVKListEditingTest, ARenameIsOneUndoStepAndUndoShowsTheFormerNameInTheSameRow)
{
    // Row 1 is Beta, whose id is 2, so the value is read back below through item(2). The row is
    // selected to see later that undo keeps the selection.
    m_list->selectTableViewRowIndexes({1});
    TVKListCellEditor *editor = m_list->beginEditing(1, TVKItemKeys::name);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), u"Beta"_s);
    // An open editor does not yet count as a started edit. Only typing starts it, and a commit
    // depends on that.
    EXPECT_FALSE(m_list->editing->editingStarted(editor));
    EditedList::retype(editor, u"Bravo"_s);
    EXPECT_TRUE(m_list->editing->editingStarted(editor));
    ASSERT_TRUE(m_list->endEditing(editor));

    EXPECT_EQ(item(2)->name(), u"Bravo"_s);
    EXPECT_EQ(m_list->shown(1, TVKItemKeys::name), u"Bravo"_s);
    EXPECT_EQ(m_list->reloads + m_list->inPlaceReloads, 0) << "a commit does not reload";
    ASSERT_TRUE(undoManager()->canUndo());
    EXPECT_EQ(undoManager()->undoActionName(), u"\u201CName\u201D Change"_s);

    undoManager()->undo();
    // If the commit had registered more than one step, a single undo would leave something to undo
    // here.
    EXPECT_FALSE(undoManager()->canUndo()) << "one step";
    EXPECT_EQ(item(2)->name(), u"Beta"_s);
    // The undo observer answers with a reload in place, not a full one. The row selected before
    // the edit is still selected afterwards.
    EXPECT_EQ(m_list->inPlaceReloads, 1);
    EXPECT_EQ(m_list->reloads, 0);
    EXPECT_EQ(m_list->shown(1, TVKItemKeys::name), u"Beta"_s);
    EXPECT_EQ(m_list->selectedTableViewRowIndexes(), (QList<quint64>{1}));

    undoManager()->redo();
    // The counter runs on from the undo: one reload for undo and one for redo make 2.
    EXPECT_EQ(m_list->inPlaceReloads, 2);
    EXPECT_EQ(m_list->shown(1, TVKItemKeys::name), u"Bravo"_s);
    EXPECT_TRUE(m_presenter.modalAlerts.empty());
}

TEST_F(TVKListEditingTest, EditsThatChangeNothingLeaveNoUndoStep)
{
    struct Case
    {
        const char *name;
        std::optional<QString> typed; // none: no typing
        Qt::Key end;
    };
    // The cases run one after another on the same library, so each relies on the one before having
    // left Beta unchanged. The three cover an edit never started, one whose value equals the old
    // one, and one that is cancelled.
    const Case cases[] = {
        {"left with Return without typing", std::nullopt, Qt::Key_Return},
        {"the same name typed again", u"Beta"_s, Qt::Key_Return},
        {"typed, then Escape", u"Other"_s, Qt::Key_Escape},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVKListCellEditor *editor = m_list->beginEditing(1, TVKItemKeys::name);
        ASSERT_NE(editor, nullptr);
        if (c.typed) {
            EditedList::retype(editor, *c.typed);
        }
        ASSERT_TRUE(m_list->endEditing(editor, c.end));
        EXPECT_EQ(item(2)->name(), u"Beta"_s);
        EXPECT_FALSE(undoManager()->canUndo());
        // The item must not be marked as modified either, which a check of the name alone would
        // not show.
        EXPECT_FALSE(item(2)->modified());
    }
}

// F2 and Return in a column that is not edited in place edit the row's name.
TEST_F(TVKListEditingTest, KeysInAColumnThatIsNotEditedEditTheName)
{
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_F2 ? "F2" : "Return");
        // The current cell is in the file name column, yet the editor is expected over the name
        // cell of the same row.
        m_list->table.setCurrentIndex(m_list->cell(1, TVKItemKeys::lastResolvedFileName));
        m_list->table.setFocus();
        QTest::keyClick(&m_list->table, key);
        TVKListCellEditor *editor = m_list->openEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->index(), QPersistentModelIndex(m_list->cell(1, TVKItemKeys::name)));
        EXPECT_EQ(editor->text(), u"Beta"_s);
        // Escape leaves the name as it was, so the pass with the second key finds Beta again.
        ASSERT_TRUE(m_list->endEditing(editor, Qt::Key_Escape));
    }
    // Without a shown name column nothing is edited.
    m_list->table.setColumnHidden(m_list->columns->indexOfIdentifier(TVKItemKeys::name), true);
    // The current cell is set again because editing the name may have moved it out of the file
    // name column.
    m_list->table.setCurrentIndex(m_list->cell(1, TVKItemKeys::lastResolvedFileName));
    QTest::keyClick(&m_list->table, Qt::Key_F2);
    EXPECT_EQ(m_list->openEditor(), nullptr);
}

// An edit that fails (its row is gone from the shown items) ends there: the next edit that the
// user leaves without typing commits nothing, not even a text that reads back as another value.
TEST_F(TVKListEditingTest, AFailedCommitLeavesNoEditBehind)
{
    testsupport::LogCapture log;
    TVKListCellEditor *editor = m_list->beginEditing(2, TVKItemKeys::name);
    ASSERT_NE(editor, nullptr);
    EditedList::retype(editor, u"Omega"_s);
    // The library narrows its shown items before the list reloads.
    m_inner->innerLibraryItemsHelper()->applySearchFilterString(u"Alpha"_s);
    // The table still has three rows, while the library now shows only Alpha. The commit for row 2
    // therefore finds a list of length 1, which is the (2/1) in the log line below.
    ASSERT_TRUE(m_list->endEditing(editor));
    EXPECT_TRUE(log.contains(u"Warning: Row out of bounds (2/1). Should never happen."_s));
    // The user sees one generic alert, and the typed name is dropped: Gamma keeps its name in the
    // dictionary of all items.
    ASSERT_EQ(m_presenter.modalAlerts.size(), 1u);
    EXPECT_EQ(m_presenter.modalAlerts[0].messageText, AlertCustom::genericMessageText());
    EXPECT_EQ(item(3)->name(), u"Gamma"_s);

    // An empty search shows all three items again, and the reload brings the table back in step
    // with them.
    m_inner->innerLibraryItemsHelper()->applySearchFilterString(QString());
    m_list->reloadTableView();
    // A date with a time of day shows its day: read back, the text is another value.
    const QDateTime evening(QDate(2024, 5, 6), QTime(23, 30), QTimeZone::utc());
    // The value is set straight on item 1 and not through the cell, because the date editor shows
    // only the day and could not enter 23:30.
    m_inner->innerLibraryItemsHelper()
        ->recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(evening, {1},
                                                                                 kDue);
    // Setting the date has itself recorded an undo step. It is cleared so that canUndo() below
    // speaks only about the edit.
    undoManager()->removeAllActions();
    editor = m_list->beginEditing(0, kDue);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(m_list->editing->editingStarted(editor));
    ASSERT_TRUE(m_list->endEditing(editor));

    // The 23:30 is the proof: a commit of the shown text, which holds just the day, would have
    // lost it. The alert count stays at the one from the first edit.
    EXPECT_EQ(item(1)->valueForKey(kDue), QVariant(evening));
    EXPECT_FALSE(undoManager()->canUndo());
    EXPECT_EQ(m_presenter.modalAlerts.size(), 1u);
}

TEST_F(TVKListEditingTest, ACommitGoesToTheItemTheRowShowedWhenEditingBegan)
{
    TVKListCellEditor *editor = m_list->beginEditing(0, TVKItemKeys::name);
    ASSERT_NE(editor, nullptr);
    EditedList::retype(editor, u"Alpha 2"_s);
    // A reload in place while the user types puts Gamma in row 0.
    m_inner->innerLibraryItemsHelper()->sortExistingFilteredItems(
        {TVKSortDescriptor{TVKItemKeys::name, false, TVKSortComparison::LocalizedStandard}});
    // Sorting by name in descending order gives Gamma, Beta, Alpha, so Alpha moves from row 0 to
    // row 2 while its editor stays open. A commit that went by the row number alone would now
    // rename Gamma.
    m_list->reloadTableViewPreservingSelection();
    ASSERT_EQ(m_list->shown(0, TVKItemKeys::name), u"Gamma"_s);
    EXPECT_EQ(editor->text(), u"Alpha 2"_s) << "the typed text stays";
    ASSERT_TRUE(m_list->endEditing(editor));

    EXPECT_EQ(item(1)->name(), u"Alpha 2"_s);
    EXPECT_EQ(item(3)->name(), u"Gamma"_s);
    EXPECT_EQ(undoManager()->undoActionName(), u"\u201CName\u201D Change"_s);
}

TEST_F(TVKListEditingTest, AttributeCellsShowAndSetTheValueOfTheirRowsItemOnly)
{
    EXPECT_EQ(m_list->shown(0, kNotes), u"first"_s);
    EXPECT_EQ(m_list->shown(2, kRating), u"7"_s);
    EXPECT_EQ(
        TVKAppLevelTypeHelper::sharedInstance()->cachedTypeIdentifierForAttributeUuid(kRating),
        kNumberType);

    // Whatever else is selected, the edited cell's row alone changes.
    m_list->selectTableViewRowIndexes({0, 1, 2});
    // beginEditing() moves the current cell without touching the selection, so all three rows are
    // still selected while one cell is edited.
    TVKListCellEditor *editor = m_list->beginEditing(1, kRating);
    ASSERT_NE(editor, nullptr);
    // Numbers are edited right-aligned. The mask removes the vertical part of the alignment, which
    // does not matter here.
    EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The comma is the English group separator, so this text is read as 1234.5 and shown again
    // with the comma after the commit.
    EditedList::retype(editor, u"1,234.5"_s);
    // For a person to look at: the cells of the three types, one of them being edited.
    EXPECT_TRUE(
        m_list->table.grab().save(testsupport::outputFolder() + u"/item-list-editing.png"_s));
    ASSERT_TRUE(m_list->endEditing(editor));
    EXPECT_EQ(item(2)->valueForKey(kRating), QVariant(1234.5));
    // Alpha had no rating and must still have none, and Gamma keeps its 7, although both rows are
    // selected.
    EXPECT_FALSE(item(1)->valueForKey(kRating).isValid());
    EXPECT_EQ(item(3)->valueForKey(kRating), QVariant(7.0));
    EXPECT_EQ(m_list->shown(1, kRating), u"1,234.5"_s);
    EXPECT_EQ(m_list->selectedTableViewRowIndexes(), (QList<quint64>{0, 1, 2}));
    EXPECT_EQ(undoManager()->undoActionName(), u"\u201CRating\u201D Change"_s);

    // A refused number keeps the editor open with its text; leaving it commits nothing.
    editor = m_list->beginEditing(2, kRating);
    ASSERT_NE(editor, nullptr);
    EditedList::retype(editor, u"seven"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // Gives a queued closing of the editor the chance to happen, so that finding the editor open
    // afterwards means it was really kept.
    QCoreApplication::processEvents();
    ASSERT_EQ(m_list->openEditor(), editor);
    EXPECT_EQ(editor->text(), u"seven"_s);
    ASSERT_TRUE(m_list->endEditing(editor, Qt::Key_Escape));
    EXPECT_EQ(item(3)->valueForKey(kRating), QVariant(7.0));

    // An emptied cell removes the value.
    editor = m_list->beginEditing(0, kNotes);
    ASSERT_NE(editor, nullptr);
    EditedList::retype(editor, QString());
    ASSERT_TRUE(m_list->endEditing(editor));
    // An invalid QVariant means that the item has no value for the key, which is different from
    // holding an empty text.
    EXPECT_FALSE(item(1)->valueForKey(kNotes).isValid());
    EXPECT_EQ(undoManager()->undoActionName(), u"\u201CNotes\u201D Change"_s);
    // One undo takes back only the last change, the removed note.
    undoManager()->undo();
    EXPECT_EQ(m_list->shown(0, kNotes), u"first"_s);
}

// A text the column cannot read keeps the editor open on Return and on Tab, and a message just
// below the cell says why, in the type's own words, until the text is edited again.
TEST_F(TVKListEditingTest, ARefusedTextSaysWhyByTheCell)
{
    // A comma alone does not make a number wrong: 1,234.5 is accepted elsewhere because three
    // digits follow the comma, while 1,5 is refused. The dates are read month first, so 31 and 15
    // both fail as months.
    const struct
    {
        const char *name;
        QString identifier;
        QString typed;
        Qt::Key key;
        QString message;
    } cases[] = {
        {"letters in a number, Return", kRating, u"abc"_s, Qt::Key_Return,
         u"\u201Cabc\u201D is not a number."_s},
        {"a decimal comma in an English number, Tab", kRating, u"1,5"_s, Qt::Key_Tab,
         u"\u201C1,5\u201D is not a number."_s},
        // The form a date takes is said, in the user's locale.
        {"a day that does not exist, Shift+Tab", kDue, u"31/02/2026"_s, Qt::Key_Backtab,
         u"\u201C31/02/2026\u201D is not a date. Type it like 12/31/2024 (month, day, year)."_s},
        {"the day before the month, Return", kDue, u"15/03/2026"_s, Qt::Key_Return,
         u"\u201C15/03/2026\u201D is not a date. Type it like 12/31/2024 (month, day, year)."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Beta has neither a rating nor a due date, so each case starts from an empty cell, and
        // the checks after the loop can show that nothing was stored.
        TVKListCellEditor *editor = m_list->beginEditing(1, c.identifier);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->refusalMessageView(), nullptr);
        EditedList::retype(editor, c.typed);
        QTest::keyClick(editor, c.key);
        QCoreApplication::processEvents();
        ASSERT_EQ(m_list->openEditor(), editor) << "the edit goes on";
        EXPECT_EQ(editor->text(), c.typed);
        const auto *message = qobject_cast<const QLabel *>(editor->refusalMessageView());
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), c.message);
        // The message is placed in screen coordinates, so the editor's lower left corner is mapped
        // to them before comparing. If the editor's top is at 100 and it is 24 high, the corner is
        // at 124 and the message begins at 125.
        EXPECT_EQ(message->geometry().top(),
                  editor->mapToGlobal(QPoint(0, editor->height())).y() + 1)
            << "by the cell";
        EXPECT_EQ(message->geometry().left(), editor->mapToGlobal(QPoint(0, 0)).x());
        // Removing one character is enough to take the message away, even if the rest, such as ab,
        // is no number either.
        QTest::keyClick(editor, Qt::Key_Backspace);
        EXPECT_EQ(editor->refusalMessageView(), nullptr) << "gone once the text is edited";
        // What is left in the editor could be refused again, so the case ends with Escape, which
        // does not need a readable text.
        ASSERT_TRUE(m_list->endEditing(editor, Qt::Key_Escape));
    }
    EXPECT_FALSE(item(2)->valueForKey(kRating).isValid());
    EXPECT_FALSE(item(2)->valueForKey(kDue).isValid());
}

// Tab in an edited cell commits it and edits the next value (Shift+Tab the previous one); the
// list's own Tab, with no cell edited, leaves the list instead.
TEST_F(TVKListEditingTest, TabInAnEditedCellGoesOnToTheNextValue)
{
    TVKListCellEditor *notes = m_list->beginEditing(1, kNotes);
    ASSERT_NE(notes, nullptr);
    EditedList::retype(notes, u"second"_s);
    QTest::keyClick(notes, Qt::Key_Tab);
    TVKListCellEditor *rating = nullptr;
    // The next editor may not be there at once, and the old one can still be found for a moment.
    // The wait ends only when an editor other than the first is open.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        rating = m_list->openEditor();
        return rating && rating != notes;
    }));
    EXPECT_EQ(rating->index(), QPersistentModelIndex(m_list->cell(1, kRating)));
    EXPECT_EQ(item(2)->valueForKey(kNotes), QVariant(u"second"_s));
    // The rating editor is left without typing, so going back stores nothing for it.
    QTest::keyClick(rating, Qt::Key_Backtab);
    // Compared by cell and not by pointer, because a new editor could be created at the address of
    // a deleted one.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        TVKListCellEditor *open = m_list->openEditor();
        return open && open->index() == QPersistentModelIndex(m_list->cell(1, kNotes));
    }));
    ASSERT_TRUE(m_list->endEditing(m_list->openEditor(), Qt::Key_Escape));
}

TEST_F(TVKListEditingTest, AnAttributeWithoutAvailableTypeHasEmptyCellsAndNoEditor)
{
    testsupport::LogCapture log;
    TVKListExtraDelegate *extra = m_list->table.listExtraDelegate();
    // The list was already shown in SetUp, before the log was captured, so the type may have been
    // looked up by then. Forgetting it makes the lookup and its warning happen again where they
    // can be counted.
    extra->forgetUnavailableTypes();
    EXPECT_EQ(m_list->shown(0, kMissing), QString());
    EXPECT_EQ(m_list->shown(1, kMissing), QString());
    // Two cells were read but there is one warning, so the failed lookup is remembered for the
    // column and not repeated for each row.
    EXPECT_EQ(log.warnings(),
              (QStringList{u"Warning: Type 'com.example.type.missing' not available. Returning nil "
                           u"view."_s}))
        << "looked up once";
    EXPECT_EQ(m_list->beginEditing(0, kMissing), nullptr);

    // An attributes file that cannot be read leaves the cells empty too, read and logged once.
    const QString unknown = u"5C0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F5E"_s;
    const QString attributesFile = m_opened.folder + u"/attributes.plist"_s;
    // A folder with the file's name takes its place, which makes reading fail while the path still
    // exists. The identifier is one that no column uses, so no earlier lookup can answer for it.
    ASSERT_TRUE(QFile::remove(attributesFile));
    ASSERT_TRUE(QDir().mkpath(attributesFile));
    log.clear();
    EXPECT_EQ(extra->tableCellsForAttributeColumnWithIdentifier(unknown), nullptr);
    EXPECT_EQ(extra->tableCellsForAttributeColumnWithIdentifier(unknown), nullptr);
    QStringList unreadable;
    // Other lines may be logged on the way, so only those about the unreadable file are counted.
    // Two calls must give one such line.
    for (const QString &line : log.lines()) {
        if (line.contains(u"Unable to read attributes file. Error: "_s)) {
            unreadable.append(line);
        }
    }
    EXPECT_EQ(unreadable.size(), 1);
    // The folder is taken away again before the library is closed in TearDown.
    ASSERT_TRUE(QDir(attributesFile).removeRecursively());

    // Without a library there is nothing to look in.
    TVKListExtraDelegate alone;
    EXPECT_EQ(
        alone.tableCellsForAttributeColumnWithIdentifier(u"5C0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F5F"_s),
        nullptr);
    EXPECT_FALSE(alone.itemDeleteIsAllowedFromCurrentlySelectedSidebarItem());
}

TEST_F(TVKListEditingTest, EditingBeginsWithF2OrReturnNeverWithADoubleClick)
{
    auto *center = platform::NotificationCenter::defaultCenter();
    int doubleClicks = 0;
    // Only notifications sent for this table are counted. The counter is declared before the token
    // and so still exists when the token is destroyed.
    const platform::NotificationToken token = center->addObserver(
        kTVKListTableViewRowDoubleClickedNotification, &m_list->table,
        platform::NotificationQueue::Main, [&](const platform::Notification &) { ++doubleClicks; });

    // Return on the current cell edits it.
    m_list->table.setCurrentIndex(m_list->cell(1, TVKItemKeys::name));
    m_list->table.setFocus();
    QTest::keyClick(&m_list->table, Qt::Key_Return);
    TVKListCellEditor *editor = m_list->openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(m_list->endEditing(editor, Qt::Key_Escape));

    // A double click on a selected row opens it: the click's delayed edit does not follow.
    m_list->selectTableViewRowIndexes({1});
    const QModelIndex index = m_list->cell(1, TVKItemKeys::name);
    const QPoint point = m_list->table.visualRect(index).center();
    // Mouse events go to the viewport, because that is the widget in which an item view draws its
    // cells and receives clicks.
    QTest::mouseDClick(m_list->table.viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(doubleClicks, 1);
    // What Qt's timer of the delayed edit asks once the double-click interval is over.
    m_list->table.edit(index);
    EXPECT_EQ(m_list->openEditor(), nullptr);
    // A later edit is not held back.
    m_list->table.edit(index);
    EXPECT_NE(m_list->openEditor(), nullptr);
    ASSERT_TRUE(m_list->endEditing(m_list->openEditor(), Qt::Key_Escape));

    // A click on one row of several selected selects it alone and edits nothing; the next click
    // on it, now the only selected row, edits it after the delay.
    m_list->selectTableViewRowIndexes({0, 1, 2});
    const QModelIndex other = m_list->cell(2, TVKItemKeys::name);
    // The click narrows the selection from three rows to row 2, which selectionHoldsSeveralRows()
    // must reflect, since the edit that follows is allowed only for a row that is selected alone.
    QTest::mouseClick(m_list->table.viewport(), Qt::LeftButton, {},
                      m_list->table.visualRect(other).center());
    EXPECT_EQ(m_list->openEditor(), nullptr);
    EXPECT_EQ(m_list->table.selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(m_list->table.selectionModel()->isRowSelected(2));
    EXPECT_FALSE(m_list->table.selectionHoldsSeveralRows());
    // Takes the place of the delayed edit that a second click would start. The editor is left open
    // at the end, and TearDown destroys it with the table.
    m_list->table.edit(other);
    EXPECT_NE(m_list->openEditor(), nullptr);
}

// The list of the library window itself: Return in a cell goes to the window first, which ends
// the edit and leaves the focus in the table; a text the column refuses beeps and is kept on
// Return, and gives the old value back when the user clicks elsewhere.
TEST_F(TVKListEditingTest, ReturnInTheWindowCommitsAndARefusedTextBeeps)
{
    // The fixture's own list follows the same library and undo manager, so it is removed and only
    // the window's list reacts.
    m_list.reset();
    TVKListViewControllerInterface *list = m_inner->listViewController();
    auto *table = qobject_cast<TVKListTableView *>(list->tableView());
    ASSERT_NE(table, nullptr);
    // The attributes came after the list was made.
    list->refreshTableColumnsWithRespectToCustomAttributes();
    list->reloadTableView();
    const int rating = table->columns()->indexOfIdentifier(kRating);
    ASSERT_GE(rating, 0);
    table->columns()->setHidden(rating, false);
    QMainWindow *window = m_opened.controller->window();
    window->activateWindow();
    // Keyboard focus exists only in an active window, and the hasFocus() checks below would fail
    // without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto openEditor = [table]() -> TVKListCellEditor * {
        for (TVKListCellEditor *editor : table->viewport()->findChildren<TVKListCellEditor *>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            if (!editor->isHidden()) {
                return editor;
            }
        }
        return nullptr;
    };
    // Opens the rating cell of a row and already types seven into it, so each caller starts from a
    // text that the column refuses.
    const auto beginEditing = [&](int row) {
        table->selectionModel()->setCurrentIndex(table->model()->index(row, rating),
                                                 QItemSelectionModel::NoUpdate);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_F2);
        TVKListCellEditor *editor = openEditor();
        EXPECT_NE(editor, nullptr);
        if (editor) {
            // The window handles Return according to where the focus is, so typing waits until the
            // editor has it.
            EXPECT_TRUE(testsupport::waitUntil([editor] { return editor->hasFocus(); }));
            EditedList::retype(editor, u"seven"_s);
        }
        return editor;
    };

    TVKListCellEditor *editor = beginEditing(2);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    // The count of 1 comes from Return being refused. The editor, its text and its focus all stay.
    EXPECT_EQ(m_presenter.beeps, 1);
    EXPECT_EQ(openEditor(), editor);
    EXPECT_EQ(editor->text(), u"seven"_s);
    EXPECT_TRUE(editor->hasFocus());

    // A click elsewhere.
    m_opened.controller->libraryToolbarHelper()->searchField()->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return openEditor() == nullptr; }));
    EXPECT_EQ(m_presenter.beeps, 2);
    EXPECT_EQ(item(3)->valueForKey(kRating), QVariant(7.0));
    EXPECT_FALSE(undoManager()->canUndo());

    editor = beginEditing(2);
    ASSERT_NE(editor, nullptr);
    EditedList::retype(editor, u"8"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // Checked without waiting: the commit, the closing of the editor and the return of the focus
    // to the table all happen while the key is being handled.
    EXPECT_TRUE(table->hasFocus());
    EXPECT_EQ(openEditor(), nullptr);
    EXPECT_EQ(item(3)->valueForKey(kRating), QVariant(8.0));
    // The accepted 8 adds no beep to the two from before.
    EXPECT_EQ(m_presenter.beeps, 2);

    // Return elsewhere in the window works as usual.
    QLineEdit *field = m_opened.controller->libraryToolbarHelper()->searchField();
    field->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }));
    // With no cell being edited, the window must leave the key to the search field, which keeps
    // its focus.
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_TRUE(field->hasFocus());
}

// A cell still being edited when the library window closes: what was typed is saved with the
// items, for the name and for an attribute.
TEST_F(TVKListEditingTest, WhatIsTypedInACellIsSavedWhenTheLibraryCloses)
{
    // Both passes use the same library: the second works on what the first has closed and
    // reopened, with Beta already renamed.
    for (const QString &identifier : {QString(TVKItemKeys::name), kNotes}) {
        SCOPED_TRACE(qPrintable(identifier));
        // The fixture's list points into the library that is about to be closed, so it has to go
        // first. In the second pass it is already gone and this does nothing.
        m_list.reset();
        TVKListViewControllerInterface *list = m_inner->listViewController();
        auto *table = qobject_cast<TVKListTableView *>(list->tableView());
        ASSERT_NE(table, nullptr);
        list->refreshTableColumnsWithRespectToCustomAttributes();
        list->reloadTableView();
        const int column = table->columns()->indexOfIdentifier(identifier);
        ASSERT_GE(column, 0);
        table->columns()->setHidden(column, false);
        // Beta's row.
        int row = 0;
        // The row is searched by item id, because the window's list may order its rows
        // differently, and the first pass changes Beta's name. If id 2 is not found, row ends up
        // equal to the row count and the check below fails.
        while (row < table->model()->rowCount()
               && table->model()->index(row, 0).data(TVKListDataSource::kItemIdRole).toULongLong()
                   != 2) {
            ++row;
        }
        ASSERT_LT(row, table->model()->rowCount());
        table->selectionModel()->setCurrentIndex(table->model()->index(row, column),
                                                 QItemSelectionModel::NoUpdate);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_F2);
        TVKListCellEditor *editor = nullptr;
        for (TVKListCellEditor *open : table->viewport()->findChildren<TVKListCellEditor *>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            // Hidden editors are passed over, since they belong to edits that have already ended.
            editor = open->isHidden() ? editor : open;
        }
        ASSERT_NE(editor, nullptr);
        EditedList::retype(editor, u"Typed before closing"_s);
        // Shows that the text is so far only in the editor, so finding it after reopening can be
        // put down to the closing.
        ASSERT_NE(item(2)->valueForKey(identifier), QVariant(u"Typed before closing"_s))
            << "still being edited";

        m_opened.controller->closeLibraryGracefullyAndSetOpenStatusToNo();
        ASSERT_TRUE(m_opened.controller->isClosed());
        // Replacing the controller ends the life of the old library objects, so m_inner has to be
        // fetched again before item() is used.
        m_opened.controller = librarytest::openShown(m_opened.folder);
        m_inner = innerOf(m_opened.controller.get());
        ASSERT_NE(m_inner, nullptr);
        // Read from the library as it was opened anew from its folder, so the text must have been
        // written to disk.
        EXPECT_EQ(item(2)->valueForKey(identifier), QVariant(u"Typed before closing"_s));
    }
}

// Each list follows the undo manager of its own library only.
TEST(TVKListUndoNotificationObserverTest, UndoInOneLibraryDoesNotReloadAnother)
{
    // This test runs without the fixture, so it sets up the presenter and the delays itself, and
    // again before the libraries so that they last longer.
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    const librarytest::OpenedLibrary first = openLibraryWithItems(u"Undo A"_s);
    const librarytest::OpenedLibrary second = openLibraryWithItems(u"Undo B"_s);
    TVKInnerLibraryViewController *innerA = innerOf(first.controller.get());
    TVKInnerLibraryViewController *innerB = innerOf(second.controller.get());
    ASSERT_TRUE(innerA && innerB);
    EditedList listA(innerA);
    EditedList listB(innerB);

    // Item 1 is renamed directly and not in a cell. Recording the change adds no reload: the 2
    // expected below are one for undo and one for redo, and the second list stays at 0 although it
    // is built the same way.
    innerA->innerLibraryItemsHelper()
        ->recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(u"Renamed"_s, {1},
                                                                                 TVKItemKeys::name);
    innerA->undoManager()->undo();
    innerA->undoManager()->redo();
    EXPECT_EQ(listA.inPlaceReloads, 2);
    EXPECT_EQ(listB.inPlaceReloads, 0);

    // Any other undo manager is ignored too.
    platform::UndoManager other;
    // An empty action is enough here, because what matters is that this manager performs an undo
    // at all. Neither list belongs to it, so both counters keep their values.
    other.registerUndoWithTarget(&other, [] {});
    other.undo();
    EXPECT_EQ(listA.inPlaceReloads, 2);
    EXPECT_EQ(listB.inPlaceReloads, 0);
}
