#include "companion/StringIllegalCharacters.h"

namespace StringIllegalCharacters {

namespace {

bool isIllegalOrNewline(char16_t c)
{
    return c == u'/' || c == u':' || c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028
        || c == 0x2029;
}

// Calls `keep` for every position of `string` that holds a character to keep (a whole surrogate
// pair counts as one); answers false at the first character that is not kept when `stopEarly`.
template<typename Keep>
bool scan(const QString &string, bool stopEarly, Keep keep)
{
    bool clean = true;
    const qsizetype size = string.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = string[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < size && QChar::isLowSurrogate(string[i + 1].unicode())) {
                keep(i, 2);
                ++i;
                continue;
            }
        } else if (!QChar::isLowSurrogate(c) && !isIllegalOrNewline(c)) {
            keep(i, 1);
            continue;
        }
        clean = false;
        if (stopEarly) {
            return false;
        }
    }
    return clean;
}

} // namespace

bool containsIllegalOrNewline(const QString &string)
{
    return !scan(string, true, [](qsizetype, qsizetype) {});
}

QString stringByRemovingIllegalAndNewlineCharacters(const QString &string)
{
    QString result;
    result.reserve(string.size());
    scan(string, false, [&](qsizetype position, qsizetype length) {
        result.append(QStringView(string).mid(position, length));
    });
    return result;
}

} // namespace StringIllegalCharacters
