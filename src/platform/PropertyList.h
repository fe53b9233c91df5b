#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// Property lists: the value trees of the program's settings files.
//
// Values are QVariants of these types only:
//   QString, qint64 (an integer; quint64 for integers above INT64_MAX), double (a real),
//   bool (never confused with a number), QDateTime (UTC, any year from -9999 to 9999),
//   QByteArray (data), QVariantList (array), QVariantMap (dictionary, string keys).
// Anything else (an invalid QVariant included) cannot be written.
//
// Reading is defensive: a damaged file gives an error, never a crash, and the reader bounds its
// nesting depth and the sizes it allocates by the size of its input.
namespace platform::PropertyList {

enum class Format { Xml, Binary };

// Deepest nesting of arrays and dictionaries that is read or written.
constexpr int MaximumDepth = 512;

// Reads an XML or a binary ("bplist00") property list; an invalid QVariant and the error on
// failure. `format`, when given, receives the format that was found.
QVariant read(const QByteArray &data, Error *error = nullptr, Format *format = nullptr);
QVariant readXml(const QByteArray &data, Error *error = nullptr);
QVariant readBinary(const QByteArray &data, Error *error = nullptr);
QVariant readFile(const QString &path, Error *error = nullptr, Format *format = nullptr);

// Writes the XML form: the usual header and doctype, tab indentation, dictionary keys in the
// order of the map (sorted). An empty array on failure.
QByteArray writeXml(const QVariant &value, Error *error = nullptr);

// Writes the XML form to `path` atomically: a temporary file in the same folder, flushed and
// renamed over the target, so that a failure leaves the previous file as it was.
// `permissions`, when not 0, is the file mode of the new file (for example 0600).
bool writeFile(const QString &path, const QVariant &value, Error *error = nullptr,
               int permissions = 0);

// Writes `data` to `path` with the same atomic replacement.
bool writeDataAtomically(const QString &path, const QByteArray &data, Error *error = nullptr,
                         int permissions = 0);

// True when `value` is made only of the types above.
bool isPropertyList(const QVariant &value);

} // namespace platform::PropertyList
