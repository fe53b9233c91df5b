#pragma once

#include <QString>
#include <QStringList>

// Checks on arrays of names as the user typed them: trimming removes white space and line breaks
// at both ends, and letter case is compared without regard to the user's language (the same
// answer in every language). The attributes and file-types sheets check names with them
// (duplicate names, empty names, reserved names). An index out-parameter may be null and is left
// alone when the answer is false. Pure functions, safe on any thread.
namespace ArrayQLMContainStrings {

// Tests the pairs (i, j), i < j, i outer, both ascending; true with index i for the first pair
// whose trimmed strings are equal ignoring case. False for fewer than two elements.
bool containsCaseInsensitiveEqualStringsAfterTrimming(const QStringList &strings,
                                                      qsizetype *index = nullptr);

// True with its index for the first element that is empty after trimming.
bool containsEmptyStringAfterTrimming(const QStringList &strings, qsizetype *index = nullptr);

// True with its index for the first element whose trimmed form equals the trimmed `string`
// ignoring case.
bool containsStringCaseInsensitiveAfterTrimming(const QStringList &strings, const QString &string,
                                                qsizetype *indexOfThatString = nullptr);

} // namespace ArrayQLMContainStrings
