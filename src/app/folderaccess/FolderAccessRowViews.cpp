/*
 * Builds the common pieces of a row: an outer view of fixed height, a coloured box inside it and
 * small glyph buttons. makeRowView returns the view and hands out the box and its layout, so that
 * the caller can add controls to the layout and colour the box with setBoxColor.
 */
#include "app/folderaccess/FolderAccessRowViews.h"

#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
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
    // setBoxColor depends on this: a frame without a border paints no background of its own, so
    // the palette's window colour would not show.
    box->setAutoFillBackground(true);
    // A closing row gets lower than its controls: the box stays as high as a full row and the
    // row view clips it.
    box->setMinimumHeight(int(height));
    auto *viewLayout = new QVBoxLayout(view);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->setSpacing(0);
    // Aligned in the vertical direction only: the box keeps its own height at the top edge and
    // still stretches over the full width.
    viewLayout->addWidget(box, 0, Qt::AlignTop);
    auto *boxLayout = new QHBoxLayout(box);
    // In a row 30 high, the 3 above and below leave 24 for the controls.
    boxLayout->setContentsMargins(8, 3, 8, 3);
    boxLayout->setSpacing(6);
    *backgroundBox = box;
    *layout = boxLayout;
    return view;
}

void setBoxColor(QFrame *box, const QColor &color)
{
    // Changes one role in a copy of the box's palette, so its other colours stay as they are.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, color);
    box->setPalette(palette);
    box->update();
}

QLMRoundRectButton *makeButton(const QString &objectName, qint64 raw, QWidget *parent)
{
    auto *button = new QLMRoundRectButton(parent);
    button->setObjectName(objectName);
    button->setRoundRectButtonImageRaw(raw);
    // The Tab key reaches the button, but a click on it leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    return button;
}

QColor controlColor()
{
    return QApplication::palette().color(QPalette::Button);
}

} // namespace FolderAccessRowViews
