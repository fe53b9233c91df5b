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
// A round-rect button with the glyph of `raw` (0 plus, 1 minus), keeping its place when hidden.
QLMRoundRectButton *makeButton(const QString &objectName, qint64 raw, QWidget *parent);
// The platform's control colour, for rows made without colours of their own.
QColor controlColor();

} // namespace FolderAccessRowViews
