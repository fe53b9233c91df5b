#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// Checks on arrays of strings. Pure functions, safe on any thread.
namespace ArrayString {

// True when some element, canonically decomposed, equals `string`, canonically decomposed, under
// the user's language's comparison ignoring case (accents still count). The free-file-name
// search uses it: two names that differ only in letter case or in how an accented letter is
// encoded name one file on a case-insensitive file system.
bool containsStringDecomposingAndLocalizedIgnoringCase(const QStringList &strings,
                                                       const QString &string);

// The elements lower-cased, later duplicates dropped, first-seen order kept.
QStringList lowercaseStringsWithoutDuplicates(const QStringList &strings);

// True when some element is not a string (an invalid QVariant included) or is the empty string.
bool containsNonOrEmptyString(const QVariantList &values);

} // namespace ArrayString
