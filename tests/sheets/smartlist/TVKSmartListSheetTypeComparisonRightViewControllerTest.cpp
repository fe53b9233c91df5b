/*
 * Drives the editor for type conditions by itself, with no sheet around it: it is built from an
 * operator, a right-hand side and optional group lists, and then asked for its views and for the
 * filter it would give. One test opens it over a table of stored values, odd ones included, and
 * compares view, shown text, logged warning and result. The other leads a single editor through
 * several operators and checks which values survive while their view is hidden.
 */
#include "sheets/smartlist/TVKSmartListSheetTypeComparisonRightViewController.h"

#include "companion/widgets/QLMTokenTextField.h"
#include "sheets/smartlist/SmartListSheetPopUps.h"
#include "storage/types/TVKTypeItemFilter.h"
#include "support/TestSupport.h"

#include <QComboBox>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Editor = TVKSmartListSheetTypeComparisonRightViewController;
using SmartListSheetPopUps::isItemEnabled;
using SmartListSheetPopUps::kTagRole;

namespace {

// The first two are the groups handed to the editor; kGone is in no list and so plays the unknown
// group. The upper-case spelling counts: a group stored in lower case is expected back in this
// form.
const QString kImages = u"0A1B2C3D-0000-4000-8000-00000000000A"_s;
const QString kTexts = u"0A1B2C3D-0000-4000-8000-00000000000B"_s;
const QString kGone = u"0A1B2C3D-0000-4000-8000-00000000000C"_s;

QString selectedTitle(const QComboBox *popUp)
{
    return popUp->currentText();
}

// Asks for the filter that the editor's present state gives. The key ends up on the left-hand
// side; the checks here read only the operator and the right-hand side.
std::shared_ptr<TVKTypeItemFilter> filterOf(const Editor &editor)
{
    return std::dynamic_pointer_cast<TVKTypeItemFilter>(
        editor.comparisonItemFilterUsingLeftHandSideRepresentedObject(
            u"lastResolvedFileExtension"_s));
}

} // namespace

// Every stored type comparison opens, whatever its operator and right-hand side, and OK gives
// back what the editor shows, or, for a group it does not know, the group as it was stored.
TEST(TVKSmartListSheetTypeComparisonRightViewController, OpensEveryStoredComparison)
{
    // Entry n of the names is the title of entry n of the UUIDs, so both lists are passed or
    // neither is.
    const std::optional<QStringList> groups = QStringList{kImages, kTexts};
    const std::optional<QStringList> names = QStringList{u"Images"_s, u"Texts"_s};
    const struct
    {
        const char *name;
        bool withGroups;
        quint64 op;
        QVariant rhs;
        // 0 is the token list, 1 the group pop-up, and 2 neither of them, as for the operators 4
        // and 5.
        int rightView;
        QString shown; // the selected group, or the tokens
        QString warning; // empty: none
        // Invalid where no value may be stored. A list under a group operator is dropped, for
        // instance, while a UUID the editor does not know comes back unchanged.
        QVariant result;
    } cases[] = {
        {"extensions",
         true,
         0,
         QVariantList{u"pdf"_s, u"docx"_s},
         0,
         u"pdf, docx"_s,
         {},
         QVariantList{u"pdf"_s, u"docx"_s}},
        {"no tokens", true, 1, {}, 0, u""_s, {}, {}},
        {"group", true, 3, kTexts, 1, u"Texts"_s, {}, kTexts},
        {"lower-case group UUID", true, 2, kTexts.toLower(), 1, u"Texts"_s, {}, kTexts},
        {"other", true, 2, u"other"_s, 1, u"Other"_s, {}, u"other"_s},
        {"group operator without groups", false, 2, u"other"_s, 1, u"Other"_s, u"(1)"_s,
         u"other"_s},
        {"no group", true, 2, {}, 1, u"Unknown Group"_s, u"(2)"_s, {}},
        // The group may be one of a types.plist that could not be read: it is kept.
        {"gone group", true, 3, kGone, 1, u"Unknown Group"_s, u"(3)"_s, kGone},
        {"group without groups", false, 3, kTexts, 1, u"Unknown Group"_s, u"(1)"_s, kTexts},
        {"list for a group operator",
         true,
         2,
         QVariantList{u"pdf"_s},
         1,
         u"Unknown Group"_s,
         u"does not suit"_s,
         {}},
        {"list for isNone", true, 4, QVariantList{u"pdf"_s}, 2, QString(), u"does not suit"_s, {}},
        {"isNotNone", true, 5, {}, 2, QString(), {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts before the editor is made, so that warnings from its constructor are caught too.
        testsupport::LogCapture log;
        Editor editor(c.op, c.rhs, c.withGroups ? groups : std::nullopt,
                      c.withGroups ? names : std::nullopt);
        // The same number with and without groups: the group operators are then disabled, as
        // checked below, but not taken out.
        EXPECT_EQ(editor.operatorPopUpButton()->count(), 8);
        // A stored operator stays selected even while it is disabled: "group without groups" still
        // reports 3.
        EXPECT_EQ(editor.tagOfSelectedOperatorPopUpButtonMenuItem(), c.op);
        EXPECT_EQ(editor.rightViewFromSelectedOperatorPopUpButtonMenuItem(), c.rightView);
        // isVisibleTo tells whether the view would show once the editor does, so no window has to
        // be opened.
        EXPECT_EQ(editor.oneOfView()->isVisibleTo(editor.view()), c.rightView == 0);
        EXPECT_EQ(editor.inGroupView()->isVisibleTo(editor.view()), c.rightView == 1);
        EXPECT_EQ(editor.keyView(),
                  c.rightView == 0 ? static_cast<QWidget *>(editor.oneOfViewTokenTextField())
                                   : nullptr);
        if (c.rightView == 0) {
            EXPECT_EQ(editor.oneOfViewTokenTextField()->text(), c.shown);
        } else if (c.rightView == 1) {
            EXPECT_EQ(selectedTitle(editor.inGroupViewPopUpButton()), c.shown);
        }
        // The tags 2 and 3 are the two operators that need a group to choose.
        for (int tag : {2, 3}) {
            const int index = SmartListSheetPopUps::indexOfTag(editor.operatorPopUpButton(), tag);
            EXPECT_EQ(isItemEnabled(editor.operatorPopUpButton(), index), c.withGroups);
        }
        const QStringList warnings = log.warnings();
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join(u'\n'));
        } else {
            ASSERT_FALSE(warnings.isEmpty());
            EXPECT_TRUE(warnings.constFirst().contains(c.warning)) << qPrintable(warnings.at(0));
        }
        const std::shared_ptr<TVKTypeItemFilter> filter = filterOf(editor);
        EXPECT_EQ(filter->filterOperator(), c.op);
        EXPECT_EQ(filter->rightHandSide(), c.result);
    }
}

// "Unknown Group" cannot be chosen and goes once a real group is; values of a hidden view come
// back with it; only the extension list is a key view.
TEST(TVKSmartListSheetTypeComparisonRightViewController, ViewsFollowTheOperator)
{
    Editor editor(3, kGone, QStringList{kImages, kTexts}, QStringList{u"Images"_s, u"Texts"_s});
    QComboBox *groups = editor.inGroupViewPopUpButton();
    ASSERT_EQ(groups->itemText(0), u"Unknown Group"_s);
    EXPECT_FALSE(isItemEnabled(groups, 0));
    EXPECT_FALSE(isItemEnabled(groups, 1));
    // Images, Texts, separator, Other, after the two placeholders.
    EXPECT_EQ(groups->count(), 6);
    // Nothing but the index change tells the editor of the choice, as when a user picks an entry.
    groups->setCurrentIndex(groups->findText(u"Images"_s));
    EXPECT_EQ(groups->findText(u"Unknown Group"_s), -1);
    // Both placeholders go at once: 6 entries less 2 leave Images, Texts, the separator and Other.
    EXPECT_EQ(groups->count(), 4);
    EXPECT_EQ(selectedTitle(groups), u"Images"_s);
    EXPECT_EQ(filterOf(editor)->rightHandSide(), QVariant(kImages));

    QComboBox *operators = editor.operatorPopUpButton();
    operators->setCurrentIndex(SmartListSheetPopUps::indexOfTag(operators, 0));
    // A control character inside a token, blanks around tokens and an empty last token. What comes
    // back further down is just jpg and png.
    editor.oneOfViewTokenTextField()->setText(u"jpg, p\u0001ng,  "_s);
    // Operator 4 hides the token field and gives no value, yet the typed text has to stay in the
    // field for operator 1 to find it again.
    operators->setCurrentIndex(SmartListSheetPopUps::indexOfTag(operators, 4));
    EXPECT_EQ(editor.keyView(), nullptr);
    EXPECT_FALSE(filterOf(editor)->rightHandSide().isValid());
    operators->setCurrentIndex(SmartListSheetPopUps::indexOfTag(operators, 1));
    EXPECT_EQ(editor.keyView(), editor.oneOfViewTokenTextField());
    EXPECT_EQ(filterOf(editor)->rightHandSide(), QVariant(QVariantList{u"jpg"_s, u"png"_s}));
    // The group pop-up has been hidden since operator 0 was chosen and must still hold Images.
    operators->setCurrentIndex(SmartListSheetPopUps::indexOfTag(operators, 2));
    EXPECT_EQ(selectedTitle(groups), u"Images"_s);
}
