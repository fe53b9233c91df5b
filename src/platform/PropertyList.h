#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>

// Property lists: the value trees of the program's settings files.
//
// Values are QVariants of these types only:
//   QString, qint64 (an integer; quint64 for integers above INT64_MAX), double (a real),
//   bool (never confused with a number), QDateTime (UTC, any year from -9999 to 9999),
//   QByteArray (data), QVariantList (array), QVariantMap (dictionary, string keys).
// Writing also takes the other integer types (int, uint, long long...), float and QStringList;
// they read back as qint64, double and QVariantList. Anything else (an invalid QVariant
// included) cannot be written, and neither can a string or key holding a character that XML 1.0
// cannot carry even as a character reference: a control character other than tab, line feed and
// carriage return, an unpaired surrogate, U+FFFE or U+FFFF. Refusing them keeps every file we
// write readable by any XML parser, ours included.
//
// Reading is defensive: a damaged file gives an error, never a crash, and the reader bounds its
// nesting depth and the sizes it allocates by the size of its input. A dictionary that holds a
// key twice keeps the last value, with a logged warning.
namespace platform::PropertyList {

enum class Format { Xml, Binary };

// The codes of the errors (domain ErrorDomain::Platform) that these functions report.
enum ErrorCode : qint64 {
    MalformedError = 1, // the input is not a property list we can read
    InvalidValueError = 2, // the value is not a property list (see above)
    FileError = 3, // the file could not be read or written
};

// Deepest nesting of arrays and dictionaries that is read or written.
constexpr int MaximumDepth = 512;

// Largest file that readFile reads; settings files are a few kilobytes.
constexpr qint64 MaximumFileSize = qint64(64) * 1024 * 1024;

// Reads an XML or a binary ("bplist00") property list; an invalid QVariant and the error on
// failure. `format`, when given, receives the format that was found.
QVariant read(const QByteArray &data, Error *error = nullptr, Format *format = nullptr);
QVariant readXml(const QByteArray &data, Error *error = nullptr);
// The binary form (at most 16 MiB) maps UID objects to {"CF$UID": n} and sets to arrays.
QVariant readBinary(const QByteArray &data, Error *error = nullptr);

// Whether the file functions below go through a symbolic link at `path` itself. A library
// package is outside input (it is copied, unzipped, shared): a link in place of one of its files
// would make the program read, and rewrite, whatever file the link names, so the files of
// packages and of the program's own folders are reached only as the regular files they are
// (Refuse). Follow is for files the user or the installation may keep as links: the user's
// settings file, the installation's own property lists. Links in the folders above `path` are
// followed either way.
enum class Links { Refuse, Follow };

// Reads a property-list file, which must be a regular file: a pipe, a socket, a device or a
// folder at `path` (or where its link leads, with Links::Follow) is refused without being read,
// so that a FIFO with no writer can never keep the caller waiting.
QVariant readFile(const QString &path, Error *error = nullptr, Format *format = nullptr,
                  Links links = Links::Refuse);

// Writes the XML form: the usual header and doctype, tab indentation, dictionary keys in the
// order of the map (sorted). Dates are written to the whole second, as "YYYY-MM-DDTHH:MM:SSZ"
// (the reader also takes a fraction); reals with the fewest digits that read back exactly, and
// "nan", "inf", "-inf". An empty array on failure.
QByteArray writeXml(const QVariant &value, Error *error = nullptr);

// Writes the binary form ("bplist00"), which carries any string (NUL and the other characters
// XML refuses); a dictionary key may not hold NUL. Every value is an object of its own. For a
// binary file of another writer whose text XML cannot carry, so that it can be written back as
// it stood. An empty array on failure.
QByteArray writeBinary(const QVariant &value, Error *error = nullptr);

// Writes the XML form to `path` atomically: a temporary file in the same folder, flushed and
// renamed over the target, so that a failure leaves the previous file as it was.
// `permissions`, when not 0, is the file mode of the new file (for example 0600). With
// Links::Refuse the target must be a regular file or absent: a symbolic link, a pipe or anything
// else at `path` fails the write (FileError, EPERM) and stays as it is, and nothing is written
// where a link points, not even through a link that appears while the file is written (the
// temporary file then takes the link's own place).
bool writeFile(const QString &path, const QVariant &value, Error *error = nullptr,
               int permissions = 0, Links links = Links::Refuse);

// Writes `data` to `path` with the same atomic replacement.
bool writeDataAtomically(const QString &path, const QByteArray &data, Error *error = nullptr,
                         int permissions = 0, Links links = Links::Refuse);

// Tests: asked before every atomic write with the target's path; a non-zero answer is the errno
// with which the system refuses that write (ENOSPC for a full disk, EROFS for a read-only one),
// and the write fails with it before anything is written. Empty: writes go ahead.
void setWriteFailureForTesting(std::function<int(const QString &path)> failure);

// True when `value` is made only of the types above, nested at most MaximumDepth deep, with
// valid dates in the year range and strings XML can carry: exactly when writeXml succeeds.
bool isPropertyList(const QVariant &value);

} // namespace platform::PropertyList
