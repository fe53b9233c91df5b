#pragma once

#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKSetBackgroundProtocol.h"
#include "platform/NotificationCenter.h"
#include "sheets/smartlist/TVKSmartListSheetRowModel.h"

#include <QColor>
#include <QObject>
#include <QPointer>

class QFrame;
class QLMRoundRectButton;
class QMenu;
class QWidget;
class TVKFullAndIntrinsicHeightView;
class TVKSmartListSheetComparisonViewController;
class TVKSmartListSheetCompoundViewController;

// Posted (object: the row view controller) by a row's plus, minus and dots buttons; the sheet's
// button observer acts on them.
extern const QString kTVKSmartListSheetRowViewControllerPlusButtonClickedNotification;
extern const QString kTVKSmartListSheetRowViewControllerMinusButtonClickedNotification;
extern const QString kTVKSmartListSheetRowViewControllerDotsButtonClickedNotification;
// Posted by the sheet's window (object: the window) when Alt goes down or up.
extern const QString kTVKSmartListSheetWindowAltKeyDownNotification;
extern const QString kTVKSmartListSheetWindowAltKeyUpNotification;

// One row of the smart-list sheet: the row shell that indents its content by 30 points per
// level of depth and carries the plus (dots while Alt is held, within the depth limits; its
// context menu offers both) and minus buttons, around a compound row content or a comparison row
// content. Built in place of the interface file "SmartListSheetRowView", 34 points high; its
// outlets are widgets named "outerBox", "innerBox", "viewBox", "plusButton" and "minusButton".
//
// Backgrounds: 0 white, 1 light blue (237, 243, 254). Alt notifications of another window leave
// the row alone. Main thread only.
class TVKSmartListSheetRowViewController final
    : public QObject
    , public TVKSetBackgroundProtocol
{
    Q_OBJECT
    Q_INTERFACES(TVKSetBackgroundProtocol)
    Q_DISABLE_COPY_MOVE(TVKSmartListSheetRowViewController)

public:
    static constexpr double kRowHeight = 34.0;
    static constexpr int kIndentPerLevel = 30;

    // initWithViewBoxViewController:depthLevel: — the row owns its content.
    TVKSmartListSheetRowViewController(TVKSmartListSheetCompoundViewController *content,
                                       quint64 depthLevel);
    TVKSmartListSheetRowViewController(TVKSmartListSheetComparisonViewController *content,
                                       quint64 depthLevel);
    ~TVKSmartListSheetRowViewController() override;

    TVKFullAndIntrinsicHeightView *view() const { return m_view; }
    QFrame *outerBox() const { return m_outerBox; }
    QWidget *viewBox() const { return m_viewBox; }
    QLMRoundRectButton *plusButton() const { return m_plusButton; }
    QLMRoundRectButton *minusButton() const { return m_minusButton; }

    quint64 depthLevel() const { return m_depthLevel; }
    // Also moves the content: 30 points per level from the left.
    void setDepthLevel(quint64 depthLevel);
    // The content's left inset now.
    int leftInset() const;

    // One of the two, the other null.
    TVKSmartListSheetCompoundViewController *compoundViewController() const { return m_compound; }
    TVKSmartListSheetComparisonViewController *comparisonViewController() const
    {
        return m_comparison;
    }
    TVKSmartListSheetRowModel::Row row() const;
    // The content's key view, or null.
    QWidget *keyView() const;

    void setBackground(quint64 background) override;
    QColor backgroundColor() const { return m_backgroundColor; }

    // Whether the plus button acts as the dots button now.
    bool showsDotsButton() const { return m_showsDots; }
    void turnPlusButtonIntoDotsButtonUnlessLevelIsTooDeep();
    void turnPlusButtonBackIntoPlusButton();

    void plusButtonClicked();
    void minusButtonClicked();
    void dotsButtonClicked();

    // The plus button's context menu: "Add Condition" (as plus) and "Add Group of Conditions" (as
    // dots, enabled within the same depth limits), the way to a group that needs no Alt and
    // click. Owned by `parent`.
    QMenu *newPlusButtonMenu(QWidget *parent);

private:
    explicit TVKSmartListSheetRowViewController(quint64 depthLevel);
    void buildView();
    void setContentView(QWidget *contentView);
    void observeAltKey();

    TVKSmartListSheetCompoundViewController *m_compound = nullptr;
    TVKSmartListSheetComparisonViewController *m_comparison = nullptr;
    QPointer<TVKFullAndIntrinsicHeightView> m_view;
    QFrame *m_outerBox = nullptr;
    QFrame *m_innerBox = nullptr;
    QWidget *m_viewBox = nullptr;
    QWidget *m_leftInset = nullptr;
    QLMRoundRectButton *m_plusButton = nullptr;
    QLMRoundRectButton *m_minusButton = nullptr;
    quint64 m_depthLevel = 0;
    bool m_showsDots = false;
    QColor m_backgroundColor;
    platform::NotificationToken m_obs1;
    platform::NotificationToken m_obs2;
};
