/*
 * Turns a rectangle into text and reads that text back. Writing joins four numbers with fixed
 * punctuation. Reading moves one Scanner over the text from left to right: each step consumes its
 * token and shares the position with the next, so the steps must run in the order of the form. The
 * first refusal ends the whole read, and no partly filled rectangle gets out.
 */
#include "storage/settings/RectStringCodec.h"

#include <QByteArray>
#include <QLocale>

#include <array>
#include <cmath>

namespace RectStringCodec {

namespace {

// QString::number ignores the user's locale, so the decimal mark is the "." that Scanner::number
// expects.
QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Reads the tokens of the form one by one; every read skips white space before its token.
class Scanner
{
public:
    // Keeps a view, not a copy: the text must outlive the scanner.
    explicit Scanner(QStringView text) : m_text(text) { }

    // A mismatch consumes white space at most, so the character found stays for the next read.
    bool literal(QChar expected)
    {
        skipSpace();
        if (m_position < m_text.size() && m_text[m_position] == expected) {
            ++m_position;
            return true;
        }
        return false;
    }

    std::optional<double> number()
    {
        skipSpace();
        const qsizetype start = m_position;
        if (peekIsOneOf(u"+-")) {
            ++m_position;
        }
        const qsizetype integerDigits = digits();
        qsizetype fractionDigits = 0;
        if (peekIsOneOf(u".")) {
            ++m_position;
            fractionDigits = digits();
        }
        // Digits on one side of the point are enough: ".5" and "5." go on, while "." or "+" alone
        // is refused.
        if (integerDigits == 0 && fractionDigits == 0) {
            return std::nullopt;
        }
        if (peekIsOneOf(u"eE")) {
            ++m_position;
            if (peekIsOneOf(u"+-")) {
                ++m_position;
            }
            // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
            if (digits() == 0) {
                return std::nullopt;
            }
        }
        // The token holds only ASCII by now, and the C locale's conversion reads exactly it.
        bool ok = false;
        const double value = m_text.sliced(start, m_position - start).toLatin1().toDouble(&ok);
        // A well-formed token can still be too large for a double, as "1e999" is.
        if (!ok || !std::isfinite(value)) {
            return std::nullopt;
        }
        return value;
    }

    bool atEnd()
    {
        skipSpace();
        return m_position == m_text.size();
    }

private:
    void skipSpace()
    {
        while (peekIsOneOf(u" \t\n\r")) {
            ++m_position;
        }
    }

    bool peekIsOneOf(QStringView characters) const
    {
        return m_position < m_text.size() && characters.contains(m_text[m_position]);
    }

    // Returns how many digits were passed; zero is no failure here, and the caller decides whether
    // it is allowed.
    qsizetype digits()
    {
        const qsizetype start = m_position;
        while (m_position < m_text.size() && m_text[m_position] >= u'0'
               && m_text[m_position] <= u'9') {
            ++m_position;
        }
        return m_position - start;
    }

    QStringView m_text;
    qsizetype m_position = 0;
};

// "{a, b}"
bool readPair(Scanner &scanner, double *first, double *second)
{
    if (!scanner.literal(u'{')) {
        return false;
    }
    const std::optional<double> a = scanner.number();
    if (!a || !scanner.literal(u',')) {
        return false;
    }
    const std::optional<double> b = scanner.number();
    if (!b || !scanner.literal(u'}')) {
        return false;
    }
    *first = *a;
    *second = *b;
    return true;
}

} // namespace

QString stringFromRect(const QRectF &rect)
{
    return u"{{" + numberText(rect.x()) + u", " + numberText(rect.y()) + u"}, {"
        + numberText(rect.width()) + u", " + numberText(rect.height()) + u"}}";
}

std::optional<QRectF> rectFromString(QStringView text)
{
    Scanner scanner(text);
    std::array<double, 4> values{};
    // The short-circuiting chain is the grammar itself: "{{0, 0}, {801, 482}}" fills the values
    // with 0, 0, 801 and 482. Asking for the end last refuses trailing text.
    if (!scanner.literal(u'{') || !readPair(scanner, &values[0], &values[1])
        || !scanner.literal(u',') || !readPair(scanner, &values[2], &values[3])
        || !scanner.literal(u'}') || !scanner.atEnd()) {
        return std::nullopt;
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

} // namespace RectStringCodec
