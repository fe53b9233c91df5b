/*
 * Compares names on trimmed copies, without regard to case where two names are matched. Each check
 * stops at the first hit in list order and reports its position in the caller's list, so a later
 * hit is never mentioned.
 */
#include "storage/ArrayQLMContainStrings.h"

namespace ArrayQLMContainStrings {

namespace {

void setIndex(qsizetype *index, qsizetype value)
{
    if (index) {
        *index = value;
    }
}

bool equalIgnoringCase(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool containsCaseInsensitiveEqualStringsAfterTrimming(const QStringList &strings, qsizetype *index)
{
    // Names of one sheet, a few dozen at most: comparing pairs keeps the first pair's index
    // exactly as the order of the rows gives it.
    QStringList trimmed;
    // Trimming once up front spares the pair loop from repeating it, and positions stay those of
    // `strings`.
    trimmed.reserve(strings.size());
    for (const QString &string : strings) {
        trimmed.append(string.trimmed());
    }
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        for (qsizetype j = i + 1; j < trimmed.size(); ++j) {
            // For "Title", "Author", " title " the pair (0, 2) matches and the index is 0, the
            // earlier row. Two blank names also count as equal.
            if (equalIgnoringCase(trimmed.at(i), trimmed.at(j))) {
                setIndex(index, i);
                return true;
            }
        }
    }
    return false;
}

bool containsEmptyStringAfterTrimming(const QStringList &strings, qsizetype *index)
{
    for (qsizetype i = 0; i < strings.size(); ++i) {
        if (strings.at(i).trimmed().isEmpty()) {
            setIndex(index, i);
            return true;
        }
    }
    return false;
}

bool containsStringCaseInsensitiveAfterTrimming(const QStringList &strings, const QString &string,
                                                qsizetype *indexOfThatString)
{
    const QString wanted = string.trimmed();
    for (qsizetype i = 0; i < strings.size(); ++i) {
        if (equalIgnoringCase(strings.at(i).trimmed(), wanted)) {
            setIndex(indexOfThatString, i);
            return true;
        }
    }
    return false;
}

} // namespace ArrayQLMContainStrings
