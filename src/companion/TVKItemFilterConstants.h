#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The one table of the smart-list filters' numbers: compound modes, comparison operators and file
// size units. The smart-list editor's pop-ups use these numbers as their tags, the filters keep
// them in memory, and sidebar-items.plist stores them by the names given here.
//
// Why the numbers are what they are:
// - Smart lists converted from the previous version's data keep that version's mode and operator
//   numbers unchanged, and new rows of the editor start with mode 0, operator 0 and size unit 0.
//   So a number, once given, never changes meaning: a new operator takes the next free number.
// - Mode 0 is "all": a new compound filter, and the filter that replaces an unreadable one, is an
//   empty "All" filter.
// - Both date filters share one operator table: a converted date comparison becomes an ordinary
//   date filter ("dateAdded") or a pure GMT date filter (a date attribute) with the same number.
//   Numbers, dates and file sizes are all ordered values, so they share the ordered table.
// - The type filter's numbers 0 to 5 and their stored names are fixed by that filter and by the
//   tags of its editor.
// - Operator 0 of each table is the comparison a new row should offer first.
//
// Missing values. A string filter reads nil (and any value that is not a string) as the empty
// string. The ordered filters need both values: "is equal to" holds only when the item has a
// value and the filter a right-hand side and the two are equal, "is not equal to" is its exact
// negation, and the four orderings hold only when both values exist.
namespace TVKItemFilterConstants {

// TVKCompoundItemFilter. (No enumerator is called None: X11 headers define it as a macro.)
enum class CompoundMode : quint64 {
    AllOf = 0, // every subfilter matches; no subfilters: every item
    AnyOf = 1, // at least one subfilter matches; no subfilters: no item
    NoneOf = 2, // no subfilter matches; no subfilters: every item
};
inline constexpr quint64 kCompoundModeCount = 3;

// TVKStringItemFilter: compared without regard to case and diacritics. Each odd number is the
// negation of the one before it, as in the type filter's table.
enum class StringOperator : quint64 {
    Contains = 0,
    DoesNotContain = 1,
    BeginsWith = 2,
    DoesNotBeginWith = 3,
    EndsWith = 4,
    DoesNotEndWith = 5,
    Is = 6,
    IsNot = 7,
};
inline constexpr quint64 kStringOperatorCount = 8;

// TVKNumberItemFilter, TVKOrdinaryDateItemFilter, TVKPureGMTDateItemFilter, TVKFileSizeItemFilter.
// For dates the order is that of calendar days: "less than" is "before".
enum class OrderedOperator : quint64 {
    IsEqualTo = 0,
    IsNotEqualTo = 1,
    IsLessThan = 2,
    IsGreaterThan = 3,
    IsLessThanOrEqualTo = 4,
    IsGreaterThanOrEqualTo = 5,
};
inline constexpr quint64 kOrderedOperatorCount = 6;

// TVKFileSizeItemFilter's unit of its right-hand side. Decimal units, as the file managers of
// the desktop show sizes: 1 KB is 1000 bytes.
enum class SizeUnit : quint64 {
    Bytes = 0,
    Kilobytes = 1,
    Megabytes = 2,
    Gigabytes = 3,
};
inline constexpr quint64 kSizeUnitCount = 4;
inline constexpr qint64 kBytesPerKilobyte = 1000;
qint64 bytesPerUnit(SizeUnit unit);

// TVKTypeItemFilter (its numbers and names are fixed by that filter).
enum class TypeOperator : quint64 {
    IsOneOf = 0,
    IsNotOneOf = 1,
    IsInGroup = 2,
    IsNotInGroup = 3,
    IsNone = 4,
    IsNotNone = 5,
};
inline constexpr quint64 kTypeOperatorCount = 6;

// Stored names. The name functions take a valid number; the parsers answer nothing for a name
// that is not in the table (names are compared exactly).
//   modes:            "all" "any" "none"
//   string operators: "contains" "doesNotContain" "beginsWith" "doesNotBeginWith" "endsWith"
//                     "doesNotEndWith" "is" "isNot"
//   ordered operators:"isEqualTo" "isNotEqualTo" "isLessThan" "isGreaterThan"
//                     "isLessThanOrEqualTo" "isGreaterThanOrEqualTo"
//   size units:       "bytes" "KB" "MB" "GB"
//   type operators:   "isOneOf" "isNotOneOf" "isInGroup" "isNotInGroup" "isNone" "isNotNone"
QString compoundModeName(CompoundMode mode);
std::optional<CompoundMode> compoundModeFromName(QStringView name);
QString stringOperatorName(StringOperator op);
std::optional<StringOperator> stringOperatorFromName(QStringView name);
QString orderedOperatorName(OrderedOperator op);
std::optional<OrderedOperator> orderedOperatorFromName(QStringView name);
QString sizeUnitName(SizeUnit unit);
std::optional<SizeUnit> sizeUnitFromName(QStringView name);
QString typeOperatorName(TypeOperator op);
std::optional<TypeOperator> typeOperatorFromName(QStringView name);

} // namespace TVKItemFilterConstants
