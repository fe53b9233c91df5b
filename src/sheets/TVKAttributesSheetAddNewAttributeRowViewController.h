#pragma once

#include "controls/TVKFullAndIntrinsicHeightView.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QFrame;
class QLMRoundRectButton;

// Posted (object: the row view controller, no user info) by the placeholder row's plus button.
extern const QString
    kTVKAttributesSheetAddNewAttributeRowViewControllerPlusButtonClickedNotification;

// The only row of the attributes sheet while the library has no attribute there: a hint and a
// plus button that adds the first attribute. Built in place of the interface file
// "AttributesSheetAddNewAttributeRowView", 35 points high; its outlets are widgets named
// "backgroundBox" and "plusButton". It takes no alternating background.
class TVKAttributesSheetAddNewAttributeRowViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAttributesSheetAddNewAttributeRowViewController)

public:
    static constexpr double kRowHeight = 35.0;

    // The background in the palette's button colour.
    TVKAttributesSheetAddNewAttributeRowViewController();
    // initWithColor:
    explicit TVKAttributesSheetAddNewAttributeRowViewController(const QColor &color);
    ~TVKAttributesSheetAddNewAttributeRowViewController() override;

    TVKFullAndIntrinsicHeightView *view() const { return m_view; }
    QFrame *backgroundBox() const { return m_backgroundBox; }
    QLMRoundRectButton *plusButton() const { return m_plusButton; }

    // Action of the button: posts the row's notification.
    void plusButton(QObject *sender);

private:
    QPointer<TVKFullAndIntrinsicHeightView> m_view;
    QFrame *m_backgroundBox = nullptr;
    QLMRoundRectButton *m_plusButton = nullptr;
};
