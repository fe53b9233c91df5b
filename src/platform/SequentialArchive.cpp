/*
 * Decodes a "streamtyped" byte stream into QVariants, with one position moving through the data.
 * unarchivedRootObject() checks the header and reads one object; object() finds its class, picks a
 * reader by class name and lets it call back into the decoder for the contents, which may hold
 * further objects. Back references are resolved through two tables filled in reading order, one
 * for strings and one shared by objects and classes, so a reader must consume exactly what was
 * written, in the same order. The first failure recorded becomes the error text of the whole call.
 */
#include "platform/SequentialArchive.h"

#include <QStringDecoder>
#include <QVariantList>

#include <cstring>

namespace platform::SequentialArchive {

namespace {

constexpr uchar kTwoBytes = 0x81;
constexpr uchar kFourBytes = 0x82;
[[maybe_unused]] constexpr uchar kReal = 0x83; // the format's tag of a real number
constexpr uchar kNew = 0x84;
constexpr uchar kNil = 0x85;
constexpr uchar kEndOfObject = 0x86;
constexpr uchar kEightBytes = 0x87;
// Reference numbers are stored with this base added, which keeps them clear of the tag bytes
// above: byte 0x94 means entry 2.
constexpr uchar kReferenceBase = 0x92;
constexpr qint64 kSystemVersion = 1000;

// Reads a count and then that many objects, each with its own "@" type group. A nil element is
// kept as an invalid QVariant, so positions in the list match the archive.
std::optional<QVariant> readArray(Decoder &decoder)
{
    if (!decoder.expectTypes("i")) {
        return std::nullopt;
    }
    const std::optional<qint64> count = decoder.integer();
    if (!count) {
        return std::nullopt;
    }
    // Every element takes at least two bytes (its type code and its object).
    if (*count < 0 || *count > decoder.remaining() / 2) {
        // Checked before reserve(), so that a corrupt count cannot ask for a huge allocation. With
        // 10 bytes left, a count of 6 is refused.
        return decoder.fail(QStringLiteral("an element count within the data"));
    }
    QVariantList array;
    array.reserve(qsizetype(*count));
    for (qint64 i = 0; i < *count; ++i) {
        if (!decoder.expectTypes("@")) {
            return std::nullopt;
        }
        std::optional<QVariant> element = decoder.object();
        if (!element) {
            return std::nullopt;
        }
        array.append(std::move(*element));
    }
    return QVariant(array);
}

std::optional<QVariant> readString(Decoder &decoder)
{
    if (!decoder.expectTypes("+")) {
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = decoder.countedBytes();
    if (!bytes) {
        return std::nullopt;
    }
    // Stateless makes a sequence cut short at the end count as an error instead of being held over
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*bytes);
    if (utf8.hasError()) {
        return decoder.fail(QStringLiteral("a string of UTF-8 bytes"));
    }
    return QVariant(text);
}

std::optional<QVariant> readData(Decoder &decoder)
{
    if (!decoder.expectTypes("i")) {
        return std::nullopt;
    }
    const std::optional<qint64> length = decoder.integer();
    if (!length) {
        return std::nullopt;
    }
    if (*length < 0 || *length > decoder.remaining()) {
        return decoder.fail(QStringLiteral("a data length within the data"));
    }
    // The type string contains the length itself: 5 bytes of data are announced as "[5c]", so the
    // length read before must agree with it.
    if (!decoder.expectTypes("[" + QByteArray::number(*length) + "c]")) {
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = decoder.rawBytes(*length);
    if (!bytes) {
        return std::nullopt;
    }
    return QVariant(*bytes);
}

// Succeeds with an invalid QVariant and consumes nothing, which is distinct from the nullopt of a
// failure.
std::optional<QVariant> readNothing(Decoder &)
{
    return QVariant();
}

const ClassReaders &builtInReaders()
{
    static const ClassReaders readers{
        {QStringLiteral("NSArray"), readArray},    {QStringLiteral("NSMutableArray"), readArray},
        {QStringLiteral("NSString"), readString},  {QStringLiteral("NSMutableString"), readString},
        {QStringLiteral("NSData"), readData},      {QStringLiteral("NSMutableData"), readData},
        {QStringLiteral("NSObject"), readNothing},
    };
    return readers;
}

} // namespace

// The decoder keeps a pointer into `data`, not a copy, so the array must stay alive and unchanged
// while decoding.
Decoder::Decoder(const QByteArray &data, const ClassReaders &classes)
    : m_bytes(reinterpret_cast<const uchar *>(data.constData()))
    , m_size(data.size())
    , m_classes(classes)
{
}

// Keeps the first message only, so the innermost and most exact cause survives when callers
// further out fail in turn. The message quotes m_position, which is why callers move it back to
// the start of the faulty item first. The nullopt returned lets a reader fail in one statement.
std::nullopt_t Decoder::fail(const QString &expected)
{
    if (m_failure.isEmpty()) {
        m_failure = QStringLiteral("at byte %1: expected %2").arg(m_position).arg(expected);
    }
    return std::nullopt;
}

std::optional<uchar> Decoder::byte()
{
    if (m_position >= m_size) {
        fail(QStringLiteral("more data"));
        return std::nullopt;
    }
    return m_bytes[m_position++];
}

// Reads a signed integer in one of four widths. A plain byte stands for itself, so 0x05 is 5 and
// 0xFF is -1; a width tag is followed by the value, lowest byte first, so 0x81 0xE8 0x03 is 1000.
std::optional<qint64> Decoder::taggedInteger()
{
    const std::optional<uchar> first = byte();
    if (!first) {
        return std::nullopt;
    }
    int width = 0;
    switch (*first) {
    case kTwoBytes:
        width = 2;
        break;
    case kFourBytes:
        width = 4;
        break;
    case kEightBytes:
        width = 8;
        break;
    default:
        // Bytes 0x80 to 0x91 are kept for tags, so the one-byte range is -110 to 127 and other
        // values need a wider form.
        if (*first >= 0x80 && *first < kReferenceBase) {
            --m_position;
            fail(QStringLiteral("an integer"));
            return std::nullopt;
        }
        return qint64(qint8(*first));
    }
    if (remaining() < width) {
        fail(QStringLiteral("%1 bytes of an integer").arg(width));
        return std::nullopt;
    }
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | m_bytes[m_position + i];
    }
    m_position += width;
    switch (width) {
    // Narrowing to the signed type of the same width extends the sign: 0xFFFE becomes -2, not
    // 65534.
    case 2:
        return qint64(qint16(quint16(value)));
    case 4:
        return qint64(qint32(quint32(value)));
    default:
        return qint64(value);
    }
}

// Turns a reference whose first byte is already consumed into a table index. One byte reaches
// index 109 (0xFF); beyond that a wider form is used, as in 0x81 0x00 0x01, which is 256 - 146 =
// 110. Unlike taggedInteger(), the value is taken as unsigned.
std::optional<qint64> Decoder::reference(uchar first)
{
    if (first >= kReferenceBase) {
        return qint64(first - kReferenceBase);
    }
    int width = first == kTwoBytes ? 2 : first == kFourBytes ? 4 : 0;
    if (width == 0) {
        --m_position;
        fail(QStringLiteral("0x84, 0x85 or a reference"));
        return std::nullopt;
    }
    if (remaining() < width) {
        fail(QStringLiteral("%1 bytes of a reference").arg(width));
        return std::nullopt;
    }
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | m_bytes[m_position + i];
    }
    m_position += width;
    // Without this check the unsigned subtraction below would wrap round.
    if (value < kReferenceBase) {
        fail(QStringLiteral("a reference of at least 0x92"));
        return std::nullopt;
    }
    return qint64(value - kReferenceBase);
}

// The two optionals mean different things: an empty outer one is a failure, an empty inner one is
// a nil string that was read properly. New strings are numbered from 0 in reading order, and type
// strings, class names and selectors share that numbering.
std::optional<std::optional<QByteArray>> Decoder::sharedString()
{
    const std::optional<uchar> first = byte();
    if (!first) {
        return std::nullopt;
    }
    if (*first == kNil) {
        return std::optional<QByteArray>();
    }
    if (*first == kNew) {
        const std::optional<QByteArray> bytes = countedBytes();
        if (!bytes) {
            return std::nullopt;
        }
        m_strings.push_back(*bytes);
        return std::optional<QByteArray>(*bytes);
    }
    const qint64 start = m_position - 1;
    const std::optional<qint64> index = reference(*first);
    if (!index) {
        return std::nullopt;
    }
    if (*index >= qint64(m_strings.size())) {
        m_position = start;
        fail(QStringLiteral("a reference to a string read before (string %1 of %2)")
                 .arg(*index)
                 .arg(m_strings.size()));
        return std::nullopt;
    }
    return std::optional<QByteArray>(m_strings[size_t(*index)]);
}

std::optional<QByteArray> Decoder::countedBytes()
{
    const std::optional<qint64> length = taggedInteger();
    if (!length) {
        return std::nullopt;
    }
    // The length is a signed integer in the data, so a negative one has to be refused as well as
    // one that is too long.
    if (*length < 0 || *length > remaining()) {
        fail(QStringLiteral("a length within the data (%1 bytes left)").arg(remaining()));
        return std::nullopt;
    }
    return rawBytes(*length);
}

std::optional<QByteArray> Decoder::rawBytes(qint64 count)
{
    if (count < 0 || count > remaining()) {
        fail(QStringLiteral("%1 more bytes").arg(count));
        return std::nullopt;
    }
    QByteArray bytes(reinterpret_cast<const char *>(m_bytes + m_position), qsizetype(count));
    m_position += count;
    return bytes;
}

std::optional<qint64> Decoder::integer()
{
    return taggedInteger();
}

// A mismatch moves the position back for the message but leaves a newly read string in the table,
// so this is a demand and not a way to try one type after another.
bool Decoder::expectTypes(const QByteArray &types)
{
    const qint64 start = m_position;
    const std::optional<std::optional<QByteArray>> found = sharedString();
    if (!found) {
        return false;
    }
    if (!*found || **found != types) {
        m_position = start;
        fail(QStringLiteral("a value group of type \"%1\"").arg(QString::fromLatin1(types)));
        return false;
    }
    return true;
}

bool Decoder::readHeader()
{
    static const char signature[] = "\x04\x0bstreamtyped";
    // Leaves out the terminating null, which gives 13 bytes: two numbers and eleven letters.
    const qint64 length = qint64(sizeof signature) - 1;
    if (m_size < length || std::memcmp(m_bytes, signature, size_t(length)) != 0) {
        fail(QStringLiteral("the header 0x04 0x0B \"streamtyped\""));
        return false;
    }
    m_position = length;
    const std::optional<qint64> version = taggedInteger();
    if (!version) {
        return false;
    }
    if (*version != kSystemVersion) {
        m_position = length;
        fail(QStringLiteral("the system version 1000"));
        return false;
    }
    return true;
}

// Reads a class and, by recursion, its superclasses up to nil, and returns the most derived name.
// Each new class takes an entry in the table shared with objects.
std::optional<QString> Decoder::readClass()
{
    const std::optional<uchar> first = byte();
    if (!first) {
        return std::nullopt;
    }
    if (*first != kNew) {
        const qint64 start = m_position - 1;
        const std::optional<qint64> index = reference(*first);
        if (!index) {
            return std::nullopt;
        }
        if (*index >= qint64(m_entries.size()) || !m_entries[size_t(*index)].isClass) {
            m_position = start;
            fail(QStringLiteral("a new class or a reference to a class read before"));
            return std::nullopt;
        }
        return m_entries[size_t(*index)].className;
    }
    const std::optional<std::optional<QByteArray>> name = sharedString();
    if (!name) {
        return std::nullopt;
    }
    if (!*name || (*name)->isEmpty()) {
        fail(QStringLiteral("a class name"));
        return std::nullopt;
    }
    Entry entry;
    entry.isClass = true;
    entry.className = QString::fromLatin1(**name);
    // Entered before the superclass is read, because references count classes in the order they
    // begin.
    m_entries.push_back(entry);
    // The class version has to be consumed to reach the superclass, but its value is not used.
    if (!taggedInteger()) {
        return std::nullopt;
    }
    // The superclass chain; only the most derived class's contents are read.
    if (m_position < m_size && m_bytes[m_position] == kNil) {
        ++m_position;
    } else {
        // The chain counts against the same limit as nested objects, which bounds the recursion on
        // hostile or damaged data.
        if (++m_depth > MaximumObjectDepth) {
            fail(QStringLiteral("classes nested at most %1 deep").arg(MaximumObjectDepth));
            return std::nullopt;
        }
        const std::optional<QString> superclass = readClass();
        --m_depth;
        if (!superclass) {
            return std::nullopt;
        }
    }
    return entry.className;
}

// Returns nullopt on failure and an invalid QVariant for nil. A new object is read as class,
// contents and end byte; a reference gives the value stored when that object was completed.
std::optional<QVariant> Decoder::object()
{
    const std::optional<uchar> first = byte();
    if (!first) {
        return std::nullopt;
    }
    if (*first == kNil) {
        return QVariant();
    }
    if (*first != kNew) {
        const qint64 start = m_position - 1;
        const std::optional<qint64> index = reference(*first);
        if (!index) {
            return std::nullopt;
        }
        if (*index >= qint64(m_entries.size()) || m_entries[size_t(*index)].isClass) {
            m_position = start;
            return fail(QStringLiteral("a new object or a reference to an object read before "
                                       "(entry %1 of %2)")
                            .arg(*index)
                            .arg(m_entries.size()));
        }
        // The entry exists but has no value until its end byte is read, so a reference met in
        // between points at an enclosing object.
        if (!m_entries[size_t(*index)].value) {
            m_position = start;
            return fail(QStringLiteral("a reference to an object that is not inside itself"));
        }
        return m_entries[size_t(*index)].value;
    }
    if (++m_depth > MaximumObjectDepth) {
        --m_position;
        return fail(QStringLiteral("objects nested at most %1 deep").arg(MaximumObjectDepth));
    }
    // The place is reserved before the class is read, since the object comes first in the
    // numbering. For an array of objects at the root, the array is entry 0, NSArray 1, NSObject 2
    // and the first element 3. The index stays right while nested reads append entries.
    const size_t entry = m_entries.size();
    m_entries.push_back(Entry());
    const qint64 classStart = m_position;
    const std::optional<QString> className = readClass();
    if (!className) {
        return std::nullopt;
    }
    // The caller's readers are looked up first, so they can replace a built-in one of the same
    // class name.
    auto reader = m_classes.constFind(*className);
    if (reader == m_classes.constEnd()) {
        reader = builtInReaders().constFind(*className);
        if (reader == builtInReaders().constEnd()) {
            m_position = classStart;
            return fail(QStringLiteral("an object of another class than \"%1\"").arg(*className));
        }
    }
    std::optional<QVariant> value = (*reader)(*this);
    if (!value) {
        // Takes effect only when the reader returned nullopt without recording a message of its
        // own.
        return fail(QStringLiteral("the contents of a \"%1\"").arg(*className));
    }
    const std::optional<uchar> end = byte();
    if (!end) {
        return std::nullopt;
    }
    // Catches a reader that consumed too little or too much of the contents.
    if (*end != kEndOfObject) {
        --m_position;
        return fail(QStringLiteral("the end of the \"%1\" (0x86)").arg(*className));
    }
    --m_depth;
    m_entries[entry].value = value;
    return value;
}

std::optional<QVariant> unarchivedRootObject(const QByteArray &data, const ClassReaders &classes,
                                             Error *error)
{
    Decoder decoder(data, classes);
    std::optional<QVariant> root;
    if (decoder.readHeader() && decoder.expectTypes("@")) {
        root = decoder.object();
        // Bytes left over after the root make the whole result invalid, even though the object
        // itself was read.
        if (root && !decoder.atEnd()) {
            decoder.fail(QStringLiteral("the end of the data, found %1 more bytes")
                             .arg(decoder.remaining()));
            root.reset();
        }
    }
    if (!root) {
        setError(error,
                 Error{ErrorDomain::Platform,
                       MalformedSequentialArchiveError,
                       QStringLiteral("The data is not a sequential archive of the "
                                      "expected objects (%1).")
                           .arg(decoder.failure()),
                       {}});
        return std::nullopt;
    }
    // A nil root is a success and arrives as an invalid QVariant, so callers must tell it from
    // nullopt.
    return root;
}

// Returns a reader for the caller to register under a class name. It expects the key object, the
// ascending flag and the selector in that order.
ClassReader sortDescriptorReader()
{
    return [](Decoder &decoder) -> std::optional<QVariant> {
        SortDescriptor descriptor;
        if (!decoder.expectTypes("@")) {
            return std::nullopt;
        }
        const std::optional<QVariant> key = decoder.object();
        if (!key) {
            return std::nullopt;
        }
        // A nil key passes as an invalid QVariant; any other object must have been decoded as a
        // string.
        if (key->isValid() && key->typeId() != QMetaType::QString) {
            return decoder.fail(QStringLiteral("a string key or none"));
        }
        descriptor.key = *key;
        if (!decoder.expectTypes("c")) {
            return std::nullopt;
        }
        const std::optional<qint64> ascending = decoder.integer();
        if (!ascending) {
            return std::nullopt;
        }
        if (*ascending != 0 && *ascending != 1) {
            return decoder.fail(QStringLiteral("an ascending flag of 0 or 1"));
        }
        descriptor.ascending = *ascending == 1;
        if (!decoder.expectTypes(":")) {
            return std::nullopt;
        }
        const std::optional<std::optional<QByteArray>> selector = decoder.sharedString();
        if (!selector) {
            return std::nullopt;
        }
        // A nil selector becomes a null QString.
        descriptor.selector = *selector ? QString::fromLatin1(**selector) : QString();
        return QVariant::fromValue(descriptor);
    };
}

} // namespace platform::SequentialArchive
