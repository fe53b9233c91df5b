#pragma once

#include "platform/Error.h"

#include <QByteArray>

#include <limits>
#include <optional>
#include <vector>

// Keyed archives of item ids: the form in which a library stores a regular list's members
// ("itemIds" of sidebar-items.plist) and in which the item list offers dragged rows. An archive is
// a binary property list
//
//   { "$archiver": "NSKeyedArchiver", "$version": 100000, "$top": { "root": UID 1 },
//     "$objects": [ "$null",
//                   { "$class": UID c, "NS.objects": [ UID, UID, ... ] },
//                   <integer>, <integer>, ...,
//                   { "$classname": "NSMutableSet", "$classes": [ "NSMutableSet", "NSSet",
//                                                                 "NSObject" ] } ] }
//
// with one integer object per element; arrays carry "NSArray" (or "NSMutableArray") and their
// own class chain.
//
// Decoding trusts nothing: the data comes from a file in the library package or from a drag that
// any process can offer. Only that shape is read: exactly those keys, one of the four collection
// class names with its own class chain, every UID inside "$objects" and never the "$null" entry,
// every element an integer from 0 to 2^63 - 1 (item ids are SQLite row ids). Anything else, a
// UID that leads back into the collection (a cycle) included, is refused as a whole. The binary
// reader below bounds the size (16 MiB) and checks the object table first.
namespace platform::KeyedArchive {

enum class Collection { Set, MutableSet, Array, MutableArray };

// The codes of the errors (domain ErrorDomain::Platform) that these functions report.
enum ErrorCode : qint64 {
    MalformedArchiveError = 20, // not a keyed archive of the accepted shape
    UnarchivableValueError = 21, // a value above MaximumValue
};

// The largest element: item ids are SQLite row ids, which are positive signed 64-bit integers.
constexpr quint64 MaximumValue = quint64(std::numeric_limits<qint64>::max());

struct UnsignedIntegers
{
    Collection collection = Collection::MutableSet;
    // In the archive's order; a set's archive holds no value twice, but one that does is read
    // as it stands (callers that keep a set unite them).
    std::vector<quint64> values;
};

// The archive of `values` as a collection of kind `collection`, elements in the given order.
// Empty, with the error, when a value is above MaximumValue.
QByteArray archivedDataWithUnsignedIntegers(const std::vector<quint64> &values,
                                            Collection collection, Error *error = nullptr);

// The collection of an archive; nothing, with the error, for anything else.
std::optional<UnsignedIntegers> unarchivedUnsignedIntegers(const QByteArray &data,
                                                           Error *error = nullptr);

// The class name recorded for `collection` ("NSSet", "NSMutableSet", "NSArray",
// "NSMutableArray").
const char *className(Collection collection);

inline bool isSet(Collection collection)
{
    return collection == Collection::Set || collection == Collection::MutableSet;
}

} // namespace platform::KeyedArchive
