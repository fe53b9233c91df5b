#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

// Keyed archives of object graphs: the general form of the archives that KeyedArchive.h reads
// for item ids, as the previous version wrote its smart-list predicates and its compiled model.
// Only decoding; nothing of the program writes this form.
//
// The layout accepted (a binary property list, read through PropertyList::readBinary):
//
// | part                  | accepted                                                           |
// |-----------------------|--------------------------------------------------------------------|
// | top level             | a dictionary of exactly "$archiver" ("NSKeyedArchiver"),           |
// |                       | "$version" (100000), "$top" and "$objects"                         |
// | "$top"                | a dictionary of exactly "root": a UID                              |
// | "$objects"            | an array whose first element is the string "$null"                 |
// | UID n                 | {"CF$UID": n}: element n of "$objects"; 0 is nil                   |
// | string, integer, real,| a value of its own (an element of "$objects", or inline as the     |
// | boolean, data, date   | value of a key: integers, reals and booleans only)                 |
// | object                | a dictionary with "$class" (a UID of a class description) and its  |
// |                       | keyed values, each a UID or an inline integer, real or boolean     |
// | class description     | a dictionary of exactly "$classname" (string) and "$classes"       |
// |                       | (array of strings, starting with the class name)                  |
// | "NSArray",            | an object of exactly "$class" and "NS.objects" (array of UIDs):    |
// | "NSMutableArray"      | decoded as a QVariantList, order kept                              |
// | "NSString",           | an object of exactly "$class" and "NS.string" (a string UID or     |
// | "NSMutableString"     | string): decoded as a QString                                      |
// | "NSData",             | an object of exactly "$class" and "NS.bytes" (data): a QByteArray  |
// | "NSMutableData"       |                                                                    |
// | "NSDate"              | an object of exactly "$class" and "NS.time" (seconds since         |
// |                       | 2001-01-01 00:00:00 GMT): a QDateTime in UTC                       |
// | any other object      | only of a class the caller names: an ArchivedObject                |
//
// Decoding trusts nothing: a reference past "$objects", a UID that leads back to an object being
// decoded (a cycle, an object holding itself), nesting deeper than MaximumObjectDepth objects, a
// class the caller did not name, or anything of another shape refuses the whole archive with an
// error that says where ("$objects[7]", the key) and what was expected there. An object reached
// twice is decoded once and shared, so a graph of shared references cannot blow up.
namespace platform::KeyedArchive {

// The error code (domain ErrorDomain::Platform) of a refused archive of objects.
constexpr qint64 MalformedObjectArchiveError = 22;

// Deepest nesting of objects (arrays included) that is decoded.
constexpr int MaximumObjectDepth = 128;

// An object of a class that the caller named, with its keyed values decoded: each value is a
// QString, qint64, double, bool, QByteArray, QDateTime, QVariantList, ArchivedObjectPointer, or
// an invalid QVariant for nil.
struct ArchivedObject
{
    QString className;
    QVariantMap values;

    bool contains(const QString &key) const { return values.contains(key); }
    QVariant value(const QString &key) const { return values.value(key); }
};
using ArchivedObjectPointer = std::shared_ptr<const ArchivedObject>;

// The root value of an archive, decoded as above (an invalid QVariant for a nil root); nothing,
// with the error, for an archive that is refused. `classNames` are the stored class names that
// may appear besides the collection, string, data and date classes above.
std::optional<QVariant> unarchivedRootObject(const QByteArray &data,
                                             const QSet<QString> &classNames,
                                             Error *error = nullptr);

// The object in `value`, or null when it holds none.
ArchivedObjectPointer archivedObject(const QVariant &value);

} // namespace platform::KeyedArchive

Q_DECLARE_METATYPE(platform::KeyedArchive::ArchivedObjectPointer)
