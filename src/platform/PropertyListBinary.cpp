// The binary codec of PropertyList: the reading of binary property lists, through libplist behind
// checks of its input.

#include "platform/PropertyList.h"

#include "platform/PropertyListCodecs.h"

#include "platform/Log.h"

#include <QDate>
#include <QDateTime>

#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace platform::PropertyList {

namespace {

using namespace detail;

// Seconds from 1970-01-01 to 2001-01-01, the epoch of binary property-list dates.
constexpr qint64 BinaryEpochSeconds = 978307200;

// ---------------------------------------------------------------------------------------------
// Binary reading
//
// libplist 2.2 parses the binary form, but it needs a guard and its getters lose information:
// - it follows object references without bounding their expansion: an array that holds the
//   same array twice, 40 times over, is a 400-byte file that becomes 2^40 nodes; and it recurses
//   once per level of nesting, without a bound;
// - plist_get_date_val casts the seconds to int32_t, so dates before 1933 or after 2069 come
//   out wrong, and plist_get_uint_val cannot tell -1 (8 bytes) from 2^64-1 (16 bytes).
// So the object table is checked first (every offset, length and reference inside the file, no
// cycles, the nesting within MaximumDepth, the expanded size within a budget), and the tree that
// libplist builds is then walked beside the objects it came from: integers, reals, dates and UIDs
// are decoded from their bytes, strings and data taken from libplist.

// Binary property lists here are keyed archives of item ids, about 12 bytes per id; 16 MiB holds
// more than a million. The graph check keeps 11 bytes per object, and an object can be a byte.
constexpr quint64 MaximumBinarySize = quint64(16) * 1024 * 1024;
// Budget of the expanded tree: each value counts this much plus the bytes of its string or data,
// and the whole may be 64 times the input, within 16 to 256 MiB. The values themselves take about
// three times the estimate once libplist and QVariant have built them.
constexpr quint64 ExpandedValueCost = 64;
constexpr quint64 ExpansionFactor = 64;
constexpr quint64 MinimumExpansionBudget = quint64(16) * 1024 * 1024;
constexpr quint64 MaximumExpansionBudget = quint64(256) * 1024 * 1024;

quint64 readBigEndian(const uchar *bytes, quint64 count)
{
    quint64 value = 0;
    for (quint64 i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

QString expansionMessage(quint64 budget)
{
    return QStringLiteral("its shared objects expand beyond %1 bytes").arg(budget);
}

struct PlistDeleter
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};

class BinaryReader
{
public:
    explicit BinaryReader(const QByteArray &data)
        : m_data(reinterpret_cast<const uchar *>(data.constData()))
        , m_size(quint64(data.size()))
        , m_source(data)
    {
    }

    QVariant read(Error *error);

private:
    enum class Type {
        False,
        True,
        Integer,
        Real,
        Date,
        Data,
        AsciiString,
        Utf16String,
        Uid,
        Array,
        Dictionary
    };

    struct Object
    {
        Type type = Type::False;
        quint64 start = 0; // first byte after the marker and the length
        quint64 count = 0; // bytes of a scalar, characters of a string, entries of a container
    };

    bool readTrailer();
    bool decode(quint64 index, Object *object);
    quint64 reference(const Object &container, quint64 position) const;
    bool containsNul(const Object &string) const;
    bool checkGraph();
    QVariant convert(plist_t node, quint64 index, int depth);
    QVariant integerValue(const Object &object);
    bool fail(const QString &message);

    static bool isContainer(Type type) { return type == Type::Array || type == Type::Dictionary; }
    static bool isString(Type type)
    {
        return type == Type::AsciiString || type == Type::Utf16String;
    }

    const uchar *m_data;
    quint64 m_size;
    const QByteArray &m_source;
    quint64 m_offsetSize = 0;
    quint64 m_referenceSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_topObject = 0;
    quint64 m_tableOffset = 0;
    QString m_failure;
};

bool BinaryReader::fail(const QString &message)
{
    if (m_failure.isEmpty()) {
        m_failure = message;
    }
    return false;
}

bool BinaryReader::readTrailer()
{
    // "bplist00", the objects, the offset table, then a 32-byte trailer: 6 unused bytes, the
    // sizes of an offset and of a reference, the number of objects, the top object and the
    // offset of the offset table (big-endian 64-bit numbers).
    constexpr quint64 HeaderSize = 8;
    constexpr quint64 TrailerSize = 32;
    if (m_size < HeaderSize + 1 + TrailerSize || std::memcmp(m_data, "bplist00", 8) != 0) {
        return fail(QStringLiteral("it is not a \"bplist00\" file"));
    }
    const uchar *trailer = m_data + m_size - TrailerSize;
    m_offsetSize = trailer[6];
    m_referenceSize = trailer[7];
    m_objectCount = readBigEndian(trailer + 8, 8);
    m_topObject = readBigEndian(trailer + 16, 8);
    m_tableOffset = readBigEndian(trailer + 24, 8);
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8) {
        return fail(QStringLiteral("the trailer names invalid offset or reference sizes"));
    }
    const quint64 tableSpace = m_size - TrailerSize;
    if (m_objectCount == 0 || m_topObject >= m_objectCount || m_tableOffset <= HeaderSize
        || m_tableOffset > tableSpace
        || m_objectCount > (tableSpace - m_tableOffset) / m_offsetSize) {
        return fail(QStringLiteral("the trailer does not match the file"));
    }
    return true;
}

bool BinaryReader::decode(quint64 index, Object *object)
{
    if (index >= m_objectCount) {
        return fail(QStringLiteral("a reference points past the objects"));
    }
    const quint64 offset
        = readBigEndian(m_data + m_tableOffset + index * m_offsetSize, m_offsetSize);
    const quint64 end = m_tableOffset; // objects lie between the header and the offset table
    if (offset < 8 || offset >= end) {
        return fail(QStringLiteral("an object offset points outside the objects"));
    }
    const uchar marker = m_data[offset];
    const uchar info = marker & 0x0F;
    quint64 at = offset + 1;
    const auto scalar = [&](Type type, quint64 size) {
        if (size > end - at) {
            return fail(QStringLiteral("an object runs past the objects"));
        }
        *object = Object{type, at, size};
        return true;
    };
    switch (marker >> 4) {
    case 0x0:
        if (info == 0x8 || info == 0x9) {
            *object = Object{info == 0x9 ? Type::True : Type::False, at, 0};
            return true;
        }
        return fail(QStringLiteral("it holds a null or fill object"));
    case 0x1:
        if (info > 4) {
            return fail(QStringLiteral("an integer has an invalid size"));
        }
        return scalar(Type::Integer, quint64(1) << info);
    case 0x2:
        if (info != 2 && info != 3) {
            return fail(QStringLiteral("a real has an invalid size"));
        }
        return scalar(Type::Real, quint64(1) << info);
    case 0x3:
        if (info != 3) {
            return fail(QStringLiteral("a date has an invalid size"));
        }
        return scalar(Type::Date, 8);
    case 0x8:
        return scalar(Type::Uid, quint64(info) + 1);
    case 0x4:
    case 0x5:
    case 0x6:
    case 0xA:
    case 0xC:
    case 0xD:
        break;
    default:
        return fail(QStringLiteral("it holds an object of unknown type 0x%1")
                        .arg(marker, 2, 16, QLatin1Char('0')));
    }
    // A length of 15 or more follows the marker as an integer object of 1, 2, 4 or 8 bytes.
    quint64 length = info;
    if (info == 0x0F) {
        if (at >= end || (m_data[at] >> 4) != 0x1 || (m_data[at] & 0x0F) > 3) {
            return fail(QStringLiteral("an object has an invalid length"));
        }
        const quint64 size = quint64(1) << (m_data[at] & 0x0F);
        if (size > end - at - 1) {
            return fail(QStringLiteral("an object runs past the objects"));
        }
        length = readBigEndian(m_data + at + 1, size);
        at += 1 + size;
    }
    Type type = Type::Data;
    quint64 unit = 1;
    switch (marker >> 4) {
    case 0x4:
        type = Type::Data;
        break;
    case 0x5:
        type = Type::AsciiString;
        break;
    case 0x6:
        type = Type::Utf16String;
        unit = 2;
        break;
    case 0xD:
        type = Type::Dictionary;
        unit = 2 * m_referenceSize;
        break;
    default: // arrays and sets, which we read as arrays
        type = Type::Array;
        unit = m_referenceSize;
        break;
    }
    if (length > (end - at) / unit) {
        return fail(QStringLiteral("an object runs past the objects"));
    }
    *object = Object{type, at, length};
    return true;
}

bool BinaryReader::containsNul(const Object &string) const
{
    const uchar *bytes = m_data + string.start;
    if (string.type == Type::AsciiString) {
        return std::memchr(bytes, 0, string.count) != nullptr;
    }
    for (quint64 i = 0; i < string.count; ++i) {
        if (bytes[2 * i] == 0 && bytes[2 * i + 1] == 0) {
            return true;
        }
    }
    return false;
}

quint64 BinaryReader::reference(const Object &container, quint64 position) const
{
    return readBigEndian(m_data + container.start + position * m_referenceSize, m_referenceSize);
}

bool BinaryReader::checkGraph()
{
    enum State : uchar { Unvisited, Open, Closed };
    std::vector<uchar> state(m_objectCount, Unvisited);
    std::vector<quint64> cost(m_objectCount, 0);
    std::vector<quint16> height(m_objectCount, 0);
    const quint64 budget
        = std::clamp(ExpansionFactor * m_size, MinimumExpansionBudget, MaximumExpansionBudget);

    struct Frame
    {
        quint64 index;
        Object object;
        quint64 next = 0;
        quint64 cost = ExpandedValueCost;
        quint16 height = 0;
    };
    std::vector<Frame> stack;

    Object top;
    if (!decode(m_topObject, &top)) {
        return false;
    }
    if (!isContainer(top.type)) {
        return true;
    }
    stack.push_back(Frame{m_topObject, top});
    state[m_topObject] = Open;
    while (!stack.empty()) {
        Frame &frame = stack.back();
        const quint64 children
            = frame.object.type == Type::Dictionary ? 2 * frame.object.count : frame.object.count;
        if (frame.next == children) {
            cost[frame.index] = frame.cost;
            height[frame.index] = quint16(frame.height + 1);
            state[frame.index] = Closed;
            const quint64 doneCost = frame.cost;
            const quint16 doneHeight = quint16(frame.height + 1);
            stack.pop_back();
            if (!stack.empty()) {
                Frame &parent = stack.back();
                parent.cost = std::min(budget + 1, parent.cost + doneCost);
                parent.height = std::max(parent.height, doneHeight);
                if (parent.cost > budget) {
                    return fail(expansionMessage(budget));
                }
            }
            continue;
        }
        const bool isKey = frame.object.type == Type::Dictionary && frame.next < frame.object.count;
        const quint64 childIndex = reference(frame.object, frame.next++);
        Object child;
        if (!decode(childIndex, &child)) {
            return false;
        }
        if (isKey && !isString(child.type)) {
            return fail(QStringLiteral("a dictionary key is not a string"));
        }
        // libplist asserts (ends the process) when a key's length disagrees with strlen.
        if (isKey && containsNul(child)) {
            return fail(QStringLiteral("a dictionary key holds a NUL character"));
        }
        quint64 childCost = 0;
        quint16 childHeight = 0;
        if (isContainer(child.type)) {
            if (state[childIndex] == Open) {
                return fail(QStringLiteral("an object contains itself"));
            }
            if (state[childIndex] == Unvisited) {
                if (stack.size() >= size_t(MaximumDepth)) {
                    return fail(depthMessage());
                }
                state[childIndex] = Open;
                stack.push_back(Frame{childIndex, child});
                continue;
            }
            childCost = cost[childIndex];
            childHeight = height[childIndex];
            if (stack.size() + childHeight > size_t(MaximumDepth)) {
                return fail(depthMessage());
            }
        } else {
            const quint64 bytes = child.type == Type::AsciiString ? 2 * child.count
                : child.type == Type::Utf16String                 ? 2 * child.count
                : child.type == Type::Data                        ? child.count
                                                                  : 0;
            childCost = ExpandedValueCost + bytes;
        }
        frame.cost = std::min(budget + 1, frame.cost + childCost);
        frame.height = std::max(frame.height, childHeight);
        if (frame.cost > budget) {
            return fail(expansionMessage(budget));
        }
    }
    return true;
}

QVariant BinaryReader::integerValue(const Object &object)
{
    const uchar *bytes = m_data + object.start;
    if (object.count < 8) {
        return QVariant(qint64(readBigEndian(bytes, object.count))); // 1, 2, 4 bytes: unsigned
    }
    if (object.count == 8) {
        return QVariant(qint64(readBigEndian(bytes, 8))); // two's complement
    }
    // 16 bytes: a 128-bit two's complement number, of which we keep what fits in 64 bits.
    const quint64 high = readBigEndian(bytes, 8);
    const quint64 low = readBigEndian(bytes + 8, 8);
    constexpr quint64 SignBit = quint64(1) << 63;
    if (high == 0) {
        return (low & SignBit) ? QVariant(low) : QVariant(qint64(low));
    }
    if (high == ~quint64(0) && (low & SignBit)) {
        return QVariant(qint64(low));
    }
    fail(QStringLiteral("an integer does not fit in 64 bits"));
    return {};
}

QVariant BinaryReader::convert(plist_t node, quint64 index, int depth)
{
    Object object;
    if (!node || !decode(index, &object)) {
        fail(QStringLiteral("libplist's tree does not match the objects"));
        return {};
    }
    const plist_type type = plist_get_node_type(node);
    const auto expect = [&](plist_type wanted) {
        return type == wanted || fail(QStringLiteral("libplist's tree does not match the objects"));
    };
    const uchar *bytes = m_data + object.start;
    switch (object.type) {
    case Type::False:
    case Type::True:
        return expect(PLIST_BOOLEAN) ? QVariant(object.type == Type::True) : QVariant();
    case Type::Integer:
        return expect(PLIST_UINT) ? integerValue(object) : QVariant();
    case Type::Real: {
        if (!expect(PLIST_REAL)) {
            return {};
        }
        if (object.count == 4) {
            const quint32 raw = quint32(readBigEndian(bytes, 4));
            float value;
            std::memcpy(&value, &raw, 4);
            return QVariant(double(value));
        }
        const quint64 raw = readBigEndian(bytes, 8);
        double value;
        std::memcpy(&value, &raw, 8);
        return QVariant(value);
    }
    case Type::Date: {
        if (!expect(PLIST_DATE)) {
            return {};
        }
        const quint64 raw = readBigEndian(bytes, 8);
        double seconds;
        std::memcpy(&seconds, &raw, 8);
        // Beyond 4e11 seconds (about 12,700 years) from 2001 lies outside the years we hold.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 4e11) {
            fail(dateRangeMessage());
            return {};
        }
        const qint64 milliseconds = std::llround(seconds * 1000) + BinaryEpochSeconds * 1000;
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
        if (!isDateInRange(date)) {
            fail(dateRangeMessage());
            return {};
        }
        return QVariant(date);
    }
    case Type::Data: {
        if (!expect(PLIST_DATA)) {
            return {};
        }
        uint64_t length = 0;
        const char *data = plist_get_data_ptr(node, &length);
        if (length != object.count || (length > 0 && !data)) {
            fail(QStringLiteral("libplist's tree does not match the objects"));
            return {};
        }
        return QVariant(QByteArray(data, qsizetype(length)));
    }
    case Type::AsciiString:
    case Type::Utf16String: {
        if (!expect(PLIST_STRING)) {
            return {};
        }
        // Taken from the object's bytes: libplist's copy ends at the first NUL ("ab\0cd" reads as
        // "ab") and loses an unpaired surrogate of a UTF-16 string, and a file holding either is
        // written back as it stood. ASCII strings are read as UTF-8, as libplist reads them.
        if (object.type == Type::AsciiString) {
            const QString string
                = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(object.count));
            return QVariant(string.isNull() ? emptyString() : string);
        }
        QString string = emptyString();
        string.resize(qsizetype(object.count));
        for (quint64 i = 0; i < object.count; ++i) {
            string[qsizetype(i)] = QChar(char16_t(readBigEndian(bytes + 2 * i, 2)));
        }
        return QVariant(string);
    }
    case Type::Uid: {
        if (!expect(PLIST_UID)) {
            return {};
        }
        const quint64 value = readBigEndian(bytes, object.count);
        const QVariant number = value > quint64(std::numeric_limits<qint64>::max())
            ? QVariant(value)
            : QVariant(qint64(value));
        return QVariantMap{{QStringLiteral("CF$UID"), number}};
    }
    case Type::Array: {
        if (!expect(PLIST_ARRAY) || (depth >= MaximumDepth && !fail(depthMessage()))) {
            return {};
        }
        QVariantList list;
        list.reserve(qsizetype(object.count));
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        const std::unique_ptr<void, decltype(&std::free)> guard(iterator, &std::free);
        for (quint64 i = 0;; ++i) {
            plist_t item = nullptr;
            plist_array_next_item(node, iterator, &item);
            if (!item || i == object.count) {
                if (item || i != object.count) {
                    fail(QStringLiteral("libplist's tree does not match the objects"));
                    return {};
                }
                break;
            }
            QVariant value = convert(item, reference(object, i), depth + 1);
            if (!value.isValid()) {
                return {};
            }
            list.append(value);
        }
        return list;
    }
    case Type::Dictionary: {
        if (!expect(PLIST_DICT) || (depth >= MaximumDepth && !fail(depthMessage()))) {
            return {};
        }
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        const std::unique_ptr<void, decltype(&std::free)> guard(iterator, &std::free);
        qint64 duplicates = 0;
        for (quint64 i = 0;; ++i) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            const std::unique_ptr<char, decltype(&std::free)> keyGuard(key, &std::free);
            if (!item || i == object.count) {
                if (item || i != object.count) {
                    fail(QStringLiteral("libplist's tree does not match the objects"));
                    return {};
                }
                break;
            }
            QVariant value = convert(item, reference(object, object.count + i), depth + 1);
            if (!value.isValid()) {
                return {};
            }
            const QString name = key ? QString::fromUtf8(key) : emptyString();
            if (map.contains(name)) {
                ++duplicates;
            }
            map.insert(name, value);
        }
        if (duplicates > 0) {
            QLM_WARNING(QStringLiteral("A binary property list holds %1 duplicate key(s); the last "
                                       "value of each was kept.")
                            .arg(duplicates));
        }
        return map;
    }
    }
    return {};
}

QVariant BinaryReader::read(Error *error)
{
    QVariant value;
    if (m_size > MaximumBinarySize) {
        fail(QStringLiteral("it is larger than %1 bytes").arg(MaximumBinarySize));
    } else if (readTrailer() && checkGraph()) {
        plist_t root = nullptr;
        plist_from_bin(m_source.constData(), uint32_t(m_size), &root);
        const std::unique_ptr<void, PlistDeleter> guard(root);
        if (!root) {
            fail(QStringLiteral("libplist refused it"));
        } else {
            value = convert(root, m_topObject, 0);
        }
    }
    if (!value.isValid()) {
        setError(
            error,
            makeError(
                MalformedError,
                QStringLiteral("The binary property list could not be read (%1).").arg(m_failure)));
        return {};
    }
    return value;
}

// ---------------------------------------------------------------------------------------------
// Binary writing
//
// For values that XML cannot carry: strings holding NUL or another
// character outside XML's, which a binary file of another writer can hold. Every value is an
// object of its own (nothing is shared), written in the order of a walk of the tree, so that the
// reader above takes the file back exactly.

class BinaryWriter
{
public:
    QByteArray write(const QVariant &value, Error *error);

private:
    struct Node
    {
        QVariant value;
        Kind kind = Kind::Unsupported;
        std::vector<quint64> children; // arrays: the items; dictionaries: the keys, then values
    };

    bool flatten(const QVariant &value, int depth, quint64 *index);
    void writeNode(const Node &node);
    void writeMarker(uchar type, quint64 length);
    void writeInteger(quint64 value, int bytes);
    void writeSignedInteger(qint64 value);

    std::vector<Node> m_nodes;
    QByteArray m_out;
    int m_referenceSize = 1;
    QString m_failure;
};

int bytesFor(quint64 value)
{
    if (value <= 0xFF) {
        return 1;
    }
    if (value <= 0xFFFF) {
        return 2;
    }
    if (value <= 0xFFFFFFFFu) {
        return 4;
    }
    return 8;
}

bool BinaryWriter::flatten(const QVariant &value, int depth, quint64 *index)
{
    *index = m_nodes.size();
    const Kind kind = kindOf(value);
    m_nodes.push_back(Node{value, kind, {}});
    if (!isWritableScalar(value, kind, &m_failure)) {
        return false;
    }
    if (kind != Kind::Array && kind != Kind::StringList && kind != Kind::Dictionary) {
        return true;
    }
    if (depth >= MaximumDepth) {
        m_failure = depthMessage();
        return false;
    }
    std::vector<quint64> children;
    if (kind == Kind::Dictionary) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The reader refuses such keys, as libplist cannot take them.
            if (it.key().contains(QChar(u'\0'))) {
                m_failure = QStringLiteral("a dictionary key holds a NUL character");
                return false;
            }
            quint64 child = 0;
            flatten(QVariant(it.key()), depth + 1, &child);
            children.push_back(child);
        }
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            quint64 child = 0;
            if (!flatten(it.value(), depth + 1, &child)) {
                return false;
            }
            children.push_back(child);
        }
    } else {
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            quint64 child = 0;
            if (!flatten(item, depth + 1, &child)) {
                return false;
            }
            children.push_back(child);
        }
    }
    m_nodes[*index].children = std::move(children);
    return true;
}

void BinaryWriter::writeInteger(quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        m_out.append(char((value >> (8 * i)) & 0xFF));
    }
}

void BinaryWriter::writeSignedInteger(qint64 value)
{
    // Integers of 1, 2 and 4 bytes are unsigned; a negative one takes all 8 bytes.
    const int bytes = value < 0 ? 8 : bytesFor(quint64(value));
    const uchar sizes[] = {0, 0, 1, 0, 2, 0, 0, 0, 3};
    m_out.append(char(0x10 | sizes[bytes]));
    writeInteger(quint64(value), bytes);
}

void BinaryWriter::writeMarker(uchar type, quint64 length)
{
    if (length < 15) {
        m_out.append(char((type << 4) | length));
        return;
    }
    m_out.append(char((type << 4) | 0x0F));
    writeSignedInteger(qint64(length));
}

void BinaryWriter::writeNode(const Node &node)
{
    const auto writeReal = [this](uchar marker, double value) {
        m_out.append(char(marker));
        quint64 raw = 0;
        std::memcpy(&raw, &value, 8);
        writeInteger(raw, 8);
    };
    switch (node.kind) {
    case Kind::Bool:
        m_out.append(char(node.value.toBool() ? 0x09 : 0x08));
        return;
    case Kind::Integer:
        writeSignedInteger(node.value.toLongLong());
        return;
    case Kind::Unsigned: {
        const quint64 value = node.value.toULongLong();
        if (value <= quint64(std::numeric_limits<qint64>::max())) {
            writeSignedInteger(qint64(value));
            return;
        }
        // 16 bytes, a 128-bit number whose high half is 0.
        m_out.append(char(0x14));
        writeInteger(0, 8);
        writeInteger(value, 8);
        return;
    }
    case Kind::Real:
        writeReal(0x23, node.value.toDouble());
        return;
    case Kind::Date:
        writeReal(0x33,
                  double(node.value.toDateTime().toMSecsSinceEpoch() - BinaryEpochSeconds * 1000)
                      / 1000.0);
        return;
    case Kind::Data: {
        const QByteArray data = node.value.toByteArray();
        writeMarker(0x4, quint64(data.size()));
        m_out.append(data);
        return;
    }
    case Kind::String: {
        const QString text = node.value.toString();
        const bool ascii
            = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            writeMarker(0x5, quint64(text.size()));
            m_out.append(text.toLatin1());
            return;
        }
        writeMarker(0x6, quint64(text.size()));
        for (const QChar c : text) {
            writeInteger(c.unicode(), 2);
        }
        return;
    }
    case Kind::Array:
    case Kind::StringList:
    case Kind::Dictionary:
        writeMarker(node.kind == Kind::Dictionary ? 0xD : 0xA,
                    node.kind == Kind::Dictionary ? node.children.size() / 2
                                                  : node.children.size());
        for (const quint64 child : node.children) {
            writeInteger(child, m_referenceSize);
        }
        return;
    case Kind::Unsupported:
        return;
    }
}

QByteArray BinaryWriter::write(const QVariant &value, Error *error)
{
    quint64 top = 0;
    if (!flatten(value, 0, &top)) {
        setError(error,
                 makeError(InvalidValueError,
                           QStringLiteral("The value cannot be written as a binary property list "
                                          "(%1).")
                               .arg(m_failure)));
        return {};
    }
    m_referenceSize = bytesFor(m_nodes.size() - 1);
    m_out = QByteArray("bplist00", 8);
    std::vector<quint64> offsets;
    offsets.reserve(m_nodes.size());
    for (const Node &node : m_nodes) {
        offsets.push_back(quint64(m_out.size()));
        writeNode(node);
    }
    const quint64 tableOffset = quint64(m_out.size());
    const int offsetSize = bytesFor(tableOffset);
    for (const quint64 offset : offsets) {
        writeInteger(offset, offsetSize);
    }
    m_out.append(QByteArray(6, '\0'));
    m_out.append(char(offsetSize));
    m_out.append(char(m_referenceSize));
    writeInteger(m_nodes.size(), 8);
    writeInteger(top, 8);
    writeInteger(tableOffset, 8);
    return m_out;
}

} // namespace

QVariant readBinary(const QByteArray &data, Error *error)
{
    return BinaryReader(data).read(error);
}

QByteArray writeBinary(const QVariant &value, Error *error)
{
    return BinaryWriter().write(value, error);
}

} // namespace platform::PropertyList
