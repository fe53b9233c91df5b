/*
 * Runs the whole smart list sheet in an opened library: a tree goes in through begin(), the test
 * clicks, types and sends keys, and the outcome is read from returnCode and result. open() has to
 * come first, and the end of a sheet is waited for, since it may arrive only once events are
 * processed. A test that calls begin() again deletes the ended sheet before that. Results are
 * compared as text, which shows modes and keys, or in their stored form where operators and values
 * count too.
 */
#include "SmartListSheetFixture.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/QLMUuid.h"
#include "companion/TVKFileSizeItemFilter.h"
#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "companion/TVKUnreadItemFilter.h"
#include "companion/widgets/QLMDateTextField.h"
#include "companion/widgets/TVKSharedSmartListSheetOrderedComparisonRightViewController.h"
#include "companion/widgets/TVKSharedSmartListSheetStringComparisonRightViewController.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKRowsContainer.h"
#include "sheets/smartlist/TVKSmartListSheetCompoundViewController.h"
#include "sheets/smartlist/TVKSmartListSheetWindow.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/types/TVKTypeItemFilter.h"
#include "storage/types/TVKTypesSheetInfo.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace smartlisttest;
using namespace rightpanetest;
using Chef = QLMPropertyListRepresentationChef;

namespace {

// "all(name,any(Rating))": modes and comparison keys (attributes by name).
QString describe(const TVKItemFilter &filter)
{
    // Operators and values are not printed, so two trees that differ only in those read alike;
    // tests that care about them look at the filters or at the stored form.
    if (const auto *compound = dynamic_cast<const TVKCompoundItemFilter *>(&filter)) {
        QStringList children;
        for (const Filter &child : compound->subfilters()) {
            // Each child is dereferenced at once, so a tree given here must hold no null
            // subfilter.
            children.append(describe(*child));
        }
        static const QStringList modes = {u"all"_s, u"any"_s, u"none"_s};
        return modes.at(qsizetype(compound->mode())) + u'(' + children.join(u',') + u')';
    }
    const QString key = static_cast<const TVKAbstractComparisonItemFilter &>(filter)
                            .leftHandSideRepresentedObject();
    // Only this attribute gets a word; others print as their raw key.
    return key == kRating ? u"Rating"_s : key;
}

// Null when the row has no key view or when that view is no line edit, so callers check before
// typing. Date fields come through here as well.
QLineEdit *textFieldOf(TVKSmartListSheetComparisonViewController *row)
{
    return qobject_cast<QLineEdit *>(row->keyView());
}

// Adds nothing to the shared fixture; a class of its own gives these tests their own suite name.
class SmartListSheetWindowTest : public SmartListSheetTest
{
};

} // namespace

// OK ends with 0 and a new tree; Cancel, Escape and the window's close button end with 1; Escape
// while the calendar of a date field is open only takes the focus from the field.
TEST_F(SmartListSheetWindowTest, EndsWithOkOrCancel)
{
    open(u"Codes"_s);
    const auto given = group({nameContains(u"report"_s)});
    const QString before = describe(*given);
    enum End { Ok, Cancel, Escape, Close };
    // All four sheets get the same tree, so a sheet that wrote into it would show in a later round
    // or in the check after the loop.
    for (End end : {Ok, Cancel, Escape, Close}) {
        SCOPED_TRACE(int(end));
        begin(given);
        switch (end) {
        case Ok:
            sheet->okButton()->click();
            break;
        case Cancel:
            sheet->cancelButton()->click();
            break;
        case Escape:
            QTest::keyClick(sheet, Qt::Key_Escape);
            break;
        case Close:
            sheet->close();
            break;
        }
        // The end need not be reported within the click itself, so the code is read only after
        // events have run.
        ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
        EXPECT_EQ(*returnCode, end == Ok ? 0 : 1);
        if (end == Ok) {
            ASSERT_NE(result, nullptr);
            EXPECT_NE(result, given);
            EXPECT_EQ(describe(*result), before);
            // A new root would not be enough: with shared children, a later change to the result
            // would reach the given tree.
            EXPECT_NE(result->subfilters().at(0), given->subfilters().at(0));
        }
        // Ending the sheet does not destroy it here; it has to go before the next round puts up
        // another one.
        delete sheet;
    }
    EXPECT_EQ(describe(*given), before);

    begin(group({std::make_shared<TVKOrdinaryDateItemFilter>(u"dateAdded"_s)}));
    auto *date = qobject_cast<QLMDateTextField *>(comparison(1)->keyView());
    ASSERT_NE(date, nullptr);
    date->setFocus();
    date->showCalendar();
    ASSERT_TRUE(date->isCalendarShown());
    // Sent to the sheet and not to the calendar: the sheet itself must see that a calendar is open
    // before it takes Escape for Cancel.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(returnCode.has_value());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(date->isCalendarShown());
    // This asks the sheet for its own focus widget, which Qt keeps per window, so the answer does
    // not depend on the sheet being the active window.
    EXPECT_TRUE(
        testsupport::waitUntil([this] { return sheet->focusWidget() == sheet->contentView(); }));
}

namespace {

// Every control a row shows, left to right as the user sees it (a control's own parts, such as
// an editable pop-up's field, left out).
QList<QWidget *> controlsShownIn(QWidget *rowView, const QWidget *sheet)
{
    QList<QWidget *> controls;
    // The search goes through all levels below the row, so it also finds the inner widgets of
    // composite controls, which the loop then sorts out.
    for (QWidget *widget : rowView->findChildren<QWidget *>()) {
        bool partOfAnother = false;
        for (QWidget *above = widget->parentWidget(); above && above != rowView;
             above = above->parentWidget()) {
            // An ancestor that takes Tab itself makes this widget one of its parts. The line edit
            // of an editable combo box is skipped in this way, and the box is counted in its
            // place.
            partOfAnother = partOfAnother || (above->focusPolicy() & Qt::TabFocus);
        }
        // What Tab can stop at: shown, enabled and with a Tab focus policy. isWindow() leaves out
        // pop-up windows, which are children of a control but no place in the row.
        if (!partOfAnother && !widget->isWindow() && widget->isVisibleTo(sheet)
            && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
            controls.append(widget);
        }
    }
    std::sort(controls.begin(), controls.end(), [rowView](QWidget *a, QWidget *b) {
        // Positions are mapped to the row first, because x() alone is relative to each widget's
        // own parent and the controls sit in different boxes.
        return a->mapTo(rowView, QPoint()).x() < b->mapTo(rowView, QPoint()).x();
    });
    return controls;
}

} // namespace

// The whole sheet works without a mouse: Tab goes through each row's controls as the row shows
// them (a group's mode; a condition's field, operator, value and unit; its - and +), then Cancel
// and OK, and round again; Shift+Tab the other way. The root's hidden - is passed over, and a
// focused + takes Space.
TEST_F(SmartListSheetWindowTest, TabReachesEveryControlOfTheSheet)
{
    open(u"Tab"_s);
    auto none = std::make_shared<TVKTypeItemFilter>(u"lastResolvedFileExtension"_s);
    // With operator 4 the type editor shows no value control, so this row has just a field and an
    // operator between its start and its buttons.
    none->setOperator(4);
    begin(group({nameContains(u"a"_s), group({numberAbove(kRating, 1), none}),
                 std::make_shared<TVKFileSizeItemFilter>(u"lastResolvedFileSize"_s)}));
    // The root, the name condition, the inner group with its two conditions, and the size
    // condition.
    ASSERT_EQ(sheet->rowViewControllers().size(), 6);
    QList<QWidget *> loop;
    for (TVKSmartListSheetRowViewController *shown : sheet->rowViewControllers()) {
        const QList<QWidget *> controls = controlsShownIn(shown->view(), sheet);
        // The root in row 0 is the one row without a visible minus, as it cannot be removed.
        EXPECT_EQ(controls.contains(shown->minusButton()), shown != row(0));
        EXPECT_TRUE(controls.contains(shown->plusButton()));
        loop << controls;
    }
    loop << sheet->cancelButton() << sheet->okButton();
    // Looked up by name, because a control that had lost its Tab focus would be absent from the
    // loop and passed over by Tab alike, and the walk below would not notice.
    const QWidget *sizeUnit = row(5)->view()->findChild<QComboBox *>(u"sizeUnitPopUpButton"_s);
    ASSERT_NE(sizeUnit, nullptr);
    EXPECT_TRUE(loop.contains(sizeUnit));
    // A floor of 2 + 12 + 10 = 24 for the same reason: a loop that came out too short could still
    // agree with the Tab order. It is no exact count, since value controls differ from row to row.
    EXPECT_GE(loop.size(), 2 + 6 * 2 + 5 * 2) << "each condition's field and operator";

    // The walk starts at the first condition's value, which lies somewhere inside the loop, so the
    // targets below are counted from its index.
    sheet->makeFirstKeyViewFirstResponder();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QApplication::focusWidget() == comparison(1)->keyView(); }));
    const qsizetype first = loop.indexOf(comparison(1)->keyView());
    // indexOf gives -1 for a widget that is not in the loop, and each target below would then be
    // shifted.
    ASSERT_GE(first, 0);
    // A function and not a stored pointer, because the focus moves with each key and the next key
    // must go to the widget that has it then.
    const auto focused = [] { return QApplication::focusWidget(); };
    // As many steps as there are controls, so the walk passes from OK round to the root's first
    // control and ends where it began. It stops at the first wrong control, as the ones after it
    // would be wrong too.
    for (qsizetype step = 1; step <= loop.size(); ++step) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        ASSERT_EQ(focused(), loop.at((first + step) % loop.size()))
            << "Tab " << step << ": " << qPrintable(focused()->objectName());
    }
    for (qsizetype step = 1; step <= loop.size(); ++step) {
        QTest::keyClick(focused(), Qt::Key_Backtab);
        // The size is added before the step is taken off, because % keeps a negative sign in C++.
        // With first = 4 in a loop of 27, step 5 gives (4 + 27 - 5) % 27 = 26, the last control.
        ASSERT_EQ(focused(), loop.at((first + loop.size() - step) % loop.size()))
            << "Shift+Tab " << step;
    }

    // A click on the background takes the focus out of the fields; Tab comes back in.
    sheet->contentView()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), loop.constFirst());

    // Row 5 is a condition, so its plus adds a sibling and 6 rows become 7.
    row(5)->plusButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_TRUE(testsupport::waitUntil([this] { return sheet->rowViewControllers().size() == 7; }))
        << "Space on a focused + adds a condition";
}

// Plus, dots and minus edit the rows through their buttons, the sheet grows and shrinks with
// them, and OK folds the rows into the tree they show.
TEST_F(SmartListSheetWindowTest, ButtonsEditTheTree)
{
    open(u"Buttons"_s);
    begin(group({nameContains(u"a"_s)}));
    const int height = sheet->height();
    EXPECT_FALSE(row(0)->minusButton()->isVisible());
    row(0)->plusButton()->click(); // a first child
    // The rows are now C0 S1 S1.
    EXPECT_EQ(sheet->rowViewControllers().size(), 3);
    EXPECT_GT(sheet->height(), height);
    // The held key is only simulated, so flagsChanged() has to be called for the sheet to take
    // notice of it.
    platform::widgets::Modifiers::setForTesting(Qt::AltModifier);
    sheet->flagsChanged();
    row(1)->plusButton()->click(); // dots on a comparison: a sibling group with a child
    // Alt must be let go before the next click, or the plus in row 3 would act as dots and add a
    // group.
    platform::widgets::Modifiers::setForTesting(Qt::NoModifier);
    sheet->flagsChanged();
    row(3)->plusButton()->click(); // a child of the new group
    // After dots on row 1 and plus on row 3 the rows are C0 S1 C1 S2 S2 S1, so the new condition
    // is row 4. The group is row 2, and index 1 of its pop-up is "any".
    chooseField(4, u"Rating"_s);
    qobject_cast<QComboBox *>(row(2)->compoundViewController()->popUpButton())->setCurrentIndex(1);
    EXPECT_EQ(describe(*sheet->compoundItemFilter()), u"all(name,any(name,Rating),name)"_s);

    row(2)->minusButton()->click(); // the group goes, its children stay in its place
    EXPECT_EQ(describe(*sheet->compoundItemFilter()), u"all(name,name,Rating,name)"_s);
    // Row 2 is now the first former child of the group. It rose from depth 2 to 1, so it is
    // indented by a single step.
    EXPECT_EQ(row(2)->leftInset(), TVKSmartListSheetRowViewController::kIndentPerLevel);
    // Takes away the first name condition: 5 rows become 4, and the tree loses its first "name".
    row(1)->minusButton()->click();
    EXPECT_EQ(sheet->rowViewControllers().size(), 4);
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
    EXPECT_EQ(describe(*result), u"all(name,Rating,name)"_s);
}

// Several libraries may show the sheet at once: buttons and Alt of another one change nothing.
TEST_F(SmartListSheetWindowTest, AnotherLibrarysSheetIsIgnored)
{
    open(u"First"_s);
    begin(group({nameContains(u"a"_s)}));
    librarytest::OpenedLibrary second = librarytest::openReadyLibrary(u"Second"_s);
    TVKInnerLibraryViewController *otherInner = innerlibrarytest::innerOf(second.controller.get());
    // This sheet is made by hand, since the fixture's begin() works on the sheet of the first
    // library.
    auto *other = new TVKSmartListSheetWindowController(group({nameContains(u"b"_s)}), otherInner,
                                                        0, second.controller->window());
    platform::widgets::Sheet::begin(second.controller->window(), other, [](int) {});
    ASSERT_TRUE(testsupport::waitUntil([other] { return other->isVisible(); }));

    // Both sheets start with two rows of the same kinds and depths, so a click that was matched by
    // row number alone would also change the first sheet.
    other->rowViewControllers().at(0)->plusButton()->click();
    EXPECT_EQ(other->rowViewControllers().size(), 3);
    EXPECT_EQ(sheet->rowViewControllers().size(), 2);
    // The simulated key holds for the whole process. The first sheet must keep its plus because
    // only the other one was told to look at the key.
    platform::widgets::Modifiers::setForTesting(Qt::AltModifier);
    other->flagsChanged();
    EXPECT_TRUE(other->rowViewControllers().at(0)->showsDotsButton());
    EXPECT_FALSE(row(0)->showsDotsButton());
    other->cancel();
    delete other;
}

// OK reads each value as the user's locale writes it and refuses a text that gives none, with
// the focus on that text; an empty field is no value.
TEST_F(SmartListSheetWindowTest, RefusesValuesTheLocaleDoesNotRead)
{
    open(u"Values"_s);
    const struct
    {
        const char *name;
        QString locale;
        QString field;
        QString text;
        bool accepted;
        QVariant value; // what OK stores, when accepted
    } cases[] = {
        {"comma in en_US", u"en_US"_s, u"Rating"_s, u"1,5"_s, false, {}},
        {"comma in de_DE", u"de_DE"_s, u"Rating"_s, u"1,5"_s, true, 1.5},
        {"point in de_DE", u"de_DE"_s, u"Rating"_s, u"1.5"_s, false, {}},
        {"grouping in en_US", u"en_US"_s, u"Rating"_s, u"1,234.5"_s, true, 1234.5},
        {"narrow no-break space in fr_FR", u"fr_FR"_s, u"Size"_s, u"1\u202f234,5"_s, true, 1234.5},
        {"negative size", u"en_US"_s, u"Size"_s, u"-3"_s, false, {}},
        {"no such day", u"de_DE"_s, u"Date Added"_s, u"31.02.2024"_s, false, {}},
        {"no such day of an attribute", u"de_DE"_s, u"Due"_s, u"31.02.2024"_s, false, {}},
        {"a day of an attribute in de_DE", u"de_DE"_s, u"Due"_s, u"05.03.2010"_s, true,
         QDateTime(QDate(2010, 3, 5), QTime(0, 0), Qt::UTC)},
        {"empty", u"en_US"_s, u"Rating"_s, u""_s, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the sheet is made, so that its editors are built under the locale in
        // question.
        inLocale(c.locale);
        // The tested value goes into the second condition. The sheet opens with the focus on the
        // first one, so a refusal that left the focus there would otherwise look right.
        begin(group({nameContains(u"a"_s), nameContains(u"b"_s)}));
        chooseField(2, c.field);
        QLineEdit *field = textFieldOf(comparison(2));
        ASSERT_NE(field, nullptr);
        // In de_DE the point groups digits by three, so "1.5" is refused and read neither as 15
        // nor as 1.5. In en_US "1,234.5" is grouped as it should be and gives 1234.5, while "1,5"
        // is not.
        field->setText(c.text);
        if (c.accepted) {
            sheet->okButton()->click();
            ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
            ASSERT_EQ(result->subfilters().size(), 2u);
            const auto stored = std::dynamic_pointer_cast<TVKAbstractComparisonItemFilter>(
                result->subfilters().at(1));
            ASSERT_NE(stored, nullptr);
            // For the empty text the expected value is an invalid variant, so the condition is
            // stored with no right-hand side, not with 0.
            EXPECT_EQ(stored->rightHandSide(), c.value)
                << qPrintable(stored->rightHandSide().toString());
        } else {
            // The wording follows the field. The sample date has the day first, as both refused
            // dates run in de_DE.
            const QString message = c.field == u"Size"_s ? u"\u201c%1\u201d is not a size."_s
                : c.field == u"Rating"_s                 ? u"\u201c%1\u201d is not a number."_s
                                                         : u"\u201c%1\u201d is not a date. Type "
                                           u"it like 31.12.2024 (day, month, "
                                           u"year)."_s;
            expectRefusal(message.arg(c.text), field);
            // A refused OK leaves the sheet open, so it is ended by hand before it is deleted.
            sheet->cancel();
        }
        delete sheet;
    }
}

// OK on a sheet left as it opened gives back the very tree it was given, node for node: modes,
// operators, values, size units and groups, over trees as a file holds them.
TEST_F(SmartListSheetWindowTest, OkOnAnUneditedSheetGivesBackTheSameTree)
{
    open(u"Unedited"_s);
    inLocale(u"en_US"_s);
    TVKTypesSheetInfo groups;
    const QUuid documents = QUuid::createUuid();
    // The three lists belong together by index: the first group is titled Documents and holds pdf.
    // Its UUID is new in each run, so the tree below takes it from the variable.
    groups.groupUuids = {documents, QUuid::createUuid()};
    groups.groupNames = {u"Documents"_s, u"Images"_s};
    groups.groupExtensionsArrays = {{u"pdf"_s}, {u"png"_s}};
    // Saved first and then loaded, so that the groups are in the helper's cache by the time a
    // sheet is made.
    ASSERT_TRUE(inner->innerLibraryTypesHelper()->saveTypesSheetInfo(groups, nullptr));
    ASSERT_TRUE(inner->innerLibraryTypesHelper()->loadAndCacheTypesSheetInfo(nullptr, nullptr));
    using namespace TVKItemFilterConstants;
    const auto string = [](const QString &key, StringOperator op, const QVariant &rhs) {
        auto filter = std::make_shared<TVKStringItemFilter>(key);
        filter->setOperator(op);
        filter->setRightHandSide(rhs);
        return filter;
    };
    // Generic in the filter, so the number filter and both date filters come back with their own
    // type.
    const auto ordered = [](auto filter, OrderedOperator op, const QVariant &rhs) {
        filter->setOperator(op);
        filter->setRightHandSide(rhs);
        return filter;
    };
    // Number and unit are set apart: 3 gigabytes has to come back as 3 with its unit, not turned
    // into some other pair of the same size.
    const auto size = [](OrderedOperator op, qint64 rhs, SizeUnit unit) {
        auto filter = std::make_shared<TVKFileSizeItemFilter>(u"lastResolvedFileSize"_s);
        filter->setOperator(op);
        filter->setRightHandSide(rhs);
        filter->setSizeUnit(unit);
        return filter;
    };
    // Operators 0 and 1 take a list of extensions, 2 and 3 a group, 4 and 5 no value.
    const auto type = [](quint64 op, const QVariant &rhs) {
        auto filter = std::make_shared<TVKTypeItemFilter>(u"lastResolvedFileExtension"_s);
        filter->setOperator(op);
        filter->setRightHandSide(rhs);
        return filter;
    };
    const QDateTime day(QDate(2010, 3, 5), QTime(0, 0), Qt::UTC);
    const struct
    {
        const char *name;
        std::shared_ptr<TVKCompoundItemFilter> tree;
    } cases[] = {
        {"built-in fields",
         group({string(u"name"_s, StringOperator::Is, u"Report"_s),
                string(u"lastResolvedFilePath"_s, StringOperator::DoesNotEndWith, u"/tmp"_s),
                string(u"lastResolvedFileName"_s, StringOperator::Contains, {}),
                group({ordered(std::make_shared<TVKOrdinaryDateItemFilter>(u"dateAdded"_s),
                               OrderedOperator::IsLessThan, day),
                       ordered(std::make_shared<TVKOrdinaryDateItemFilter>(
                                   u"lastResolvedFileCreationDate"_s),
                               OrderedOperator::IsGreaterThanOrEqualTo, {}),
                       size(OrderedOperator::IsGreaterThanOrEqualTo, 3, SizeUnit::Gigabytes),
                       size(OrderedOperator::IsEqualTo, 12, SizeUnit::Bytes)},
                      2)},
               1)},
        {"attributes",
         group({ordered(std::make_shared<TVKNumberItemFilter>(kRating),
                        OrderedOperator::IsGreaterThan, 2.5),
                ordered(std::make_shared<TVKNumberItemFilter>(kRating),
                        OrderedOperator::IsLessThanOrEqualTo, -7.0),
                ordered(std::make_shared<TVKPureGMTDateItemFilter>(kDue),
                        OrderedOperator::IsEqualTo, day),
                string(kNotes, StringOperator::Contains, u"shared"_s),
                string(kMissing, StringOperator::Is, u"kept"_s)})},
        {"types",
         group({type(0, QVariantList{u"pdf"_s, u"docx"_s}), type(1, QVariantList{u"png"_s}),
                type(2, QLMUuid::canonicalString(documents)), type(3, u"other"_s),
                type(3, u"0A1B2C3D-0000-4000-8000-00000000000C"_s), type(2, {}), type(4, {}),
                type(5, {})},
               1)},
        {"deeper than the editor makes",
         group({group({group({group({group({group({nameContains(u"deep"_s)}, 2)}, 1)})}, 2)}),
                group({}, 1)})},
    };
    // Compares the form meant for the file, so operators, values and units count as well, which
    // describe() leaves out.
    const auto cooked = [](const std::shared_ptr<TVKCompoundItemFilter> &tree) {
        return Chef::cookedPropertyListRepresentationFromObject(Chef::variantFromObject(tree));
    };
    // The types tree also holds a group that is not among the saved ones and a group operator
    // without a value. The editor can show neither as a real group, yet both have to come back as
    // they were.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the sheet sees the tree, so a change made to the given tree would show as a
        // difference too.
        const QVariant given = cooked(c.tree);
        // Two invalid variants compare equal, so a conversion that failed on both sides would pass
        // unnoticed without this.
        ASSERT_TRUE(given.isValid());
        begin(c.tree);
        sheet->okButton()->click();
        ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
        ASSERT_EQ(*returnCode, 0);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(cooked(result), given);
        delete sheet;
    }
}

// A tree that holds conditions the program could not read shows the rest; OK asks before it
// replaces them, and Cancel or Escape leaves the sheet open without ending it.
TEST_F(SmartListSheetWindowTest, OkAsksBeforeReplacingConditionsThatCouldNotBeRead)
{
    open(u"Unread"_s);
    // Holds the raw stored value as it is; the map is no condition that the sheet could offer an
    // editor for.
    const auto theirs = std::make_shared<TVKUnreadItemFilter>(
        Chef::variantFromUnreadValue(QVariantMap{{u"predicate"_s, u"tag == 'x'"_s}}));
    const auto given = group({nameContains(u"a"_s), group({theirs})}, 1);
    begin(given);
    // The unread condition is left out of the tree the sheet gives, but the group around it stays,
    // now empty.
    EXPECT_EQ(describe(*sheet->compoundItemFilter()), u"any(name,all())"_s);
    const QString question
        = u"The conditions of this smart list could not be read. Replace them?"_s;
    // Both ways of declining, one after the other on the same sheet, so the question must come up
    // again on each OK.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        sheet->okButton()->click();
        QMessageBox *alert = librarytest::waitForAlertSheet(sheet, question);
        ASSERT_NE(alert, nullptr);
        if (escape) {
            QTest::keyClick(alert, Qt::Key_Escape);
        } else {
            librarytest::clickButton(alert, u"Cancel"_s);
        }
        ASSERT_TRUE(
            testsupport::waitUntil([this] { return !librarytest::shownAlertSheet(sheet); }));
        // Gives an end that was sent by mistake the time to arrive; without it the next check
        // could pass too early.
        QCoreApplication::processEvents();
        EXPECT_FALSE(returnCode.has_value());
        EXPECT_TRUE(sheet->isVisible());
    }
    sheet->okButton()->click();
    librarytest::clickButton(librarytest::waitForAlertSheet(sheet, question), u"Replace"_s);
    ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
    EXPECT_EQ(*returnCode, 0);
    // The result equals what the sheet showed before the question: Replace drops the unread
    // condition and puts nothing in its place.
    EXPECT_EQ(describe(*result), u"any(name,all())"_s);
    EXPECT_FALSE(result->holdsUnreadCondition());
    EXPECT_TRUE(given->holdsUnreadCondition()) << "the given tree is not changed";
}

// A condition on an attribute that is gone cannot be stored as it is nor as another one: OK is
// refused with the focus on its field until another field is chosen.
TEST_F(SmartListSheetWindowTest, UnknownAttributeRefusesOk)
{
    open(u"Gone"_s);
    // An "any" group: a condition turned into "Name contains nothing" would match every item.
    begin(group({numberAbove(u"7D0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F5F"_s, 3), nameContains(u"x"_s)},
                1));
    expectRefusal(u"A condition refers to an attribute that no longer exists."_s,
                  comparison(1)->popUpButton());
    // The unknown condition's value is not carried over. The new field brings an editor of its
    // own, so the number is typed anew.
    chooseField(1, u"Rating"_s);
    textFieldOf(comparison(1))->setText(u"3"_s);
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
    EXPECT_EQ(describe(*result), u"any(Rating,name)"_s);
}

// What OK stores can be written to sidebar-items.plist and read back: typed control characters
// are dropped, and a tree too deep for the place of its list is refused naming its row.
TEST_F(SmartListSheetWindowTest, KeepsOnlyWhatTheStoredFormHolds)
{
    open(u"Stored"_s);
    begin(group({nameContains(u"a"_s)}));
    // One control character within the word and one at its end; both go, and the letters around
    // them stay.
    textFieldOf(comparison(1))->setText(u"re\u0001port\u001f"_s);
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
    EXPECT_EQ(
        std::dynamic_pointer_cast<TVKStringItemFilter>(result->subfilters().at(0))->rightHandSide(),
        QVariant(u"report"_s));
    delete sheet;

    // Three nested groups with a type list at the bottom; the deepest place that holds it.
    auto list = std::make_shared<TVKTypeItemFilter>(u"lastResolvedFileExtension"_s);
    list->setRightHandSide(QVariantList{u"pdf"_s});
    const auto tree = group({nameContains(u"a"_s), group({group({group({list})}, 1)})});
    int deepest = 0;
    // Grows until one more folder no longer fits, so the tree fits at `deepest` and fails at
    // deepest + 1. The test follows the helper's limit this way and need not name a number.
    while (TVKInnerLibraryStoredSidebarItemsHelper::fitsInsideFolders(
        TVKInnerLibraryStoredSidebarItemsHelper::cookedHeightOfItem(
            std::make_shared<TVKInnerLibrarySmartListItem>(tree)),
        deepest + 1)) {
        ++deepest;
    }
    begin(tree, deepest + 1);
    // The rows are 0 root, 1 name, 2 to 4 the nested groups and 5 the type condition. The message
    // counts from 1, so index 5 is called row 6.
    expectRefusal(u"The condition in row 6 is nested too deeply to be stored here."_s,
                  comparison(5)->popUpButton());
    sheet->cancel();
    delete sheet;

    // The same tree with one folder less around it, the last place where OK must still take it.
    begin(tree, deepest);
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
    // Saved inside that many folders, read again: the same tree.
    std::shared_ptr<TVKGeneralSidebarItemProtocol> item
        = std::make_shared<TVKInnerLibrarySmartListItem>(result);
    // Wraps from the inside out: the smart list becomes the only child of a folder, that folder
    // the only child of the next, until `deepest` folders are around it.
    for (int folder = 0; folder < deepest; ++folder) {
        auto parent = std::make_shared<TVKInnerLibraryListFolderItem>();
        parent->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
            TVKGeneralSidebarItemProtocol::Children{item}));
        item = parent;
    }
    const QString path = opened.folder + u"/deep.plist"_s;
    // The item is written as the one element of a list, which is why value(0) picks it out again
    // after reading.
    ASSERT_TRUE(platform::PropertyList::writeFile(
        path,
        Chef::cookedPropertyListRepresentationFromObject(QVariantList{Chef::variantFromObject(
            std::dynamic_pointer_cast<QLMPropertyListRepresentationProtocol>(item))})));
    QVariant read = Chef::objectFromCookedPropertyListRepresentation(
        platform::PropertyList::readFile(path),
        TVKInnerLibraryStoredSidebarItemsHelper::storedSidebarItemClasses());
    std::shared_ptr<TVKGeneralSidebarItemProtocol> back
        = Chef::objectFromVariant<TVKGeneralSidebarItemProtocol>(read.toList().value(0));
    // Takes off as many folders as were put on. The asserts come before front(), which must not be
    // called on an empty list.
    for (int folder = 0; folder < deepest; ++folder) {
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(back->children() && back->children()->size() == 1);
        back = back->children()->front();
    }
    auto smartList = std::dynamic_pointer_cast<TVKInnerLibrarySmartListItem>(back);
    ASSERT_NE(smartList, nullptr);
    // Compared in stored form, so a value or operator lost on the way through the file would show,
    // not just a changed shape.
    EXPECT_EQ(Chef::cookedPropertyListRepresentationFromObject(
                  Chef::variantFromObject(smartList->compoundItemFilter())),
              Chef::cookedPropertyListRepresentationFromObject(Chef::variantFromObject(result)));
}

// An empty group, at the root or nested, is kept: an empty "all" lists every item.
TEST_F(SmartListSheetWindowTest, EmptyGroupsAreKept)
{
    open(u"Empty"_s);
    begin(group({group({}, 1)}, 2));
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
    EXPECT_EQ(describe(*result), u"none(any())"_s);
    delete sheet;
    // With no children at all there is just the root's own row, and OK still has to give a tree
    // and not null.
    begin(group());
    EXPECT_EQ(sheet->rowViewControllers().size(), 1);
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
    EXPECT_EQ(describe(*result), u"all()"_s);
}

// New Smart List and Edit Smart List, as the user reaches them: the list shows its items on OK.
TEST_F(SmartListSheetWindowTest, NewAndEditSmartListEndToEnd)
{
    open(u"EndToEnd"_s);
    TVKInnerLibraryStoredSidebarItemsHelper *stored = inner->innerLibraryStoredSidebarItemsHelper();
    ASSERT_NE(stored, nullptr);
    // The program puts up this sheet itself, without the fixture's begin(). The test therefore
    // finds it through the window and waits for the stored items instead of a return code.
    stored->addNewSmartListItem();
    auto *shown = qobject_cast<TVKSmartListSheetWindowController *>(
        platform::widgets::Sheet::attachedSheet(window()));
    ASSERT_NE(shown, nullptr);
    // From here on the fixture's row helpers work on the sheet that was found.
    sheet = shown;
    ASSERT_TRUE(testsupport::waitUntil([this] { return sheet->isVisible(); }));
    // A new list starts with the root and one condition, whose value has the focus at once.
    ASSERT_EQ(sheet->rowViewControllers().size(), 2);
    EXPECT_TRUE(testsupport::waitUntil(
        [this] { return QApplication::focusWidget() == comparison(1)->keyView(); }));
    chooseField(1, u"File Name"_s);
    textFieldOf(comparison(1))->setText(u"report"_s);
    sheet->okButton()->click();
    // The item is added only after OK has been handled, so the test waits for the list to hold
    // exactly one.
    ASSERT_TRUE(testsupport::waitUntil([stored] {
        return stored->storedSidebarItems() && stored->storedSidebarItems()->size() == 1;
    }));
    auto smartList = std::dynamic_pointer_cast<TVKInnerLibrarySmartListItem>(
        stored->storedSidebarItems()->front());
    ASSERT_NE(smartList, nullptr);
    EXPECT_EQ(describe(*smartList->compoundItemFilter()), u"all(lastResolvedFileName)"_s);

    const auto shownIds = [this] {
        QList<quint64> ids;
        for (const auto &item : inner->innerLibraryItemsHelper()->filteredAndSortedItems()) {
            ids.append(item->itemId());
        }
        // Sorted, so that the order in which the library shows its items plays no part in the
        // comparison.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    inner->sidebarViewController()->selectItem(smartList);
    // Items 1 and 2 match "report" in the file name. After the edit to a rating above 5 only item
    // 1 is left.
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownIds() == QList<quint64>{1, 2}; }));

    inner->editSmartListItem(smartList);
    // The edit has a sheet of its own, so the pointer to the first one must be replaced before the
    // row helpers are used again.
    sheet = qobject_cast<TVKSmartListSheetWindowController *>(
        platform::widgets::Sheet::attachedSheet(window()));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([this] { return sheet->isVisible(); }));
    chooseField(1, u"Rating"_s);
    auto *rating = qobject_cast<TVKSharedSmartListSheetOrderedComparisonRightViewController *>(
        comparison(1)->currentViewControllerOfRightBoxView());
    ASSERT_NE(rating, nullptr);
    rating->operatorPopUpButton()->setCurrentIndex(3); // is greater than
    rating->valueField()->setText(u"5"_s);
    sheet->okButton()->click();
    // The list stayed selected during the edit, so its items have to be filtered anew with no
    // further click.
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownIds() == QList<quint64>{1}; }));
    // Read through the pointer taken before the edit: OK gives the existing item a new tree and
    // does not put another item in its place.
    EXPECT_EQ(describe(*smartList->compoundItemFilter()), u"all(Rating)"_s);
}

// A picture of a sheet with every kind of editor, an unknown attribute and the type editor in
// group mode, for a person to look at.
TEST_F(SmartListSheetWindowTest, RendersEveryEditorKind)
{
    open(u"Render"_s);
    inLocale(u"en_US"_s);
    auto type = std::make_shared<TVKTypeItemFilter>(u"lastResolvedFileExtension"_s);
    type->setOperator(2);
    // "other" is a value of the group operators that needs no saved group, so the editor shows its
    // group pop-up with a real choice.
    type->setRightHandSide(u"other"_s);
    auto size = std::make_shared<TVKFileSizeItemFilter>(u"lastResolvedFileSize"_s);
    size->setOperator(3);
    size->setRightHandSide(2);
    size->setSizeUnit(2);
    begin(
        group({nameContains(u"report"_s),
               group({std::make_shared<TVKOrdinaryDateItemFilter>(u"dateAdded"_s), type, size}, 1),
               numberAbove(kRating, 5), std::make_shared<TVKPureGMTDateItemFilter>(kDue),
               std::make_shared<TVKStringItemFilter>(kNotes),
               numberAbove(u"7D0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F5F"_s, 1)}));
    // Sets the width of the picture and keeps the height that the rows gave the sheet.
    sheet->resize(760, sheet->height());
    // Lets the layout settle at the new width before the picture is taken.
    QApplication::processEvents();
    librarytest::render(sheet, u"smart-list-sheet"_s);
    // Row 3 is the Date Added condition: the root is 0, the name 1 and the inner group 2.
    auto *date = qobject_cast<QLMDateTextField *>(comparison(3)->keyView());
    ASSERT_NE(date, nullptr);
    date->showCalendar();
    // The calendar is a window of its own and so gets its own picture.
    librarytest::render(date->attachedWindow(), u"smart-list-sheet-calendar"_s);
}
