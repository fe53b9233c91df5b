#pragma once

#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/NotificationCenter.h"

#include <QList>
#include <QString>

class QDialog;
class QPushButton;
class QScrollArea;
class QWidget;
class TVKRowsContainer;

// What the editor sheets built on row stacks share: their layout steps, buttons, the rows' scroll
// view and the way a sheet ends through the window it is attached to. Main thread only.
namespace EditorSheetViews {

// The rows' scroll view has a frame of this width on each side: twice it counts in a sheet's
// height.
inline constexpr int kRowsScrollViewFrameWidth = 1;

// Lays `widget` out at its current size now, also while it is hidden (a hidden widget's layout
// otherwise waits for it to be shown), so that the distances a sheet's height is computed from
// are those of the size just set.
void layOutNow(QWidget *widget);

// A push button that is not the default merely because it has the focus.
QPushButton *makeButton(const QString &title, const QString &objectName, QWidget *parent);

// A scroll view around `rowsContainer` with a plain frame, a vertical scroll bar of its own place
// shown when the rows do not fit (legacy scrollers) and the base colour behind the rows.
QScrollArea *makeRowsScrollView(const QString &objectName, TVKRowsContainer *rowsContainer,
                                QWidget *parent);

// The window the sheet is attached to, or null (a sheet that was never begun, or one queued
// behind another sheet).
QWidget *sheetParent(const QDialog *sheet);
// Ends the sheet through its window with `returnCode`; nothing without one.
void endSheet(const QDialog *sheet, int returnCode);

// The height of a sheet for rows `rowsContainerHeight` high: what lies above its rows' scroll
// view (`topDistance`) and below it (`bottomDistance`), both positive, and the scroll view's
// frame.
double sheetHeightForRows(double topDistance, double bottomDistance, double rowsContainerHeight);
// The same for a sheet (or the Folder Access pane's view) whose rows' scroll view is its own
// child, laid out as it is now.
double sheetHeightForRows(const QWidget *sheet, const QScrollArea *scrollView,
                          double rowsContainerHeight);
// Gives `sheet` the height `height`. A sheet attached to a window keeps its top edge, and it and
// the window are fitted to the screen; any other sheet is just resized. Laid out either way.
void setSheetHeightKeepingTopEdge(QDialog *sheet, double height);

// The row of class Row that posted `notification`, when its view lies in `sheet`'s window
// (several libraries may show the same kind of sheet at once); null otherwise.
template<typename Row>
Row *rowPostedInSheet(const platform::Notification &notification, const QWidget *sheet)
{
    auto *row = qobject_cast<Row *>(notification.sender.data());
    if (!row || notification.object != static_cast<const void *>(row) || !row->view()
        || row->view()->window() != sheet) {
        return nullptr;
    }
    return row;
}

// Tab and Shift+Tab in a sheet whose key loop is `loop` (its controls in the order the user meets
// them): the focus goes from the control that holds it (or a widget inside it, such as the field
// of an editable pop-up) to the next one, or the previous one, that is enabled, shown and takes
// Tab, round from the last to the first; a control out of sight is scrolled into `scrollView`'s
// view. With the focus outside the loop the loop is entered at its first (or last) control when
// `enterFromOutside`, and nothing happens otherwise. True when the key was taken.
bool moveFocusRoundLoop(QWidget *sheet, QScrollArea *scrollView, const QList<QWidget *> &loop,
                        bool next, bool enterFromOutside);

// Whether the widget that posted `notification` lies in `sheet`'s window.
bool postedInSheet(const platform::Notification &notification, const QWidget *sheet);

} // namespace EditorSheetViews
