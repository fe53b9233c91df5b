#pragma once

#include "controls/TVKSetBackgroundProtocol.h"

#include "controls/TVKFullAndIntrinsicHeightView.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

class QComboBox;
class QFrame;
class QLineEdit;
class QLMRoundRectButton;

// Posted (object: the row view controller, no user info) by an attribute row's plus and minus
// buttons; the attributes sheet's observer acts on them.
extern const QString kTVKAttributesSheetAttributeRowViewControllerPlusButtonClickedNotification;
extern const QString kTVKAttributesSheetAttributeRowViewControllerMinusButtonClickedNotification;

// One custom attribute in the attributes sheet: its name field, a pop-up of the available types
// (each item's data is a type identifier; the display names in descending collation order), a
// minus button that removes the row and a plus button, shown on the last row only, that appends
// one. Built in place of the interface file "AttributesSheetAttributeRowView", 35 points high; its
// outlets are widgets named "backgroundBox", "textField", "popUpButton", "plusButton" and
// "minusButton". The name field posts the platform's control-text-did-change notification after
// each edit by the user.
class TVKAttributesSheetAttributeRowViewController final
    : public QObject
    , public TVKSetBackgroundProtocol
{
    Q_OBJECT
    Q_INTERFACES(TVKSetBackgroundProtocol)
    Q_DISABLE_COPY_MOVE(TVKAttributesSheetAttributeRowViewController)

public:
    static constexpr double kRowHeight = 35.0;

    // initWithFirstColor:secondColor:uuid: — a null UUID gives the row a fresh one.
    TVKAttributesSheetAttributeRowViewController(const QColor &firstColor,
                                                 const QColor &secondColor, const QUuid &uuid);
    ~TVKAttributesSheetAttributeRowViewController() override;

    TVKFullAndIntrinsicHeightView *view() const { return m_view; }
    QFrame *backgroundBox() const { return m_backgroundBox; }
    QLineEdit *textField() const { return m_textField; }
    QComboBox *popUpButton() const { return m_popUpButton; }
    QLMRoundRectButton *plusButton() const { return m_plusButton; }
    QLMRoundRectButton *minusButton() const { return m_minusButton; }
    const QUuid &uuid() const { return m_uuid; }

    // The name as typed, not trimmed.
    QString name() const;
    void setName(const QString &name);
    // The type identifier of the pop-up's selected item; empty when there is none (no type
    // plug-in is loaded, and the pop-up shows "No types available").
    QString type() const;
    // Selects the item of `type`; when no loaded plug-in has it, an item "Unknown" that keeps the
    // identifier is appended and selected.
    void selectStoredType(const QString &type);

    // 0 the first colour, 1 the second; anything else is a broken invariant.
    void setBackground(quint64 background) override;
    QColor backgroundColor() const { return m_backgroundColor; }

    // Actions of the buttons: post the row's notifications.
    void plusButton(QObject *sender);
    void minusButton(QObject *sender);

    // Tests: rows made while this is set offer no type, as in an installation whose type
    // plug-ins folder holds none.
    static void setNoTypesForTesting(bool noTypes);

private:
    void buildView();
    void fillPopUpButton();

    QColor m_firstColor;
    QColor m_secondColor;
    QColor m_backgroundColor;
    QUuid m_uuid;
    QPointer<TVKFullAndIntrinsicHeightView> m_view;
    QFrame *m_backgroundBox = nullptr;
    QLineEdit *m_textField = nullptr;
    QComboBox *m_popUpButton = nullptr;
    QLMRoundRectButton *m_plusButton = nullptr;
    QLMRoundRectButton *m_minusButton = nullptr;
};
