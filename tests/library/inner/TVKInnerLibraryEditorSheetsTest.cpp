#include "InnerLibraryTestSupport.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/QLMUuid.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKItemKeys.h"
#include "companion/TVKStringItemFilter.h"
#include "companion/widgets/QLMTokenTextField.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "platform/UndoManager.h"
#include "platform/widgets/Sheet.h"
#include "sheets/TVKTypesSheetRowViewController.h"
#include "sheets/TVKTypesSheetWindowController.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/types/TVKTypeItemFilter.h"
#include "storage/types/TVKTypesSheetInfo.h"
#include "storage/widgets/WindowYUpFrame.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/rightpane/TVKAttributesPaneViewController.h"

#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;
namespace Sheet = platform::widgets::Sheet;

namespace {

// Wraps the conditions in a compound filter, the form in which a smart list holds them. The tests
// count these direct subfilters to see which conditions were pruned.
std::shared_ptr<TVKInnerLibrarySmartListItem>
smartListWith(const std::vector<std::shared_ptr<TVKItemFilter>> &subfilters)
{
    auto root = std::make_shared<TVKCompoundItemFilter>();
    root->subfilters() = subfilters;
    return std::make_shared<TVKInnerLibrarySmartListItem>(root);
}

// A condition on the built-in item name depends on no attribute or type group, so it has to
// survive every pruning and serves as the one that stays.
std::shared_ptr<TVKItemFilter> nameFilter()
{
    auto filter = std::make_shared<TVKStringItemFilter>(TVKItemKeys::name);
    filter->setRightHandSide(u"Report"_s);
    return filter;
}

// A condition on an attribute, or on a type group, by UUID string.
std::shared_ptr<TVKItemFilter> attributeFilter(const QString &attribute)
{
    auto filter = std::make_shared<TVKStringItemFilter>(attribute);
    filter->setRightHandSide(u"x"_s);
    return filter;
}

// With the operator IsInGroup the right-hand side is the UUID string of a group and not a file
// extension. That reference is what pruning compares with the groups that exist.
std::shared_ptr<TVKItemFilter> groupFilter(const QString &group)
{
    auto filter = std::make_shared<TVKTypeItemFilter>(TVKItemKeys::lastResolvedFileExtension);
    filter->setOperator(TVKTypeItemFilter::Operator::IsInGroup);
    filter->setRightHandSide(group);
    return filter;
}

// The presenter and the delays are declared before the opened library. Members are destroyed in
// reverse order, so both are still there while the library and its window go away.
class EditorSheetsTest : public ::testing::Test
{
protected:
    // GoogleTest skips the test body after a fatal failure here, so the tests can use the
    // controller and the window without checking them again.
    void SetUp() override
    {
        opened = librarytest::openReadyLibrary(u"Editor Sheets"_s);
        ASSERT_TRUE(opened.controller && opened.controller->isReady());
        inner = innerOf(opened.controller.get());
        ASSERT_NE(inner, nullptr);
        window = opened.controller->window();
    }
    void TearDown() override
    {
        TVKInnerLibraryViewController::setSmartListSheetStandInForTesting({});
    }

    // Stores the item and rebuilds the sidebar rows, both of which are needed before the item can
    // be selected. The item comes back with its own type, so the caller can go on to ask a smart
    // list for its filter.
    template<typename Item>
    std::shared_ptr<Item> addStored(std::shared_ptr<Item> item)
    {
        inner->storedSidebarItemsArray()->push_back(item);
        showStoredItems(inner);
        return item;
    }

    // The sheet that the library window shows now, which must be the controller's.
    QDialog *shownSheet() const
    {
        // The comparison also holds when there is no sheet and the controller has none either, so
        // the result may be null and callers have to check it.
        QDialog *sheet = Sheet::attachedSheet(window);
        EXPECT_EQ(sheet, inner->windowController());
        return sheet;
    }

    // Ends the window's sheet as its buttons would, and lets the ended dialog go.
    void endSheet(int returnCode)
    {
        // A guarded pointer, so that the last check can tell whether the dialog was really
        // destroyed.
        const QPointer<QDialog> sheet = shownSheet();
        ASSERT_NE(sheet, nullptr);
        Sheet::end(window, returnCode);
        // The end is acted on within the call before, so the controller must already have let go
        // of its sheet, with no event processed in between.
        EXPECT_EQ(inner->windowController(), nullptr);
        // A dialog released with deleteLater is destroyed only when its deferred delete event is
        // delivered. Sending these events explicitly does that at once, without an event loop; the
        // null receiver stands for all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull());
    }

    // OK of the types sheet shown now, which ends it once the types are saved.
    void pressTypesSheetOk()
    {
        // The cast gives null for another kind of sheet as well as for none.
        auto *sheet = qobject_cast<TVKTypesSheetWindowController *>(shownSheet());
        ASSERT_NE(sheet, nullptr);
        const QPointer<QDialog> guard(sheet);
        // The button is clicked instead of ending the sheet directly, because saving the types
        // happens on the click and the sheet ends only if that succeeds. This helper is therefore
        // not fit for a save that is expected to fail.
        sheet->okButton()->click();
        EXPECT_EQ(inner->windowController(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
    }

    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    librarytest::OpenedLibrary opened;
    // Borrowed from the opened library, like the window below; both are valid only as long as it
    // is open.
    TVKInnerLibraryViewController *inner = nullptr;
    QMainWindow *window = nullptr;
};

// Each sheet is held from its creation until its end has been acted on, one at a time.
TEST_F(EditorSheetsTest, EachSheetIsHeldWhileItIsUpAndOneAtATime)
{
    struct Case
    {
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*show)(TVKInnerLibraryViewController *inner);
        const char *objectName;
        // For the attributes and types sheets 0 stands for OK and 1 for Cancel, so these two are
        // ended here without changing anything.
        int returnCode;
    } const cases[] = {
        {[](TVKInnerLibraryViewController *i) { i->showFoldersSheet(); }, "FoldersSheetWindow", 0},
        {[](TVKInnerLibraryViewController *i) { i->showAttributesSheet(); },
         "AttributesSheetWindow", 1},
        {[](TVKInnerLibraryViewController *i) { i->showTypesSheet(); }, "TypesSheetWindow", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.objectName);
        c.show(inner);
        QDialog *sheet = shownSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->objectName(), QString::fromLatin1(c.objectName));
        EXPECT_TRUE(sheet->isVisible());
        // A second request while one is up is not queued behind it.
        inner->showAttributesSheet();
        // The request is dropped, not postponed: nothing waits in the queue and the controller
        // still holds the first sheet.
        EXPECT_EQ(Sheet::queuedSheetCount(window), 0);
        EXPECT_EQ(inner->windowController(), sheet);
        endSheet(c.returnCode);
    }
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// OK in the attributes sheet brings the list, the right pane, the undo history and the smart
// lists in line with attributes.plist; Cancel touches nothing.
TEST_F(EditorSheetsTest, TheAttributesSheetsOkFollowsTheAttributesFile)
{
    // Cancel comes first with 1, then OK with 0. Each pass takes back its own changes at the end.
    for (const int returnCode : {1, 0}) {
        SCOPED_TRACE(returnCode);
        // A new UUID for each pass. The clean-up removes the attributes but not the database
        // column, so with a fixed UUID the second pass would try to add a column that is already
        // there.
        const QUuid note = QUuid::createUuid();
        const QString noteString = QLMUuid::canonicalString(note);
        // The second condition names a random attribute that is never created. OK has to remove it
        // and leave the name condition, so the count goes from 2 to 1; after Cancel it stays 2.
        const auto smartList = addStored(
            smartListWith({nameFilter(), attributeFilter(QLMUuid::createUuidString())}));
        platform::UndoManager *undo = inner->undoManager();
        ASSERT_NE(undo, nullptr);
        // An action that does nothing is enough to make undo possible, so that the clearing of the
        // history by OK can be seen.
        undo->beginUndoGrouping();
        undo->registerUndoWithTarget(this, [] {});
        undo->endUndoGrouping();
        ASSERT_TRUE(undo->canUndo());

        inner->showAttributesSheet();
        ASSERT_NE(shownSheet(), nullptr);
        // What the sheet's commit leaves behind: a new attribute with its column.
        ASSERT_TRUE(TVKInnerLibraryAttributesFileWeakHelper(inner).addAttributesWithUuids(
            {note}, {u"com.quillmarsh.Tamsel.type.builtin.text"_s}, {u"Note"_s}, nullptr));
        // The column is named by the attribute's UUID string, and the same string identifies the
        // column in the list and the attribute in the right pane below.
        ASSERT_TRUE(TVKInnerLibrarySQLiteItemsFileWeakHelper(inner).addNewBlobColumnWithName(
            noteString, nullptr));
        endSheet(returnCode);

        const bool ok = returnCode == 0;
        // A negative index means that the list has no such column. After Cancel the column exists
        // in the database, but the list has not been told of it.
        EXPECT_EQ(listOf(inner)->listTableView()->columns()->indexOfIdentifier(noteString) >= 0,
                  ok);
        auto *rightPane
            = dynamic_cast<TVKRightPaneViewController *>(inner->rightPaneViewController());
        ASSERT_NE(rightPane, nullptr);
        EXPECT_EQ(
            rightPane->attributesPaneViewController()->attributeUuidStrings().contains(noteString),
            ok);
        EXPECT_EQ(undo->canUndo(), !ok);
        // The condition on an attribute that does not exist goes.
        EXPECT_EQ(smartList->compoundItemFilter()->subfilters().size(), ok ? 1u : 2u);

        // After Cancel the action is still in the history, so it is removed here together with the
        // attribute, which was written to the file in both passes.
        undo->removeAllActions();
        ASSERT_TRUE(
            TVKInnerLibraryAttributesFileWeakHelper(inner).removeAllAttributesWithError(nullptr));
        inner->storedSidebarItemsArray()->clear();
    }
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// OK in the types sheet saves what it hands back, prunes the smart lists' type conditions and
// refilters a selected smart list, and only that.
TEST_F(EditorSheetsTest, TheTypesSheetsOkSavesPrunesAndRefiltersASelectedSmartList)
{
    TVKInnerLibraryTypesHelper *types = inner->innerLibraryTypesHelper();
    // The group lists run in parallel: index 0 of each describes the group "Documents". The mode
    // is left at its default, which has to be type groups for the checks below to hold.
    TVKTypesSheetInfo groups;
    const QUuid documents = QUuid::createUuid();
    groups.groupUuids = {documents};
    groups.groupNames = {u"Documents"_s};
    groups.groupExtensionsArrays = {{u"pdf"_s}};
    // Differs from the first settings in its mode and has no groups, so reading the file back
    // shows clearly which of the two was written last.
    TVKTypesSheetInfo extensions;
    extensions.extensionsMode = true;
    extensions.allowedImportExtensions = QStringList{u"txt"_s};

    // The two OK cases differ only in the selection, which shows that the list is refiltered for a
    // selected smart list and left alone for a regular one. Cancel keeps the smart list selected,
    // so a missing reload there is due to the answer.
    struct Case
    {
        const char *name;
        bool selectSmartList;
        int returnCode;
        bool saved;
        bool refiltered;
    } const cases[] = {
        {"OK with a regular list selected", false, 0, true, false},
        {"OK with the smart list selected", true, 0, true, true},
        {"Cancel", true, 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be on disk before the sheet is shown, because the sheet takes its settings from
        // there and hands them back on OK.
        ASSERT_TRUE(types->saveTypesSheetInfo(groups, nullptr));
        // The first condition names the group that exists, the second a random one. Pruning has to
        // leave exactly the first.
        const auto smartList
            = addStored(smartListWith({groupFilter(QLMUuid::canonicalString(documents)),
                                       groupFilter(QLMUuid::createUuidString())}));
        const auto regular = addStored(std::make_shared<TVKInnerLibraryRegularListItem>());
        inner->sidebarViewController()->selectItem(c.selectSmartList ? TVKSidebarItem(smartList)
                                                                     : TVKSidebarItem(regular));
        // Counted after the selection, which may reload the list by itself.
        const int reloads = reloadCountOf(listOf(inner));

        inner->showTypesSheet();
        ASSERT_NE(shownSheet(), nullptr);
        // Changed behind the sheet's back: OK writes the sheet's settings over it.
        ASSERT_TRUE(types->saveTypesSheetInfo(extensions, nullptr));
        if (c.returnCode == 0) {
            pressTypesSheetOk();
        } else {
            endSheet(c.returnCode);
        }

        TVKTypesSheetInfo onDisk;
        ASSERT_TRUE(types->loadAndCacheTypesSheetInfo(&onDisk, nullptr));
        // After OK the sheet's groups are back in the file. After Cancel the settings written
        // behind the sheet are still there: extensions mode and no groups.
        EXPECT_EQ(onDisk.extensionsMode, !c.saved);
        EXPECT_EQ(onDisk.groupUuids, c.saved ? groups.groupUuids : QList<QUuid>());
        // The condition on a group that does not exist goes with OK.
        EXPECT_EQ(smartList->compoundItemFilter()->subfilters().size(), c.saved ? 1u : 2u);
        // Only whether the list was reloaded matters here, so the check accepts more than one
        // reload.
        EXPECT_EQ(reloadCountOf(listOf(inner)) > reloads, c.refiltered);

        // The library item is selected first, so that the selection does not rest on a list that
        // is then cleared away.
        inner->sidebarViewController()->selectLibraryItem();
        inner->storedSidebarItemsArray()->clear();
        showStoredItems(inner);
    }
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// A types.plist that the disk refuses keeps the types sheet open with the user's edits, told as a
// write with its cause; OK saves them once the disk takes the file again.
TEST_F(EditorSheetsTest, TheTypesSheetStaysOpenWithItsEditsWhenTheFileCannotBeWritten)
{
    TVKInnerLibraryTypesHelper *types = inner->innerLibraryTypesHelper();
    const QString file = opened.folder + u"/types.plist"_s;
    // Without the file the sheet starts from its defaults, and a file found after the refused save
    // could only come from that save.
    QFile::remove(file);
    inner->showTypesSheet();
    auto *sheet = qobject_cast<TVKTypesSheetWindowController *>(shownSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->typeGroupsRadioButton()->click();
    // The groups mode offers one row to fill in although no group exists yet.
    ASSERT_EQ(sheet->typeGroupsModeRowViewControllers().size(), 1);
    TVKTypesSheetRowViewController *row = sheet->typeGroupsModeRowViewControllers().constFirst();
    row->groupNameTextField()->setText(u"Papers"_s);
    row->tokenTextField()->setObjectValue(QStringList{u"pdf"_s});

    {
        // The refusal lasts only to the end of this block, so the click inside fails and the later
        // one can succeed. The error number for a full disk is what leads to the cause named in
        // the alert.
        librarytest::RefusingDisk disk(opened.folder, ENOSPC);
        sheet->okButton()->click();
    }
    ASSERT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_EQ(presenter.modalAlerts.front().messageText,
              u"The file types of the library \u201CEditor Sheets\u201D could not be saved."_s);
    EXPECT_EQ(presenter.modalAlerts.front().informativeText,
              u"The disk is full. Your edits stay in the sheet; press OK again once the library "
              u"can be written."_s);
    // The same dialog has to be up, not a new one, since the edits live in its rows.
    EXPECT_EQ(shownSheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(row->groupName(), u"Papers"_s);
    EXPECT_FALSE(QFile::exists(file));

    // Pressed again without touching the fields, so the name found on disk afterwards comes from
    // the edits that were kept.
    pressTypesSheetOk();
    TVKTypesSheetInfo onDisk;
    ASSERT_TRUE(types->loadAndCacheTypesSheetInfo(&onDisk, nullptr));
    EXPECT_FALSE(onDisk.extensionsMode);
    EXPECT_EQ(onDisk.groupNames, QStringList{u"Papers"_s});
    // Still the one alert from the refused save; the successful one adds none.
    EXPECT_EQ(presenter.modalAlerts.size(), 1u);
}

// The editor's filter goes to the list: a selected list is refiltered in place, another one is
// selected; Cancel changes nothing. A new smart list's editor starts on the item name.
TEST_F(EditorSheetsTest, EditingASmartListTakesTheEditorsFilter)
{
    std::shared_ptr<TVKCompoundItemFilter> handedToEditor;
    std::shared_ptr<TVKCompoundItemFilter> answer;
    TVKInnerLibraryViewController::setSmartListSheetStandInForTesting(
        [&](const std::shared_ptr<TVKCompoundItemFilter> &filter) {
            handedToEditor = filter;
            return answer;
        });
    // The cancelled case leaves the list unselected, so it also shows that Cancel does not move
    // the selection to the list.
    struct Case
    {
        const char *name;
        bool selected;
        bool cancelled;
    } const cases[] = {
        {"selected", true, false},
        {"not selected", false, false},
        {"cancelled", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto smartList = addStored(smartListWith({nameFilter()}));
        const std::shared_ptr<TVKCompoundItemFilter> before = smartList->compoundItemFilter();
        if (c.selected) {
            inner->sidebarViewController()->selectItem(smartList);
        } else {
            inner->sidebarViewController()->selectLibraryItem();
        }
        const TVKSidebarItem selectedBefore = inner->sidebarViewController()->selectedItem();
        // A new object for each case, so that comparing pointers shows whether the list took the
        // editor's filter or kept its own.
        answer = c.cancelled ? nullptr : std::make_shared<TVKCompoundItemFilter>();
        const int reloads = reloadCountOf(listOf(inner));

        inner->editSmartListItem(smartList);

        // The editor receives the list's own filter object and not a copy.
        EXPECT_EQ(handedToEditor, before);
        EXPECT_EQ(smartList->compoundItemFilter(), c.cancelled ? before : answer);
        EXPECT_EQ(inner->sidebarViewController()->selectedItem(),
                  c.cancelled ? selectedBefore : TVKSidebarItem(smartList));
        // Exactly one reload is expected in both ways of accepting. For a list that was not
        // selected, taking the filter and selecting the list must not add up to two.
        EXPECT_EQ(reloadCountOf(listOf(inner)), reloads + (c.cancelled ? 0 : 1));
        inner->sidebarViewController()->selectLibraryItem();
        inner->storedSidebarItemsArray()->clear();
        showStoredItems(inner);
    }

    // Cancelling the editor of a new list shows two things at once: the condition the editor
    // starts with, and that nothing is stored when it is not confirmed.
    answer = nullptr;
    inner->addNewSmartListInSidebar();
    ASSERT_NE(handedToEditor, nullptr);
    ASSERT_EQ(handedToEditor->subfilters().size(), 1u);
    const auto *onName
        = dynamic_cast<const TVKStringItemFilter *>(handedToEditor->subfilters().front().get());
    ASSERT_NE(onName, nullptr);
    EXPECT_EQ(onName->leftHandSideRepresentedObject(), TVKItemKeys::name);
    EXPECT_TRUE(inner->storedSidebarItemsArray()->empty());
}

// A smart list whose stored filter could not be read is edited only after a yes: Cancel and
// Escape leave it as it is, kept for writing back; Replace opens the editor afresh, as for a new
// list, and its OK gives the list the editor's filter.
TEST_F(EditorSheetsTest, EditingASmartListWhoseFilterCouldNotBeReadAsksFirst)
{
    std::shared_ptr<TVKCompoundItemFilter> handedToEditor;
    // The editor always accepts here, so whatever leaves the list unchanged has to be the answer
    // to the question asked before it.
    const auto answer = std::make_shared<TVKCompoundItemFilter>();
    TVKInnerLibraryViewController::setSmartListSheetStandInForTesting(
        [&](const std::shared_ptr<TVKCompoundItemFilter> &filter) {
            handedToEditor = filter;
            return answer;
        });
    // The value is wrapped as one that was not understood. A list built from it keeps it for
    // writing back instead of dropping it.
    const QVariant theirs = QLMPropertyListRepresentationChef::variantFromUnreadValue(
        QVariantMap{{u"predicate"_s, u"name CONTAINS 'x'"_s}});
    enum Answer { Cancel, Escape, Replace };
    for (const Answer given : {Cancel, Escape, Replace}) {
        SCOPED_TRACE(int(given));
        // Null means that the editor has not been opened in this pass, so it has to be reset
        // before the list is edited.
        handedToEditor = nullptr;
        const auto smartList
            = addStored(TVKInnerLibrarySmartListItem::initWithRawPropertyListRepresentation(
                {{u"title"_s, u"Theirs"_s},
                 {u"identifier"_s, QLMUuid::createUuidString()},
                 {u"filter"_s, theirs}}));
        // Confirms the starting point: had the filter been read after all, no question would come
        // and the pass would prove nothing.
        ASSERT_TRUE(smartList->keepsUnreadFilter());

        inner->editSmartListItem(smartList);
        EXPECT_EQ(handedToEditor, nullptr) << "asked first";
        QMessageBox *question = librarytest::waitForAlertSheet(
            window, u"The conditions of this smart list could not be read. Replace them?"_s);
        ASSERT_NE(question, nullptr);
        switch (given) {
        case Cancel:
            librarytest::clickButton(question, u"Cancel"_s);
            break;
        case Escape:
            // Sent as a key press to the question itself, because leaving it by the keyboard has
            // to count as Cancel as well.
            QTest::keyClick(question, Qt::Key_Escape);
            break;
        case Replace:
            librarytest::clickButton(question, u"Replace"_s);
            break;
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return !librarytest::shownAlertSheet(window); }));
        // What follows the answer may still be queued after the question has gone. Running it
        // first gives the check that no editor was opened its meaning.
        QCoreApplication::processEvents();
        if (given == Replace) {
            ASSERT_NE(handedToEditor, nullptr);
            EXPECT_EQ(handedToEditor->subfilters().size(), 1u) << "a new list's condition";
            EXPECT_EQ(smartList->compoundItemFilter(), answer);
            EXPECT_FALSE(smartList->holdsUnreadConditions());
        } else {
            EXPECT_EQ(handedToEditor, nullptr);
            EXPECT_TRUE(smartList->keepsUnreadFilter());
            // Compares the stored content and not just the flag: the filter has to be written back
            // exactly as it was given.
            EXPECT_EQ(smartList->rawPropertyListRepresentation()
                          .value(u"filter"_s)
                          .value<QLMPropertyListRepresentationChef::UnreadValue>()
                          .cooked,
                      theirs.value<QLMPropertyListRepresentationChef::UnreadValue>().cooked);
        }
        inner->sidebarViewController()->selectLibraryItem();
        inner->storedSidebarItemsArray()->clear();
        showStoredItems(inner);
    }
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// A sheet taller than the screen leaves below the library window's title bar and toolbar is cut
// to that height; one that fits keeps its own.
TEST_F(EditorSheetsTest, ASheetIsFittedToALowScreen)
{
    QToolBar *toolbar = opened.controller->libraryToolbarHelper()->toolbar();
    ASSERT_NE(toolbar, nullptr);
    // Gives the toolbar its normal height back even when an assertion ends the test early.
    const auto restore = qScopeGuard([toolbar] { toolbar->setMinimumHeight(0); });
    const std::optional<YUpRect> visible = WindowYUpFrame::screenVisibleFrame(window);
    ASSERT_TRUE(visible);
    // A toolbar that leaves 200 pixels of the screen.
    toolbar->setMinimumHeight(toolbar->height() + int(visible->height) - 200
                              - int(WindowYUpFrame::titleBarAndToolbarHeight(window)));
    window->resize(window->width(), int(visible->height));
    QCoreApplication::processEvents();
    // Measured again after the layout has settled, as window and toolbar may not take the exact
    // sizes asked for. With a visible height of 1000 and a title bar and toolbar of 80, of which
    // the toolbar is 50, the minimum becomes 50 + 1000 - 200 - 80 = 770. The two then take 800 and
    // leave 200.
    const double room = visible->height - WindowYUpFrame::titleBarAndToolbarHeight(window);
    ASSERT_GT(room, 0);
    // Keeps the room well below the 500 of the tall dialog, so that there is something to cut.
    ASSERT_LT(room, 400);

    QDialog tall;
    // With a room of 200 the height goes from 500 to 200, while the width of 420 stays.
    tall.resize(420, 500);
    TVKInnerLibraryViewController::verticallyFitSheetToScreenOfWindow(&tall, window);
    EXPECT_EQ(tall.size(), QSize(420, int(room)));
    QDialog low;
    // 20 below the room, so 180 in the same example, which must come out unchanged: the fitting
    // only shrinks and does not stretch a sheet to the room.
    low.resize(420, int(room) - 20);
    TVKInnerLibraryViewController::verticallyFitSheetToScreenOfWindow(&low, window);
    EXPECT_EQ(low.size(), QSize(420, int(room) - 20));

    // The sheets are fitted as they are shown (down to what their own layout needs).
    inner->showFoldersSheet();
    QDialog *sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    // A sheet's own minimum height wins over the room. With a room of 200 and a minimum of 260, a
    // height of up to 260 is accepted.
    EXPECT_LE(sheet->height(), std::max(int(room), sheet->minimumHeight()));
    endSheet(0);
}

} // namespace
