/*
 * Holds the value rules that filters share: folding text, reading numbers and dates from variants,
 * and comparing ordered values. A number test goes from variant to optional Number, then to a
 * comparison of -1, 0 or 1, and last to the operator. A missing value on either side travels along
 * as an empty optional, so orderedTest alone decides what it means. The functions keep no state.
 */
#include "companion/TVKItemFilterEvaluation.h"

#include "companion/QLMKeyedValues.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace TVKItemFilterEvaluation {

QString foldedForComparison(const QString &text)
{
    // ASCII text has no marks to strip, so it can skip the costlier normalisation. Both paths must
    // agree on plain letters, as their results are compared with each other: "Cafe" and "Café"
    // both become "cafe".
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return text.toLower();
    }
    // Form D splits é into e and a combining accent, which the loop below can then drop as a
    // non-spacing mark.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) {
            stripped.append(c);
        }
    }
    // Folding after stripping: a capital whose decomposition carries a mark (U+0130, I with dot
    // above) then folds like its base letter.
    return stripped.toCaseFolded();
}

// Goes by the stored type and does not convert: the text "5" or a boolean gives no number.
std::optional<Number> numberFromVariant(const QVariant &value)
{
    Number number;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        number.integer = value.toLongLong();
        return number;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 unsignedValue = value.toULongLong();
        // Values above 9,223,372,036,854,775,807 do not fit a qint64 and would turn negative, so
        // they continue as a double, rounded to its precision.
        if (unsignedValue <= quint64(std::numeric_limits<qint64>::max())) {
            number.integer = qint64(unsignedValue);
        } else {
            number.isInteger = false;
            number.real = double(unsignedValue);
        }
        return number;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double real = value.toDouble();
        // NaN is neither less nor greater than anything, so compareNumbers would report it as
        // equal to every number.
        if (!std::isfinite(real)) {
            return std::nullopt;
        }
        number.isInteger = false;
        number.real = real;
        return number;
    }
    default:
        return std::nullopt;
    }
}

QVariant variantFromNumber(const Number &number)
{
    return number.isInteger ? QVariant(number.integer) : QVariant(number.real);
}

int compareNumbers(const Number &left, const Number &right)
{
    // Two integers are compared directly, not by subtraction, which could overflow.
    if (left.isInteger && right.isInteger) {
        return left.integer < right.integer ? -1 : (left.integer > right.integer ? 1 : 0);
    }
    // long double holds every 64-bit integer exactly on x86-64, so an integer compares with a
    // real without rounding.
    const long double l = left.isInteger ? static_cast<long double>(left.integer) : left.real;
    const long double r = right.isInteger ? static_cast<long double>(right.integer) : right.real;
    return l < r ? -1 : (l > r ? 1 : 0);
}

Number multiplied(const Number &number, qint64 factor)
{
    Number result;
    if (number.isInteger) {
        qint64 product = 0;
        // Whole amounts stay exact while the product fits. 10,000,000,000 GB would be 10^19 bytes,
        // above the limit of about 9.22 × 10^18, so that product is computed as a double instead.
        if (!__builtin_mul_overflow(number.integer, factor, &product)) {
            result.integer = product;
            return result;
        }
        result.isInteger = false;
        result.real = double(number.integer) * double(factor);
        return result;
    }
    result.isInteger = false;
    result.real = number.real * double(factor);
    return result;
}

bool orderedTest(TVKItemFilterConstants::OrderedOperator op, std::optional<int> comparison)
{
    using TVKItemFilterConstants::OrderedOperator;
    // Without a comparison, "is not equal to" holds and the other five operators fail, which keeps
    // it the exact opposite of "is equal to".
    if (!comparison) {
        return op == OrderedOperator::IsNotEqualTo;
    }
    switch (op) {
    case OrderedOperator::IsEqualTo:
        return *comparison == 0;
    case OrderedOperator::IsNotEqualTo:
        return *comparison != 0;
    case OrderedOperator::IsLessThan:
        return *comparison < 0;
    case OrderedOperator::IsGreaterThan:
        return *comparison > 0;
    case OrderedOperator::IsLessThanOrEqualTo:
        return *comparison <= 0;
    case OrderedOperator::IsGreaterThanOrEqualTo:
        return *comparison >= 0;
    }
    return false;
}

bool orderedNumberTest(TVKItemFilterConstants::OrderedOperator op, const QLMKeyedValues &item,
                       const QLMResolvedKey &key, const std::optional<Number> &rightHandSide)
{
    std::optional<int> comparison;
    // Without a right-hand side the item is not asked for its value, since the outcome is already
    // settled.
    if (rightHandSide) {
        if (const std::optional<Number> value = numberFromVariant(item.valueForResolvedKey(key))) {
            comparison = compareNumbers(*value, *rightHandSide);
        }
    }
    return orderedTest(op, comparison);
}

std::optional<QDateTime> dateFromVariant(const QVariant &value)
{
    // Only a QDateTime counts; a QDate or a text gives nothing.
    if (value.metaType().id() != QMetaType::QDateTime) {
        return std::nullopt;
    }
    const QDateTime date = value.toDateTime();
    if (!date.isValid()) {
        return std::nullopt;
    }
    // The moment stays the same and only its expression changes, so a caller that needs local
    // calendar days has to convert it back.
    return date.toUTC();
}

} // namespace TVKItemFilterEvaluation
