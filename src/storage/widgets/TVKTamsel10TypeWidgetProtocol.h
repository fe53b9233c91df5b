#pragma once

#include <QObject>

#include <memory>

class QLineEdit;
class QWidget;
class TVKAbstractComparisonItemFilter;
class TVKSharedSmartListSheetComparisonRightViewController;

// The widget facet of a type plug-in's principal class: the cell that shows a value in the item
// list, the editor of a smart-list comparison's right-hand side and the field of the attributes
// inspector. It is kept apart from TVKTamsel10TypeProtocol so that storage and the background
// work never link widgets; the views find it by casting the same principal instance
// (qobject_cast<TVKTamsel10TypeWidgetProtocol *>).
//
// Everything here runs on the main thread. Each operation makes a new object owned by `parent`
// (the caller's widget), as the caller owns what the original hands out.
class TVKTamsel10TypeWidgetProtocol
{
public:
    virtual ~TVKTamsel10TypeWidgetProtocol() = default;

    // The cell of an attribute column in the item list. The list names it after the attribute
    // (objectName = the attribute's UUID string) and hands it the item's value for that key.
    virtual QWidget *newTableCellView(QWidget *parent) const = 0;

    // The editor of the right-hand side of one smart-list comparison row, showing
    // `comparisonItemFilter` (a filter of the type's comparisonItemFilterClass()) or, when it is
    // null, the defaults of a new row. The sheet later asks it for the filter, with the
    // attribute's UUID string as left-hand side.
    virtual TVKSharedSmartListSheetComparisonRightViewController *
    comparisonRightViewControllerForComparisonItemFilter(
        const std::shared_ptr<TVKAbstractComparisonItemFilter> &comparisonItemFilter,
        QWidget *parent) const = 0;

    // The field that edits one value in the right pane's attributes inspector. The inspector
    // sets its value and placeholder and writes the edited value to every selected item, with
    // undo, when editing ends.
    virtual QLineEdit *attributesPaneViewController(QWidget *parent) const = 0;
};

#define TVKTamsel10TypeWidgetProtocol_iid "com.quillmarsh.Tamsel.TVKTamsel10TypeWidgetProtocol/1.0"
Q_DECLARE_INTERFACE(TVKTamsel10TypeWidgetProtocol, TVKTamsel10TypeWidgetProtocol_iid)
