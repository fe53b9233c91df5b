/*
 * Drives the attributes inspector with key presses and focus changes in an opened library, then
 * checks the fields and the values held by the items. A test opens a library under its own name,
 * usually selects rows of the item list, and reads or edits the pane's fields. An edit lives in
 * the focused QLineEdit until the focus moves to the item list, Return is pressed or the library
 * closes; valueOf then reads the outcome by item id. Rows count from 0 and ids from 1, so row 3 is
 * item 4. Tests that judge undo empty the undo manager first, so that canUndo answers for their
 * own edit.
 */
#include "RightPaneFixture.h"

#include "platform/UndoManager.h"
#include "views/TVKViewBelowOutlineViewHeaderViewController.h"
#include "views/rightpane/TVKAttributesPaneLabel.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace rightpanetest;

// The attributes inspector over a real library: what the fields show for a selection, and what
// ending an edit writes, with undo.

namespace {

// Fields in the order of the attributes' names.
enum Field { Due, Missing, Notes, Rating };

class AttributesPaneTest : public RightPaneTest
{
protected:
    // The enumerator's number is the position looked up, so the order in Field has to match the
    // order of the pane's fields. value() gives a null pointer for a position that does not exist,
    // as in a library without attributes.
    QLineEdit *field(Field which) const
    {
        return attributesPane()->attributeViewControllers().value(which);
    }
    platform::UndoManager *undoManager() const { return inner->undoManager(); }

    // Types `text` into `which` and ends the edit as a click elsewhere does.
    void typeAndLeave(Field which, const QString &text)
    {
        QLineEdit *edited = field(which);
        edited->setFocus();
        // Focus can arrive later through the event loop. Keys sent before that would not be an
        // edit of a focused field, and leaving it would end nothing.
        ASSERT_TRUE(testsupport::waitUntil([edited] { return edited->hasFocus(); }));
        // With the old text selected, the first key replaces it instead of adding to it.
        edited->selectAll();
        // An empty `text` sends no key at all, so the old text stays as it was and the field is
        // left untouched.
        if (!text.isEmpty()) {
            QTest::keyClicks(edited, text);
        }
        leave(which);
    }
    // Gives the focus to the item list: the field's editing ends.
    void leave(Field which)
    {
        QLineEdit *edited = field(which);
        // Editing can end only in a field that has the focus. A test may therefore call this
        // without typing first, and the field is entered and left again.
        if (!edited->hasFocus()) {
            edited->setFocus();
            ASSERT_TRUE(testsupport::waitUntil([edited] { return edited->hasFocus(); }));
        }
        inner->listViewController()->tableView()->setFocus();
        // The wait makes sure that the field has really lost the focus before the caller looks at
        // the stored values.
        ASSERT_TRUE(testsupport::waitUntil([edited] { return !edited->hasFocus(); }));
    }
};

TEST_F(AttributesPaneTest, RowsFollowTheNamesAndAMissingTypeGetsAnInertField)
{
    open(u"AttributeRows"_s);
    TVKAttributesPaneViewController *pane = attributesPane();
    EXPECT_EQ(pane->scrollViewController()->headerName(), u"ATTRIBUTES"_s);
    EXPECT_EQ(pane->scrollViewController()->innerView(), pane->attributesView());
    QStringList names;
    for (const TVKAttributesPaneLabel *label : pane->attributeLabelViews()) {
        names.append(label->text());
    }
    EXPECT_EQ(names, (QStringList{u"Due"_s, u"Missing"_s, u"Notes"_s, u"Rating"_s}));
    // Names and uuids are checked in the same order, so one position means the same attribute in
    // both lists.
    EXPECT_EQ(pane->attributeUuidStrings(), (QStringList{kDue, kMissing, kNotes, kRating}));

    // Label, 5 below it the field, 13 to the next label, 11 below the last field; labels 5 and
    // fields 4 from the left, both 2 from the right.
    const QList<TVKAttributesPaneLabel *> &labels = pane->attributeLabelViews();
    EXPECT_EQ(labels[0]->geometry().top(), 0);
    // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first one below it. A
    // label 16 high at the top has its bottom at 15, and its field starts at 15 + 1 + 5 = 21.
    EXPECT_EQ(field(Due)->geometry().top(), labels[0]->geometry().bottom() + 1 + 5);
    EXPECT_EQ(labels[1]->geometry().top(), field(Due)->geometry().bottom() + 1 + 13);
    EXPECT_EQ(pane->attributesView()->height(), field(Rating)->geometry().bottom() + 1 + 11);
    EXPECT_EQ(labels[0]->x(), 5);
    EXPECT_EQ(field(Due)->x(), 4);
    // right() is inclusive in the same way as bottom(), hence the + 1 before comparing with the
    // width less its margin of 2.
    EXPECT_EQ(field(Due)->geometry().right() + 1, pane->attributesView()->width() - 2);

    // The missing type: its name, and a field that shows and takes nothing, whatever the
    // selection.
    for (const QList<quint64> &rows : {QList<quint64>{}, QList<quint64>{0}}) {
        // No selection would normally bring up a placeholder, and one item would make a field
        // editable. Both are tried, since the field of the missing type must do neither.
        select(rows);
        EXPECT_FALSE(field(Missing)->isEnabled());
        EXPECT_TRUE(field(Missing)->text().isEmpty());
        EXPECT_TRUE(field(Missing)->placeholderText().isEmpty());
    }
}

TEST_F(AttributesPaneTest, FieldsShowWhatTheSelectionHasInCommon)
{
    open(u"AttributeSummary"_s);
    struct Case
    {
        const char *name;
        QList<quint64> rows;
        QString text;
        QString placeholder;
        bool readOnly;
        // Null where the case has no reference picture; rendering is then skipped.
        const char *picture;
    };
    // Row 2 has no Notes value, while rows 0, 1 and 3 hold "shared". Rows 0 and 2 together
    // therefore count as multiple values: a missing value differs from a present one and is not
    // passed over.
    const std::vector<Case> cases = {
        {"none selected", {}, QString(), u"No Selection"_s, true, "rightpane-attributes-none"},
        {"one item without a value", {2}, QString(), QString(), false, nullptr},
        {"a value and none",
         {0, 2},
         QString(),
         u"Multiple Values"_s,
         false,
         "rightpane-attributes-multiple"},
        {"three equal", {0, 1, 3}, u"shared"_s, QString(), false, "rightpane-attributes-values"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.rows);
        EXPECT_EQ(field(Notes)->text(), c.text);
        EXPECT_EQ(field(Notes)->placeholderText(), c.placeholder);
        // The field is read-only just for the empty selection. With differing values it stays
        // editable, so that typing can give the selected items one value.
        EXPECT_EQ(field(Notes)->isReadOnly(), c.readOnly);
        if (c.picture) {
            librarytest::render(rightPane()->topBox(), QString::fromLatin1(c.picture));
        }
    }
    select({0});
    // The property keeps the typed number, a double, while the text is its form in the user's
    // locale: 7.0 is shown as "7".
    EXPECT_EQ(field(Rating)->property("objectValue"), QVariant(7.0));
    EXPECT_EQ(field(Rating)->text(), QLocale().toString(7));
}

TEST_F(AttributesPaneTest, ALibraryWithoutAttributesShowsItsView)
{
    // The empty last argument leaves the library without attributes, so the pane has no fields to
    // build and shows its other view.
    open(u"NoAttributes"_s, defaultItems(), {});
    TVKAttributesPaneViewController *pane = attributesPane();
    EXPECT_EQ(pane->scrollViewController()->innerView(), pane->noAttributesView());
    EXPECT_TRUE(pane->attributeViewControllers().isEmpty());
    librarytest::render(rightPane()->topBox(), u"rightpane-no-attributes"_s);
}

TEST_F(AttributesPaneTest, AnEditOfFiveItemsIsOneUndoStep)
{
    open(u"AttributeEdit"_s);
    select({0, 1, 2, 4, 5});
    // The edit has to start from differing values; otherwise the undo below could pass by putting
    // one common value back everywhere.
    ASSERT_EQ(field(Notes)->placeholderText(), u"Multiple Values"_s);
    // Steps left from opening or selecting would make canUndo true without the edit.
    undoManager()->removeAllActions();

    typeAndLeave(Notes, u"new"_s);
    // Rows 0, 1, 2, 4 and 5 are the items 1, 2, 3, 5 and 6.
    for (quint64 itemId : {1, 2, 3, 5, 6}) {
        EXPECT_EQ(valueOf(itemId, kNotes), QVariant(u"new"_s)) << itemId;
    }
    EXPECT_EQ(valueOf(4, kNotes), QVariant(u"shared"_s)) << "not selected";
    EXPECT_EQ(field(Notes)->text(), u"new"_s);
    ASSERT_TRUE(undoManager()->canUndo());
    EXPECT_EQ(undoManager()->undoActionName(), u"\u201CNotes\u201D Change"_s);

    undoManager()->undo();
    // Five values were written, yet a single undo empties the stack, so the writes were grouped.
    EXPECT_FALSE(undoManager()->canUndo()) << "one step";
    // The former values differ from item to item, and item 3 had none. Undo must give back each
    // item's own value, and for item 3 the absence of one.
    const std::vector<std::pair<quint64, QVariant>> former{
        {1, u"shared"_s}, {2, u"shared"_s}, {3, QVariant()}, {5, u"five"_s}, {6, u"six"_s}};
    for (const auto &[itemId, value] : former) {
        EXPECT_EQ(valueOf(itemId, kNotes), value) << itemId;
    }
}

TEST_F(AttributesPaneTest, EndingAnEditWithoutTypingWritesNothing)
{
    open(u"AttributeUntouched"_s);
    // A date the plug-in shows as its day only: writing the field back would cut its time.
    const QDateTime withTime(QDate(2024, 3, 9), QTime(15, 30), QTimeZone::utc());
    TVKInnerLibraryItemsHelper *items = inner->innerLibraryItemsHelper();
    // The date is set on the item itself and not through the pane, so its time of 15:30 is there
    // before a field ever shows it. Row 0 holds item 1.
    items->changeableItems({*items->allItemsSet().rowOfItemId(1)})
        .front()
        ->setValue(withTime, kDue);
    struct Case
    {
        const char *name;
        QList<quint64> rows;
        Field field;
    };
    const std::vector<Case> cases = {
        {"Multiple Values", {0, 2}, Notes},
        {"a common value", {0, 1}, Notes},
        {"a value shown rounded to its day", {0}, Due},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.rows);
        // Emptied for each case, so that a write in one is not blamed on the next.
        undoManager()->removeAllActions();
        // The field is entered and left without a key press, which is the whole edit under test.
        leave(c.field);
        EXPECT_FALSE(undoManager()->canUndo());
    }
    EXPECT_EQ(valueOf(1, kNotes), QVariant(u"shared"_s));
    EXPECT_EQ(valueOf(3, kNotes), QVariant());
    EXPECT_EQ(valueOf(1, kDue), QVariant(withTime));
}

TEST_F(AttributesPaneTest, ReturnCommitsAndKeepsTheFieldActiveWithItsTextSelected)
{
    open(u"AttributeReturn"_s);
    select({0});
    QLineEdit *rating = field(Rating);
    rating->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([rating] { return rating->hasFocus(); }));
    rating->selectAll();
    // The number is typed in the user's locale, since the field reads it that way: 12.5 is "12,5"
    // where the decimal separator is a comma.
    QTest::keyClicks(rating, QLocale().toString(12.5));
    QTest::keyClick(rating, Qt::Key_Return);
    EXPECT_EQ(valueOf(1, kRating), QVariant(12.5));
    EXPECT_TRUE(rating->hasFocus());
    // Return leaves the whole text selected, so the next key starts a new value.
    EXPECT_EQ(rating->selectedText(), rating->text());

    // A text that is no number is never written.
    presenter.beeps = 0;
    rating->selectAll();
    QTest::keyClicks(rating, u"twelve"_s);
    QTest::keyClick(rating, Qt::Key_Return);
    EXPECT_EQ(valueOf(1, kRating), QVariant(12.5));
    EXPECT_EQ(presenter.beeps, 1);
    // The refused text does not stay in the field; the stored number comes back.
    EXPECT_EQ(rating->text(), QLocale().toString(12.5));
}

// A field keeps its edit while another window is active; closing its library then commits it.
TEST_F(AttributesPaneTest, WhatWasTypedIsSavedWhenTheLibraryClosesFromAnotherWindow)
{
    open(u"AttributeClose"_s);
    select({0});
    QLineEdit *notes = field(Notes);
    notes->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([notes] { return notes->hasFocus(); }));
    notes->selectAll();
    QTest::keyClicks(notes, u"typed late"_s);
    QWidget other;
    librarytest::activateOther(&other);
    // The field loses the focus to the other window, but that alone must not commit. Without this
    // check the test could not tell a commit on closing from an earlier one.
    ASSERT_EQ(valueOf(1, kNotes), QVariant(u"shared"_s)) << "still being edited";

    opened.controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    ASSERT_TRUE(opened.controller->isClosed());
    // The library is opened again from its folder, so the value read below was stored and not
    // merely left in the memory of the closed controller.
    const auto reopened = librarytest::openShown(opened.folder);
    TVKInnerLibraryViewController *again = innerlibrarytest::innerOf(reopened.get());
    ASSERT_NE(again, nullptr);
    const TVKItem *item = again->innerLibraryItemsHelper()->allItemsSet().itemWithId(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->valueForKeyAssumingUuidStringKey(kNotes), QVariant(u"typed late"_s));
}

TEST_F(AttributesPaneTest, LabelsFadeWhileTheirWindowIsNotMain)
{
    open(u"AttributeLabels"_s);
    const TVKAttributesPaneLabel *label = attributesPane()->attributeLabelViews().value(0);
    ASSERT_NE(label, nullptr);
    EXPECT_DOUBLE_EQ(label->textColor().alphaF(), 1.0);
    QWidget other;
    librarytest::activateOther(&other);
    // A tolerance is needed because an ordinary QColor rounds its alpha to a whole step, and 0.7
    // falls between two steps.
    EXPECT_NEAR(label->textColor().alphaF(), 0.7, 0.01);
    opened.controller->window()->activateWindow();
    // Activation reaches the label through the event loop, so the full colour is waited for and
    // not expected at once.
    ASSERT_TRUE(testsupport::waitUntil([label] { return label->textColor().alphaF() > 0.99; }));
}

} // namespace
