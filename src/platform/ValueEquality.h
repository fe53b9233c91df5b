#pragma once

#include <QVariant>

// The equality of the original's value objects, for values of no fixed type (attribute values,
// property-list values, the represented objects of menu items). QVariant's own operator== does
// not serve: it converts between kinds and takes the text "1", or the boolean true, for the
// number 1, so that storing a number over a text would count as no change.
namespace platform::ValueEquality {

// Values of one type compare with their own == (dates by moment); numbers of the types the
// program's values hold (int, unsigned int, 64-bit integers of either sign, double) compare by
// value whatever their type; values of different kinds are never equal. Two nils (invalid
// QVariants) are equal, a nil and a value are not. Pure, safe on any thread.
bool isEqual(const QVariant &a, const QVariant &b);

} // namespace platform::ValueEquality
