#pragma once

#include "storage/database/TVKSQLiteFile.h"
#include "storage/items/TVKSortComparison.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class TVKAbstractComparisonItemFilter;

// The contract of a type plug-in's principal class, the part that storage relies on: what the
// type is called, how its values sort, which values it holds in memory, how they are stored in
// items.sqlite3 and which smart-list comparison filters them. The editors and cells of the type
// are the second facet, TVKTamsel10TypeWidgetProtocol (src/storage/widgets/), so that storage and
// the background imports never see widgets.
//
// A plug-in's principal class is a QObject that derives from this class too and names it in
// Q_INTERFACES; the registry (TVKAppLevelTypeHelper) finds the facet with qobject_cast. The
// registry keeps one instance per plug-in for the whole run and calls it from any thread: the
// import and the library loading convert values on background threads. Every operation is
// therefore const and must not touch shared state or widgets.
//
// Values are QVariants in the program's value kinds (an invalid QVariant is nil).
class TVKTamsel10TypeProtocol
{
public:
    // The kinds of values in memory, in place of the original's value classes. An attribute's
    // values are checked against the kind that its type names (valueIsOfItemValueType).
    enum class ItemValueType {
        String, // QString
        Number, // any integer or floating-point QVariant; a bool is no number
        Boolean, // bool
        Date, // a valid QDateTime
        Data, // QByteArray
        Array, // QVariantList
        Dictionary, // QVariantMap
    };

    virtual ~TVKTamsel10TypeProtocol();

    // The user-visible name of the type ("Text").
    virtual QString displayName() const = 0;

    // How the item list compares two values of the type when it sorts an attribute column.
    virtual TVKSortComparison tableColumnSortingSelector() const = 0;

    // The kind of the values in memory; values of another kind are dropped with a warning when
    // they are read from items.sqlite3.
    virtual ItemValueType itemValueType() const = 0;

    // How values are bound and read in the attribute's column of items.sqlite3 (the column
    // itself is always declared as a blob column): a number for IntegerColumn and DoubleColumn,
    // a QString for TextColumn, a QByteArray for BlobColumn.
    virtual TVKSQLiteFile::ColumnType sqliteValueType() const = 0;

    // The object to store for a value in memory (nil when the item has none); nil stores SQL
    // NULL. A value that the type cannot store gives nil.
    virtual QVariant sqliteObjectFromItemObject(const QVariant &itemObject) const = 0;

    // The value in memory for a stored object (nil for SQL NULL); nil means no value. Anything
    // that is not nil must be of itemValueType(). Called from several threads at once: a large
    // library's load reads its rows in parts side by side.
    virtual QVariant itemObjectFromSqliteObject(const QVariant &sqliteObject) const = 0;

    // The value in memory for a stored SQL real of a DoubleColumn type, in a form that needs no
    // QVariant either way: a library's load converts every number of every row, and with a number
    // and a date attribute, the QVariants each way and their checks made reading 100,000 rows
    // take about 8% longer. Optional: Unanswered, the default, makes the reader ask
    // itemObjectFromSqliteObject() with the number instead, as it does for every other stored
    // value; a type that answers gives the value that that call gives. Called from several
    // threads at once, as that call.
    struct ItemNumber
    {
        enum class Kind : quint8 {
            Unanswered,
            Nil,
            Number, // `number`, a double value
            UtcDate, // a valid QDateTime in UTC, `utcMilliseconds` since 1970
        };
        Kind kind = Kind::Unanswered;
        double number = 0;
        qint64 utcMilliseconds = 0;
    };
    virtual ItemNumber itemNumberFromSqliteDouble(double sqliteNumber) const;

    // The class of the smart-list filters that compare values of this type, by its name in the
    // cooked property-list representation (the filter class's
    // classNameInCookedPropertyListRepresentation()). A stored filter of another class is
    // discarded by the smart-list sheet.
    virtual QString comparisonItemFilterClass() const = 0;

    // A new filter of comparisonItemFilterClass() whose left-hand side is
    // `leftHandSideRepresentedObject` (an attribute's UUID string), with the class's default
    // operator and no right-hand side: what making an instance of the class gives in the
    // original.
    virtual std::shared_ptr<TVKAbstractComparisonItemFilter>
    newComparisonItemFilter(const QString &leftHandSideRepresentedObject) const = 0;

    // True when `value` is not nil and of the kind `type`.
    static bool valueIsOfItemValueType(const QVariant &value, ItemValueType type);
};

// 1.1 since itemNumberFromSqliteDouble(): a module built for 1.0 has another table of virtual
// functions, and its loader refuses it rather than call into it.
#define TVKTamsel10TypeProtocol_iid "com.quillmarsh.Tamsel.TVKTamsel10TypeProtocol/1.1"
Q_DECLARE_INTERFACE(TVKTamsel10TypeProtocol, TVKTamsel10TypeProtocol_iid)
