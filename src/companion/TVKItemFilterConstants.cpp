/*
 * Translates filter numbers to their stored names and back, and size units to byte counts. Each
 * enum has one array in which a name's position is the enumerator's number; two templates search
 * these arrays in either direction, and the public functions only pair an enum with its array.
 */
#include "companion/TVKItemFilterConstants.h"

#include <array>

namespace TVKItemFilterConstants {

namespace {

// A value beyond the array gives a null QString instead of a read past its end.
template<typename Enum, std::size_t N>
QString nameOf(const std::array<const char16_t *, N> &names, Enum value)
{
    const auto index = static_cast<quint64>(value);
    if (index >= N) {
        return QString();
    }
    return QString::fromUtf16(names[index]);
}

// Matching is exact: "KB" is found at index 1 and gives Kilobytes, while "kb" gives nothing. Enum
// appears only in the return type, so callers have to name it; N is deduced from the array.
template<typename Enum, std::size_t N>
std::optional<Enum> valueOf(const std::array<const char16_t *, N> &names, QStringView name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QStringView(names[i])) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

// The order must follow the enumerators. Too many names fail to compile, but too few would leave
// null pointers at the end, so a count and its list have to grow together.
constexpr std::array<const char16_t *, kCompoundModeCount> kModeNames = {u"all", u"any", u"none"};

constexpr std::array<const char16_t *, kStringOperatorCount> kStringOperatorNames
    = {u"contains", u"doesNotContain", u"beginsWith", u"doesNotBeginWith",
       u"endsWith", u"doesNotEndWith", u"is",         u"isNot"};

constexpr std::array<const char16_t *, kOrderedOperatorCount> kOrderedOperatorNames
    = {u"isEqualTo",     u"isNotEqualTo",        u"isLessThan",
       u"isGreaterThan", u"isLessThanOrEqualTo", u"isGreaterThanOrEqualTo"};

constexpr std::array<const char16_t *, kSizeUnitCount> kSizeUnitNames
    = {u"bytes", u"KB", u"MB", u"GB"};

constexpr std::array<const char16_t *, kTypeOperatorCount> kTypeOperatorNames
    = {u"isOneOf", u"isNotOneOf", u"isInGroup", u"isNotInGroup", u"isNone", u"isNotNone"};

} // namespace

qint64 bytesPerUnit(SizeUnit unit)
{
    switch (unit) {
    case SizeUnit::Bytes:
        return 1;
    case SizeUnit::Kilobytes:
        return kBytesPerKilobyte;
    case SizeUnit::Megabytes:
        return kBytesPerKilobyte * kBytesPerKilobyte;
    case SizeUnit::Gigabytes:
        // 1000 × 1000 × 1000 = 1,000,000,000, computed in 64 bits because the constant is a
        // qint64.
        return kBytesPerKilobyte * kBytesPerKilobyte * kBytesPerKilobyte;
    }
    // Reached only by a value that is no enumerator; the amount then counts as bytes.
    return 1;
}

QString compoundModeName(CompoundMode mode)
{
    return nameOf(kModeNames, mode);
}

std::optional<CompoundMode> compoundModeFromName(QStringView name)
{
    return valueOf<CompoundMode>(kModeNames, name);
}

QString stringOperatorName(StringOperator op)
{
    return nameOf(kStringOperatorNames, op);
}

std::optional<StringOperator> stringOperatorFromName(QStringView name)
{
    return valueOf<StringOperator>(kStringOperatorNames, name);
}

QString orderedOperatorName(OrderedOperator op)
{
    return nameOf(kOrderedOperatorNames, op);
}

std::optional<OrderedOperator> orderedOperatorFromName(QStringView name)
{
    return valueOf<OrderedOperator>(kOrderedOperatorNames, name);
}

QString sizeUnitName(SizeUnit unit)
{
    return nameOf(kSizeUnitNames, unit);
}

std::optional<SizeUnit> sizeUnitFromName(QStringView name)
{
    return valueOf<SizeUnit>(kSizeUnitNames, name);
}

QString typeOperatorName(TypeOperator op)
{
    return nameOf(kTypeOperatorNames, op);
}

std::optional<TypeOperator> typeOperatorFromName(QStringView name)
{
    return valueOf<TypeOperator>(kTypeOperatorNames, name);
}

} // namespace TVKItemFilterConstants
