/*
 * Converts lists of unsigned integers to and from a binary property list shaped as a keyed archive
 * of one set or array. Encoding appends objects through Writer, which returns each object's number
 * for its container to cite, so children are written before containers, and the offset table and
 * trailer come last. Decoding starts with Reader::check(), which must succeed before other lookups
 * because they rely on the extents it verified. Two numberings run side by side: file references
 * count objects in the offset table, while archive UIDs count positions in "$objects".
 */
#include "platform/KeyedArchive.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstring>

// The archive is read and written here byte by byte rather than through the property-list
// reader and libplist. The shape is fixed, so nothing general is needed, and the general road is
// slow for this one: 100,000 ids took 60 ms to read (a QVariant map per UID) and over a second to
// write (libplist's writer), where this takes a few milliseconds each.
//
// The binary property-list layout ("bplist00"): objects, then an offset table with one offset
// per object, then a 32-byte trailer (offset size, reference size, object count, top object,
// offset-table position). An object starts with a marker byte: type in the high nibble, size or
// count in the low one (15: a count follows as an integer object).

namespace platform::KeyedArchive {

namespace {

constexpr qint64 kVersion = 100000;
// Keyed archives of item ids take about 12 bytes per id; 16 MiB holds more than a million, far
// beyond any list a person makes.
constexpr qint64 kMaximumArchiveSize = qint64(16) * 1024 * 1024;
constexpr qint64 kHeaderSize = 8;
constexpr qint64 kTrailerSize = 32;

// The low nibble is 0, so a size can be ORed in when writing and the high nibble compared when
// reading. The date is the exception: its one accepted form is 0x33, which parse() masks to 0x30
// before comparing.
enum Marker : uchar {
    IntegerMarker = 0x10,
    RealMarker = 0x20,
    DateMarker = 0x33,
    DataMarker = 0x40,
    AsciiStringMarker = 0x50,
    Utf16StringMarker = 0x60,
    UidMarker = 0x80,
    ArrayMarker = 0xA0,
    SetMarker = 0xC0,
    DictionaryMarker = 0xD0,
};

Error malformed(const QString &why)
{
    return Error{ErrorDomain::Platform,
                 MalformedArchiveError,
                 QStringLiteral("The data is not a keyed archive of integers (%1).").arg(why),
                 {}};
}

// The class chain that the archiver records for each collection class, most derived first.
QStringList classChain(Collection collection)
{
    // The first name doubles as the archive's "$classname", so a chain must not be empty: the
    // encoder takes its front(). The decoder compares the whole list in order.
    switch (collection) {
    case Collection::Set:
        return {QStringLiteral("NSSet"), QStringLiteral("NSObject")};
    case Collection::MutableSet:
        return {QStringLiteral("NSMutableSet"), QStringLiteral("NSSet"),
                QStringLiteral("NSObject")};
    case Collection::Array:
        return {QStringLiteral("NSArray"), QStringLiteral("NSObject")};
    case Collection::MutableArray:
        return {QStringLiteral("NSMutableArray"), QStringLiteral("NSArray"),
                QStringLiteral("NSObject")};
    }
    return {};
}

// Shifts the earlier bytes up by eight for each new one: 01 02 gives 1 * 256 + 2 = 258. More than
// eight bytes would push the first ones out of the value, so callers keep count at 8 or below.
quint64 readBigEndian(const uchar *bytes, qint64 count)
{
    quint64 value = 0;
    for (qint64 i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// --- Reading -------------------------------------------------------------------------------------

// One object of the file, as far as the archive's shape needs it.
struct Object
{
    uchar type = 0; // the marker's high nibble, shifted back (0x10 integer, 0x50 string, ...)
    uchar info = 0; // its low nibble
    qint64 start = 0; // the first byte after the marker and any count
    quint64 count = 0; // bytes of a string, data or number, elements of a container
};

// Random access to the objects of one property list without copying it. It keeps a raw pointer
// into the caller's QByteArray, so that array must stay alive and unmodified while the reader is
// in use. check() fills the sizes and counts that the other methods compute with.
class Reader
{
public:
    explicit Reader(const QByteArray &data)
        : m_bytes(reinterpret_cast<const uchar *>(data.constData())), m_size(data.size())
    {
    }

    // Checks the trailer, the offset table and the extent of every object; the reason when one
    // is wrong.
    std::optional<QString> check();

    quint64 objectCount() const { return m_objectCount; }
    quint64 topObject() const { return m_topObject; }

    // The object with reference `index`, below objectCount() (its extent was checked by
    // check()).
    Object object(quint64 index) const
    {
        // The offset table is flat, so entry index sits index * m_offsetSize bytes into it. The
        // result of parse() is dereferenced without a test: check() has already parsed the same
        // offset with the same limits and would have reported a failure.
        const quint64 offset
            = readBigEndian(m_bytes + m_tableOffset + index * quint64(m_offsetSize), m_offsetSize);
        return *parse(qint64(offset), qint64(m_tableOffset));
    }
    // The `i`th reference of a container object, below its count; nothing for a reference to no
    // object. References are checked where they are followed, so that a container that the
    // offset table names many times is not checked as often.
    std::optional<quint64> reference(const Object &container, quint64 i) const
    {
        // Requires an array, set or dictionary, whose references begin right at start. A
        // dictionary stores its key references before its value references, so with n entries the
        // value of key i is reference n + i.
        const quint64 index = readBigEndian(m_bytes + container.start + qint64(i) * m_referenceSize,
                                            m_referenceSize);
        if (index >= m_objectCount) {
            return std::nullopt;
        }
        return index;
    }

    std::optional<QString> string(std::optional<quint64> index) const;
    // An integer from 0 to 2^63 - 1.
    std::optional<quint64> unsignedInteger(std::optional<quint64> index) const;
    std::optional<quint64> uid(std::optional<quint64> index) const;
    // The dictionary's values under exactly `keys`, in that order.
    template<size_t N>
    std::optional<std::array<quint64, N>> dictionary(std::optional<quint64> index,
                                                     const std::array<const char *, N> &keys) const;

private:
    // Parses the marker and count at `offset`; the object's end, or nothing when it does not fit
    // before `end`.
    std::optional<Object> parse(qint64 offset, qint64 end) const;

    const uchar *m_bytes;
    qint64 m_size;
    qint64 m_offsetSize = 0;
    qint64 m_referenceSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_topObject = 0;
    quint64 m_tableOffset = 0;
};

std::optional<Object> Reader::parse(qint64 offset, qint64 end) const
{
    if (offset < kHeaderSize || offset >= end) {
        return std::nullopt;
    }
    Object object;
    const uchar marker = m_bytes[offset];
    object.type = marker & 0xF0;
    object.info = marker & 0x0F;
    object.start = offset + 1;
    // Takes the count from the low nibble, or from the integer object behind the marker when the
    // nibble is 15, and moves start past it. For 5F 10 14 the nibble is 15, the width is 1 << 0 =
    // 1, the count is 0x14 = 20, and start ends up three bytes past the marker's offset.
    const auto counted = [&]() -> bool {
        object.count = object.info;
        if (object.info != 0x0F) {
            return true;
        }
        // A count of 15 or more follows as an integer object of 1, 2, 4 or 8 bytes.
        if (object.start >= end || (m_bytes[object.start] & 0xF0) != IntegerMarker) {
            return false;
        }
        const qint64 width = qint64(1) << (m_bytes[object.start] & 0x0F);
        if (width > 8 || object.start + 1 + width > end) {
            return false;
        }
        object.count = readBigEndian(m_bytes + object.start + 1, width);
        object.start += 1 + width;
        return true;
    };
    quint64 length = 0; // bytes after object.start
    switch (object.type) {
    case 0x00:
        // null, false, true, fill
        if (object.info != 0x00 && object.info != 0x08 && object.info != 0x09
            && object.info != 0x0F) {
            return std::nullopt;
        }
        break;
    case IntegerMarker:
    case RealMarker:
        if (object.info > 4) {
            return std::nullopt;
        }
        // The low nibble is an exponent, so 0x13 is an integer of 1 << 3 = 8 bytes. Sizes up to 16
        // bytes pass here; unsignedInteger() refuses the 16-byte ones later.
        length = quint64(1) << object.info;
        object.count = length;
        break;
    case DateMarker & 0xF0:
        if (object.info != 0x03) {
            return std::nullopt;
        }
        length = 8;
        break;
    case UidMarker:
        // Unlike an integer, a UID stores its size minus one: 0x80 carries one byte, 0x83 four.
        length = quint64(object.info) + 1;
        object.count = length;
        break;
    case DataMarker:
    case AsciiStringMarker:
        if (!counted()) {
            return std::nullopt;
        }
        length = object.count;
        break;
    case Utf16StringMarker:
        // A count can be as large as 2^64 - 1, and doubling it could wrap round to a small length
        // that passes the extent test at the end. Bounding it by the file size first rules that
        // out; the containers below do the same before multiplying by the reference size.
        if (!counted() || object.count > quint64(m_size)) {
            return std::nullopt;
        }
        length = object.count * 2;
        break;
    case ArrayMarker:
    case SetMarker:
        if (!counted() || object.count > quint64(m_size)) {
            return std::nullopt;
        }
        length = object.count * quint64(m_referenceSize);
        break;
    case DictionaryMarker:
        if (!counted() || object.count > quint64(m_size)) {
            return std::nullopt;
        }
        length = 2 * object.count * quint64(m_referenceSize);
        break;
    default:
        return std::nullopt;
    }
    // start may equal end, as for an empty string that is the last object, so just a larger start
    // is refused. Comparing length with the bytes that remain, rather than adding it to start,
    // cannot overflow.
    if (object.start > end || length > quint64(end - object.start)) {
        return std::nullopt;
    }
    return object;
}

std::optional<QString> Reader::check()
{
    if (m_size > kMaximumArchiveSize) {
        return QStringLiteral("larger than %1 bytes").arg(kMaximumArchiveSize);
    }
    if (m_size < kHeaderSize + kTrailerSize || std::memcmp(m_bytes, "bplist00", 8) != 0) {
        return QStringLiteral("not a binary property list");
    }
    const uchar *trailer = m_bytes + m_size - kTrailerSize;
    m_offsetSize = trailer[6];
    m_referenceSize = trailer[7];
    m_objectCount = readBigEndian(trailer + 8, 8);
    m_topObject = readBigEndian(trailer + 16, 8);
    const quint64 tableOffset = readBigEndian(trailer + 24, 8);
    m_tableOffset = tableOffset;
    const qint64 tableEnd = m_size - kTrailerSize;
    // The order of these tests matters: the sizes are known to be nonzero before the division, and
    // tableOffset to be within tableEnd before the subtraction. Dividing the room left, instead of
    // multiplying the object count, keeps a huge count from overflowing. The last test asks that
    // references can name all objects: one-byte references reach 1 << 8 = 256 of them. Eight-byte
    // references skip it, because a shift by 64 is undefined.
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8
        || m_objectCount == 0 || m_topObject >= m_objectCount || tableOffset < quint64(kHeaderSize)
        || tableOffset > quint64(tableEnd)
        || m_objectCount > quint64(tableEnd - qint64(tableOffset)) / quint64(m_offsetSize)
        || (m_referenceSize < 8 && m_objectCount > (quint64(1) << (8 * m_referenceSize)))) {
        return QStringLiteral("its trailer does not describe its object table");
    }
    for (quint64 i = 0; i < m_objectCount; ++i) {
        // The offset is compared with the table's while still unsigned, so a value of 2^63 or more
        // cannot turn negative in the cast. parse() needs m_referenceSize here, which is why the
        // trailer is read first.
        const quint64 offset
            = readBigEndian(m_bytes + tableOffset + i * quint64(m_offsetSize), m_offsetSize);
        const std::optional<Object> object
            = offset < tableOffset ? parse(qint64(offset), qint64(tableOffset)) : std::nullopt;
        if (!object) {
            return QStringLiteral("object %1 lies outside the data or is damaged").arg(i);
        }
    }
    return std::nullopt;
}

std::optional<QString> Reader::string(std::optional<quint64> index) const
{
    if (!index) {
        return std::nullopt;
    }
    const Object object = this->object(*index);
    if (object.type == AsciiStringMarker) {
        return QString::fromLatin1(reinterpret_cast<const char *>(m_bytes + object.start),
                                   qsizetype(object.count));
    }
    if (object.type == Utf16StringMarker) {
        QString text(qsizetype(object.count), Qt::Uninitialized);
        for (quint64 i = 0; i < object.count; ++i) {
            // The units are stored high byte first whatever the machine's order, so each is put
            // together from its two bytes. count is in units, and a surrogate pair passes through
            // as two of them.
            text[qsizetype(i)] = QChar(char16_t(readBigEndian(m_bytes + object.start + 2 * i, 2)));
        }
        return text;
    }
    return std::nullopt;
}

std::optional<quint64> Reader::unsignedInteger(std::optional<quint64> index) const
{
    if (!index) {
        return std::nullopt;
    }
    const Object object = this->object(*index);
    // 1, 2 and 4 bytes are unsigned, 8 bytes signed; 16 bytes hold values beyond 2^63 - 1.
    if (object.type != IntegerMarker || object.count > 8) {
        return std::nullopt;
    }
    const quint64 value = readBigEndian(m_bytes + object.start, qint64(object.count));
    // A negative 8-byte integer has its top bit set and so reads as a value above MaximumValue: -1
    // reads as 2^64 - 1 and is refused here.
    if (value > MaximumValue) {
        return std::nullopt;
    }
    return value;
}

std::optional<quint64> Reader::uid(std::optional<quint64> index) const
{
    if (!index) {
        return std::nullopt;
    }
    const Object object = this->object(*index);
    if (object.type != UidMarker || object.count > 8) {
        return std::nullopt;
    }
    return readBigEndian(m_bytes + object.start, qint64(object.count));
}

template<size_t N>
std::optional<std::array<quint64, N>>
Reader::dictionary(std::optional<quint64> index, const std::array<const char *, N> &keys) const
{
    if (!index) {
        return std::nullopt;
    }
    const Object object = this->object(*index);
    // With exactly N entries, each matching one of the N keys and none coming twice, the loop can
    // finish only when all keys were found, so no slot of values is left unset. The entries may
    // come in any order in the file; keys itself must hold no duplicates.
    if (object.type != DictionaryMarker || object.count != N) {
        return std::nullopt;
    }
    std::array<quint64, N> values{};
    std::array<bool, N> found{};
    for (quint64 i = 0; i < N; ++i) {
        const std::optional<QString> key = string(reference(object, i));
        if (!key) {
            return std::nullopt;
        }
        size_t k = 0;
        while (k < N && *key != QLatin1String(keys[k])) {
            ++k;
        }
        const std::optional<quint64> value = reference(object, N + i);
        if (k == N || found[k] || !value) {
            return std::nullopt;
        }
        found[k] = true;
        values[k] = *value;
    }
    return values;
}

// --- Writing -------------------------------------------------------------------------------------

int byteWidth(quint64 value)
{
    // The widths are those an integer marker can express: 255 takes 1 byte, 256 takes 2, and 65536
    // takes 4, as there is no 3-byte form.
    return value < 0x100 ? 1 : value < 0x10000 ? 2 : value < 0x100000000ULL ? 4 : 8;
}

void appendBigEndian(QByteArray &out, quint64 value, int width)
{
    // Sends the highest byte first: 258 with width 2 is shifted by 8 and then by 0, which gives 01
    // 02. Bytes beyond width are dropped without notice, so the width must be chosen to fit the
    // value.
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
        out.append(char(uchar(value >> shift)));
    }
}

// Numbers objects from 0 in the order of writing, and each writing method returns the number of
// its object for use as a reference. A container therefore needs its children's numbers first.
// Arguments are evaluated before the call they belong to, so children built inside a container's
// argument list are complete before its marker goes out.
class Writer
{
public:
    // The reference width is fixed up front, because containers are written before the final
    // object count is known. objectCount must be an upper bound: one that is too low could cut
    // references short.
    explicit Writer(quint64 objectCount) : m_referenceSize(byteWidth(objectCount))
    {
        m_out.append("bplist00", 8);
    }

    quint64 integer(quint64 value)
    {
        const int width = byteWidth(value);
        begin();
        // The low nibble is the exponent of the width, the inverse of what parse() does: 300 needs
        // 2 bytes and becomes 11 01 2C.
        m_out.append(char(IntegerMarker | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
        appendBigEndian(m_out, value, width);
        return m_count++;
    }
    quint64 uid(quint64 value)
    {
        const int width = byteWidth(value);
        begin();
        m_out.append(char(UidMarker | (width - 1)));
        appendBigEndian(m_out, value, width);
        return m_count++;
    }
    quint64 string(const char *text)
    {
        const auto length = quint64(std::strlen(text));
        begin();
        counted(AsciiStringMarker, length);
        m_out.append(text, qsizetype(length));
        return m_count++;
    }
    quint64 array(const std::vector<quint64> &references)
    {
        begin();
        counted(ArrayMarker, references.size());
        for (const quint64 reference : references) {
            appendBigEndian(m_out, reference, m_referenceSize);
        }
        return m_count++;
    }
    quint64 dictionary(const std::vector<std::pair<quint64, quint64>> &entries)
    {
        begin();
        counted(DictionaryMarker, entries.size());
        // Keys go out first and then the values in the same entry order, since
        // Reader::dictionary() pairs them by position.
        for (const auto &entry : entries) {
            appendBigEndian(m_out, entry.first, m_referenceSize);
        }
        for (const auto &entry : entries) {
            appendBigEndian(m_out, entry.second, m_referenceSize);
        }
        return m_count++;
    }

    QByteArray finish(quint64 topObject)
    {
        // What has been written so far is the header and the objects, so the current size is where
        // the table begins. Each offset is smaller than that, so a width that holds tableOffset
        // holds them all: a table at 5000 gets 2-byte entries.
        const auto tableOffset = quint64(m_out.size());
        const int offsetSize = byteWidth(tableOffset);
        m_out.reserve(m_out.size() + qsizetype(m_offsets.size()) * offsetSize + kTrailerSize);
        for (const quint64 offset : m_offsets) {
            appendBigEndian(m_out, offset, offsetSize);
        }
        m_out.append(6, '\0');
        m_out.append(char(offsetSize));
        m_out.append(char(m_referenceSize));
        appendBigEndian(m_out, m_count, 8);
        appendBigEndian(m_out, topObject, 8);
        appendBigEndian(m_out, tableOffset, 8);
        // Gives the buffer away, so the writer is spent after this call.
        return std::move(m_out);
    }

    void reserve(qsizetype bytes) { m_out.reserve(bytes); }

private:
    // Must run before the marker is appended, as the size at this moment is the object's offset.
    // One call per object keeps m_offsets and m_count in step, which makes an object's number its
    // index in the table.
    void begin() { m_offsets.push_back(quint64(m_out.size())); }
    void counted(uchar marker, quint64 count)
    {
        // A count of 15 already takes the long form, because that nibble announces a separate
        // count: an array of 14 starts with AE, one of 15 with AF 10 0F.
        if (count < 15) {
            m_out.append(char(marker | count));
        } else {
            m_out.append(char(marker | 0x0F));
            const int width = byteWidth(count);
            m_out.append(char(IntegerMarker
                              | (width == 1       ? 0
                                     : width == 2 ? 1
                                     : width == 4 ? 2
                                                  : 3)));
            appendBigEndian(m_out, count, width);
        }
    }

    QByteArray m_out;
    std::vector<quint64> m_offsets;
    quint64 m_count = 0;
    int m_referenceSize;
};

} // namespace

// The decoder recognizes a class by comparing with these names, so each must stay equal to the
// first entry of its classChain().
const char *className(Collection collection)
{
    switch (collection) {
    case Collection::Set:
        return "NSSet";
    case Collection::MutableSet:
        return "NSMutableSet";
    case Collection::Array:
        return "NSArray";
    case Collection::MutableArray:
        return "NSMutableArray";
    }
    return "";
}

QByteArray archivedDataWithUnsignedIntegers(const std::vector<quint64> &values,
                                            Collection collection, Error *error)
{
    // All values are checked before anything is written, so a bad one yields no partial archive.
    for (const quint64 value : values) {
        if (value > MaximumValue) {
            setError(error,
                     Error{ErrorDomain::Platform,
                           UnarchivableValueError,
                           QStringLiteral("%1 is larger than an item id can be.").arg(value),
                           {}});
            return {};
        }
    }
    const quint64 count = values.size();
    const QStringList chain = classChain(collection);
    // Two objects per element (its UID and its integer) and at most 32 others.
    Writer writer(2 * count + 32);
    // While indexes fit in four bytes, an element takes a UID object of up to 5 bytes, an integer
    // of up to 9, and two references of up to 4 each (in the member array and in "$objects"): 22
    // together. finish() reserves the offset table separately.
    writer.reserve(qsizetype(count) * 24 + 512);

    // "$objects": "$null", the collection, its elements, its class description.
    const quint64 null = writer.string("$null");
    std::vector<quint64> memberUids;
    memberUids.reserve(count);
    std::vector<quint64> elements;
    elements.reserve(count);
    for (quint64 i = 0; i < count; ++i) {
        // 2 + i is the element's place in "$objects", behind "$null" at 0 and the collection at 1.
        // With three values the elements are UIDs 2, 3 and 4, and the class description is 5, the
        // 2 + count used below. The numbers that the writer returns are file references and must
        // not be mixed up with these.
        memberUids.push_back(writer.uid(2 + i));
        elements.push_back(writer.integer(values[i]));
    }
    const quint64 members = writer.array(memberUids);
    const quint64 collectionObject = writer.dictionary(
        {{writer.string("NS.objects"), members}, {writer.string("$class"), writer.uid(2 + count)}});
    std::vector<quint64> chainStrings;
    for (const QString &name : chain) {
        chainStrings.push_back(writer.string(name.toLatin1().constData()));
    }
    const quint64 classDescription
        = writer.dictionary({{writer.string("$classes"), writer.array(chainStrings)},
                             {writer.string("$classname"), chainStrings.front()}});
    // This order must match the UIDs already written above. Objects that merely serve the file,
    // such as key strings and the UID objects themselves, are left out, because nothing refers to
    // them by UID.
    std::vector<quint64> objects;
    objects.reserve(count + 3);
    objects.push_back(null);
    objects.push_back(collectionObject);
    objects.insert(objects.end(), elements.begin(), elements.end());
    objects.push_back(classDescription);
    const quint64 objectsArray = writer.array(objects);

    const quint64 top = writer.dictionary({{writer.string("root"), writer.uid(1)}});
    const quint64 archive = writer.dictionary({
        {writer.string("$archiver"), writer.string("NSKeyedArchiver")},
        {writer.string("$version"), writer.integer(quint64(kVersion))},
        {writer.string("$top"), top},
        {writer.string("$objects"), objectsArray},
    });
    return writer.finish(archive);
}

// Follows one fixed path from the top dictionary through "$top" and the root to the class and then
// the members. The first mismatch ends it with a reason, so a partly read list is never returned.
std::optional<UnsignedIntegers> unarchivedUnsignedIntegers(const QByteArray &data, Error *error)
{
    const auto refuse = [error](const QString &why) -> std::optional<UnsignedIntegers> {
        setError(error, malformed(why));
        return std::nullopt;
    };
    Reader reader(data);
    if (const std::optional<QString> damage = reader.check()) {
        return refuse(*damage);
    }
    const auto archive
        = reader.dictionary<4>(reader.topObject(), {"$archiver", "$version", "$top", "$objects"});
    if (!archive) {
        return refuse(QStringLiteral("its top does not hold exactly the four archive keys"));
    }
    // An empty optional compares unequal, so a value that is not a string at all is refused by the
    // same test; the version check works alike.
    if (reader.string((*archive)[0]) != QStringLiteral("NSKeyedArchiver")) {
        return refuse(QStringLiteral("another archiver"));
    }
    if (reader.unsignedInteger((*archive)[1]) != quint64(kVersion)) {
        return refuse(QStringLiteral("another archive version"));
    }
    const Object objectsArray = reader.object((*archive)[3]);
    const auto objectsReference = [&](quint64 i) { return reader.reference(objectsArray, i); };
    if (objectsArray.type != ArrayMarker) {
        return refuse(QStringLiteral("no object array"));
    }
    const quint64 objectCount = objectsArray.count;
    // The archive's own references ("CF$UID") count in "$objects"; 0 is "$null", never a value.
    const auto archived = [&](std::optional<quint64> uidObject) -> std::optional<quint64> {
        // Two steps: the file reference leads to a UID object, whose number picks a place in
        // "$objects", and the entry there is again a file reference. In an archive of three
        // values, a member UID of 3 picks the fourth entry, which is the second value.
        const std::optional<quint64> index = reader.uid(uidObject);
        if (!index || *index == 0 || *index >= objectCount) {
            return std::nullopt;
        }
        return objectsReference(*index);
    };
    // The count is tested first, because reference() needs an index below it.
    if (objectCount == 0 || reader.string(objectsReference(0)) != QStringLiteral("$null")) {
        return refuse(QStringLiteral("its objects do not start with \"$null\""));
    }

    const auto top = reader.dictionary<1>((*archive)[2], {"root"});
    if (!top) {
        return refuse(QStringLiteral("the top dictionary holds more than the root"));
    }
    const std::optional<quint64> rootIndex = reader.uid((*top)[0]);
    const std::optional<quint64> root = archived((*top)[0]);
    if (!root) {
        return refuse(QStringLiteral("the root is not a reference into the objects"));
    }
    const auto collectionEntries = reader.dictionary<2>(*root, {"$class", "NS.objects"});
    if (!collectionEntries) {
        return refuse(QStringLiteral("the root is not a collection"));
    }
    const std::optional<quint64> classIndex = reader.uid((*collectionEntries)[0]);
    const std::optional<quint64> classObject = archived((*collectionEntries)[0]);
    if (!classObject || classIndex == rootIndex) {
        return refuse(QStringLiteral("the class is not a reference to a class description"));
    }
    const auto classEntries = reader.dictionary<2>(*classObject, {"$classname", "$classes"});
    const std::optional<QString> name
        = classEntries ? reader.string((*classEntries)[0]) : std::nullopt;
    if (!name) {
        return refuse(QStringLiteral("the class is not a class description"));
    }
    std::optional<Collection> collection;
    for (const Collection candidate :
         {Collection::Set, Collection::MutableSet, Collection::Array, Collection::MutableArray}) {
        if (*name == QLatin1String(className(candidate))) {
            collection = candidate;
        }
    }
    if (!collection) {
        return refuse(QStringLiteral("the class \"%1\" is no set or array").arg(*name));
    }
    const Object chain = reader.object((*classEntries)[1]);
    // The chain's strings are few; a longer array is refused by its count before any is read.
    const QStringList expectedChain = classChain(*collection);
    // Type and length are settled before the loop, as reference() needs a container and an index
    // below its count. The loop then stops at the first name that differs.
    bool chainMatches = chain.type == ArrayMarker && chain.count == quint64(expectedChain.size());
    for (quint64 i = 0; chainMatches && i < chain.count; ++i) {
        chainMatches = reader.string(reader.reference(chain, i)) == expectedChain.at(qsizetype(i));
    }
    if (!chainMatches) {
        return refuse(QStringLiteral("the class chain of \"%1\" is not its own").arg(*name));
    }

    const Object members = reader.object((*collectionEntries)[1]);
    if (members.type != ArrayMarker) {
        return refuse(QStringLiteral("the collection has no member array"));
    }
    UnsignedIntegers result;
    result.collection = *collection;
    // The count is bounded by then: check() made sure that so many references fit in the file, so
    // with 16 MiB of data it stays below 16.8 million.
    result.values.reserve(size_t(members.count));
    for (quint64 i = 0; i < members.count; ++i) {
        const std::optional<quint64> element = archived(reader.reference(members, i));
        if (!element) {
            return refuse(QStringLiteral("a member is not a reference into the objects"));
        }
        // The collection itself and its class description are no integers, so a member that
        // leads back to either (a cycle) is refused here.
        const std::optional<quint64> value = reader.unsignedInteger(*element);
        if (!value) {
            return refuse(QStringLiteral("a member is not an integer from 0 to 2^63 - 1"));
        }
        result.values.push_back(*value);
    }
    return result;
}

} // namespace platform::KeyedArchive
