#pragma once

#include <QColor>

class QFrame;
class QHBoxLayout;
class QLMRoundRectButton;
class QWidget;
class TVKFullAndIntrinsicHeightView;

// The parts the two row kinds of the Folder Access pane share.
namespace FolderAccessRowViews {

// A row view of `height` points holding a background box that fills it; the box's layout, with
// the row's margins, is handed back for the row's controls.
TVKFullAndIntrinsicHeightView *makeRowView(const QString &objectName, double height,
                                           QFrame **backgroundBox, QHBoxLayout **layout);
// Fills the box with `color` (alpha blended over what lies behind).
void setBoxColor(QFrame *box, const QColor &color);
// Gives a row of alternating backgrounds its colour for `background`, 0 `first` and 1 `second`
// (anything else is a broken invariant), in `backgroundColor` and in its box.
void setAlternatingBackground(QFrame *box, quint64 background, const QColor &first,
                              const QColor &second, QColor *backgroundColor);
// A round-rect button with the glyph of `raw` (0 plus, 1 minus), keeping its place when hidden.
QLMRoundRectButton *makeButton(const QString &objectName, qint64 raw, QWidget *parent);
// A row's "minusButton" and "plusButton" in `box`, with their tool tips, added to the end of
// `layout` in that order.
void addMinusAndPlusButtons(QFrame *box, QHBoxLayout *layout, const QString &minusToolTip,
                            const QString &plusToolTip, QLMRoundRectButton **minusButton,
                            QLMRoundRectButton **plusButton);
// The view of the row that stands in an empty list: the greyed `hint` ("hintLabel") and a
// "plusButton" with `plusToolTip`, on a box filled with `color`.
TVKFullAndIntrinsicHeightView *makeAddNewRowView(const QString &objectName, double height,
                                                 const QString &hint, const QString &plusToolTip,
                                                 const QColor &color, QFrame **backgroundBox,
                                                 QLMRoundRectButton **plusButton);
// The platform's control colour, for rows made without colours of their own.
QColor controlColor();

} // namespace FolderAccessRowViews
