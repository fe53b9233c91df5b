#include "platform/PropertyList.h"

#include "platform/BoundedRead.h"
#include "platform/Log.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTime>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace platform::PropertyList {

namespace {

// Dates, in Qt's numbering of years (no year 0: year -1 is 1 BC), that we read and write.
constexpr int MinimumYear = -9999;
constexpr int MaximumYear = 9999;

// Seconds from 1970-01-01 to 2001-01-01, the epoch of binary property-list dates.
constexpr qint64 BinaryEpochSeconds = 978307200;

Error makeError(ErrorCode code, const QString &message)
{
    return Error{ErrorDomain::Platform, code, message, {}};
}

QString emptyString()
{
    return QStringLiteral(""); // not null: an empty <string/> is a string
}

QString depthMessage()
{
    return QStringLiteral("arrays and dictionaries are nested deeper than %1").arg(MaximumDepth);
}

QString dateRangeMessage()
{
    return QStringLiteral("the date is invalid or outside the years %1 to %2")
        .arg(MinimumYear)
        .arg(MaximumYear);
}

bool isDateInRange(const QDateTime &date)
{
    if (!date.isValid()) {
        return false;
    }
    const int year = date.toUTC().date().year();
    return year >= MinimumYear && year <= MaximumYear;
}

// The characters of XML 1.0 ("Char" of its grammar). The others cannot appear in a document even
// as character references, so a string holding one cannot be written.
bool isXmlText(QStringView text, QString *why)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0xD800) {
            continue;
        }
        if (c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0xE000 && c <= 0xFFFD)) {
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (why) {
            *why = QStringLiteral("the string holds U+%1, which XML cannot carry")
                       .arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'));
        }
        return false;
    }
    return true;
}

enum class Kind {
    Unsupported,
    Bool,
    Integer,
    Unsigned,
    Real,
    String,
    Data,
    Date,
    Array,
    StringList,
    Dictionary
};

Kind kindOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Kind::Integer;
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Kind::Unsigned;
    case QMetaType::Float:
    case QMetaType::Double:
        return Kind::Real;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QByteArray:
        return Kind::Data;
    case QMetaType::QDateTime:
        return Kind::Date;
    case QMetaType::QVariantList:
        return Kind::Array;
    case QMetaType::QStringList:
        return Kind::StringList;
    case QMetaType::QVariantMap:
        return Kind::Dictionary;
    default:
        return Kind::Unsupported;
    }
}

QString typeName(const QVariant &value)
{
    return value.isValid() ? QString::fromLatin1(value.metaType().name())
                           : QStringLiteral("an invalid value");
}

// Checks what writeXml would refuse, without writing; `why` receives the reason.
bool validate(const QVariant &value, int depth, QString *why)
{
    switch (kindOf(value)) {
    case Kind::Unsupported:
        *why = QStringLiteral("%1 is not a property-list type").arg(typeName(value));
        return false;
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Unsigned:
    case Kind::Real:
    case Kind::Data:
        return true;
    case Kind::String:
        return isXmlText(value.toString(), why);
    case Kind::Date:
        if (!isDateInRange(value.toDateTime())) {
            *why = dateRangeMessage();
            return false;
        }
        return true;
    case Kind::Array:
    case Kind::StringList:
    case Kind::Dictionary:
        break;
    }
    if (depth >= MaximumDepth) {
        *why = depthMessage();
        return false;
    }
    if (kindOf(value) == Kind::StringList) {
        const QStringList list = value.toStringList();
        return std::all_of(list.begin(), list.end(),
                           [why](const QString &item) { return isXmlText(item, why); });
    }
    if (kindOf(value) == Kind::Array) {
        const QVariantList list = value.toList();
        return std::all_of(list.begin(), list.end(), [depth, why](const QVariant &item) {
            return validate(item, depth + 1, why);
        });
    }
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!isXmlText(it.key(), why) || !validate(it.value(), depth + 1, why)) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Scalars in their XML form

QString realText(double value)
{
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
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString dateText(const QDateTime &value)
{
    const QDateTime utc = value.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // ISO 8601 counts 1 BC as year 0, Qt as year -1.
    const int year = date.year() > 0 ? date.year() : date.year() + 1;
    const QString yearText = year < 0 ? u'-' + QString::number(-year).rightJustified(4, u'0')
                                      : QString::number(year).rightJustified(4, u'0');
    const auto two = [](int number) { return QString::number(number).rightJustified(2, u'0'); };
    return yearText + u'-' + two(date.month()) + u'-' + two(date.day()) + u'T' + two(time.hour())
        + u':' + two(time.minute()) + u':' + two(time.second()) + u'Z';
}

// ASCII text of `text` without the XML white space around it; false when it holds anything else.
bool asciiTrimmed(const QString &text, QByteArray *ascii)
{
    const QString trimmed = text.trimmed();
    for (const QChar c : trimmed) {
        if (c.unicode() > 0x7F) {
            return false;
        }
    }
    *ascii = trimmed.toLatin1();
    return true;
}

QVariant parseInteger(const QString &text)
{
    QByteArray ascii;
    if (!asciiTrimmed(text, &ascii) || ascii.isEmpty()) {
        return {};
    }
    const char *begin = ascii.constData();
    const char *end = begin + ascii.size();
    bool negative = false;
    if (*begin == '-' || *begin == '+') {
        negative = *begin == '-';
        ++begin;
    }
    int base = 10;
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    quint64 magnitude = 0;
    const auto result = std::from_chars(begin, end, magnitude, base);
    if (result.ec != std::errc() || result.ptr != end || begin == end) {
        return {};
    }
    constexpr quint64 Int64Limit = quint64(std::numeric_limits<qint64>::max());
    if (negative) {
        if (magnitude > Int64Limit + 1) {
            return {};
        }
        return QVariant(magnitude == Int64Limit + 1 ? std::numeric_limits<qint64>::min()
                                                    : -qint64(magnitude));
    }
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
    if (result.ec != std::errc() || result.ptr != end || std::isnan(value) || std::isinf(value)) {
        return {};
    }
    return QVariant(value);
}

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
    QStringView s(trimmed);
    qsizetype at = 0;
    bool negativeYear = false;
    if (!s.isEmpty() && s[0] == u'-') {
        negativeYear = true;
        at = 1;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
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
        if (field.end != u'\0' && !expect(field.end)) {
            return {};
        }
    }
    int milliseconds = 0;
    if (expect(u'.')) {
        const qsizetype first = at;
        int scale = 100;
        while (at < s.size() && s[at] >= u'0' && s[at] <= u'9') {
            milliseconds += (s[at].unicode() - u'0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first) {
            return {};
        }
    }
    if (!expect(u'Z') || at != s.size()) {
        return {};
    }
    const int isoYear = negativeYear ? -year : year;
    const int qtYear = isoYear <= 0 ? isoYear - 1 : isoYear;
    if (qtYear < MinimumYear) {
        return {};
    }
    const QDate date(qtYear, month, day);
    const QTime time(hour, minute, second, milliseconds);
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    return QVariant(QDateTime(date, time, Qt::UTC));
}

QVariant parseData(const QString &text)
{
    QByteArray base64;
    base64.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r') {
            continue;
        }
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
    explicit XmlReader(const QByteArray &data) : m_xml(data) { }

    QVariant read(Error *error);

private:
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
    qint64 m_duplicateKeys = 0;
    QString m_firstDuplicateKey;
};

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
    if (!value.isValid()) {
        return fail(QStringLiteral("\"%1\" is not a valid <%2>").arg(text.left(64), element));
    }
    return value;
}

QVariant XmlReader::readDictionary(int depth)
{
    if (depth >= MaximumDepth) {
        return fail(depthMessage());
    }
    QVariantMap map;
    for (;;) {
        const Tag tag = nextTag();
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
        if (map.size() == before && m_duplicateKeys++ == 0) {
            m_firstDuplicateKey = key;
        }
    }
}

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
                if (value.isValid() && nextTag() != Tag::End) {
                    value = fail(QStringLiteral("<plist> holds more than one value"));
                }
            }
        }
    }
    // Only white space, comments and processing instructions may follow </plist>; the stream
    // reader reports anything else as an error.
    while (value.isValid() && !m_xml.atEnd()) {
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
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(-1); // one tab per level
    }

    bool writeDocument(const QVariant &value);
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
    if (!writeValue(value, 0)) {
        return false;
    }
    m_xml.writeEndElement();
    m_xml.writeEndDocument();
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
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!writeText(QStringLiteral("key"), it.key()) || !writeValue(it.value(), depth + 1)) {
                return false;
            }
        }
        m_xml.writeEndElement();
        return true;
    }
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
constexpr quint64 MaximumBinarySize = 16 * 1024 * 1024;
// Budget of the expanded tree: each value counts this much plus the bytes of its string or data,
// and the whole may be 64 times the input, within 16 to 256 MiB. The values themselves take about
// three times the estimate once libplist and QVariant have built them.
constexpr quint64 ExpandedValueCost = 64;
constexpr quint64 ExpansionFactor = 64;
constexpr quint64 MinimumExpansionBudget = 16 * 1024 * 1024;
constexpr quint64 MaximumExpansionBudget = 256 * 1024 * 1024;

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
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        const QString string = text ? QString::fromUtf8(text, qsizetype(length)) : QString();
        return QVariant(string.isNull() ? emptyString() : string);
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

} // namespace

QVariant read(const QByteArray &data, Error *error, Format *format)
{
    if (data.startsWith("bplist")) {
        if (format) {
            *format = Format::Binary;
        }
        return readBinary(data, error);
    }
    if (format) {
        *format = Format::Xml;
    }
    return readXml(data, error);
}

QVariant readXml(const QByteArray &data, Error *error)
{
    return XmlReader(data).read(error);
}

QVariant readBinary(const QByteArray &data, Error *error)
{
    return BinaryReader(data).read(error);
}

QVariant readFile(const QString &path, Error *error, Format *format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error,
                 makeError(FileError,
                           QStringLiteral("The property list \"%1\" could not be opened: %2")
                               .arg(path, file.errorString())));
        return {};
    }
    // Read one byte past the limit rather than trust size(), which is 0 for pipes and /proc.
    const QByteArray data = readAtMost(file, MaximumFileSize);
    if (file.error() != QFileDevice::NoError) {
        setError(error,
                 makeError(FileError,
                           QStringLiteral("The property list \"%1\" could not be read: %2")
                               .arg(path, file.errorString())));
        return {};
    }
    if (data.size() > MaximumFileSize) {
        setError(error,
                 makeError(FileError,
                           QStringLiteral("The property list \"%1\" is larger than %2 bytes.")
                               .arg(path)
                               .arg(MaximumFileSize)));
        return {};
    }
    Error failure;
    QVariant value = read(data, &failure, format);
    if (!value.isValid()) {
        failure.message = failure.message + u" (" + path + u')';
        setError(error, failure);
    }
    return value;
}

QByteArray writeXml(const QVariant &value, Error *error)
{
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

bool writeFile(const QString &path, const QVariant &value, Error *error, int permissions)
{
    const QByteArray data = writeXml(value, error);
    if (data.isEmpty()) {
        return false;
    }
    return writeDataAtomically(path, data, error, permissions);
}

bool writeDataAtomically(const QString &path, const QByteArray &data, Error *error, int permissions)
{
    QSaveFile file(path);
    const auto failed = [&](const QString &what) {
        setError(error,
                 makeError(FileError,
                           QStringLiteral("The file \"%1\" could not be written (%2): %3")
                               .arg(path, what, file.errorString())));
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        return failed(QStringLiteral("open"));
    }
    // The mode goes on the temporary file before the rename, so that the target never exists
    // with a wider mode, not even for a moment.
    if (permissions != 0 && ::fchmod(file.handle(), mode_t(permissions)) != 0) {
        const Error posix = posixError(errno, QStringLiteral("fchmod"));
        setError(error,
                 makeError(FileError,
                           QStringLiteral("The file \"%1\" could not be written (%2).")
                               .arg(path, posix.message)));
        file.cancelWriting();
        return false;
    }
    if (file.write(data) != data.size()) {
        return failed(QStringLiteral("write"));
    }
    if (!file.flush()) {
        return failed(QStringLiteral("flush"));
    }
    // commit() syncs the temporary file to disk and renames it over the target.
    if (!file.commit()) {
        return failed(QStringLiteral("commit"));
    }
    return true;
}

bool isPropertyList(const QVariant &value)
{
    QString why;
    return validate(value, 0, &why);
}

} // namespace platform::PropertyList
