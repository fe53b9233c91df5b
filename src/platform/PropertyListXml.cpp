// The XML codec of PropertyList: the reading and the writing of XML property lists.

#include "platform/PropertyList.h"

#include "platform/PropertyListCodecs.h"

#include "platform/Log.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTime>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform::PropertyList {

namespace {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Scalars in their XML form

QString realText(double value)
{
    // These spellings are among those parseReal accepts, so NaN and the infinities survive a round
    // trip.
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    }
    if (value == 0) {
        // The shortest form of -0.0 is "0"; keep the sign so that it reads back the same.
        return std::signbit(value) ? QStringLiteral("-0") : QStringLiteral("0");
    }
    // Gives the fewest digits that still read back as the same double: 0.1 is written as "0.1",
    // with no trailing noise and no loss.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Converts to UTC first, since the text ends in "Z", and writes whole seconds only. The caller has
// to check the range beforehand, because parseDate takes exactly four digits of year.
QString dateText(const QDateTime &value)
{
    const QDateTime utc = value.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // ISO 8601 counts 1 BC as year 0, Qt as year -1.
    const int year = date.year() > 0 ? date.year() : date.year() + 1;
    // The sign is set apart from the padding, so that the digits alone fill four places: 44 BC is
    // -44 in Qt, -43 here, and is written as "-0043"; 1 BC is written as "0000".
    const QString yearText = year < 0 ? u'-' + QString::number(-year).rightJustified(4, u'0')
                                      : QString::number(year).rightJustified(4, u'0');
    const auto two = [](int number) { return QString::number(number).rightJustified(2, u'0'); };
    return yearText + u'-' + two(date.month()) + u'-' + two(date.day()) + u'T' + two(time.hour())
        + u':' + two(time.minute()) + u':' + two(time.second()) + u'Z';
}

// ASCII text of `text` without the XML white space around it; false when it holds anything else.
bool asciiTrimmed(const QString &text, QByteArray *ascii)
{
    // trimmed() removes whatever Qt counts as a space, so a no-break space at either end goes too,
    // while one between other characters fails the test below.
    const QString trimmed = text.trimmed();
    for (const QChar c : trimmed) {
        if (c.unicode() > 0x7F) {
            return false;
        }
    }
    *ascii = trimmed.toLatin1();
    // White space alone succeeds with an empty result, so callers must test isEmpty() before they
    // look at the first byte.
    return true;
}

// Takes an optional sign and then decimal digits, or hexadecimal ones after "0x". As in the other
// parse functions here, an invalid QVariant means that the text was refused; readValue turns it
// into a message.
QVariant parseInteger(const QString &text)
{
    QByteArray ascii;
    if (!asciiTrimmed(text, &ascii) || ascii.isEmpty()) {
        return {};
    }
    const char *begin = ascii.constData();
    const char *end = begin + ascii.size();
    bool negative = false;
    // The sign is taken off by hand, as from_chars accepts no "+" at all and no "-" for an
    // unsigned type. That also refuses a second sign, as in "--5".
    if (*begin == '-' || *begin == '+') {
        negative = *begin == '-';
        ++begin;
    }
    int base = 10;
    // from_chars does not skip a "0x" itself. At least one character must follow the prefix: a
    // bare "0x" stays decimal, where parsing stops at the "x" and the test of ptr refuses it.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    quint64 magnitude = 0;
    const auto result = std::from_chars(begin, end, magnitude, base);
    // from_chars stops at the first character it cannot use, so "12abc" yields 12 with ptr short
    // of the end. A number above 2^64-1 and a lone sign are reported through ec.
    if (result.ec != std::errc() || result.ptr != end || begin == end) {
        return {};
    }
    constexpr quint64 Int64Limit = quint64(std::numeric_limits<qint64>::max());
    if (negative) {
        // The negative range reaches one further than the positive: -9223372036854775808 is
        // accepted and -9223372036854775809 is not.
        if (magnitude > Int64Limit + 1) {
            return {};
        }
        // A magnitude of 2^63 does not fit in a qint64 before the minus is applied, so the minimum
        // is returned directly.
        return QVariant(magnitude == Int64Limit + 1 ? std::numeric_limits<qint64>::min()
                                                    : -qint64(magnitude));
    }
    // The unsigned type is used only for what qint64 cannot hold: 9223372036854775807 gives a
    // qint64, 9223372036854775808 a quint64.
    if (magnitude > Int64Limit) {
        return QVariant(magnitude);
    }
    return QVariant(qint64(magnitude));
}

QVariant parseReal(const QString &text)
{
    QByteArray ascii;
    if (!asciiTrimmed(text, &ascii) || ascii.isEmpty()) {
        return {};
    }
    // The special values are matched in any letter case and before the numeric parse, whose final
    // test refuses every NaN and infinity.
    const QByteArray lower = ascii.toLower();
    if (lower == "nan") {
        return QVariant(std::numeric_limits<double>::quiet_NaN());
    }
    if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity") {
        return QVariant(std::numeric_limits<double>::infinity());
    }
    if (lower == "-inf" || lower == "-infinity") {
        return QVariant(-std::numeric_limits<double>::infinity());
    }
    const char *begin = ascii.constData();
    const char *end = begin + ascii.size();
    if (*begin == '+') {
        ++begin;
    }
    // from_chars, unlike strtod, ignores the locale that QCoreApplication sets from the
    // environment (a comma as decimal point in de_DE).
    double value = 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // Refuses trailing characters ("1.5x"), numbers outside the range of double ("1e999", through
    // ec) and other special forms that from_chars knows, such as "nan(1)".
    if (result.ec != std::errc() || result.ptr != end || std::isnan(value) || std::isinf(value)) {
        return {};
    }
    return QVariant(value);
}

// Reads exactly `count` ASCII digits, with no sign or white space. `value` is set only on success,
// and the caller moves its own position forward. Fields here have at most four digits, so the int
// cannot overflow.
bool readDigits(QStringView text, qsizetype at, int count, int *value)
{
    if (at + count > text.size()) {
        return false;
    }
    int number = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        number = number * 10 + (c - u'0');
    }
    *value = number;
    return true;
}

// "YYYY-MM-DDTHH:MM:SS[.fraction]Z" in UTC; the year may have a "-" and counts as in ISO 8601
// (year 0 is 1 BC). The fraction is kept to the millisecond, QDateTime's resolution.
QVariant parseDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A view into `trimmed`, which therefore has to stay alive and unchanged while the fields are
    // read.
    QStringView s(trimmed);
    qsizetype at = 0;
    bool negativeYear = false;
    if (!s.isEmpty() && s[0] == u'-') {
        negativeYear = true;
        at = 1;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Steps over `c` if it comes next and otherwise leaves the position alone, which lets the same
    // function test for the optional fraction.
    const auto expect = [&](char16_t c) {
        if (at < s.size() && s[at] == c) {
            ++at;
            return true;
        }
        return false;
    };
    // Each field: its digits, then the character that ends it.
    const struct
    {
        int digits;
        int *value;
        char16_t end;
    } fields[] = {{4, &year, u'-'}, {2, &month, u'-'},  {2, &day, u'T'},
                  {2, &hour, u':'}, {2, &minute, u':'}, {2, &second, u'\0'}};
    for (const auto &field : fields) {
        if (!readDigits(s, at, field.digits, field.value)) {
            return {};
        }
        at += field.digits;
        // The seconds carry u'\0' as their end, meaning that nothing fixed follows: either "." or
        // "Z" may come next, and the code after the loop decides.
        if (field.end != u'\0' && !expect(field.end)) {
            return {};
        }
    }
    int milliseconds = 0;
    if (expect(u'.')) {
        const qsizetype first = at;
        int scale = 100;
        // Each digit weighs a tenth of the one before. From the fourth on the scale is 0, so
        // further digits are read but add nothing: ".1239" gives 100 + 20 + 3 = 123, cut and not
        // rounded.
        while (at < s.size() && s[at] >= u'0' && s[at] <= u'9') {
            milliseconds += (s[at].unicode() - u'0') * scale;
            scale /= 10;
            ++at;
        }
        // A point must be followed by at least one digit, so "12:00:00.Z" is refused.
        if (at == first) {
            return {};
        }
    }
    if (!expect(u'Z') || at != s.size()) {
        return {};
    }
    // Reverses the shift of dateText: ISO 0000 becomes Qt's -1 and ISO -0043 becomes -44.
    const int isoYear = negativeYear ? -year : year;
    const int qtYear = isoYear <= 0 ? isoYear - 1 : isoYear;
    // Only the lower end needs a test, as four digits cannot exceed 9999. ISO -9998 becomes -9999
    // and passes; ISO -9999 becomes -10000 and is refused.
    if (qtYear < MinimumYear) {
        return {};
    }
    const QDate date(qtYear, month, day);
    const QTime time(hour, minute, second, milliseconds);
    // The digits alone do not make a date: a 30th of February or an hour of 24 is caught here.
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    return QVariant(QDateTime(date, time, Qt::UTC));
}

// Base64 in a property list is often broken into indented lines, but the decoder is told to abort
// on any character outside its alphabet, so white space is removed first. Empty text gives an
// empty QByteArray, which is still a valid QVariant.
QVariant parseData(const QString &text)
{
    QByteArray base64;
    base64.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r') {
            continue;
        }
        // Must come before the cast to char, which keeps only the low byte: U+0141 would otherwise
        // pass as "A" (0x41).
        if (u > 0x7F) {
            return {};
        }
        base64.append(char(u));
    }
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
        return {};
    }
    return QVariant(decoded.decoded);
}

// ---------------------------------------------------------------------------------------------
// XML reading

class XmlReader
{
public:
    // The stream reader only moves forward, so one XmlReader reads one document once.
    explicit XmlReader(const QByteArray &data) : m_xml(data) { }

    QVariant read(Error *error);

private:
    // After Start, m_xml.name() is the element just opened. After Failed, the reason is already in
    // m_failure and the caller only has to return.
    enum class Tag { Start, End, Failed };

    Tag nextTag();
    bool readText(QStringView element, QString *text);
    bool checkText(const QString &text);
    QVariant readValue(int depth);
    QVariant readDictionary(int depth);
    QVariant readArray(int depth);
    QVariant fail(const QString &message);

    QXmlStreamReader m_xml;
    QString m_failure;
    // Counts repeats, not distinct keys: a key that appears three times in a dictionary adds two.
    qint64 m_duplicateKeys = 0;
    QString m_firstDuplicateKey;
};

// Keeps the first message, with the position reached at that moment, so callers further up may
// call it again without hiding the cause. The returned invalid QVariant is the mark of failure
// throughout this class. The message is inserted last, so a "%1" that it quotes from the document
// is not taken for a placeholder.
QVariant XmlReader::fail(const QString &message)
{
    if (m_failure.isEmpty()) {
        m_failure = QStringLiteral("line %1, column %2: %3")
                        .arg(m_xml.lineNumber())
                        .arg(m_xml.columnNumber())
                        .arg(message);
    }
    return {};
}

// Moves to the next start or end tag, passing over what may stand between elements. It is for
// places where no text is allowed; the content of scalars and keys goes through readText instead.
XmlReader::Tag XmlReader::nextTag()
{
    for (;;) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement:
            return Tag::Start;
        case QXmlStreamReader::EndElement:
            return Tag::End;
        case QXmlStreamReader::Characters:
            if (m_xml.isWhitespace()) {
                continue;
            }
            fail(QStringLiteral("text where an element was expected"));
            return Tag::Failed;
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            continue;
        // Predefined entities such as &amp; arrive as ordinary characters; only a reference the
        // reader could not resolve gets here.
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("the entity \"%1\" is not declared").arg(m_xml.name()));
            return Tag::Failed;
        case QXmlStreamReader::EndDocument:
            fail(QStringLiteral("the document ends early"));
            return Tag::Failed;
        case QXmlStreamReader::NoToken:
        case QXmlStreamReader::Invalid:
            break;
        }
        fail(m_xml.errorString());
        return Tag::Failed;
    }
}

// The character content of the current element up to its end tag; no child elements.
// `element` names it in messages.
bool XmlReader::readText(QStringView element, QString *text)
{
    for (;;) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::Characters:
            // Appended, because the content can arrive in several pieces: "a<!-- x -->b" gives "a"
            // and then "b". An element without content leaves `text` null, which readValue allows
            // for.
            text->append(m_xml.text());
            continue;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            continue;
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::StartElement:
            fail(QStringLiteral("<%1> inside <%2>").arg(m_xml.name(), element));
            return false;
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("the entity \"%1\" is not declared").arg(m_xml.name()));
            return false;
        // Reached on a parse error or when the document ends inside the element.
        default:
            fail(m_xml.hasError() ? m_xml.errorString()
                                  : QStringLiteral("<%1> is not closed").arg(element));
            return false;
        }
    }
}

// The stream reader checks characters in UTF-8 and UTF-16 documents, but lets control characters
// and unpaired surrogates through from others (a document may declare UTF-7). We refuse them as
// the writer does, so that whatever we read can be written back.
bool XmlReader::checkText(const QString &text)
{
    QString why;
    if (isXmlText(text, &why)) {
        return true;
    }
    fail(why);
    return false;
}

// Expects the reader on the start tag of a value and, on success, leaves it on the matching end
// tag; readDictionary and readArray depend on this to recognise their own end. `depth` is the
// number of containers around the value.
QVariant XmlReader::readValue(int depth)
{
    enum class Scalar { String, Integer, Real, True, False, Date, Data };
    static constexpr struct
    {
        QStringView name;
        Scalar kind;
    } scalars[]
        = {{u"string", Scalar::String}, {u"integer", Scalar::Integer}, {u"real", Scalar::Real},
           {u"true", Scalar::True},     {u"false", Scalar::False},     {u"date", Scalar::Date},
           {u"data", Scalar::Data}};

    const QStringView name = m_xml.name();
    if (name == u"dict") {
        return readDictionary(depth);
    }
    if (name == u"array") {
        return readArray(depth);
    }
    const auto scalar = std::find_if(std::begin(scalars), std::end(scalars),
                                     [name](const auto &entry) { return entry.name == name; });
    if (scalar == std::end(scalars)) {
        return fail(QStringLiteral("<%1> is not a property-list element").arg(name));
    }
    // `name` points into the reader's buffer, which the next token replaces.
    const QStringView element = scalar->name;
    QString text;
    if (!readText(element, &text)) {
        return {};
    }
    QVariant value;
    switch (scalar->kind) {
    case Scalar::String:
        if (!checkText(text)) {
            return {};
        }
        // An empty <string/> is an empty string, not a missing one.
        return text.isNull() ? QVariant(emptyString()) : QVariant(text);
    case Scalar::Integer:
        value = parseInteger(text);
        break;
    case Scalar::Real:
        value = parseReal(text);
        break;
    case Scalar::True:
    case Scalar::False:
        // White space is tolerated, so "<true> </true>" is read like "<true/>".
        if (!text.trimmed().isEmpty()) {
            return fail(QStringLiteral("<%1> has content").arg(element));
        }
        return QVariant(scalar->kind == Scalar::True);
    case Scalar::Date:
        value = parseDate(text);
        break;
    case Scalar::Data:
        value = parseData(text);
        break;
    }
    // Strings and booleans have returned by now, so an invalid value means that one of the parse
    // functions refused the text. Both arguments go into one arg() call, so a "%2" within the
    // quoted text is not replaced by the element name.
    if (!value.isValid()) {
        return fail(QStringLiteral("\"%1\" is not a valid <%2>").arg(text.left(64), element));
    }
    return value;
}

QVariant XmlReader::readDictionary(int depth)
{
    // Bounds the recursion through readValue. Depth 0 is the outermost container, so exactly
    // MaximumDepth nested containers pass, and a scalar inside the innermost one still does.
    if (depth >= MaximumDepth) {
        return fail(depthMessage());
    }
    QVariantMap map;
    for (;;) {
        const Tag tag = nextTag();
        // readText and readValue consume the end tags of the key and the value, so an end tag seen
        // here closes the dictionary itself.
        if (tag == Tag::End) {
            return map;
        }
        if (tag == Tag::Failed) {
            return {};
        }
        if (m_xml.name() != u"key") {
            return fail(QStringLiteral("<%1> where a <key> was expected").arg(m_xml.name()));
        }
        QString key;
        if (!readText(u"key", &key) || !checkText(key)) {
            return {};
        }
        const Tag valueTag = nextTag();
        // The dictionary was closed straight after a key.
        if (valueTag == Tag::End) {
            return fail(QStringLiteral("the key \"%1\" has no value").arg(key.left(64)));
        }
        if (valueTag == Tag::Failed) {
            return {};
        }
        QVariant value = readValue(depth + 1);
        if (!value.isValid()) {
            return {};
        }
        // Files we wrote hold their keys sorted, so the hint at the end makes most insertions
        // constant time; a key already there is replaced, which the size shows.
        const qsizetype before = map.size();
        map.insert(map.cend(), key, value);
        // The increment runs only when the size did not change, so it counts just the repeats, and
        // its old value of 0 marks the first of them.
        if (map.size() == before && m_duplicateKeys++ == 0) {
            m_firstDuplicateKey = key;
        }
    }
}

// Works like readDictionary without the keys. One refused item fails the whole array, while an
// empty array gives an empty list, which is a valid result.
QVariant XmlReader::readArray(int depth)
{
    if (depth >= MaximumDepth) {
        return fail(depthMessage());
    }
    QVariantList list;
    for (;;) {
        const Tag tag = nextTag();
        if (tag == Tag::End) {
            return list;
        }
        if (tag == Tag::Failed) {
            return {};
        }
        QVariant value = readValue(depth + 1);
        if (!value.isValid()) {
            return {};
        }
        list.append(value);
    }
}

// Expects <plist>, one value, </plist> and then nothing of substance. `value` stays invalid, or is
// made so again, at each departure from that, so the single test near the end covers every
// failure.
QVariant XmlReader::read(Error *error)
{
    QVariant value;
    if (nextTag() == Tag::Start) {
        if (m_xml.name() != u"plist") {
            fail(QStringLiteral("the root element is <%1>, not <plist>").arg(m_xml.name()));
        } else {
            const Tag tag = nextTag();
            if (tag == Tag::End) {
                fail(QStringLiteral("<plist> holds no value"));
            } else if (tag == Tag::Start) {
                value = readValue(0);
                // A start tag here is a second value. If nextTag failed for its own reason, that
                // message stands, as fail() keeps the first.
                if (value.isValid() && nextTag() != Tag::End) {
                    value = fail(QStringLiteral("<plist> holds more than one value"));
                }
            }
        }
    }
    // Only white space, comments and processing instructions may follow </plist>; the stream
    // reader reports anything else as an error.
    while (value.isValid() && !m_xml.atEnd()) {
        // The rest has to be read to the end, because the stream reader finds errors only as it
        // reaches them.
        const auto token = m_xml.readNext();
        if (m_xml.hasError()) {
            value = fail(QStringLiteral("content after </plist>: %1").arg(m_xml.errorString()));
        } else if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace()) {
            value = fail(QStringLiteral("text after </plist>"));
        }
    }
    if (!value.isValid()) {
        setError(
            error,
            makeError(MalformedError,
                      QStringLiteral("The property list could not be read (%1).").arg(m_failure)));
        return {};
    }
    // Reported once for the whole document, after it has been accepted, so a file with many
    // repeated keys gives a single warning.
    if (m_duplicateKeys > 0) {
        QLM_WARNING(
            QStringLiteral("A property list holds %1 duplicate key(s), the first \"%2\"; the last "
                           "value of each was kept.")
                .arg(m_duplicateKeys)
                .arg(m_firstDuplicateKey.left(64)));
    }
    return value;
}

// ---------------------------------------------------------------------------------------------
// XML writing

class XmlWriter
{
public:
    explicit XmlWriter(QByteArray *output) : m_xml(output)
    {
        // The line breaks and tabs this adds between elements are skipped by nextTag on reading.
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(-1); // one tab per level
    }

    bool writeDocument(const QVariant &value);
    // Meaningful only after writeDocument has returned false.
    QString failure() const { return m_failure; }

private:
    bool writeValue(const QVariant &value, int depth);
    bool writeText(const QString &element, const QString &text);

    QXmlStreamWriter m_xml;
    QString m_failure;
};

bool XmlWriter::writeDocument(const QVariant &value)
{
    m_xml.writeStartDocument();
    m_xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                  "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    m_xml.writeStartElement(QStringLiteral("plist"));
    m_xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // Part of the document is already in the output when this fails, with elements left open, so
    // writeXml discards the buffer.
    if (!writeValue(value, 0)) {
        return false;
    }
    m_xml.writeEndElement();
    m_xml.writeEndDocument();
    // The stream writer remembers an error, so one test at the end covers all the writes before
    // it.
    if (m_xml.hasError()) {
        m_failure = QStringLiteral("the XML writer failed");
        return false;
    }
    return true;
}

// XML parsers turn a carriage return in text into a line feed, so each one is written as a
// character reference to read back as it was.
bool XmlWriter::writeText(const QString &element, const QString &text)
{
    // Serves keys and strings alike; on refusal the reason goes straight into m_failure.
    if (!isXmlText(text, &m_failure)) {
        return false;
    }
    if (text.isEmpty()) {
        m_xml.writeEmptyElement(element);
        return true;
    }
    if (!text.contains(u'\r')) {
        m_xml.writeTextElement(element, text);
        return true;
    }
    m_xml.writeStartElement(element);
    // One reference goes between each two parts: "a\rb" is written as "a&#13;b", and "\r" alone
    // gives two empty parts with one reference between them.
    const QStringList parts = text.split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            m_xml.writeEntityReference(QStringLiteral("#13"));
        }
        if (!parts[i].isEmpty()) {
            m_xml.writeCharacters(parts[i]);
        }
    }
    m_xml.writeEndElement();
    return true;
}

// Writes one value and, for a container, everything in it. The first false ends the whole
// document, so open elements are not closed on the way out.
bool XmlWriter::writeValue(const QVariant &value, int depth)
{
    const Kind kind = kindOf(value);
    switch (kind) {
    case Kind::Unsupported:
        m_failure = QStringLiteral("%1 is not a property-list type").arg(typeName(value));
        return false;
    case Kind::Bool:
        m_xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case Kind::Integer:
        m_xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        return true;
    // Shares <integer> with the signed kind, so the type may change on reading: a quint64 of 5
    // comes back as a qint64, since parseInteger chooses by size.
    case Kind::Unsigned:
        m_xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toULongLong()));
        return true;
    case Kind::Real:
        m_xml.writeTextElement(QStringLiteral("real"), realText(value.toDouble()));
        return true;
    case Kind::String:
        return writeText(QStringLiteral("string"), value.toString());
    case Kind::Data: {
        const QByteArray data = value.toByteArray();
        if (data.isEmpty()) {
            m_xml.writeEmptyElement(QStringLiteral("data"));
        } else {
            m_xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(data.toBase64()));
        }
        return true;
    }
    case Kind::Date: {
        const QDateTime date = value.toDateTime();
        // Has to come before dateText, which does not check the range itself.
        if (!isDateInRange(date)) {
            m_failure = dateRangeMessage();
            return false;
        }
        m_xml.writeTextElement(QStringLiteral("date"), dateText(date));
        return true;
    }
    case Kind::Array:
    case Kind::StringList:
    case Kind::Dictionary:
        break;
    }
    // Tested only after the scalars have returned, so the limit falls on containers alone and
    // matches that of readDictionary and readArray.
    if (depth >= MaximumDepth) {
        m_failure = depthMessage();
        return false;
    }
    if (kind == Kind::Dictionary) {
        const QVariantMap map = value.toMap();
        if (map.isEmpty()) {
            m_xml.writeEmptyElement(QStringLiteral("dict"));
            return true;
        }
        m_xml.writeStartElement(QStringLiteral("dict"));
        // QVariantMap iterates in key order, so the order of the keys in the output does not
        // depend on how the map was filled.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!writeText(QStringLiteral("key"), it.key()) || !writeValue(it.value(), depth + 1)) {
                return false;
            }
        }
        m_xml.writeEndElement();
        return true;
    }
    // For a string list, toList() gives one QVariant per string, so both kinds of list share the
    // loop below.
    const QVariantList list = value.toList();
    if (list.isEmpty()) {
        m_xml.writeEmptyElement(QStringLiteral("array"));
        return true;
    }
    m_xml.writeStartElement(QStringLiteral("array"));
    for (const QVariant &item : list) {
        if (!writeValue(item, depth + 1)) {
            return false;
        }
    }
    m_xml.writeEndElement();
    return true;
}

} // namespace

// An invalid QVariant means failure, with the reason passed to setError; an empty string, list or
// dictionary is a valid result.
QVariant readXml(const QByteArray &data, Error *error)
{
    return XmlReader(data).read(error);
}

QByteArray writeXml(const QVariant &value, Error *error)
{
    // Declared before the writer, which holds its address, so that it is destroyed after it. An
    // empty array returned from here means failure, as a written document holds at least its
    // declaration and root element.
    QByteArray output;
    XmlWriter writer(&output);
    if (!writer.writeDocument(value)) {
        setError(error,
                 makeError(InvalidValueError,
                           QStringLiteral("The value cannot be written as a property list: %1.")
                               .arg(writer.failure())));
        return {};
    }
    return output;
}

} // namespace platform::PropertyList
