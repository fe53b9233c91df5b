/*
 * Tests PropertyList from both ends: values are written and read back as XML and as binary,
 * handwritten documents are fed to the readers, and files are written and read on disk. Most cases
 * sit in tables of a name, an input and an expected result; a loop runs each row under
 * SCOPED_TRACE so a failure names its row. Results go through sameValue, which compares types as
 * strictly as values. Binary input is assembled byte by byte with Bplist, so one field can be
 * wrong while the rest stays valid. The file tests use a fixture with its own temporary folder and
 * also check what is left in that folder after a failure.
 */
#include "platform/PropertyList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QTemporaryDir>
#include <QTimeZone>

#include <plist/plist.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace platform;

namespace {

// Qt has no year 0, so a negative year counts directly in BC: utc(-753, 4, 21) is 753 BC and
// utc(-1, 1, 1) is 1 BC. An impossible date gives an invalid QDateTime rather than a failure here.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
              int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

// The body goes in unescaped and unchecked, directly after the opening tag, so callers can pass
// broken markup as well as valid elements. There is no DOCTYPE, which means a document without one
// has to be accepted by the reader.
QByteArray document(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body
        + "</plist>\n";
}

// Same type and same value, with NaN equal to NaN and -0.0 apart from 0.0: what a reader must
// give back.
testing::AssertionResult sameValue(const QVariant &actual, const QVariant &expected)
{
    // The type check comes first because a QVariant comparison may convert between number types;
    // without it an int 1 could pass for a qint64 1, and the tests about canonical types would
    // prove nothing.
    if (actual.metaType() != expected.metaType()) {
        return testing::AssertionFailure()
            << "type " << (actual.isValid() ? actual.metaType().name() : "invalid") << ", expected "
            << (expected.isValid() ? expected.metaType().name() : "invalid");
    }
    // Both types are equal from here on, so switching on the expected one covers both values.
    switch (expected.metaType().id()) {
    case QMetaType::Double: {
        const double a = actual.toDouble(), e = expected.toDouble();
        // An ordinary comparison fails NaN against itself and takes -0.0 for 0.0. The first half
        // accepts two NaNs; the second adds the sign bit, so a reader that turns -0.0 into 0.0 is
        // caught.
        if ((std::isnan(a) && std::isnan(e)) || (a == e && std::signbit(a) == std::signbit(e))) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << a << " != " << e;
    }
    case QMetaType::QDateTime:
        // QDateTime compares instants, so 12:00 at +02:00 equals 10:00 UTC. The extra test of the
        // time spec makes sure the reader returns UTC and not merely the right moment in some
        // other zone.
        if (actual.toDateTime() == expected.toDateTime()
            && actual.toDateTime().timeSpec() == Qt::UTC) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
            << actual.toDateTime().toString(Qt::ISODateWithMs).toStdString()
            << " != " << expected.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    case QMetaType::QVariantList: {
        const QVariantList a = actual.toList(), e = expected.toList();
        // The sizes must agree before the loop, since it indexes both lists with the same i.
        if (a.size() != e.size()) {
            return testing::AssertionFailure() << a.size() << " items, expected " << e.size();
        }
        for (qsizetype i = 0; i < a.size(); ++i) {
            // A failure comes back up through the recursion and gains one step per level,
            // innermost first: a wrong value under key "list" at index 2 reads "... at [2] at key
            // list".
            if (auto result = sameValue(a[i], e[i]); !result) {
                return result << " at [" << i << "]";
            }
        }
        return testing::AssertionSuccess();
    }
    case QMetaType::QVariantMap: {
        const QVariantMap a = actual.toMap(), e = expected.toMap();
        // QVariantMap keeps its keys sorted, so comparing the two key lists is independent of
        // insertion order. Once they match, the lookup by key below cannot miss.
        if (a.keys() != e.keys()) {
            return testing::AssertionFailure() << "keys differ";
        }
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            if (auto result = sameValue(a.value(it.key()), it.value()); !result) {
                return result << " at key " << it.key().toStdString();
            }
        }
        return testing::AssertionSuccess();
    }
    // Strings, integers, booleans and byte arrays end up here, where the plain QVariant comparison
    // is exact because the types are already known to be the same.
    default:
        if (actual == expected) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
            << actual.toString().toStdString() << " != " << expected.toString().toStdString();
    }
}

// Goes through XML only. Failures are reported with EXPECT, which does not stop the test: the
// value read is returned even when invalid, and the caller's sameValue then reports a second
// failure for the same case.
QVariant roundTrip(const QVariant &value)
{
    Error error;
    const QByteArray xml = PropertyList::writeXml(value, &error);
    EXPECT_FALSE(xml.isEmpty()) << error.description().toStdString();
    const QVariant read = PropertyList::readXml(xml, &error);
    // The document is printed along with the error, because a failure here means the writer
    // produced something its own reader refuses.
    EXPECT_TRUE(read.isValid()) << error.description().toStdString() << "\n" << xml.constData();
    return read;
}

// Wraps the leaf from the inside out in `depth` containers, arrays on even steps and dictionaries
// on odd ones: nested(2) is {"k": [true]}. The leaf is not counted, so nested(MaximumDepth) is the
// deepest value that must be accepted and one more must be refused. Alternating the two kinds
// makes both count towards the limit.
QVariant nested(int depth, const QVariant &leaf = QVariant(true))
{
    QVariant value = leaf;
    for (int i = 0; i < depth; ++i) {
        value = (i % 2) ? QVariant(QVariantMap{{QStringLiteral("k"), value}})
                        : QVariant(QVariantList{value});
    }
    return value;
}

// Builds the text directly instead of using the writer, which refuses values beyond the maximum
// depth. The <true/> in the middle is not a level, the same way of counting as in nested.
QByteArray nestedXml(int depth)
{
    return document(QByteArray("<array>").repeated(depth) + "<true/>"
                    + QByteArray("</array>").repeated(depth));
}

// ---------------------------------------------------------------------------------------------
// Binary property lists written by hand: the objects in order, then the offset table and the
// trailer, so that a test can say exactly which bytes a reader meets.

QByteArray bigEndian(quint64 value, int size)
{
    // Filling runs from the last byte to the first while the value shifts right, so the lowest
    // byte lands at the end: bigEndian(256, 2) gives 01 00. Bytes that do not fit are dropped, and
    // a size larger than needed is padded with zeros in front.
    QByteArray bytes(size, '\0');
    for (int i = size - 1; i >= 0; --i, value >>= 8) {
        bytes[i] = char(value & 0xFF);
    }
    return bytes;
}

// Takes ints so that values such as 0xFF can be written without a cast, and zero bytes are kept,
// which a C string literal without a length would lose.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values) {
        result.append(char(value));
    }
    return result;
}

// A binary property list under construction. Nothing is validated: references may dangle or form
// cycles and markers may be unknown, which is what the malformed cases need. Only the layout,
// meaning offsets, table and trailer, is computed for the test.
struct Bplist
{
    // An object's position in this vector is the number by which containers refer to it and by
    // which `top` selects the root.
    std::vector<QByteArray> objects;
    // The width in bytes of each reference. It is used by ref() when a container is built and
    // written to the trailer by build(), so it has to be set before the first call of container();
    // changing it later would leave containers whose references have another width than the
    // trailer says.
    int referenceSize = 1;
    quint64 top = 0;

    QByteArray ref(quint64 index) const { return bigEndian(index, referenceSize); }

    // A container of `marker` (0xA0 array, 0xD0 dictionary) whose entry count fits the nibble.
    QByteArray container(int marker, std::initializer_list<quint64> references) const
    {
        // A dictionary lists all its keys first and then all its values, and its count is the
        // number of pairs. container(0xD0, {1, 2}) therefore gives D1 01 02: one entry, key in
        // object 1, value in object 2. A nibble of 15 means that the length follows separately, so
        // at most 14 entries fit.
        const int count = marker == 0xD0 ? int(references.size()) / 2 : int(references.size());
        QByteArray object(1, char(marker | count));
        for (quint64 index : references) {
            object += ref(index);
        }
        return object;
    }

    // Lays out the 8-byte header, the objects, the offset table and the 32-byte trailer, in that
    // order. It changes no member, so a Bplist can be built as a temporary or more than once.
    QByteArray build() const
    {
        QByteArray file("bplist00");
        std::vector<quint64> offsets;
        for (const QByteArray &object : objects) {
            // The offset is noted before the object is appended, so it points at the object's
            // marker byte. The first one is 8, just behind the header.
            offsets.push_back(quint64(file.size()));
            file += object;
        }
        const quint64 tableOffset = quint64(file.size());
        for (quint64 offset : offsets) {
            // Offsets are 4 bytes wide whatever the size of the file; the char(4) in the trailer
            // must stay in step with this.
            file += bigEndian(offset, 4);
        }
        // The trailer is six unused bytes, the offset size, the reference size, and then the
        // object count, the top object and the table's position in 8 bytes each: 6 + 1 + 1 + 24 =
        // 32. The malformed cases patch these fields by their distance from the end of the file,
        // so the order and widths here are relied on there.
        file += QByteArray(6, '\0') + char(4) + char(referenceSize) + bigEndian(objects.size(), 8)
            + bigEndian(top, 8) + bigEndian(tableOffset, 8);
        return file;
    }
};

// The marker tells a real (0x23) from a date (0x33); both carry the same 8 bytes. Copying through
// memcpy gets at the bits of the double without breaking aliasing rules, and bigEndian then puts
// them in file order whatever the host's byte order.
QByteArray doubleBytes(int marker, double value)
{
    quint64 raw;
    std::memcpy(&raw, &value, 8);
    return char(marker) + bigEndian(raw, 8);
}

// A single scalar object as a whole file.
QByteArray scalarFile(const QByteArray &object)
{
    return Bplist{{object}}.build();
}

// The test program does not link libplist (the platform library keeps it private), but the
// library loaded it into the process, so its writer is found there.
template<typename Function>
Function *plistFunction(const char *name)
{
    // dlsym returns null for a name that no loaded library exports, so callers must check the
    // result before calling it. The Function type comes from decltype on the declaration in
    // plist.h, which is not a use that needs linking.
    return reinterpret_cast<Function *>(dlsym(RTLD_DEFAULT, name));
}

// ---------------------------------------------------------------------------------------------

TEST(PropertyListRoundTrip, EveryTypeKeepsItsValueAndType)
{
    // Holds all 256 byte values, among them NUL and bytes that are not valid UTF-8, so that data
    // is shown to pass through as bytes and not as text.
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i) {
        allBytes.append(char(i));
    }
    // The rows sit at the borders between types: 2^63 no longer fits qint64 and must come back as
    // quint64, while 3.0 must stay a double. An XML parser turns a raw carriage return into a line
    // feed, so "a\r\nb\rc\r" survives only if the writer escapes it as a character reference. The
    // dates keep to whole seconds, because the same rows also go through XML.
    const struct
    {
        const char *name;
        QVariant value;
    } cases[] = {
        {"string", QStringLiteral("Hello")},
        {"empty string", QStringLiteral("")},
        {"markup characters", QStringLiteral("<a href=\"x\">&amp; ]]> 'quoted'</a>")},
        {"white space kept", QStringLiteral("  two\tlines\n  ")},
        {"carriage returns", QStringLiteral("a\r\nb\rc\r")},
        {"any Unicode", QString::fromUtf8("Zürich ✓ 東京 😀 \u200B")},
        {"zero", QVariant(qint64(0))},
        {"negative integer", QVariant(qint64(-42))},
        {"INT64_MIN", QVariant(std::numeric_limits<qint64>::min())},
        {"INT64_MAX", QVariant(std::numeric_limits<qint64>::max())},
        {"above INT64_MAX", QVariant(quint64(std::numeric_limits<qint64>::max()) + 1)},
        {"UINT64_MAX", QVariant(std::numeric_limits<quint64>::max())},
        {"true", QVariant(true)},
        {"false", QVariant(false)},
        {"real", QVariant(0.1)},
        {"real with 17 digits", QVariant(1.0 / 3.0)},
        {"integral real", QVariant(3.0)},
        {"huge real", QVariant(1.7976931348623157e308)},
        {"subnormal real", QVariant(5e-324)},
        {"negative zero", QVariant(-0.0)},
        {"NaN", QVariant(std::numeric_limits<double>::quiet_NaN())},
        {"infinity", QVariant(std::numeric_limits<double>::infinity())},
        {"minus infinity", QVariant(-std::numeric_limits<double>::infinity())},
        {"date", QVariant(utc(2024, 2, 29, 13, 45, 7))},
        {"date before 1901", QVariant(utc(1850, 6, 1, 12))},
        {"date after 2038", QVariant(utc(2100, 1, 1))},
        {"date in year 1066", QVariant(utc(1066, 10, 14, 9, 30))},
        {"last second of 9999", QVariant(utc(9999, 12, 31, 23, 59, 59))},
        {"date BC", QVariant(utc(-753, 4, 21))},
        {"data", QVariant(allBytes)},
        {"empty data", QVariant(QByteArray())},
        {"empty array", QVariant(QVariantList())},
        {"empty dictionary", QVariant(QVariantMap())},
        {"nested containers",
         QVariantMap{{QStringLiteral("list"),
                      QVariantList{QVariant(qint64(1)), QStringLiteral("two"),
                                   QVariantMap{{QStringLiteral(""), QVariantList{}},
                                               {QStringLiteral("x<y"), QVariant(false)}}}},
                     {QStringLiteral("empty"), QVariantMap()},
                     {QStringLiteral("\u00e9t\u00e9"), QVariant(utc(1900, 1, 1))}}},
        {"nested to the maximum depth", nested(PropertyList::MaximumDepth)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // isPropertyList has to agree with the writer: it is true here for what is written and
        // false in the refusal test for what writeXml rejects.
        EXPECT_TRUE(PropertyList::isPropertyList(c.value));
        EXPECT_TRUE(sameValue(roundTrip(c.value), c.value));
        // The binary form keeps dates to the millisecond, the XML form to the second.
        Error error;
        const QByteArray binary = PropertyList::writeBinary(c.value, &error);
        // An ASSERT leaves the whole test, so the remaining rows are skipped when the binary
        // writer fails; the XML checks above merely record a failure and go on.
        ASSERT_FALSE(binary.isEmpty()) << error.description().toStdString();
        EXPECT_TRUE(sameValue(PropertyList::readBinary(binary, &error), c.value))
            << error.description().toStdString();
    }
}

// A binary file of another writer can hold strings that XML cannot carry (a NUL, other control
// characters). They are read whole, not cut at the NUL as libplist's copy is, and written back in
// the binary form, so that a file holding one is written back as it stood.
TEST(PropertyListBinary, TextThatXmlCannotCarryIsReadWholeAndWrittenBackAsBinary)
{
    // {"name": "ab\0cd"} as another writer puts it, an ASCII string object.
    Bplist file{{Bplist{}.container(0xD0, {1, 2}), QByteArray("\x54name", 5),
                 QByteArray("\x55"
                            "ab\0cd",
                            6)}};
    Error error;
    // Object 0 is the dictionary, object 1 its key and object 2 its value. The marker 0x55 stands
    // for an ASCII string of five characters, and the NUL is one of the five.
    const QVariant read = PropertyList::readBinary(file.build(), &error);
    // The explicit length is needed because without one the conversion would stop at the NUL and
    // yield "ab", which is the very mistake being tested for.
    const QString nulName = QString::fromUtf16(u"ab\0cd", 5);
    ASSERT_TRUE(sameValue(read, QVariantMap{{QStringLiteral("name"), nulName}}))
        << error.description().toStdString();

    // None of these characters may appear in an XML document, not even as a character reference,
    // so the binary form is the only one that can hold them. They also cover both string
    // encodings: the first row is ASCII, while the others have characters that need 16-bit units
    // or are control characters.
    const struct
    {
        const char *name;
        QVariant value;
    } cases[] = {
        {"NUL in an ASCII string", QVariantMap{{QStringLiteral("name"), nulName}}},
        {"NUL beside other characters", QVariantList{QString::fromUtf16(u"\u00e9\0\u6771", 3)}},
        {"control characters", QString::fromUtf16(u"\x01\x1f\uffff", 3)},
        {"an unpaired surrogate", QString(QChar(0xD800))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The XML writer must refuse the value instead of dropping or replacing the character, as
        // a caller can then still choose the binary form.
        EXPECT_TRUE(PropertyList::writeXml(c.value).isEmpty());
        const QByteArray written = PropertyList::writeBinary(c.value, &error);
        ASSERT_TRUE(written.startsWith("bplist00")) << error.description().toStdString();
        // Uses read() rather than readBinary(), so the file must also be recognised as binary from
        // its content.
        EXPECT_TRUE(sameValue(PropertyList::read(written), c.value));
    }

    // What is no property list is refused; so is a key holding a NUL, which the binary form
    // could not be read back with.
    EXPECT_TRUE(PropertyList::writeBinary(QVariant(QPoint()), &error).isEmpty());
    EXPECT_EQ(error.code, PropertyList::InvalidValueError);
    EXPECT_TRUE(PropertyList::writeBinary(QVariantMap{{nulName, true}}, &error).isEmpty());
    EXPECT_TRUE(error.message.contains(u"NUL")) << error.message.toStdString();
}

TEST(PropertyListRoundTrip, OtherNumberTypesReadBackAsTheCanonicalOnes)
{
    // Reading gives one type per kind of value: qint64 for integers that fit, double for reals,
    // QVariantList for lists and UTC for dates. So a quint64 5 returns as qint64, 12:00 at two
    // hours east returns as 10:00 UTC, and 1.999 seconds becomes 1, cut off and not rounded up to
    // 2.
    const struct
    {
        const char *name;
        QVariant written;
        QVariant read;
    } cases[] = {
        {"int", QVariant(int(-7)), QVariant(qint64(-7))},
        {"uint", QVariant(uint(4000000000u)), QVariant(qint64(4000000000))},
        {"long long", QVariant(qlonglong(1) << 40), QVariant(qint64(1) << 40)},
        {"small quint64", QVariant(quint64(5)), QVariant(qint64(5))},
        {"float", QVariant(0.5f), QVariant(0.5)},
        {"string list", QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}),
         QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")})},
        {"local time", QVariant(QDateTime(QDate(2020, 7, 1), QTime(12, 0), QTimeZone(3600 * 2))),
         QVariant(utc(2020, 7, 1, 10))},
        {"milliseconds are dropped", QVariant(utc(2020, 1, 1, 0, 0, 1, 999)),
         QVariant(utc(2020, 1, 1, 0, 0, 1))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameValue(roundTrip(c.written), c.read));
    }
}

TEST(PropertyListWrite, BooleansAndNumbersKeepTheirElements)
{
    // The true beside 1 and the false beside 0 are the point here: both pairs compare equal after
    // conversion, so only the element name keeps a boolean from becoming an integer, or the
    // reverse.
    const QVariantMap value{{QStringLiteral("b"), true},
                            {QStringLiteral("f"), false},
                            {QStringLiteral("i"), 1},
                            {QStringLiteral("z"), 0},
                            {QStringLiteral("r"), 1.0}};
    const QByteArray xml = PropertyList::writeXml(value);
    EXPECT_TRUE(xml.contains("<key>b</key>\n\t\t<true/>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<key>f</key>\n\t\t<false/>"));
    EXPECT_TRUE(xml.contains("<key>i</key>\n\t\t<integer>1</integer>"));
    EXPECT_TRUE(xml.contains("<key>z</key>\n\t\t<integer>0</integer>"));
    // The text for 1.0 has no decimal point, so <real> alone tells a reader that this is not an
    // integer. The type checks below depend on that.
    EXPECT_TRUE(xml.contains("<key>r</key>\n\t\t<real>1</real>"));

    const QVariantMap read = PropertyList::readXml(xml).toMap();
    EXPECT_EQ(read.value(QStringLiteral("b")).metaType().id(), QMetaType::Bool);
    EXPECT_EQ(read.value(QStringLiteral("i")).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(read.value(QStringLiteral("r")).metaType().id(), QMetaType::Double);
}

TEST(PropertyListWrite, DocumentHasTheUsualForm)
{
    // The entries are given out of order on purpose. QVariantMap sorts them, so the document has
    // Count, Items, Name, When, and the output is the same for equal values.
    const QVariantMap value{
        {QStringLiteral("Name"), QStringLiteral("Tamsel")},
        {QStringLiteral("Count"), qint64(3)},
        {QStringLiteral("Items"), QVariantList{QStringLiteral(""), QByteArray("hi")}},
        {QStringLiteral("When"), utc(1901, 2, 3, 4, 5, 6)}};
    // Pins the output byte for byte, including the DOCTYPE, one tab per level starting inside
    // <plist>, and the short <string/> for an empty string. The two bytes of "hi" become aGk= in
    // base64.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                "<plist version=\"1.0\">\n"
                                "\t<dict>\n"
                                "\t\t<key>Count</key>\n"
                                "\t\t<integer>3</integer>\n"
                                "\t\t<key>Items</key>\n"
                                "\t\t<array>\n"
                                "\t\t\t<string/>\n"
                                "\t\t\t<data>aGk=</data>\n"
                                "\t\t</array>\n"
                                "\t\t<key>Name</key>\n"
                                "\t\t<string>Tamsel</string>\n"
                                "\t\t<key>When</key>\n"
                                "\t\t<date>1901-02-03T04:05:06Z</date>\n"
                                "\t</dict>\n"
                                "</plist>\n";
    // Compared as std::string so that a mismatch is shown as text with the differing lines.
    EXPECT_EQ(PropertyList::writeXml(value).toStdString(), expected.toStdString());
}

TEST(PropertyListWrite, RefusesWhatIsNotAPropertyList)
{
    // Covers three reasons for refusal: types without a property list form (a QVariantHash too,
    // though it resembles a dictionary), text and dates that XML cannot express, and values nested
    // beyond the limit. Several are placed inside a container or a key, because a check of the
    // outermost value alone would let them through.
    const struct
    {
        const char *name;
        QVariant value;
    } cases[] = {
        {"invalid", QVariant()},
        {"point", QVariant(QPoint(1, 2))},
        {"hash", QVariant(QVariantHash{{QStringLiteral("a"), 1}})},
        {"control character", QVariant(QStringLiteral("bell\a"))},
        {"NUL", QVariant(QString(QChar(0)))},
        {"unpaired surrogate", QVariant(QString(QChar(0xD800)) + u'x')},
        {"U+FFFF", QVariant(QString(QChar(0xFFFF)))},
        {"control character in a key", QVariantMap{{QStringLiteral("a\x0b"), 1}}},
        {"control character in a string list", QStringList{QStringLiteral("\x01")}},
        {"invalid date", QVariant(QDateTime())},
        {"date after 9999", QVariant(utc(10000, 1, 1))},
        {"invalid inside an array", QVariantList{1, QVariant()}},
        {"point deep inside", QVariantMap{{QStringLiteral("a"), QVariantList{QVariant(QPoint())}}}},
        {"nested too deep", nested(PropertyList::MaximumDepth + 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The answer follows the XML rules: a string with a control character counts as no
        // property list here, although writeBinary does write one.
        EXPECT_FALSE(PropertyList::isPropertyList(c.value));
        // A fresh Error for each row, so the code left by one refusal cannot satisfy the check of
        // the next.
        Error error;
        EXPECT_TRUE(PropertyList::writeXml(c.value, &error).isEmpty());
        EXPECT_EQ(error.domain, ErrorDomain::Platform);
        EXPECT_EQ(error.code, PropertyList::InvalidValueError);
        EXPECT_FALSE(error.message.isEmpty());
    }
}

TEST(PropertyListRead, AcceptsTheFormsOtherWritersUse)
{
    // Expected values show how loose input is normalised. Fraction digits beyond milliseconds are
    // cut, so .123456789 gives 123 ms. ISO years include a year 0 and QDate does not, so 0000
    // becomes -1 and -0099 becomes -100. A raw line end becomes a line feed, unlike the escaped
    // ones in the round trip. White space inside base64 is skipped: " aG k= " is "hi".
    const struct
    {
        const char *name;
        QByteArray body;
        QVariant expected;
    } cases[] = {
        {"fractional seconds", "<date>2001-01-01T00:00:00.25Z</date>",
         utc(2001, 1, 1, 0, 0, 0, 250)},
        {"many fraction digits", "<date>1999-12-31T23:59:59.123456789Z</date>",
         utc(1999, 12, 31, 23, 59, 59, 123)},
        {"date with white space", "<date>\n 1800-01-01T00:00:00Z </date>", utc(1800, 1, 1)},
        {"year 0 is 1 BC", "<date>0000-01-01T00:00:00Z</date>", utc(-1, 1, 1)},
        {"negative ISO year", "<date>-0099-03-01T00:00:00Z</date>", utc(-100, 3, 1)},
        {"integer with white space", "<integer> 42\n</integer>", qint64(42)},
        {"integer with plus", "<integer>+7</integer>", qint64(7)},
        {"minus zero integer", "<integer>-0</integer>", qint64(0)},
        {"hexadecimal integer", "<integer>0x1F</integer>", qint64(31)},
        {"INT64_MIN", "<integer>-9223372036854775808</integer>",
         std::numeric_limits<qint64>::min()},
        {"UINT64_MAX", "<integer>18446744073709551615</integer>",
         std::numeric_limits<quint64>::max()},
        {"real with exponent", "<real>-1.5E+3</real>", -1500.0},
        {"real without digits before the point", "<real>.5</real>", 0.5},
        {"integral real", "<real>12</real>", 12.0},
        {"NaN in capitals", "<real>NaN</real>", std::numeric_limits<double>::quiet_NaN()},
        {"+infinity", "<real>+infinity</real>", std::numeric_limits<double>::infinity()},
        {"-inf", "<real>-inf</real>", -std::numeric_limits<double>::infinity()},
        {"base64 in lines", "<data>\n\tAAEC\n\tAwQF\n</data>", QByteArray("\0\1\2\3\4\5", 6)},
        {"base64 with spaces", "<data> aG k= </data>", QByteArray("hi")},
        {"empty data", "<data></data>", QByteArray()},
        {"empty string element", "<string></string>", QStringLiteral("")},
        {"CDATA", "<string><![CDATA[<not markup> & ]]></string>",
         QStringLiteral("<not markup> & ")},
        {"character references", "<string>&lt;&#233;&#x1F600;&gt;</string>",
         QString::fromUtf8("<é😀>")},
        {"comment inside a string", "<string>a<!-- note -->b</string>", QStringLiteral("ab")},
        {"line ends become line feeds", "<string>a\r\nb\rc</string>", QStringLiteral("a\nb\nc")},
        {"true with white space", "<true> </true>", true},
        {"comments and processing instructions",
         "<!-- c --><dict><?pi x?><key>k</key><!-- c -->"
         "<false/></dict>",
         QVariantMap{{QStringLiteral("k"), false}}},
        {"empty key", "<dict><key/><integer>1</integer></dict>",
         QVariantMap{{QStringLiteral(""), qint64(1)}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        const QVariant value = PropertyList::readXml(document(c.body), &error);
        EXPECT_TRUE(sameValue(value, c.expected)) << error.description().toStdString();
    }
}

TEST(PropertyListRead, AcceptsDeclaredEntitiesAndOtherEncodings)
{
    // The entity is declared inside the document itself, so no outside DTD has to be loaded to
    // expand it. The undeclared &nbsp; among the malformed cases is the opposite.
    const QByteArray withEntity = "<?xml version=\"1.0\"?>\n"
                                  "<!DOCTYPE plist [<!ENTITY app \"Tamsel\">]>\n"
                                  "<plist version=\"1.0\"><string>&app;!</string></plist>";
    EXPECT_TRUE(sameValue(PropertyList::readXml(withEntity), QStringLiteral("Tamsel!")));

    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                        "<plist version=\"1.0\"><string>\u00e9</string></plist>");
    // FF FE marks little-endian UTF-16. The code units appended next are in the host's byte order,
    // so mark and text agree on a little-endian machine. The array constructor gets a length
    // because these are raw bytes and not text.
    QByteArray utf16("\xFF\xFE", 2);
    // utf16() points to 16-bit units while append counts bytes, hence the factor of 2.
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    EXPECT_TRUE(sameValue(PropertyList::readXml(utf16), QStringLiteral("\u00e9")));
}

TEST(PropertyListRead, MalformedInputIsAnErrorNeverACrash)
{
    // The numbers lie one step past the limits accepted elsewhere: 18446744073709551616 is 2^64,
    // and -9223372036854775809 is one below INT64_MIN. The row cut with left(60) keeps the 39-byte
    // declaration line and the 21-byte opening tag, so the input ends with <plist> still open. The
    // row with 100000 levels needs the depth limit to stop the reader early, not after it has gone
    // all the way down.
    const struct
    {
        const char *name;
        QByteArray input;
    } cases[] = {
        {"empty input", ""},
        {"not XML", "hello"},
        {"root is not plist", "<?xml version=\"1.0\"?><dict/>"},
        {"plist holds nothing", document("")},
        {"plist holds two values", document("<true/><false/>")},
        {"text after </plist>", document("<true/>") + "garbage"},
        {"element after </plist>", document("<true/>") + "<true/>"},
        {"NUL after </plist>", document("<true/>") + QByteArray(1, '\0')},
        {"truncated", document("<dict><key>a</key><string>b</string>").left(60)},
        {"unclosed dictionary", "<plist><dict><key>a</key><true/>"},
        {"unknown element", document("<number>1</number>")},
        {"key outside a dictionary", document("<key>a</key>")},
        {"value without key", document("<dict><true/></dict>")},
        {"key without value", document("<dict><key>a</key></dict>")},
        {"two keys in a row", document("<dict><key>a</key><key>b</key><true/></dict>")},
        {"text in a dictionary", document("<dict>text<key>a</key><true/></dict>")},
        {"text in an array", document("<array><true/>x</array>")},
        {"element inside a string", document("<string>a<b/></string>")},
        {"element inside a key", document("<dict><key><b/></key><true/></dict>")},
        {"content in true", document("<true>yes</true>")},
        {"empty integer", document("<integer></integer>")},
        {"integer with letters", document("<integer>12abc</integer>")},
        {"integer above UINT64_MAX", document("<integer>18446744073709551616</integer>")},
        {"integer below INT64_MIN", document("<integer>-9223372036854775809</integer>")},
        {"real that is a word", document("<real>abc</real>")},
        {"real out of range", document("<real>1e400</real>")},
        {"real with a comma", document("<real>1,5</real>")},
        {"month 13", document("<date>2020-13-01T00:00:00Z</date>")},
        {"February 30", document("<date>2021-02-30T00:00:00Z</date>")},
        {"hour 24", document("<date>2020-01-01T24:00:00Z</date>")},
        {"date without Z", document("<date>2020-01-01T00:00:00</date>")},
        {"date with an offset", document("<date>2020-01-01T00:00:00+01:00</date>")},
        {"date with a short year", document("<date>20-01-01T00:00:00Z</date>")},
        {"date without fraction digits", document("<date>2020-01-01T00:00:00.Z</date>")},
        {"invalid base64", document("<data>!!!!</data>")},
        {"undeclared entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC "
         "\"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/"
         "PropertyList-1.0.dtd\">\n<plist><string>&nbsp;</string></plist>"},
        {"control character reference", document("<string>&#1;</string>")},
        {"invalid UTF-8", document("<string>\xC3\x28</string>")},
        // "+2AA-" is U+D800 alone, which the stream reader lets through from UTF-7.
        {"unpaired surrogate in UTF-7",
         "<?xml version=\"1.0\" encoding=\"UTF-7\"?><plist><string>+2AA-</string></plist>"},
        {"unpaired surrogate in a UTF-7 key",
         "<?xml version=\"1.0\" encoding=\"UTF-7\"?><plist>"
         "<dict><key>+2AA-</key><true/></dict></plist>"},
        {"nested one level too deep", nestedXml(PropertyList::MaximumDepth + 1)},
        {"nested far too deep", nestedXml(100000)},
        {"binary lookalike", "bplist00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        PropertyList::Format format = PropertyList::Format::Binary;
        // Goes through read(), so input that is neither format, such as "" or "hello", must also
        // end as a MalformedError and not as some separate "unknown format" result.
        EXPECT_FALSE(PropertyList::read(c.input, &error, &format).isValid());
        EXPECT_EQ(error.domain, ErrorDomain::Platform);
        EXPECT_EQ(error.code, PropertyList::MalformedError);
        EXPECT_FALSE(error.message.isEmpty());
    }
}

TEST(PropertyListRead, NestingUpToTheMaximumDepthIsRead)
{
    EXPECT_TRUE(PropertyList::readXml(nestedXml(PropertyList::MaximumDepth)).isValid());
    Error error;
    EXPECT_FALSE(
        PropertyList::readXml(nestedXml(PropertyList::MaximumDepth + 1), &error).isValid());
    // The number in the message ties the test to a limit of 512; changing
    // PropertyList::MaximumDepth means changing this text as well.
    EXPECT_TRUE(error.message.contains(QStringLiteral("nested deeper than 512")))
        << error.message.toStdString();
}

TEST(PropertyListRead, DuplicateKeysKeepTheLastValueWithAWarning)
{
    // The capture has to exist before the document is read, since the warning is logged during the
    // read.
    testsupport::LogCapture log;
    const QVariant value
        = PropertyList::readXml(document("<dict><key>a</key><integer>1</integer><key>b</key><true/>"
                                         "<key>a</key><integer>2</integer></dict>"));
    // The second "a" replaces the first, so the result has two entries and a is 2. A duplicate is
    // tolerated and not an error.
    EXPECT_TRUE(sameValue(
        value, QVariantMap{{QStringLiteral("a"), qint64(2)}, {QStringLiteral("b"), true}}));
    // One line per document with a count, and not one line per duplicate. An ASSERT, because the
    // text check below is of little use if the number of lines is already wrong.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Warning: A property list holds 1 duplicate key(s), "
                                            "the first \"a\"")))
        << log.lines().join(u'\n').toStdString();
}

TEST(PropertyListRead, FormatIsFoundFromTheContent)
{
    // Starts out as the wrong answer, so the check passes only if read() really sets it. The
    // second read likewise begins with Xml left over from the first.
    PropertyList::Format format = PropertyList::Format::Binary;
    EXPECT_TRUE(PropertyList::read(document("<true/>"), nullptr, &format).isValid());
    EXPECT_EQ(format, PropertyList::Format::Xml);
    // 0x09 is the object for true, which makes this about the smallest valid binary file.
    EXPECT_TRUE(PropertyList::read(scalarFile(bytes({0x09})), nullptr, &format).isValid());
    EXPECT_EQ(format, PropertyList::Format::Binary);
}

// ---------------------------------------------------------------------------------------------

TEST(PropertyListBinary, ReadsWhatLibplistWrites)
{
    // Types are taken from libplist's own declarations, so a changed signature breaks the build
    // here and not the call at run time.
    const auto newDict = plistFunction<decltype(plist_new_dict)>("plist_new_dict");
    const auto newArray = plistFunction<decltype(plist_new_array)>("plist_new_array");
    const auto newString = plistFunction<decltype(plist_new_string)>("plist_new_string");
    const auto newBool = plistFunction<decltype(plist_new_bool)>("plist_new_bool");
    const auto newUint = plistFunction<decltype(plist_new_uint)>("plist_new_uint");
    const auto newReal = plistFunction<decltype(plist_new_real)>("plist_new_real");
    const auto newData = plistFunction<decltype(plist_new_data)>("plist_new_data");
    const auto newDate = plistFunction<decltype(plist_new_date)>("plist_new_date");
    const auto newUid = plistFunction<decltype(plist_new_uid)>("plist_new_uid");
    const auto setItem = plistFunction<decltype(plist_dict_set_item)>("plist_dict_set_item");
    const auto append = plistFunction<decltype(plist_array_append_item)>("plist_array_append_item");
    const auto toBin = plistFunction<decltype(plist_to_bin)>("plist_to_bin");
    const auto freeBin = plistFunction<decltype(plist_to_bin_free)>("plist_to_bin_free");
    const auto freeNode = plistFunction<decltype(plist_free)>("plist_free");
    // Stops the test before any null pointer is called if one of the names was not found.
    ASSERT_TRUE(newDict && newArray && newString && newBool && newUint && newReal && newData
                && newDate && newUid && setItem && append && toBin && freeBin && freeNode);

    // A node handed to setItem or append belongs to its container from then on. That is why
    // neither the inner nodes nor `list` and `inner` are freed one by one; freeing the root
    // releases the tree.
    plist_t root = newDict();
    setItem(root, "string", newString("Zürich ✓ 😀"));
    setItem(root, "ascii", newString("plain"));
    setItem(root, "yes", newBool(1));
    setItem(root, "no", newBool(0));
    setItem(root, "small", newUint(7));
    setItem(root, "large", newUint(quint64(1) << 40));
    setItem(root, "minus one", newUint(std::numeric_limits<quint64>::max()));
    setItem(root, "real", newReal(-2.5));
    setItem(root, "data", newData("\0\1\2", 3));
    setItem(root, "date", newDate(86400 + 3600, 500000)); // 2001-01-02T01:00:00.5Z
    setItem(root, "uid", newUid(12));
    plist_t list = newArray();
    append(list, newString("a"));
    plist_t inner = newDict();
    setItem(inner, "empty", newArray());
    append(list, inner);
    setItem(root, "list", list);
    char *binary = nullptr;
    uint32_t length = 0;
    toBin(root, &binary, &length);
    // This constructor copies the bytes, so the buffer can be released straight afterwards. It
    // goes back through libplist's own function because libplist allocated it.
    const QByteArray file(binary, qsizetype(length));
    freeBin(binary);
    freeNode(root);

    Error error;
    const QVariant value = PropertyList::readBinary(file, &error);
    // A UID has no type of its own in QVariant, so it is expected as a dictionary with the single
    // key CF$UID. The empty array inside a dictionary inside an array checks that references are
    // followed over several levels.
    const QVariantMap expected{
        {QStringLiteral("string"), QString::fromUtf8("Zürich ✓ 😀")},
        {QStringLiteral("ascii"), QStringLiteral("plain")},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("small"), qint64(7)},
        {QStringLiteral("large"), qint64(1) << 40},
        // libplist writes every integer in 8 bytes, where the format is two's complement.
        {QStringLiteral("minus one"), qint64(-1)},
        {QStringLiteral("real"), -2.5},
        {QStringLiteral("data"), QByteArray("\0\1\2", 3)},
        {QStringLiteral("date"), utc(2001, 1, 2, 1, 0, 0, 500)},
        {QStringLiteral("uid"), QVariantMap{{QStringLiteral("CF$UID"), qint64(12)}}},
        {QStringLiteral("list"),
         QVariantList{QStringLiteral("a"), QVariantMap{{QStringLiteral("empty"), QVariantList()}}}},
    };
    EXPECT_TRUE(sameValue(value, expected)) << error.description().toStdString();
}

TEST(PropertyListBinary, DecodesNumbersAndDatesExactly)
{
    // Integers of 1, 2 and 4 bytes are unsigned, so FF is 255, while 8 bytes are two's complement,
    // so eight FF bytes are -1. Values above INT64_MAX need the 16-byte form with a zero upper
    // half; with an upper half of all ones the number is negative, here -2. Dates count seconds
    // from the start of 2001, so -0.5 is half a second before midnight. In the UTF-16 row, 63
    // announces three units: one for é and two for the surrogate pair.
    const struct
    {
        const char *name;
        QByteArray object;
        QVariant expected;
    } cases[] = {
        {"1-byte integer is unsigned", bytes({0x10, 0xFF}), qint64(255)},
        {"4-byte integer is unsigned", bytes({0x12, 0xFF, 0xFF, 0xFF, 0xFF}), qint64(0xFFFFFFFF)},
        {"8-byte -1", char(0x13) + bigEndian(~quint64(0), 8), qint64(-1)},
        {"8-byte INT64_MIN", char(0x13) + bigEndian(quint64(1) << 63, 8),
         std::numeric_limits<qint64>::min()},
        {"16-byte UINT64_MAX", char(0x14) + bigEndian(0, 8) + bigEndian(~quint64(0), 8),
         std::numeric_limits<quint64>::max()},
        {"16-byte small", char(0x14) + bigEndian(0, 8) + bigEndian(5, 8), qint64(5)},
        {"16-byte negative", char(0x14) + bigEndian(~quint64(0), 8) + bigEndian(~quint64(1), 8),
         qint64(-2)},
        {"float", bytes({0x22, 0x3F, 0xC0, 0x00, 0x00}), 1.5},
        {"double", doubleBytes(0x23, 0.1), 0.1},
        {"date in 1890", doubleBytes(0x33, -3502828800.0), utc(1890, 1, 1)},
        {"date in 2500", doubleBytes(0x33, 15746918400.0), utc(2500, 1, 1)},
        {"date just before 2001", doubleBytes(0x33, -0.5), utc(2000, 12, 31, 23, 59, 59, 500)},
        {"UID", bytes({0x81, 0x01, 0x00}), QVariantMap{{QStringLiteral("CF$UID"), qint64(256)}}},
        {"UTF-16 string", bytes({0x63, 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00}),
         QString::fromUtf8("é😀")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        EXPECT_TRUE(sameValue(PropertyList::readBinary(scalarFile(c.object), &error), c.expected))
            << error.description().toStdString();
    }

    // A set reads as an array, a long string has its length in a following integer object.
    Bplist file;
    // C2 is a set of two references. 5F says that the length follows as an integer object: 10 is a
    // 1-byte integer, and 20 is its value, the number of characters after it.
    file.objects = {bytes({0xC2, 1, 2}), bytes({0x09}),
                    bytes({0x5F, 0x10, 20}) + QByteArray("twenty characters!!!")};
    EXPECT_TRUE(sameValue(PropertyList::readBinary(file.build()),
                          QVariantList{true, QStringLiteral("twenty characters!!!")}));
}

TEST(PropertyListBinary, MalformedInputIsAnErrorNeverACrash)
{
    // The file that the patches alter, 51 bytes long: the array at 8, the true at 10, the offset
    // table from 11 to 18 and the trailer from 19. Position 11 is therefore the offset of object
    // 0. Adding or resizing an object here would move that position.
    const QByteArray valid = Bplist{{bytes({0xA1, 1}), bytes({0x09})}}.build();
    // Overwrites bytes in place, so the length stays the same and only the patched field is wrong.
    // A negative position counts from the end: -26 is byte 25 of the 51, the offset size, and -25,
    // -24, -16 and -8 are the reference size, object count, top object and table position.
    const auto patched = [&](qsizetype at, QByteArray replacement) {
        QByteArray copy = valid;
        copy.replace(at < 0 ? copy.size() + at : at, replacement.size(), replacement);
        return copy;
    };
    // Object 0 holds object 1 and object 1 holds object 0. The next one refers to itself directly,
    // but only as its second entry, after a valid one.
    Bplist cycle{{bytes({0xA1, 1}), bytes({0xA1, 0})}};
    Bplist selfReference{{bytes({0xA2, 1, 0}), bytes({0x09})}};
    // The key is the integer 1. The two lines below have string keys with a NUL inside, one in
    // each string encoding, since the two are decoded differently.
    Bplist integerKey{{bytes({0xD1, 1, 2}), bytes({0x10, 1}), bytes({0x09})}};
    Bplist asciiKeyWithNul{{bytes({0xD1, 1, 2}), bytes({0x53, 'a', 0, 'b'}), bytes({0x09})}};
    Bplist utf16KeyWithNul{{bytes({0xD1, 1, 2}), bytes({0x62, 0, 'a', 0, 0}), bytes({0x09})}};
    // Refers to object 9 in a file whose only object is number 0.
    Bplist danglingReference{{bytes({0xA1, 9})}};
    // The length is eight FF bytes, the largest 64-bit pattern or -1 as a signed number. Adding it
    // to a position would wrap around, so a reader has to compare it with the bytes that remain.
    Bplist longerThanFile{{bytes({0x5F, 0x13}) + bigEndian(~quint64(0), 8)}};
    // Each array holds the next one twice: 40 levels are 2^40 values from a 200-byte file.
    Bplist doubling;
    // Level i refers twice to object i + 1, and the last level refers to object 40, the true added
    // after the loop. No object contains itself and the depth is far below the limit, so neither a
    // cycle check nor the depth check stops this; it takes a limit on the total number of values.
    for (quint64 i = 0; i < 40; ++i) {
        doubling.objects.push_back(doubling.container(0xA0, {i + 1, i + 1}));
    }
    doubling.objects.push_back(bytes({0x09}));
    // A chain of arrays deeper than the reader goes; libplist would recurse once per level.
    Bplist deep;
    // Object numbers go up to 5000 and do not fit in one byte. This must come before the loop, as
    // container() uses the size at once.
    deep.referenceSize = 2;
    for (quint64 i = 0; i < 5000; ++i) {
        deep.objects.push_back(deep.container(0xA0, {i + 1}));
    }
    deep.objects.push_back(bytes({0x09}));

    // Most rows damage one field of the valid file or hold one bad object. The table offset of
    // 2^64 - 5 is chosen because adding the table's 8 bytes wraps around to 3, which a careless
    // bounds check would accept. In "integer beyond 64 bits" the upper half is 1, so the number is
    // 2^64.
    const struct
    {
        const char *name;
        QByteArray input;
    } cases[] = {
        {"magic only", "bplist00"},
        {"other version", patched(6, "15")},
        {"truncated", valid.left(valid.size() - 1)},
        {"trailer cut", valid.left(20)},
        {"offset size 0", patched(-26, bytes({0}))},
        {"reference size 9", patched(-25, bytes({9}))},
        {"no objects", patched(-24, bigEndian(0, 8))},
        {"more objects than the table holds", patched(-24, bigEndian(1000, 8))},
        {"count that overflows", patched(-24, bigEndian(~quint64(0), 8))},
        {"top object out of range", patched(-16, bigEndian(2, 8))},
        {"table offset past the end", patched(-8, bigEndian(~quint64(0) - 4, 8))},
        {"object offset into the header", patched(11, bigEndian(2, 4))},
        {"object offset past the objects", patched(11, bigEndian(500, 4))},
        {"null object", scalarFile(bytes({0x00}))},
        {"fill object", scalarFile(bytes({0x0F}))},
        {"unknown object type", scalarFile(bytes({0x70}))},
        {"integer of 32 bytes", scalarFile(bytes({0x15}) + QByteArray(32, '\0'))},
        {"integer beyond 64 bits", scalarFile(char(0x14) + bigEndian(1, 8) + bigEndian(0, 8))},
        {"integer cut short", scalarFile(bytes({0x13, 0x01}))},
        {"real of 2 bytes", scalarFile(bytes({0x21, 0, 0}))},
        {"NaN date", scalarFile(doubleBytes(0x33, std::nan("")))},
        {"date beyond 9999", scalarFile(doubleBytes(0x33, 1e12))},
        {"length marker that is not an integer", scalarFile(bytes({0x5F, 0x22, 0, 0, 0, 0}))},
        {"string longer than the file", longerThanFile.build()},
        {"array contains itself", selfReference.build()},
        {"arrays contain each other", cycle.build()},
        {"dictionary key that is not a string", integerKey.build()},
        {"ASCII key with a NUL", asciiKeyWithNul.build()},
        {"UTF-16 key with a NUL", utf16KeyWithNul.build()},
        {"reference past the objects", danglingReference.build()},
        {"shared objects expand without bound", doubling.build()},
        {"nested too deep", deep.build()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        EXPECT_FALSE(PropertyList::read(c.input, &error).isValid());
        EXPECT_EQ(error.domain, ErrorDomain::Platform);
        // The same code as for broken XML, so a caller can treat damaged files alike whichever
        // format they were in.
        EXPECT_EQ(error.code, PropertyList::MalformedError);
        EXPECT_FALSE(error.message.isEmpty());
    }
}

TEST(PropertyListBinary, SharedObjectsWithinTheBudgetAreRead)
{
    // Writers share equal objects; a dictionary whose keys and values are all one string is
    // fine as long as the expansion stays small.
    Bplist file;
    // The dictionary's references are its keys 2 and 4, then its values 3 and 3, so it reads {"k":
    // "v", "w": "v"} with "v" shared. The array names that dictionary four times. Five objects
    // thus expand to four equal dictionaries, and repeated use of an object must not be mistaken
    // for a cycle.
    file.objects = {file.container(0xA0, {1, 1, 1, 1}), file.container(0xD0, {2, 4, 3, 3}),
                    bytes({0x51, 'k'}), bytes({0x51, 'v'}), bytes({0x51, 'w'})};
    const QVariantMap item{{QStringLiteral("k"), QStringLiteral("v")},
                           {QStringLiteral("w"), QStringLiteral("v")}};
    EXPECT_TRUE(
        sameValue(PropertyList::readBinary(file.build()), QVariantList{item, item, item, item}));
}

// ---------------------------------------------------------------------------------------------

class PropertyListFile : public testing::Test
{
protected:
    // Only joins the name to the folder; nothing is created or checked.
    QString path(const QString &name) const { return m_folder.filePath(name); }
    // Hidden entries are included so that a temporary file left behind under a dotted name would
    // be seen too.
    QStringList entries() const
    {
        return QDir(m_folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // GoogleTest makes a new fixture object for each test, so each starts with an empty folder of
    // its own. The folder and its contents are removed when the object is destroyed. The XXXXXX is
    // replaced with characters that make the name unique.
    QTemporaryDir m_folder{testsupport::processTemporaryFolder() + u"/plist-XXXXXX"};
};

TEST_F(PropertyListFile, WritesAtomicallyWithTheGivenMode)
{
    const QVariantMap value{{QStringLiteral("a"), qint64(1)}};
    const QString file = path(QStringLiteral("settings.plist"));
    Error error;
    // Without the file the rest has nothing to examine, hence ASSERT. Mode 0600 is given
    // explicitly, so the check below does not depend on a default.
    ASSERT_TRUE(PropertyList::writeFile(file, value, &error, 0600))
        << error.description().toStdString();
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    // st_mode also holds the kind of file; the mask keeps the permission bits together with the
    // set-id and sticky bits, so an extra one of those would fail the test as well.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // The target must be the only entry: a temporary file used for the atomic write has to be gone
    // by the time the call returns.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.plist")});

    PropertyList::Format format = PropertyList::Format::Binary;
    EXPECT_TRUE(sameValue(PropertyList::readFile(file, &error, &format), value));
    EXPECT_EQ(format, PropertyList::Format::Xml);

    // A replacement takes the new mode too.
    ASSERT_TRUE(PropertyList::writeDataAtomically(file, "x", &error, 0640));
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(PropertyListFile, AFailedWriteLeavesThePreviousFile)
{
    const QString file = path(QStringLiteral("settings.plist"));
    const QVariantMap before{{QStringLiteral("version"), qint64(1)}};
    ASSERT_TRUE(PropertyList::writeFile(file, before));
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Kept as bytes and not as a parsed value, so that even a rewrite with equal content but other
    // formatting would be noticed.
    const QByteArray originalBytes = original.readAll();

    // Tests run as root, so no folder is unwritable; a file size limit makes the write itself
    // fail halfway instead (EFBIG, with SIGXFSZ ignored).
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process, which would take the whole test program down. When it
    // is ignored, the write returns an error instead. The old handler is kept to be put back
    // afterwards.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Lowers the soft limit and leaves the hard one alone, so the process may raise it again. 4096
    // bytes are ample for the small file but far below the 100000 bytes of data, which grow to
    // over 133000 characters in base64.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    Error error;
    // The result is stored and checked later, because the limit applies to the whole process and
    // has to be lifted before anything else writes a file or an assertion leaves the test.
    const bool written = PropertyList::writeFile(
        file, QVariantMap{{QStringLiteral("big"), QByteArray(100000, 'x')}}, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error.code, PropertyList::FileError);
    // Opened again by its path. The `original` handle would go on showing the old content even if
    // another file had taken over the name.
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), originalBytes);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.plist")}) << "no temporary file left";

    // A value that cannot be written does not touch the file either.
    EXPECT_FALSE(PropertyList::writeFile(file, QVariant(QPoint()), &error));
    // The value is rejected with its own code, not FileError, so a caller can tell a bad value
    // from a disk problem. The read below shows that the file from the start is still in place.
    EXPECT_EQ(error.code, PropertyList::InvalidValueError);
    EXPECT_TRUE(sameValue(PropertyList::readFile(file), before));
}

TEST_F(PropertyListFile, ATargetThatIsAFolderIsNotReplaced)
{
    const QString target = path(QStringLiteral("folder.plist"));
    ASSERT_TRUE(QDir().mkdir(target));
    // Creates an empty file and closes it again as the temporary QFile goes away. It serves as a
    // marker: if the folder were removed and made anew, the file would be missing.
    ASSERT_TRUE(QFile(target + u"/inside").open(QIODevice::WriteOnly));
    Error error;
    EXPECT_FALSE(PropertyList::writeFile(target, QVariant(true), &error, 0600));
    EXPECT_EQ(error.domain, ErrorDomain::Platform);
    EXPECT_EQ(error.code, PropertyList::FileError);
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(QFileInfo::exists(target + u"/inside"));
    // Also shows that no temporary file stays beside the folder when the final step is refused.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("folder.plist")});

    // Reading a folder is refused with the same code as writing to one.
    EXPECT_FALSE(PropertyList::readFile(target, &error).isValid());
    EXPECT_EQ(error.code, PropertyList::FileError);
}

// A settings file is read and written only as the regular file it is. A pipe in its place is
// refused without being opened (opening one for reading waits for a writer for ever); a link is
// refused unless the caller follows links, and then a write goes where it leads, which is what
// package files must never do.
TEST_F(PropertyListFile, OnlyRegularFilesAreReadAndWritten)
{
    // The link's target lies in the same folder and has known content, so a write that slips
    // through the link shows up as a changed value.
    const QString outside = path(QStringLiteral("outside.plist"));
    const QVariantMap outsideValue{{QStringLiteral("isOpen"), false}};
    ASSERT_TRUE(PropertyList::writeFile(outside, outsideValue));
    const QVariantMap written{{QStringLiteral("isOpen"), true}};
    const struct
    {
        const char *name;
        // Returns void because the ASSERT macros need that. A failing ASSERT inside leaves only
        // this function, not the test around it.
        std::function<void(const QString &)> make;
        QString what;
    } cases[] = {
        {"a link to a property list",
         [&](const QString &p) { ASSERT_TRUE(QFile::link(outside, p)); },
         QStringLiteral("a symbolic link")},
        {"a link that leads nowhere",
         [&](const QString &p) { ASSERT_TRUE(QFile::link(path(QStringLiteral("none")), p)); },
         QStringLiteral("a symbolic link")},
        {"a pipe",
         [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         QStringLiteral("a pipe")},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkdir(p)); },
         QStringLiteral("a folder")},
    };
    // The order of the table decides the file names: the first link becomes case1.plist and the
    // pipe case3.plist. Both names are used again after the loop, so a new row belongs at the end.
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("case%1.plist").arg(++index));
        c.make(file);
        const QFileInfo before(file);
        Error error;
        EXPECT_FALSE(PropertyList::readFile(file, &error).isValid());
        EXPECT_EQ(error.code, PropertyList::FileError);
        EXPECT_TRUE(error.message.contains(u"is " + c.what + u", not a regular file"))
            << error.message.toStdString();
        EXPECT_FALSE(PropertyList::writeFile(file, written, &error));
        // A folder gives EISDIR, while a link or a pipe gives EPERM. The kind of item is also in
        // userInfo, so code can tell a link from a pipe without parsing the message.
        EXPECT_EQ(posixCodeOf(error), c.what == QStringLiteral("a folder") ? EISDIR : EPERM);
        EXPECT_EQ(error.userInfo.value(kKindOfItemKey).toString(), c.what);
        EXPECT_TRUE(error.message.contains(u"is " + c.what + u", not a regular file"))
            << error.message.toStdString();
        const QFileInfo after(file);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.isFile(), before.isFile());
        // For the first row this shows that the write did not go through the link. The next check
        // does the same for the dangling link, where a followed write would have created "none".
        EXPECT_TRUE(sameValue(PropertyList::readFile(outside), outsideValue));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("none"))));
    }
    // The test's own names end in .plist, so the second dot matches only names with something
    // added after it, such as a temporary file made from the target's name.
    EXPECT_TRUE(QStringList(entries()).filter(QStringLiteral(".plist.")).isEmpty())
        << "no temporary file left";

    // Following links, a pipe is still refused; a link is read, and written through.
    const QString fifo = path(QStringLiteral("case3.plist"));
    EXPECT_FALSE(
        PropertyList::readFile(fifo, nullptr, nullptr, PropertyList::Links::Follow).isValid());
    const QString link = path(QStringLiteral("case1.plist"));
    // The same link was refused inside the loop, where no Links argument was given; following has
    // to be asked for on each call.
    EXPECT_TRUE(sameValue(
        PropertyList::readFile(link, nullptr, nullptr, PropertyList::Links::Follow), outsideValue));
    ASSERT_TRUE(PropertyList::writeFile(link, written, nullptr, 0, PropertyList::Links::Follow));
    // The replacement must happen at the link's destination. Replacing at the given path would
    // turn the link into a regular file and leave outside.plist with its old value.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(sameValue(PropertyList::readFile(outside), written));
}

TEST_F(PropertyListFile, ReadFileReportsMissingAndDamagedFiles)
{
    Error error;
    // A missing file is a FileError like any other failure to get at the bytes; MalformedError
    // below is kept for content that was read but makes no sense.
    EXPECT_FALSE(PropertyList::readFile(path(QStringLiteral("missing.plist")), &error).isValid());
    EXPECT_EQ(error.code, PropertyList::FileError);

    const QString damaged = path(QStringLiteral("damaged.plist"));
    // Uses writeDataAtomically because writeFile takes only values and always produces a complete
    // document. The dictionary here is left open after its key.
    ASSERT_TRUE(PropertyList::writeDataAtomically(damaged, document("<dict><key>a</key>")));
    EXPECT_FALSE(PropertyList::readFile(damaged, &error).isValid());
    EXPECT_EQ(error.code, PropertyList::MalformedError);
    // The parser sees only bytes and cannot know the file, so readFile has to put the path into
    // the message for the user to find the damaged file.
    EXPECT_TRUE(error.message.contains(damaged)) << error.message.toStdString();
}

} // namespace
