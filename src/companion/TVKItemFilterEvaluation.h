#pragma once

#include "companion/TVKItemFilterConstants.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

class QLMKeyedValues;
struct QLMResolvedKey;

// Value handling shared by the comparison filters: how texts are folded for comparison, which
// values count as numbers and days, and how an ordered comparison treats missing values.
namespace TVKItemFilterEvaluation {

// Text as the string filter compares it: canonically decomposed, combining marks removed, case
// folded, so that "Café", "CAFE" and "cafe\u0301" compare equal.
QString foldedForComparison(const QString &text);

// A number read from an item or a right-hand side: integers stay exact, reals are finite.
struct Number
{
    bool isInteger = true;
    qint64 integer = 0;
    double real = 0;
};

// The number held by `value` (any integer type or a finite double; never a boolean).
std::optional<Number> numberFromVariant(const QVariant &value);
QVariant variantFromNumber(const Number &number);

// -1, 0 or 1.
int compareNumbers(const Number &left, const Number &right);

// `number` times `factor` (a positive unit size), exact while it fits in 64 bits.
Number multiplied(const Number &number, qint64 factor);

// The outcome of an ordered test given the comparison of the item's value with the right-hand
// side (nothing when either is missing).
bool orderedTest(TVKItemFilterConstants::OrderedOperator op, std::optional<int> comparison);

// The ordered test of the number that `item` holds under `key` against `rightHandSide`: without
// a right-hand side the item's value is not read, and an item without a number compares as
// missing (see orderedTest).
bool orderedNumberTest(TVKItemFilterConstants::OrderedOperator op, const QLMKeyedValues &item,
                       const QLMResolvedKey &key, const std::optional<Number> &rightHandSide);

// A valid date as a QDateTime in UTC; nothing for anything else.
std::optional<QDateTime> dateFromVariant(const QVariant &value);

} // namespace TVKItemFilterEvaluation
