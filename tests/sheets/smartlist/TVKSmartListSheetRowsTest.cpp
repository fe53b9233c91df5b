#include "SmartListSheetFixture.h"

#include "companion/TVKFileSizeItemFilter.h"
#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "companion/widgets/TVKSharedSmartListSheetComparisonRightViewController.h"
#include "controls/QLMRoundRectButton.h"
#include "sheets/smartlist/SmartListSheetPopUps.h"
#include "sheets/smartlist/TVKSmartListSheetReadOnlyComparisonRightViewController.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/types/TVKTypeItemFilter.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace smartlisttest;
using namespace rightpanetest;

namespace {

const QString kGone = u"7D0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F5F"_s;

// The cooked class name of a filter, or "none".
QString classOf(const std::shared_ptr<TVKAbstractComparisonItemFilter> &filter)
{
    return filter ? filter->cookedClassName().section(u'.', -1) : u"none"_s;
}

class SmartListSheetRowsTest : public SmartListSheetTest
{
protected:
    // Puts what is no property list into the library's file `name`.
    void damage(const QString &name) const
    {
        QFile file(opened.folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a property list");
    }
};

} // namespace

// Each stored comparison shows the field of its key and the editor of that field, and OK makes a
// filter of the field's own kind; what cannot be shown as it is stays visible as such.
TEST_F(SmartListSheetRowsTest, KeyAndStoredClassChooseTheEditor)
{
    open(u"Rows"_s);
    auto missing = std::make_shared<TVKNumberItemFilter>(kMissing);
    missing->setOperator(3);
    missing->setRightHandSide(12.0);
    auto mismatched = std::make_shared<TVKStringItemFilter>(u"dateAdded"_s);
    mismatched->setRightHandSide(u"x"_s);
    const struct
    {
        const char *name;
        Filter stored;
        QString field;
        QString resultClass;
        bool unknown;
    } cases[] = {
        {"name", nameContains(u"report"_s), u"Name"_s, u"StringItemFilter"_s, false},
        {"mismatched class", mismatched, u"Date Added"_s, u"OrdinaryDateItemFilter"_s, false},
        {"size", std::make_shared<TVKFileSizeItemFilter>(u"lastResolvedFileSize"_s), u"Size"_s,
         u"FileSizeItemFilter"_s, false},
        {"type", std::make_shared<TVKTypeItemFilter>(u"lastResolvedFileExtension"_s), u"Type"_s,
         u"TypeItemFilter"_s, false},
        {"number attribute", numberAbove(kRating, 5), u"Rating"_s, u"NumberItemFilter"_s, false},
        {"lower-case attribute UUID", numberAbove(kRating.toLower(), 5), u"Rating"_s,
         u"NumberItemFilter"_s, false},
        {"date attribute", std::make_shared<TVKPureGMTDateItemFilter>(kDue), u"Due"_s,
         u"PureGMTDateItemFilter"_s, false},
        {"text attribute", std::make_shared<TVKStringItemFilter>(kNotes), u"Notes"_s,
         u"StringItemFilter"_s, false},
        {"missing plug-in", missing, u"Missing"_s, u"NumberItemFilter"_s, false},
        {"gone attribute", numberAbove(kGone, 5), u"Unknown Attribute"_s, u"none"_s, true},
        {"unknown key", std::make_shared<TVKStringItemFilter>(u"bogus"_s), u"Name"_s,
         u"StringItemFilter"_s, false},
    };
    std::vector<Filter> children;
    for (const auto &c : cases) {
        children.push_back(c.stored);
    }
    begin(group(children));
    ASSERT_EQ(sheet->rowViewControllers().size(), qsizetype(std::size(cases)) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        TVKSmartListSheetComparisonViewController *row = comparison(qsizetype(i) + 1);
        EXPECT_EQ(row->popUpButton()->currentText(), c.field);
        EXPECT_EQ(row->showsUnknownAttribute(), c.unknown);
        EXPECT_EQ(row->currentViewControllerOfRightBoxView() == nullptr, c.unknown);
        EXPECT_EQ(classOf(row->comparisonItemFilter()), c.resultClass);
    }
    // Missing plug-in: read-only, and the stored condition comes back as it was.
    TVKSmartListSheetComparisonViewController *readOnly = comparison(9);
    EXPECT_NE(qobject_cast<TVKSmartListSheetReadOnlyComparisonRightViewController *>(
                  readOnly->currentViewControllerOfRightBoxView()),
              nullptr);
    EXPECT_EQ(readOnly->comparisonItemFilter()->rawPropertyListRepresentation(),
              missing->rawPropertyListRepresentation());
    EXPECT_NE(readOnly->comparisonItemFilter(), missing);
    // The lower-case key becomes the attribute's own.
    EXPECT_EQ(comparison(6)->comparisonItemFilter()->leftHandSideRepresentedObject(), kRating);
    // The gone attribute: a disabled placeholder and separator atop the fields.
    QComboBox *gone = comparison(10)->popUpButton();
    EXPECT_FALSE(SmartListSheetPopUps::isItemEnabled(gone, 0));
    EXPECT_FALSE(SmartListSheetPopUps::isItemEnabled(gone, 1));
    // The attributes follow the built-in fields, sorted by name.
    QStringList titles;
    for (int item = 0; item < readOnly->popUpButton()->count(); ++item) {
        titles.append(readOnly->popUpButton()->itemText(item));
    }
    EXPECT_EQ(titles.mid(titles.size() - 4),
              (QStringList{u"Due"_s, u"Missing"_s, u"Notes"_s, u"Rating"_s}));
}

// Another field gets a fresh editor of its kind and drops the placeholder; the same field again
// keeps what was typed.
TEST_F(SmartListSheetRowsTest, ChoosingAFieldReplacesTheEditor)
{
    open(u"Fields"_s);
    begin(group({nameContains(u"report"_s), numberAbove(kGone, 1)}));
    TVKSharedSmartListSheetComparisonRightViewController *first
        = comparison(1)->currentViewControllerOfRightBoxView();
    chooseField(1, u"Name"_s);
    EXPECT_EQ(comparison(1)->currentViewControllerOfRightBoxView(), first);
    chooseField(1, u"Rating"_s);
    EXPECT_NE(comparison(1)->currentViewControllerOfRightBoxView(), first);
    EXPECT_EQ(classOf(comparison(1)->comparisonItemFilter()), u"NumberItemFilter"_s);
    EXPECT_FALSE(comparison(1)->comparisonItemFilter()->rightHandSide().isValid());

    chooseField(2, u"Path"_s);
    EXPECT_FALSE(comparison(2)->showsUnknownAttribute());
    EXPECT_EQ(comparison(2)->popUpButton()->findText(u"Unknown Attribute"_s), -1);
    EXPECT_EQ(comparison(2)->popUpButton()->currentText(), u"Path"_s);
    EXPECT_EQ(comparison(2)->comparisonItemFilter()->leftHandSideRepresentedObject(),
              u"lastResolvedFilePath"_s);
}

// attributes.plist is read once per sheet: a failed read is told once, every attribute condition
// shows as unknown (none becomes a name condition), and OK stays disabled.
TEST_F(SmartListSheetRowsTest, FailedAttributeReadAlertsOnceAndDisablesOk)
{
    open(u"Unreadable"_s);
    damage(u"attributes.plist"_s);
    presenter.modalAlerts.clear();
    begin(group({numberAbove(kRating, 1), std::make_shared<TVKStringItemFilter>(kNotes),
                 nameContains(u"x"_s)}));
    EXPECT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_FALSE(sheet->okButton()->isEnabled());
    EXPECT_TRUE(comparison(1)->showsUnknownAttribute());
    EXPECT_TRUE(comparison(2)->showsUnknownAttribute());
    EXPECT_EQ(comparison(3)->popUpButton()->currentText(), u"Name"_s);
    sheet->ok();
    EXPECT_FALSE(returnCode.has_value());
}

// Alt turns plus into dots within the depth limits, for rows of this sheet only, and a row made
// while Alt is held shows dots at once.
TEST_F(SmartListSheetRowsTest, AltTurnsPlusIntoDotsWithinTheLimits)
{
    open(u"Alt"_s);
    // Compounds at depths 0 to 4, then comparisons at 5 and (after the chain) at 4.
    auto deepest = group({nameContains(u"a"_s)});
    auto chain = group({group({group({group({deepest})})})});
    begin(group({chain}));
    QWidget other;
    platform::widgets::Modifiers::setForTesting(Qt::AltModifier);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSmartListSheetWindowAltKeyDownNotification, static_cast<QObject *>(&other));
    EXPECT_FALSE(row(0)->showsDotsButton());

    sheet->flagsChanged();
    const bool expected[] = {true, true, true, true, false, false};
    for (qsizetype i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(i)->showsDotsButton(), expected[i]);
        EXPECT_EQ(row(i)->plusButton()->roundRectButtonImageRaw(), expected[i] ? 2 : 0);
    }
    using Model = TVKSmartListSheetRowModel::Row;
    using Kind = TVKSmartListSheetRowModel::Kind;
    // Dots on the group at depth 3: a group at 4 and a comparison at 5, the deepest the editor
    // makes, so neither offers dots.
    row(3)->plusButton()->click();
    EXPECT_EQ(row(4)->row(), (Model{4, Kind::Compound}));
    EXPECT_EQ(row(5)->row(), (Model{5, Kind::Comparison}));
    EXPECT_FALSE(row(4)->showsDotsButton());
    EXPECT_FALSE(row(5)->showsDotsButton());
    // Dots on the root: new rows at 1 and 2, shown with dots while Alt is still held.
    row(0)->plusButton()->click();
    EXPECT_EQ(row(1)->row(), (Model{1, Kind::Compound}));
    EXPECT_EQ(row(2)->row(), (Model{2, Kind::Comparison}));
    EXPECT_TRUE(row(1)->showsDotsButton());
    EXPECT_TRUE(row(2)->showsDotsButton());

    platform::widgets::Modifiers::setForTesting(Qt::NoModifier);
    sheet->flagsChanged();
    for (TVKSmartListSheetRowViewController *each : sheet->rowViewControllers()) {
        EXPECT_FALSE(each->showsDotsButton());
    }
}

// The plus button's context menu adds a condition or a group of conditions, the group within the
// depth limits that dots keep: a way to nest that needs no Alt and click, which window managers
// take for moving the window.
TEST_F(SmartListSheetRowsTest, ThePlusButtonsMenuAddsAConditionOrAGroup)
{
    open(u"PlusMenu"_s);
    auto deepest = group({nameContains(u"a"_s)});
    begin(group({nameContains(u"b"_s), group({group({group({deepest})})})}));
    // Right-clicks the row's plus button and triggers the entry `title` of the menu it shows;
    // whether the entry was enabled.
    const auto choose = [this](qsizetype index, const QString &title) {
        QLMRoundRectButton *plus = row(index)->plusButton();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3),
                                plus->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(plus, &click);
        QMenu *menu = plus->findChild<QMenu *>(u"plusButtonMenu"_s);
        EXPECT_NE(menu, nullptr);
        if (!menu) {
            return false;
        }
        EXPECT_TRUE(testsupport::waitUntil([menu] { return menu->isVisible(); }));
        bool enabled = false;
        for (QAction *action : menu->actions()) {
            if (action->text() == title) {
                enabled = action->isEnabled();
                if (enabled) {
                    action->trigger();
                }
            }
        }
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return enabled;
    };
    using Model = TVKSmartListSheetRowModel::Row;
    using Kind = TVKSmartListSheetRowModel::Kind;
    ASSERT_TRUE(choose(1, u"Add Group of Conditions"_s));
    EXPECT_EQ(row(2)->row(), (Model{1, Kind::Compound}));
    EXPECT_EQ(row(3)->row(), (Model{2, Kind::Comparison}));
    ASSERT_TRUE(choose(2, u"Add Condition"_s));
    EXPECT_EQ(row(3)->row(), (Model{2, Kind::Comparison}));
    EXPECT_EQ(row(4)->row(), (Model{2, Kind::Comparison}));
    // The group at depth 4 offers no group below it, as it offers no dots.
    const qsizetype deep = 8;
    ASSERT_EQ(row(deep)->row(), (Model{4, Kind::Compound}));
    const qsizetype before = sheet->rowViewControllers().size();
    EXPECT_FALSE(choose(deep, u"Add Group of Conditions"_s));
    EXPECT_EQ(sheet->rowViewControllers().size(), before);
    EXPECT_TRUE(row(1)->plusButton()->toolTip().contains(u"right-click"_s));
}

// A types.plist that cannot be read is told once, and every group condition keeps its group: the
// rows show it as unknown, and OK gives back the groups of the rows the user left alone.
TEST_F(SmartListSheetRowsTest, UnreadTypesAreToldOnceAndGroupConditionsKeepTheirGroups)
{
    open(u"UnreadTypes"_s);
    damage(u"types.plist"_s);
    ASSERT_TRUE(inner->innerLibraryTypesHelper()->loadAndCacheTypesSheetInfo(nullptr, nullptr));
    ASSERT_TRUE(inner->innerLibraryTypesHelper()->typesFileCouldNotBeRead());
    const auto inGroup = [](quint64 op, const QString &group) {
        auto filter = std::make_shared<TVKTypeItemFilter>(u"lastResolvedFileExtension"_s);
        filter->setOperator(op);
        filter->setRightHandSide(group);
        return filter;
    };
    const QString documents = u"0A1B2C3D-0000-4000-8000-00000000000A"_s;
    const QString images = u"0A1B2C3D-0000-4000-8000-00000000000B"_s;
    presenter.modalAlerts.clear();
    begin(group(
        {inGroup(2, documents), inGroup(3, images), inGroup(2, u"other"_s), nameContains(u"x"_s)}));
    EXPECT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_EQ(presenter.modalMessages(),
              QStringList{u"Part of the library \u201CUnreadTypes\u201D could not be read."_s});
    EXPECT_EQ(presenter.modalAlerts.front().informativeText,
              u"Its file types could not be read. The types file is damaged, or is not a file "
              u"Tamsel can read. Conditions on type groups keep their groups, shown as unknown; "
              u"Tamsel keeps the file as it is."_s);
    EXPECT_TRUE(sheet->okButton()->isEnabled());
    // The user changes another row.
    auto *name = qobject_cast<QLineEdit *>(comparison(4)->keyView());
    ASSERT_NE(name, nullptr);
    name->setText(u"y"_s);
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([this] { return returnCode.has_value(); }));
    ASSERT_EQ(*returnCode, 0);
    ASSERT_EQ(result->subfilters().size(), 4u);
    const QVariant groups[] = {documents, images, u"other"_s};
    for (int i = 0; i < 3; ++i) {
        const auto type = std::dynamic_pointer_cast<TVKTypeItemFilter>(result->subfilters().at(i));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->rightHandSide(), groups[i]) << i;
        EXPECT_EQ(type->filterOperator(), i == 1 ? 3u : 2u);
    }
}
