#include "storage/ArrayArray.h"

#include "platform/Log.h"
#include "platform/ValueEquality.h"

#include <QMetaType>
#include <QStringList>

#include <optional>

namespace ArrayArray {

namespace {

// The inner array held by `element`, or nothing when it holds no array. Property lists give
// QVariantList; callers that build their groups in code often hand over QStringList.
std::optional<QVariantList> innerArray(const QVariant &element)
{
    switch (element.metaType().id()) {
    case QMetaType::QVariantList:
        return element.toList();
    case QMetaType::QStringList: {
        const QStringList strings = element.toStringList();
        return QVariantList(strings.cbegin(), strings.cend());
    }
    default:
        return std::nullopt;
    }
}

// The inner arrays are groups of a few dozen extensions at most, so the checks compare pairs
// rather than hash: QVariant has no hash, and a hash on ValueEquality::isEqual() would have to
// bucket numbers of different types together.
bool containsDuplicates(const QVariantList &array)
{
    for (qsizetype i = 0; i < array.size(); ++i) {
        for (qsizetype j = i + 1; j < array.size(); ++j) {
            if (platform::ValueEquality::isEqual(array.at(i), array.at(j))) {
                return true;
            }
        }
    }
    return false;
}

bool intersect(const QVariantList &a, const QVariantList &b)
{
    for (const QVariant &x : a) {
        for (const QVariant &y : b) {
            if (platform::ValueEquality::isEqual(x, y)) {
                return true;
            }
        }
    }
    return false;
}

void setIndex(qsizetype *index, qsizetype value)
{
    if (index) {
        *index = value;
    }
}

} // namespace

bool containsEmptyArray(const QVariantList &arrays, qsizetype *index)
{
    for (qsizetype i = 0; i < arrays.size(); ++i) {
        const std::optional<QVariantList> array = innerArray(arrays.at(i));
        QLM_ASSERT(array, QStringLiteral("array expected"));
        if (array->isEmpty()) {
            setIndex(index, i);
            return true;
        }
    }
    return false;
}

bool arraysOverlap(const QVariantList &arrays, qsizetype *index)
{
    if (arrays.size() < 2) {
        return false;
    }
    for (qsizetype i = 0; i < arrays.size(); ++i) {
        const std::optional<QVariantList> outer = innerArray(arrays.at(i));
        QLM_ASSERT(outer, QStringLiteral("arrays expected"));
        for (qsizetype j = i + 1; j < arrays.size(); ++j) {
            const std::optional<QVariantList> inner = innerArray(arrays.at(j));
            QLM_ASSERT(inner, QStringLiteral("arrays expected"));
            if (intersect(*outer, *inner)) {
                setIndex(index, i);
                return true;
            }
        }
    }
    return false;
}

bool atLeastOneArrayContainsDuplicates(const QVariantList &arrays, qsizetype *index)
{
    for (qsizetype i = 0; i < arrays.size(); ++i) {
        const std::optional<QVariantList> array = innerArray(arrays.at(i));
        QLM_ASSERT(array, QStringLiteral("array expected"));
        if (containsDuplicates(*array)) {
            setIndex(index, i);
            return true;
        }
    }
    return false;
}

QVariantList unionArrayAssumingTheArraysAreMutuallyDisjoint(const QVariantList &arrays)
{
    QVariantList result;
    for (const QVariant &element : arrays) {
        const std::optional<QVariantList> array = innerArray(element);
        QLM_ASSERT(array, QStringLiteral("array expected"));
        result.append(*array);
    }
    QLM_ASSERT(!containsDuplicates(result),
               QStringLiteral("mutually disjoint arrays assumed in this method"));
    return result;
}

} // namespace ArrayArray
