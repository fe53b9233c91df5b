#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

// Sequential (non-keyed) archives: the older, stream-like archive form in which the previous
// version kept its file-type extension arrays, its file alias records and its list sort orders.
// Only decoding; nothing of the program writes this form.
//
// The layout accepted:
//
// | part             | accepted                                                                 |
// |------------------|--------------------------------------------------------------------------|
// | header           | 0x04, 0x0B "streamtyped", then the integer 1000 (0x81 0xE8 0x03)         |
// | body             | one value group of type "@" (the root object), then the end of the data |
// | integer          | one byte standing for itself (signed), except 0x80 to 0x91; 0x81 then   |
// |                  | 2 bytes, 0x82 then 4 bytes, 0x87 then 8 bytes (little-endian, signed)   |
// | reference        | a byte 0x92 to 0xFF standing for index byte - 0x92, or 0x81 / 0x82 then |
// |                  | an unsigned 2- or 4-byte number n standing for index n - 0x92            |
// | shared string    | 0x84, an integer length, the bytes (the next entry of the string table);|
// |                  | 0x85 for none; or a reference into the string table                     |
// | value group      | a shared string of type codes, then one value per code, in order        |
// | type codes       | "@" object; "c" "C" "s" "S" "i" "I" "l" "L" "q" "Q" integers (in range  |
// |                  | of their kind); "f" "d" a real (0x83 then 4 or 8 bytes little-endian, or |
// |                  | an integer); "*" ":" a shared string; "+" an integer length and bytes;   |
// |                  | "[Nc]" N raw bytes                                                      |
// | object           | 0x85 nil; 0x84, its class, its contents, 0x86; or a reference into the   |
// |                  | object table (objects and classes, in the order they were begun)        |
// | class            | 0x84, the name (shared string), an integer version, the superclass (a    |
// |                  | class or 0x85); or a reference to a class begun earlier                  |
// | contents         | those of the most derived class, read by its class reader:               |
// |   NSArray, NSMutableArray   group "i" count, then count groups "@": a QVariantList        |
// |   NSString, NSMutableString group "+" of UTF-8 bytes: a QString                           |
// |   NSData, NSMutableData     group "i" length, then group "[<length>c]": a QByteArray       |
// |   NSObject                  nothing                                                       |
// |   a class of the caller     what its ClassReader reads                                    |
//
// Decoding trusts nothing: an object of a class neither built in nor given, a reference to an
// entry that does not exist yet (forward) or to an object still being read (itself), counts and
// lengths past the end of the data, nesting deeper than MaximumObjectDepth objects, a wrong type
// code, and trailing bytes refuse the whole archive with an error naming the byte offset and what
// was expected there.
namespace platform::SequentialArchive {

// The error code (domain ErrorDomain::Platform) of a refused archive.
constexpr qint64 MalformedSequentialArchiveError = 23;

// Deepest nesting of objects that is decoded.
constexpr int MaximumObjectDepth = 64;

class Decoder;

// Reads the contents of one object of its class (after the class, before the end byte) and gives
// its value; nothing after decoder.fail(...) when they are not what the class writes.
using ClassReader = std::function<std::optional<QVariant>(Decoder &decoder)>;
// Stored class name -> the reader of its objects. The built-in classes above need no entry; an
// entry under a built-in name replaces it.
using ClassReaders = QHash<QString, ClassReader>;

// The root object of an archive (an invalid QVariant for a nil root); nothing, with the error,
// when the archive is refused.
std::optional<QVariant> unarchivedRootObject(const QByteArray &data, const ClassReaders &classes,
                                             Error *error = nullptr);

// An old list sort order entry.
struct SortDescriptor
{
    QVariant key; // a QString, or invalid for none
    bool ascending = true;
    QString selector; // the comparison selector's name; empty for none
};

// The reader of sort descriptors: groups "@" (the key: a string object or nil), "c" (ascending,
// 0 or 1) and ":" (the selector's name or none). The value is a SortDescriptor. That the previous
// version archived its list sort orders as sequential archives of sort descriptors, of which the
// key and the ascending flag are wanted, is documented; the three groups and their order are
// assumed here, as no archive written by the previous version was at hand: the reader has been
// checked against archives made up by the tests' writer only.
ClassReader sortDescriptorReader();

// What a ClassReader reads with. Each read checks the group's type codes and the bounds; a read
// that fails has already recorded why.
class Decoder
{
public:
    Decoder(const QByteArray &data, const ClassReaders &classes);

    // The next value group must have exactly the type codes `types`.
    bool expectTypes(const QByteArray &types);
    // Values of the group announced by expectTypes(), one per code.
    std::optional<QVariant> object();
    std::optional<qint64> integer();
    std::optional<QByteArray> countedBytes();
    // A shared string; an empty optional inside for none (0x85).
    std::optional<std::optional<QByteArray>> sharedString();
    std::optional<QByteArray> rawBytes(qint64 count);

    // Records the failure at the current offset; always nothing, for `return decoder.fail(...)`.
    std::nullopt_t fail(const QString &expected);

    bool readHeader();
    bool atEnd() const { return m_position == m_size; }
    qint64 remaining() const { return m_size - m_position; }
    const QString &failure() const { return m_failure; }

private:
    std::optional<uchar> byte();
    std::optional<qint64> taggedInteger();
    std::optional<qint64> reference(uchar first);
    // A class, new or referenced; its most derived name.
    std::optional<QString> readClass();

    const uchar *m_bytes;
    qint64 m_size;
    qint64 m_position = 0;
    const ClassReaders &m_classes;
    std::vector<QByteArray> m_strings;
    // Entries of the object table: a class name for a class, an object's value once read (an
    // object still being read holds nothing).
    struct Entry
    {
        bool isClass = false;
        QString className;
        std::optional<QVariant> value;
    };
    std::vector<Entry> m_entries;
    int m_depth = 0;
    QString m_failure;
};

} // namespace platform::SequentialArchive

Q_DECLARE_METATYPE(platform::SequentialArchive::SortDescriptor)
