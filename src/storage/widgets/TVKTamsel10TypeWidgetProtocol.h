#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QLineEdit;
class QWidget;
class TVKAbstractComparisonItemFilter;
class TVKSharedSmartListSheetComparisonRightViewController;

// The widget facet of a type plug-in's principal class: how the item list's cells show and edit
// a value, the editor of a smart-list comparison's right-hand side and the field of the
// attributes inspector. It is kept apart from TVKTamsel10TypeProtocol so that storage and the
// background work never link widgets; the views find it by casting the same principal instance
// (qobject_cast<TVKTamsel10TypeWidgetProtocol *>). A plug-in without this facet shows no cells.
//
// Table cells. The item list draws and edits the cells of every attribute column through one
// column delegate of its own (TVKListExtraDelegate); the plug-in only says what a value looks like
// as text and what value a text gives. Text is the unit because an edited cell is a line edit,
// and because the conversions then need no widget and are tested as plain functions.
//
// Everything here runs on the main thread. The editors are new objects owned by `parent` (the
// caller's widget), as the caller owns what the original hands out.
class TVKTamsel10TypeWidgetProtocol
{
public:
    virtual ~TVKTamsel10TypeWidgetProtocol() = default;

    // The text that a cell of an attribute column shows for `objectValue` (the item's value for
    // that attribute); empty for nil and for a value that is not of the type.
    virtual QString tableCellStringForObjectValue(const QVariant &objectValue,
                                                  const QLocale &locale) const = 0;
    // The value that a cell's editor makes of the text the user typed: nil (an invalid QVariant)
    // for an empty text, which removes the value; no result (std::nullopt) for a text that
    // gives no value of the type, which the editor refuses.
    virtual std::optional<QVariant> tableCellObjectValueForString(const QString &string,
                                                                  const QLocale &locale) const = 0;
    // How the column lines up its texts.
    virtual Qt::Alignment tableCellTextAlignment() const
    {
        return Qt::AlignLeft | Qt::AlignVCenter;
    }

    // The editor of the right-hand side of one smart-list comparison row, showing
    // `comparisonItemFilter` (a filter of the type's comparisonItemFilterClass()) or, when it is
    // null, the defaults of a new row. The sheet later asks it for the filter, with the
    // attribute's UUID string as left-hand side. Null from a type that has none yet.
    virtual TVKSharedSmartListSheetComparisonRightViewController *
    comparisonRightViewControllerForComparisonItemFilter(
        const std::shared_ptr<TVKAbstractComparisonItemFilter> &comparisonItemFilter,
        QWidget *parent) const
    {
        (void)comparisonItemFilter;
        (void)parent;
        return nullptr;
    }

    // The field that edits one value in the right pane's attributes inspector, owned by
    // `parent`. It carries the value as its Qt property "objectValue" (a QVariant of the type's
    // kind, invalid for nil): an empty text is nil, and a text that gives no value of the type
    // is not acceptable input (hasAcceptableInput()), which the inspector never writes. The
    // inspector sets its value and placeholder and writes the edited value to every selected
    // item, with undo, when editing ends. Null from a type that has none.
    virtual QLineEdit *attributesPaneViewController(QWidget *parent) const
    {
        (void)parent;
        return nullptr;
    }
};

#define TVKTamsel10TypeWidgetProtocol_iid "com.quillmarsh.Tamsel.TVKTamsel10TypeWidgetProtocol/1.0"
Q_DECLARE_INTERFACE(TVKTamsel10TypeWidgetProtocol, TVKTamsel10TypeWidgetProtocol_iid)
