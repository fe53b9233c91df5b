/*
 * Builds the editor for the right side of a type comparison, an operator pop-up beside a box that
 * shows an extension list, a group pop-up or nothing. The constructor fills both pop-ups, selects
 * the stored operator, shows its view and loads the stored value before it connects any signal.
 * After that, choosing an operator swaps the view, and choosing a group clears away a leftover
 * "Unknown Group" item. The code finds pop-up items by tag, because separators and skipped groups
 * make positions unreliable. When the filter is built, the selected operator and the view on show
 * decide which control is read.
 */
#include "sheets/smartlist/TVKSmartListSheetTypeComparisonRightViewController.h"

#include "companion/QLMUuid.h"
#include "companion/widgets/QLMTokenTextField.h"
#include "platform/Log.h"
#include "sheets/smartlist/SmartListSheetPopUps.h"
#include "storage/types/TVKTypeItemFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace SmartListSheetPopUps;
using Operator = TVKItemFilterConstants::TypeOperator;

namespace {

const QString kNoHarm = u"Thing that probably shouldn't occur occurred. No harm done. Continuing"_s;

// The number tells the harmless surprises apart in the log: 1 for a disabled operator, 2 for a
// missing group, 3 for a group that is not in the pop-up.
void warnNoHarm(int number)
{
    QLM_WARNING(kNoHarm + u" ("_s + QString::number(number) + u")."_s);
}

} // namespace

TVKSmartListSheetTypeComparisonRightViewController::
    TVKSmartListSheetTypeComparisonRightViewController(
        quint64 filterOperator, const QVariant &rightHandSide,
        const std::optional<QStringList> &groupUuidStrings,
        const std::optional<QStringList> &groupNames, QWidget *parent)
    : TVKSharedSmartListSheetComparisonRightViewController(parent)
{
    view()->setObjectName(u"SmartListSheetTypeComparisonRightView"_s);
    m_operatorPopUpButton = new QComboBox(view());
    m_operatorPopUpButton->setObjectName(u"operatorPopUpButton"_s);
    // A negative tag stands for a separator. Separators take up positions, so tag 2 sits at index
    // 3 and tag 4 at index 6, which is why operators are looked up by tag and not by index.
    const struct
    {
        QString title;
        int tag;
    } operators[] = {{u"is one of"_s, 0},        {u"is not one of"_s, 1},   {QString(), -1},
                     {u"is in group"_s, 2},      {u"is not in group"_s, 3}, {QString(), -1},
                     {u"has no extension"_s, 4}, {u"has an extension"_s, 5}};
    for (const auto &item : operators) {
        if (item.tag < 0) {
            m_operatorPopUpButton->insertSeparator(m_operatorPopUpButton->count());
        } else {
            m_operatorPopUpButton->addItem(item.title);
            m_operatorPopUpButton->setItemData(m_operatorPopUpButton->count() - 1, item.tag,
                                               kTagRole);
        }
    }

    m_rightBox = new QWidget(view());
    m_rightBox->setObjectName(u"rightBox"_s);
    auto *boxLayout = new QHBoxLayout(m_rightBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_oneOfView = new QWidget(m_rightBox);
    m_oneOfView->setObjectName(u"oneOfView"_s);
    auto *oneOfLayout = new QHBoxLayout(m_oneOfView);
    oneOfLayout->setContentsMargins(0, 0, 0, 0);
    m_oneOfViewTokenTextField = new QLMTokenTextField(m_oneOfView);
    m_oneOfViewTokenTextField->setObjectName(u"oneOfViewTokenTextField"_s);
    m_oneOfViewTokenTextField->setPlaceholderText(u"pdf, docx"_s);
    oneOfLayout->addWidget(m_oneOfViewTokenTextField);
    m_inGroupView = new QWidget(m_rightBox);
    m_inGroupView->setObjectName(u"inGroupView"_s);
    auto *inGroupLayout = new QHBoxLayout(m_inGroupView);
    inGroupLayout->setContentsMargins(0, 0, 0, 0);
    m_inGroupViewPopUpButton = new QComboBox(m_inGroupView);
    m_inGroupViewPopUpButton->setObjectName(u"inGroupViewPopUpButton"_s);
    inGroupLayout->addWidget(m_inGroupViewPopUpButton);
    inGroupLayout->addStretch(1);
    boxLayout->addWidget(m_oneOfView);
    boxLayout->addWidget(m_inGroupView);
    // Both views start hidden; the one that suits the operator is shown further down, once the
    // operator is known.
    m_oneOfView->hide();
    m_inGroupView->hide();
    layout()->addWidget(m_operatorPopUpButton);
    layout()->addWidget(m_rightBox, 1);

    // The groups, then the fixed items.
    QStringList uuids = groupUuidStrings.value_or(QStringList());
    QStringList names = groupNames.value_or(QStringList());
    // The lists are matched by position, so with one list missing or the lengths unequal a name
    // could end up on the wrong UUID. Showing no groups avoids that.
    if (groupUuidStrings.has_value() != groupNames.has_value() || uuids.size() != names.size()) {
        QLM_WARNING(u"Group UUID strings and names do not pair up. Showing no groups."_s);
        uuids.clear();
        names.clear();
    }
    for (qsizetype j = 0; j < uuids.size(); ++j) {
        if (!QLMUuid::isUuidString(uuids.at(j))) {
            QLM_WARNING(u"Invalid group UUID string '"_s + uuids.at(j) + u"'. Skipping."_s);
            continue;
        }
        // The tag is the position in the pop-up, not j, so skipped entries leave no gap: with a
        // valid, an invalid and a valid UUID string, the two groups kept get tags 0 and 1.
        const int index = m_inGroupViewPopUpButton->count();
        m_inGroupViewPopUpButton->addItem(names.at(j), uuids.at(j));
        m_inGroupViewPopUpButton->setItemData(index, index, kTagRole);
    }
    const bool hasGroups = m_inGroupViewPopUpButton->count() > 0;
    if (hasGroups) {
        m_inGroupViewPopUpButton->insertSeparator(m_inGroupViewPopUpButton->count());
        // Without a tag of its own the separator's data would read as 0 through toInt() and pass
        // for a group in the search by UUID string, which accepts tags from 0 up.
        m_inGroupViewPopUpButton->setItemData(m_inGroupViewPopUpButton->count() - 1, -1, kTagRole);
    }
    m_inGroupViewPopUpButton->addItem(u"Other"_s, TVKTypeItemFilter::kOtherTypeGroup);
    m_inGroupViewPopUpButton->setItemData(m_inGroupViewPopUpButton->count() - 1, kOtherTag,
                                          kTagRole);
    // With no group listed only "Other" is left to choose, so the user cannot switch to a group
    // operator. A stored group operator is still selected below, which the program can do on a
    // disabled item.
    if (!hasGroups) {
        setItemEnabled(m_operatorPopUpButton, indexOfTag(m_operatorPopUpButton, 2), false);
        setItemEnabled(m_operatorPopUpButton, indexOfTag(m_operatorPopUpButton, 3), false);
    }
    m_inGroupViewPopUpButton->setCurrentIndex(0);

    int operatorIndex = indexOfTag(m_operatorPopUpButton, int(filterOperator));
    // The range test uses the unsigned 64-bit value because the cast to int above can wrap:
    // 4294967296 becomes 0 and would be found as the first operator.
    if (filterOperator >= TVKItemFilterConstants::kTypeOperatorCount || operatorIndex < 0) {
        QLM_WARNING(u"Invalid type operator "_s + QString::number(filterOperator)
                    + u". Using 'isOneOf'."_s);
        operatorIndex = indexOfTag(m_operatorPopUpButton, 0);
    }
    m_operatorPopUpButton->setCurrentIndex(operatorIndex);
    // Must be set before the right-hand side is applied, which judges the value against this
    // operator.
    m_selectedOperatorTag = SmartListSheetPopUps::selectedTag(m_operatorPopUpButton);
    if (!isItemEnabled(m_operatorPopUpButton, operatorIndex)) {
        warnNoHarm(1);
    }
    setProperRightBoxViewBasedOnSelectedOperatorPopUpButtonMenuItem();
    applyRightHandSide(rightHandSide);

    // Connected last, so the selections made during set-up do not run the two actions.
    connect(
        m_operatorPopUpButton, &QComboBox::currentIndexChanged, this,
        &TVKSmartListSheetTypeComparisonRightViewController::operatorPopUpButtonMenuItemSelected);
    connect(m_inGroupViewPopUpButton, &QComboBox::currentIndexChanged, this,
            &TVKSmartListSheetTypeComparisonRightViewController::
                inGroupViewPopUpButtonMenuItemSelected);
}

TVKSmartListSheetTypeComparisonRightViewController::
    ~TVKSmartListSheetTypeComparisonRightViewController()
    = default;

// Loads the stored value into the control that the selected operator uses. It expects the pop-ups
// to be filled and m_selectedOperatorTag to be set.
void TVKSmartListSheetTypeComparisonRightViewController::applyRightHandSide(
    const QVariant &rightHandSide)
{
    const auto op = Operator(m_selectedOperatorTag);
    QVariant suiting = rightHandSide;
    // An invalid variant means that there is no value, so it passes without this warning. For a
    // group operator it then leads to "Unknown Group" below.
    if (rightHandSide.isValid()
        && !TVKTypeItemFilter::rightHandSideAgreesWithOperator(rightHandSide, op)) {
        QLM_WARNING(u"Right-hand side does not suit operator '"_s
                    + TVKItemFilterConstants::typeOperatorName(op) + u"'. Using none."_s);
        suiting = QVariant();
    }
    switch (rightViewFromSelectedOperatorPopUpButtonMenuItem()) {
    case 0: {
        QStringList tokens;
        for (const QVariant &token : suiting.toList()) {
            tokens.append(token.toString());
        }
        m_oneOfViewTokenTextField->setObjectValue(tokens);
        break;
    }
    case 1: {
        if (!suiting.isValid()) {
            warnNoHarm(2);
            addAndSelectUnknownGroupMenuItemToInGroupViewPopUpButton();
            break;
        }
        const QString string = suiting.toString();
        if (string == TVKTypeItemFilter::kOtherTypeGroup) {
            const int index = indexOfTag(m_inGroupViewPopUpButton, kOtherTag);
            QLM_ASSERT(index >= 0, u"'other' item was not selected"_s);
            m_inGroupViewPopUpButton->setCurrentIndex(index);
            break;
        }
        // Group UUID strings name a group in either case, as the filter reads them.
        const QString canonical = QLMUuid::canonicalStringFromString(string);
        // Only tags from 0 up are groups, so the separator and "Other" are passed over. Both sides
        // are brought to canonical form, which lets an upper-case and a lower-case spelling of one
        // UUID match.
        for (int index = 0; index < m_inGroupViewPopUpButton->count(); ++index) {
            if (m_inGroupViewPopUpButton->itemData(index, kTagRole).toInt() >= 0
                && QLMUuid::canonicalStringFromString(
                       m_inGroupViewPopUpButton->itemData(index).toString())
                    == canonical) {
                m_inGroupViewPopUpButton->setCurrentIndex(index);
                return;
            }
        }
        warnNoHarm(3);
        // The string goes along with the item, so a row that is not touched gives back the same
        // group.
        addAndSelectUnknownGroupMenuItemToInGroupViewPopUpButton(string);
        break;
    }
    default:
        break;
    }
}

QWidget *TVKSmartListSheetTypeComparisonRightViewController::keyView() const
{
    return m_shownRightView == 0 ? m_oneOfViewTokenTextField : nullptr;
}

quint64
TVKSmartListSheetTypeComparisonRightViewController::tagOfSelectedOperatorPopUpButtonMenuItem() const
{
    const int tag = SmartListSheetPopUps::selectedTag(m_operatorPopUpButton);
    QLM_ASSERT(tag >= 0, u"nonnegative tag expected"_s);
    return quint64(tag);
}

int TVKSmartListSheetTypeComparisonRightViewController::
    rightViewFromSelectedOperatorPopUpButtonMenuItem() const
{
    const quint64 tag = tagOfSelectedOperatorPopUpButtonMenuItem();
    return tag <= 1 ? 0 : tag <= 3 ? 1 : 2;
}

bool TVKSmartListSheetTypeComparisonRightViewController::
    setProperRightBoxViewBasedOnSelectedOperatorPopUpButtonMenuItem()
{
    const int rightView = rightViewFromSelectedOperatorPopUpButtonMenuItem();
    // m_shownRightView starts at -1, so the first call sets the visibility whatever the operator
    // is. Later, going from tag 0 to tag 1 keeps the extension list and returns false.
    if (rightView == m_shownRightView) {
        return false;
    }
    m_shownRightView = rightView;
    m_oneOfView->setVisible(rightView == 0);
    m_inGroupView->setVisible(rightView == 1);
    return true;
}

void TVKSmartListSheetTypeComparisonRightViewController::operatorPopUpButtonMenuItemSelected()
{
    QWidget *focus = QApplication::focusWidget();
    const bool focusWasInTokenField = focus
        && (focus == m_oneOfViewTokenTextField || m_oneOfViewTokenTextField->isAncestorOf(focus));
    const int tag = SmartListSheetPopUps::selectedTag(m_operatorPopUpButton);
    QLM_ASSERT(tag >= 0, u"menu item expected"_s);
    // Nothing is left to do when the tag is the one already set up, and the key view loop needs no
    // refresh.
    if (tag == m_selectedOperatorTag) {
        return;
    }
    m_selectedOperatorTag = tag;
    const bool changed = setProperRightBoxViewBasedOnSelectedOperatorPopUpButtonMenuItem();
    postKeyViewLoopRefresh();
    if (changed && focusWasInTokenField && m_shownRightView == 0) {
        m_oneOfViewTokenTextField->setFocus(Qt::OtherFocusReason);
    }
}

void TVKSmartListSheetTypeComparisonRightViewController::inGroupViewPopUpButtonMenuItemSelected()
{
    QLM_ASSERT(m_inGroupViewPopUpButton->currentIndex() >= 0, u"item expected"_s);
    // The unknown item must survive its own selection; only a move to another item makes it
    // obsolete.
    if (SmartListSheetPopUps::selectedTag(m_inGroupViewPopUpButton) != kUnknownTag) {
        removeIfExistsUnknownGroupMenuItemFromInGroupViewPopUpButton();
    }
}

void TVKSmartListSheetTypeComparisonRightViewController::
    addAndSelectUnknownGroupMenuItemToInGroupViewPopUpButton(const QString &storedGroup)
{
    // An empty string is stored as an invalid variant, which the building of the filter reads as
    // no right-hand side.
    addAndSelectUnknownItem(m_inGroupViewPopUpButton, u"Unknown Group"_s,
                            storedGroup.isEmpty() ? QVariant() : QVariant(storedGroup));
}

void TVKSmartListSheetTypeComparisonRightViewController::
    removeIfExistsUnknownGroupMenuItemFromInGroupViewPopUpButton()
{
    // The choice is remembered by its data, since taking items off the top shifts the positions of
    // those below.
    const QVariant chosen = m_inGroupViewPopUpButton->currentData();
    if (!removeUnknownItems(m_inGroupViewPopUpButton)) {
        return;
    }
    // Selecting the item again would otherwise run the pop-up's action once more from inside
    // itself.
    const QSignalBlocker blocker(m_inGroupViewPopUpButton);
    m_inGroupViewPopUpButton->setCurrentIndex(
        std::max(0, m_inGroupViewPopUpButton->findData(chosen)));
}

// Makes a new filter on each call from what the controls hold now. A right-hand side is set only
// when there is something to set, so an empty list or an unknown group without stored data leaves
// it unset.
std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKSmartListSheetTypeComparisonRightViewController::
    comparisonItemFilterUsingLeftHandSideRepresentedObject(const QString &key) const
{
    auto filter = std::make_shared<TVKTypeItemFilter>(key);
    filter->setOperator(tagOfSelectedOperatorPopUpButtonMenuItem());
    switch (m_shownRightView) {
    case 0: {
        QVariantList extensions;
        for (const QString &token : m_oneOfViewTokenTextField->objectValue()) {
            // Tokens that are blank after trimming are dropped, so " pdf " counts as "pdf" and a
            // token of spaces adds nothing.
            const QString kept = propertyListString(token).trimmed();
            if (!kept.isEmpty()) {
                extensions.append(kept);
            }
        }
        if (!extensions.isEmpty()) {
            filter->setRightHandSide(extensions);
        }
        break;
    }
    case 1: {
        QLM_ASSERT(m_inGroupViewPopUpButton->currentIndex() >= 0, u"item expected"_s);
        const int tag = SmartListSheetPopUps::selectedTag(m_inGroupViewPopUpButton);
        if (tag == kOtherTag) {
            filter->setRightHandSide(TVKTypeItemFilter::kOtherTypeGroup);
        } else if (tag >= 0) {
            // The group's UUID string is the item's data; its tag only says that the item is a
            // group.
            const QString uuid = m_inGroupViewPopUpButton->currentData().toString();
            QLM_ASSERT(QLMUuid::isUuidString(uuid), u"invalid uuid str"_s);
            filter->setRightHandSide(uuid);
        } else {
            QLM_ASSERT(tag == kUnknownTag, u"invalid tag"_s);
            // Gives back the stored string as it came in, without the UUID check, because it may
            // not be a UUID string at all.
            const QVariant storedGroup = m_inGroupViewPopUpButton->currentData();
            if (storedGroup.isValid()) {
                filter->setRightHandSide(storedGroup);
            }
        }
        break;
    }
    // The two extension operators, tags 4 and 5, take no right-hand side.
    default:
        break;
    }
    return filter;
}
