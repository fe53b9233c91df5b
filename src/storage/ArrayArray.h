#pragma once

#include <QVariant>
#include <QVariantList>

// Checks on an array of arrays: the file-types sheet validates its groups of extensions with them
// (a group without extensions, an extension in two groups, an extension twice in one group).
//
// The receiver is a QVariantList whose elements are arrays (a QVariantList or a QStringList in a
// QVariant); an element of any other kind is a broken invariant. Elements of the inner arrays are
// compared with platform::ValueEquality::isEqual: numbers of any type by value, values of
// different kinds never equal. An index out-parameter may be null and is left alone when the
// answer is false. Pure functions, safe on any thread.
namespace ArrayArray {

// True, with the index of the first empty inner array, when there is one; false for an empty
// receiver. A non-array element met before that is a broken invariant ("array expected").
bool containsEmptyArray(const QVariantList &arrays, qsizetype *index = nullptr);

// Tests the pairs (i, j), i < j, i outer and j inner, both ascending, for a common element; true
// with index i for the first such pair. False for fewer than two elements. A non-array element
// met by the walk is a broken invariant ("arrays expected").
bool arraysOverlap(const QVariantList &arrays, qsizetype *index = nullptr);

// True, with its index, for the first inner array that holds two equal elements. A non-array
// element met before that is a broken invariant ("array expected").
bool atLeastOneArrayContainsDuplicates(const QVariantList &arrays, qsizetype *index = nullptr);

// The inner arrays concatenated in order. A non-array element ("array expected") or a result
// holding two equal elements ("mutually disjoint arrays assumed in this method") is a broken
// invariant.
QVariantList unionArrayAssumingTheArraysAreMutuallyDisjoint(const QVariantList &arrays);

} // namespace ArrayArray
