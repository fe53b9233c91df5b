#include "controls/FolderAccessRowViews.h"

#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/Log.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace FolderAccessRowViews {

TVKFullAndIntrinsicHeightView *makeRowView(const QString &objectName, double height,
                                           QFrame **backgroundBox, QHBoxLayout **layout)
{
    auto *view = new TVKFullAndIntrinsicHeightView;
    view->setObjectName(objectName);
    view->setFullHeight(height);
    view->setIntrinsicHeight(height);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *box = new QFrame(view);
    box->setObjectName(QStringLiteral("backgroundBox"));
    box->setFrameShape(QFrame::NoFrame);
    box->setAutoFillBackground(true);
    // A closing row gets lower than its controls: the box stays as high as a full row and the
    // row view clips it.
    box->setMinimumHeight(int(height));
    auto *viewLayout = new QVBoxLayout(view);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->setSpacing(0);
    viewLayout->addWidget(box, 0, Qt::AlignTop);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(8, 3, 8, 3);
    boxLayout->setSpacing(6);
    *backgroundBox = box;
    *layout = boxLayout;
    return view;
}

void setBoxColor(QFrame *box, const QColor &color)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, color);
    box->setPalette(palette);
    box->update();
}

void setAlternatingBackground(QFrame *box, quint64 background, const QColor &first,
                              const QColor &second, QColor *backgroundColor)
{
    switch (background) {
    case 0:
        *backgroundColor = first;
        break;
    case 1:
        *backgroundColor = second;
        break;
    default:
        QLM_ASSERT(false, QStringLiteral("invalid background setting"));
    }
    setBoxColor(box, *backgroundColor);
}

QLMRoundRectButton *makeButton(const QString &objectName, qint64 raw, QWidget *parent)
{
    auto *button = new QLMRoundRectButton(parent);
    button->setObjectName(objectName);
    button->setRoundRectButtonImageRaw(raw);
    button->setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    return button;
}

void addMinusAndPlusButtons(QFrame *box, QHBoxLayout *layout, const QString &minusToolTip,
                            const QString &plusToolTip, QLMRoundRectButton **minusButton,
                            QLMRoundRectButton **plusButton)
{
    *minusButton = makeButton(QStringLiteral("minusButton"), 1, box);
    *plusButton = makeButton(QStringLiteral("plusButton"), 0, box);
    (*minusButton)->setToolTip(minusToolTip);
    (*plusButton)->setToolTip(plusToolTip);
    layout->addWidget(*minusButton);
    layout->addWidget(*plusButton);
}

TVKFullAndIntrinsicHeightView *makeAddNewRowView(const QString &objectName, double height,
                                                 const QString &hint, const QString &plusToolTip,
                                                 const QColor &color, QFrame **backgroundBox,
                                                 QLMRoundRectButton **plusButton)
{
    QHBoxLayout *layout = nullptr;
    TVKFullAndIntrinsicHeightView *view = makeRowView(objectName, height, backgroundBox, &layout);
    auto *hintLabel = new QLabel(hint, *backgroundBox);
    hintLabel->setObjectName(QStringLiteral("hintLabel"));
    hintLabel->setEnabled(false);
    *plusButton = makeButton(QStringLiteral("plusButton"), 0, *backgroundBox);
    (*plusButton)->setToolTip(plusToolTip);
    layout->addWidget(hintLabel, 1);
    layout->addWidget(*plusButton);
    setBoxColor(*backgroundBox, color);
    return view;
}

QColor controlColor()
{
    return QApplication::palette().color(QPalette::Button);
}

} // namespace FolderAccessRowViews
