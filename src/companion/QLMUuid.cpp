/*
 * Puts one strict shape test in front of parsing and upper-casing, so that text of any other form
 * never reaches QUuid and one UUID has one canonical spelling.
 */
#include "companion/QLMUuid.h"

namespace QLMUuid {

namespace {

constexpr qsizetype kUuidStringLength = 36;

bool isHexDigit(QChar c)
{
    // Explicit ASCII ranges, because QChar's own digit test also accepts digits of other scripts.
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

} // namespace

bool isUuidString(QStringView text)
{
    if (text.size() != kUuidStringLength) {
        return false;
    }
    for (qsizetype i = 0; i < kUuidStringLength; ++i) {
        // The groups 8-4-4-4-12 put hyphens at 8, 8+1+4 = 13, 18 and 23.
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPosition ? text[i] != u'-' : !isHexDigit(text[i])) {
            return false;
        }
    }
    return true;
}

std::optional<QUuid> fromString(QStringView text)
{
    if (!isUuidString(text)) {
        return std::nullopt;
    }
    return QUuid::fromString(text);
}

QString canonicalString(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString canonicalStringFromString(QStringView text)
{
    if (!isUuidString(text)) {
        return QString();
    }
    // Only hex digits and hyphens are left here, so upper-casing alone gives canonical text.
    return text.toString().toUpper();
}

QString createUuidString()
{
    return canonicalString(QUuid::createUuid());
}

} // namespace QLMUuid
