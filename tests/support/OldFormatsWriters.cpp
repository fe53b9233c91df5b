/*
 * Produces the byte formats of the old data: binary property lists, keyed archives, sequential
 * archives and alias records. Keyed archives are collected by KeyedArchiveBuilder in one flat
 * object list whose entries refer to each other by index; predicates and models are built on it,
 * then the root is set and the list serialised. SequentialWriter instead emits bytes as it is
 * called, numbering strings, classes and objects so that repeats become references, which makes
 * the order of calls part of the output. Alias records are laid out directly in a byte array and
 * can be wrapped by archivedAlias().
 */
#include "OldFormatsWriters.h"

#include <plist/plist.h>

#include <cstdlib>

namespace oldformats {

namespace {

// Seconds from 1970-01-01 to 2001-01-01 UTC; archived dates count from the latter.
constexpr qint64 kBinaryEpochSeconds = 978307200;

// Converts a variant to a libplist node, going down into lists and maps. The caller owns the
// result; nodes added to an array or dictionary belong to that container, so freeing the root
// frees the whole tree.
plist_t node(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong: {
        // libplist 2.2 has no signed constructor; a negative value goes in as its 64-bit pattern.
        return plist_new_uint(uint64_t(value.toLongLong()));
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList()) {
            plist_array_append_item(array, node(item));
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        // A map with this single key, as uid() makes it, stands for a reference and becomes a UID
        // node. With a second key beside it, the map would be written as an ordinary dictionary.
        if (map.size() == 1 && map.contains(QStringLiteral("CF$UID"))) {
            return plist_new_uid(uint64_t(map.value(QStringLiteral("CF$UID")).toLongLong()));
        }
        plist_t dictionary = plist_new_dict();
        for (auto it = map.begin(); it != map.end(); ++it) {
            plist_dict_set_item(dictionary, it.key().toUtf8().constData(), node(it.value()));
        }
        return dictionary;
    }
    default:
        // A property list cannot hold an invalid variant, so a placeholder still unfilled in an
        // object list stops the program here. A QDateTime does too; dates have to go in through
        // addDate().
        std::abort();
    }
}

// Writes the lowest `bytes` bytes of the value, highest first: 18 in two bytes uses the shifts 8
// and 0 and gives 00 12 in hex. Higher bits are dropped, and `bytes` may be at most 4.
void appendBigEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.append(char(uchar(value >> shift)));
    }
}

} // namespace

QByteArray binaryPropertyList(const QVariant &value)
{
    plist_t root = node(value);
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    plist_free(root);
    // This constructor copies the bytes, so the buffer that libplist allocated can be freed right
    // after.
    const QByteArray data(bytes, qsizetype(length));
    std::free(bytes);
    return data;
}

// Wraps an index into the object list as a reference. uid(0) points at "$null" and so means no
// object.
QVariant uid(qint64 index)
{
    return QVariantMap{{QStringLiteral("CF$UID"), index}};
}

KeyedArchiveBuilder::KeyedArchiveBuilder()
{
    // Entry 0 is reserved for "$null", so the first real object gets index 1 and 0 can stand for a
    // missing value.
    m_objects.append(QStringLiteral("$null"));
}

// Appends without looking for an equal entry and returns the index for use with uid(). Indexes
// stay valid since entries are only appended or overwritten in place.
int KeyedArchiveBuilder::add(const QVariant &entry)
{
    m_objects.append(entry);
    return int(m_objects.size() - 1);
}

// Returns the index of the class's description, adding it on first use, so that objects of one
// class share an entry. The chain runs from the class up to NSObject: NSMutableArray also passes
// through NSArray, while other names go straight to NSObject.
int KeyedArchiveBuilder::classDescription(const QString &className)
{
    const auto found = m_classes.constFind(className);
    if (found != m_classes.constEnd()) {
        return *found;
    }
    QVariantList chain{className};
    if (className == u"NSMutableArray") {
        chain.append(QStringLiteral("NSArray"));
    }
    chain.append(QStringLiteral("NSObject"));
    const int index = add(QVariantMap{{QStringLiteral("$classname"), className},
                                      {QStringLiteral("$classes"), chain}});
    m_classes.insert(className, index);
    return index;
}

int KeyedArchiveBuilder::addObject(const QString &className, const QVariantMap &values)
{
    // The object's place first, so that its members come after it as the archiver writes them.
    const int index = add(QVariant());
    QVariantMap object = values;
    object.insert(QStringLiteral("$class"), uid(classDescription(className)));
    // Stored by index, because classDescription() may have appended an entry and moved the list's
    // storage. On a new builder the object is at 1 and its class at 2.
    m_objects[index] = object;
    return index;
}

// `members` are indexes that have already been added, not values; their order is kept, and an
// empty list gives an array object without members.
int KeyedArchiveBuilder::addArray(const QList<int> &members, const QString &className)
{
    QVariantList references;
    for (const int member : members) {
        references.append(uid(member));
    }
    return addObject(className, {{QStringLiteral("NS.objects"), references}});
}

int KeyedArchiveBuilder::addDate(const QDateTime &date)
{
    // The milliseconds survive as a fraction: 2001-01-01 00:01:00.250 UTC gives 60.25.
    return addObject(QStringLiteral("NSDate"),
                     {{QStringLiteral("NS.time"),
                       double(date.toMSecsSinceEpoch()) / 1000.0 - double(kBinaryEpochSeconds)}});
}

// The outer dictionary around the object list. "$top" points at m_root, so the root has to be set
// before this is called.
QVariantMap KeyedArchiveBuilder::archive() const
{
    return {{QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
            {QStringLiteral("$version"), 100000},
            {QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), uid(m_root)}}},
            {QStringLiteral("$objects"), m_objects}};
}

// modeOrOperator is shared: here it holds the compound's mode, in comparison() the operator. The
// class name set here is what makes addPredicate() follow the subpredicates.
PredicateSpec PredicateSpec::compound(qint64 mode, QList<PredicateSpec> subpredicates)
{
    PredicateSpec spec;
    spec.className = QStringLiteral("CompoundSemiPredicate");
    spec.modeOrOperator = mode;
    spec.subpredicates = std::move(subpredicates);
    return spec;
}

PredicateSpec PredicateSpec::comparison(const QString &className, const QVariant &keyPath,
                                        qint64 op, const QVariant &rightHandSide)
{
    PredicateSpec spec;
    spec.className = className;
    spec.keyPath = keyPath;
    spec.modeOrOperator = op;
    spec.rightHandSide = rightHandSide;
    return spec;
}

namespace {

// An invalid value becomes index 0, the "$null" entry. Dates need an object of their own because
// node() has no case for them; other values are added unchanged.
int addValue(KeyedArchiveBuilder &builder, const QVariant &value)
{
    if (!value.isValid()) {
        return 0;
    }
    if (value.typeId() == QMetaType::QDateTime) {
        return builder.addDate(value.toDateTime());
    }
    return builder.add(value);
}

} // namespace

// Adds a predicate and, recursively, its members, and returns its index. Its place is reserved
// first, so a parent comes before its parts: on a new builder, a compound over one comparison of
// two texts is at 1, the comparison at 2, its key path and right side at 3 and 4, its class at 5
// and the member array at 6.
int addPredicate(KeyedArchiveBuilder &builder, const PredicateSpec &spec)
{
    const int index = builder.add(QVariant());
    QVariantMap values;
    if (spec.className == u"CompoundSemiPredicate") {
        QList<int> members;
        for (const PredicateSpec &member : spec.subpredicates) {
            members.append(addPredicate(builder, member));
        }
        // The array can be added only now, since it needs the indexes of the finished members.
        values.insert(QStringLiteral("subpredicates"), uid(builder.addArray(members)));
        values.insert(QStringLiteral("mode"), spec.modeOrOperator);
    } else {
        values.insert(QStringLiteral("keyPath"), uid(addValue(builder, spec.keyPath)));
        values.insert(QStringLiteral("rightHandSide"), uid(addValue(builder, spec.rightHandSide)));
        values.insert(QStringLiteral("operator"), spec.modeOrOperator);
    }
    values.insert(QStringLiteral("$class"), uid(builder.classDescription(spec.className)));
    // The slot is looked up again by index, because the calls above have grown the list since it
    // was reserved.
    builder.objects()[index] = values;
    return index;
}

QByteArray archivedPredicate(const PredicateSpec &spec)
{
    KeyedArchiveBuilder builder;
    builder.setRoot(addPredicate(builder, spec));
    return builder.build();
}

// Builds the model object with its entities and their properties. Place 1 is kept for the model
// and filled last, when the indexes of the entities are known.
QByteArray archivedModel(const QList<ModelEntitySpec> &entities)
{
    KeyedArchiveBuilder builder;
    const int model = builder.add(QVariant());
    QList<int> entityIndexes;
    for (const ModelEntitySpec &entity : entities) {
        QList<int> properties;
        for (const ModelPropertySpec &property : entity.properties) {
            // A nonzero type makes an attribute; 0 makes a relationship. The destination entity is
            // stored as a name, not as a reference to its object, so entities can appear in any
            // order and refer to each other.
            if (property.attributeType != 0) {
                properties.append(builder.addObject(
                    QStringLiteral("NSAttributeDescription"),
                    {{QStringLiteral("name"), uid(builder.addString(property.name))},
                     {QStringLiteral("attributeType"), property.attributeType}}));
            } else {
                properties.append(builder.addObject(
                    QStringLiteral("NSRelationshipDescription"),
                    {{QStringLiteral("name"), uid(builder.addString(property.name))},
                     {QStringLiteral("destinationEntity"),
                      uid(builder.addString(property.destinationEntity))},
                     {QStringLiteral("inverseName"), uid(builder.addString(property.inverseName))},
                     {QStringLiteral("toMany"), property.toMany}}));
            }
        }
        // The superentity is a name as well; an empty one becomes a reference to "$null".
        const int superentity
            = entity.superentity.isEmpty() ? 0 : builder.addString(entity.superentity);
        entityIndexes.append(
            builder.addObject(QStringLiteral("NSEntityDescription"),
                              {{QStringLiteral("name"), uid(builder.addString(entity.name))},
                               {QStringLiteral("superentity"), uid(superentity)},
                               {QStringLiteral("properties"), uid(builder.addArray(properties))}}));
    }
    // The right side adds entries and may move the list's storage. C++17 evaluates it before
    // objects()[model], so the slot is taken from the grown list.
    builder.objects()[model]
        = QVariantMap{{QStringLiteral("$class"),
                       uid(builder.classDescription(QStringLiteral("NSManagedObjectModel")))},
                      {QStringLiteral("entities"), uid(builder.addArray(entityIndexes))}};
    builder.setRoot(model);
    return builder.build();
}

// --- Sequential archives ---------------------------------------------------------------------

SequentialWriter::SequentialWriter()
{
    // 0x0b is 11, the length of "streamtyped"; with the two bytes before the text that makes 13.
    // The 1000 that follows is out of one-byte range and comes out as 81 e8 03.
    m_out.append("\x04\x0bstreamtyped", 13);
    integer(1000);
}

// Writes a number in the shortest form this writer has. The lower limit -110 keeps single bytes
// clear of 0x81 to 0x91, which include the marker bytes used in this class. Longer forms are a
// marker and then the lowest byte first: 200 gives 81 c8 00, and -111 gives 81 91 ff.
void SequentialWriter::integer(qint64 value)
{
    if (value >= -110 && value <= 127) {
        m_out.append(char(qint8(value)));
    } else if (value >= -32768 && value <= 32767) {
        m_out.append(char(0x81));
        m_out.append(char(value & 0xff));
        m_out.append(char((value >> 8) & 0xff));
    } else if (value >= -2147483648LL && value <= 2147483647LL) {
        m_out.append(char(0x82));
        for (int i = 0; i < 4; ++i) {
            m_out.append(char((value >> (8 * i)) & 0xff));
        }
    } else {
        m_out.append(char(0x87));
        for (int i = 0; i < 8; ++i) {
            m_out.append(char((value >> (8 * i)) & 0xff));
        }
    }
}

// Refers back to something already numbered, with numbers starting at 0x92: index 0 is the byte
// 92, index 109 is ff, and index 110, now 256, takes the marker and gives 81 00 01.
void SequentialWriter::reference(int index)
{
    const qint64 value = qint64(index) + 0x92;
    if (value <= 0xff) {
        m_out.append(char(value));
    } else if (value <= 0xffff) {
        m_out.append(char(0x81));
        m_out.append(char(value & 0xff));
        m_out.append(char((value >> 8) & 0xff));
    } else {
        m_out.append(char(0x82));
        for (int i = 0; i < 4; ++i) {
            m_out.append(char((value >> (8 * i)) & 0xff));
        }
    }
}

// Writes a text in full the first time and as a reference afterwards. No text at all is written as
// nil, which differs from an empty text.
void SequentialWriter::sharedString(const std::optional<QByteArray> &text)
{
    if (!text) {
        nil();
        return;
    }
    const auto found = m_strings.constFind(*text);
    if (found != m_strings.constEnd()) {
        reference(*found);
        return;
    }
    m_out.append(char(0x84));
    countedBytes(*text);
    // The number is the count of strings so far, so the first gets 0. Strings have this numbering
    // to themselves; classes and objects share m_entries.
    m_strings.insert(*text, int(m_strings.size()));
}

// The length comes first and no terminator follows: "abc" gives 03 61 62 63.
void SequentialWriter::countedBytes(const QByteArray &bytes)
{
    integer(bytes.size());
    m_out.append(bytes);
}

void SequentialWriter::nil()
{
    m_out.append(char(0x85));
}

// Writes the class at `at`, then its superclasses by recursion, ending with nil. A class seen
// before is written as a reference and ends the chain there, since its superclasses already went
// out with it. Classes are recognised by name alone.
void SequentialWriter::writeClass(const QStringList &chain, int at)
{
    if (at >= chain.size()) {
        nil();
        return;
    }
    const auto found = m_classes.constFind(chain.at(at));
    if (found != m_classes.constEnd()) {
        reference(*found);
        return;
    }
    m_out.append(char(0x84));
    sharedString(chain.at(at).toLatin1());
    m_classes.insert(chain.at(at), m_entries++);
    integer(0);
    writeClass(chain, at + 1);
}

void SequentialWriter::beginObject(const QString &className, const QStringList &superclasses)
{
    m_out.append(char(0x84));
    // The object takes its number before its class does: if it gets n, a new class gets n + 1 and
    // a new superclass n + 2. Changing this order would shift later class references.
    ++m_entries;
    writeClass(QStringList{className} + superclasses, 0);
}

// Closes the innermost open object; each beginObject() needs one, after the object's contents.
void SequentialWriter::endObject()
{
    m_out.append(char(0x86));
}

void SequentialWriter::stringObject(const QString &text)
{
    beginObject(QStringLiteral("NSString"));
    types("+");
    countedBytes(text.toUtf8());
    endObject();
}

// The length appears twice, as an integer and inside the type text: five bytes are announced as 5
// and then "[5c]", followed by the bytes themselves.
void SequentialWriter::dataObject(const QByteArray &data)
{
    beginObject(QStringLiteral("NSData"));
    types("i");
    integer(data.size());
    types("[" + QByteArray::number(data.size()) + "c]");
    raw(data);
    endObject();
}

void SequentialWriter::stringArrayObject(const QStringList &strings)
{
    beginObject(QStringLiteral("NSArray"));
    types("i");
    integer(strings.size());
    for (const QString &string : strings) {
        // Each element carries its own type mark before the object; an empty list ends after the
        // count 0.
        types("@");
        stringObject(string);
    }
    endObject();
}

QByteArray archivedStrings(const QStringList &strings)
{
    SequentialWriter writer;
    writer.types("@");
    writer.stringArrayObject(strings);
    return writer.bytes();
}

// Wraps an alias record as a KvAlias object that holds the bytes in an NSData object.
QByteArray archivedAlias(const QByteArray &record)
{
    SequentialWriter writer;
    writer.types("@");
    writer.beginObject(QStringLiteral("KvAlias"));
    writer.types("@");
    writer.dataObject(record);
    writer.endObject();
    return writer.bytes();
}

// `className` is the class of the descriptors; the array around them is NSArray regardless. For
// each descriptor the key, the direction and the selector text go out in that order.
QByteArray archivedSortDescriptors(const QList<SortSpec> &descriptors, const QString &className)
{
    SequentialWriter writer;
    writer.types("@");
    writer.beginObject(QStringLiteral("NSArray"));
    writer.types("i");
    writer.integer(descriptors.size());
    for (const SortSpec &descriptor : descriptors) {
        writer.types("@");
        writer.beginObject(className);
        writer.types("@");
        if (descriptor.key.isValid()) {
            writer.stringObject(descriptor.key.toString());
        } else {
            // An invalid key still needs its place in the stream, so nil is written where the
            // string object would be.
            writer.nil();
        }
        writer.types("c");
        writer.integer(descriptor.ascending ? 1 : 0);
        writer.types(":");
        // Written in full for the first descriptor and as a reference for later ones.
        writer.sharedString(QByteArray("compare:"));
        writer.endObject();
    }
    writer.endObject();
    return writer.bytes();
}

// --- Alias records ---------------------------------------------------------------------------

QByteArray aliasRecord(const std::optional<QString> &path)
{
    // The fixed part is 150 zero bytes, in which the lines below fill a few fields; the tagged
    // entries are appended after it.
    QByteArray record(150, '\0');
    record[7] = 2; // version
    record[10] = 5;
    record.replace(11, 5, "Macin");
    // The last part of the path, cut to 63 characters; without a path the name is "x" and the path
    // entry below is left out.
    const QByteArray name = path ? path->section(u'/', -1).left(63).toUtf8() : QByteArray("x");
    record[50] = char(name.size());
    record.replace(51, name.size(), name);
    // An odd-length tag of another kind, padded, before the path.
    appendBigEndian(record, 0, 2);
    // The length counts the real bytes, 3, while the data takes 4 with its padding, so a reader
    // has to round up to reach the next tag.
    appendBigEndian(record, 3, 2);
    record.append("abc\0", 4);
    if (path) {
        const QByteArray bytes = path->toUtf8();
        // An entry is a two-byte tag, a two-byte length and the data, padded to an even size. A
        // path of 5 bytes gives 00 12 00 05, the path and one zero byte.
        appendBigEndian(record, 18, 2);
        appendBigEndian(record, quint32(bytes.size()), 2);
        record.append(bytes);
        if (bytes.size() % 2) {
            record.append('\0');
        }
    }
    // The tag ffff with length 0 closes the entries.
    appendBigEndian(record, 0xffff, 2);
    appendBigEndian(record, 0, 2);
    // The total size is known only now and goes in with the high byte first. Without a path it is
    // 150 + 8 + 4 = 162, stored as 00 a2.
    record[4] = char((record.size() >> 8) & 0xff);
    record[5] = char(record.size() & 0xff);
    return record;
}

} // namespace oldformats
