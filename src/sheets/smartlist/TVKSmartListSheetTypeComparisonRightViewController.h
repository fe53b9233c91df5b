#pragma once

#include "companion/widgets/TVKSharedSmartListSheetComparisonRightViewController.h"

#include <QStringList>

#include <optional>

class QComboBox;
class QLMTokenTextField;

// The right-hand editor of a comparison on "Type" (the key "lastResolvedFileExtension"); builds
// TVKTypeItemFilter. Built in place of the interface file "SmartListSheetTypeComparisonRightView";
// its outlets are widgets named "operatorPopUpButton", "rightBox", "oneOfView",
// "oneOfViewTokenTextField", "inGroupView" and "inGroupViewPopUpButton".
//
// The operator pop-up holds eight items: the six operators tagged 0 to 5 with TVKTypeItemFilter's
// numbers, and two separators. Each operator shows its own view: the extension list for 0 and 1,
// the type groups for 2 and 3, nothing for 4 and 5; values typed in a hidden view come back when
// it is shown again. The group pop-up lists the library's groups (tag j for group j, its UUID
// string as represented object), then "Other" (tag -2, the right-hand side "other"). In
// extensions mode, or without groups, the two group operators are disabled.
//
// A stored comparison always opens: an operator on a disabled item logs warning (1); a group
// right-hand side that is missing (2) or names no group (3) shows a disabled "Unknown Group" with
// a separator (tag -3) at the top, removed once another group is chosen, and yields the stored
// group as it was (none for none): the group may be one of a types.plist that could not be read,
// and a row the user left alone keeps what it held; a group UUID string in lower case finds its
// group by the canonical form, as the filter does; a right-hand side that does not suit its
// operator is taken as none, with a warning, as TVKTypeItemFilter's reader takes it.
class TVKSmartListSheetTypeComparisonRightViewController final
    : public TVKSharedSmartListSheetComparisonRightViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSmartListSheetTypeComparisonRightViewController)

public:
    static constexpr int kOtherTag = -2;

    // initWithOperator:rightHandSide:groupUuidStrings:groupNames: — the groups in display order,
    // both lists or neither (extensions mode).
    TVKSmartListSheetTypeComparisonRightViewController(
        quint64 filterOperator, const QVariant &rightHandSide,
        const std::optional<QStringList> &groupUuidStrings,
        const std::optional<QStringList> &groupNames, QWidget *parent = nullptr);
    ~TVKSmartListSheetTypeComparisonRightViewController() override;

    QComboBox *operatorPopUpButton() const { return m_operatorPopUpButton; }
    QWidget *rightBox() const { return m_rightBox; }
    QWidget *oneOfView() const { return m_oneOfView; }
    QLMTokenTextField *oneOfViewTokenTextField() const { return m_oneOfViewTokenTextField; }
    QWidget *inGroupView() const { return m_inGroupView; }
    QComboBox *inGroupViewPopUpButton() const { return m_inGroupViewPopUpButton; }

    // The token field while the extension list shows, else null.
    QWidget *keyView() const override;
    std::shared_ptr<TVKAbstractComparisonItemFilter>
    comparisonItemFilterUsingLeftHandSideRepresentedObject(const QString &key) const override;

    // The actions of the two pop-ups.
    void operatorPopUpButtonMenuItemSelected();
    void inGroupViewPopUpButtonMenuItemSelected();

    quint64 tagOfSelectedOperatorPopUpButtonMenuItem() const;
    // 0 the extension list (tags 0, 1), 1 the groups (2, 3), 2 nothing.
    int rightViewFromSelectedOperatorPopUpButtonMenuItem() const;
    // Shows the view of the selected operator; whether the box's content changed.
    bool setProperRightBoxViewBasedOnSelectedOperatorPopUpButtonMenuItem();
    // `storedGroup`: the right-hand side that names no known group, yielded while it shows.
    void addAndSelectUnknownGroupMenuItemToInGroupViewPopUpButton(const QString &storedGroup
                                                                  = QString());
    void removeIfExistsUnknownGroupMenuItemFromInGroupViewPopUpButton();

private:
    void applyRightHandSide(const QVariant &rightHandSide);

    QComboBox *m_operatorPopUpButton = nullptr;
    QWidget *m_rightBox = nullptr;
    QWidget *m_oneOfView = nullptr;
    QLMTokenTextField *m_oneOfViewTokenTextField = nullptr;
    QWidget *m_inGroupView = nullptr;
    QComboBox *m_inGroupViewPopUpButton = nullptr;
    // The operator the editor was last set up for.
    int m_selectedOperatorTag = -1;
    // The view the box shows: 0, 1 or 2 as rightViewFromSelectedOperatorPopUpButtonMenuItem.
    int m_shownRightView = -1;
};
