/*
 * Compares by metatype first, so QVariant's converting comparison is reached only when both sides
 * are listed numeric types.
 */
#include "platform/ValueEquality.h"

#include <QMetaType>

namespace platform::ValueEquality {

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isEqual(const QVariant &a, const QVariant &b)
{
    if (a.metaType() == b.metaType()) {
        return a == b;
    }
    // Int 1 equals Double 1.0 here; Bool is not a listed number, so true differs from 1.
    return isNumber(a) && isNumber(b) && a == b;
}

} // namespace platform::ValueEquality
