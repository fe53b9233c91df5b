#pragma once

#include <QCollatorSortKey>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>

// Checks on arrays of strings. Pure functions, safe on any thread.
namespace ArrayString {

// True when some element, canonically decomposed, equals `string`, canonically decomposed, under
// the user's language's comparison ignoring case (accents still count). The free-file-name
// search uses it: two names that differ only in letter case or in how an accented letter is
// encoded name one file on a case-insensitive file system.
bool containsStringDecomposingAndLocalizedIgnoringCase(const QStringList &strings,
                                                       const QString &string);

// Strings counted under the comparison of containsStringDecomposingAndLocalizedIgnoringCase, with
// lookups in logarithmic time: a run of moves into one folder keeps the folder's names in one
// instead of comparing each wanted name with every name listed. The comparison is that of the
// user's language when the object was made; use it on one thread at a time.
class DecomposedLocalizedCaseInsensitiveCounts
{
public:
    DecomposedLocalizedCaseInsensitiveCounts();

    void add(const QString &string);
    // Forgets one of the strings added that compare equal to `string`, if any.
    void remove(const QString &string);
    // How many of the strings added compare equal to `string`.
    qsizetype count(const QString &string) const;

private:
    // The C locale compares by case folding alone (its sort keys tell case apart); every other
    // language compares through its collation's sort keys.
    bool m_byCaseFolding;
    QHash<QString, qsizetype> m_foldedCounts;
    std::map<QCollatorSortKey, qsizetype> m_sortKeyCounts;
};

// The elements lower-cased, later duplicates dropped, first-seen order kept.
QStringList lowercaseStringsWithoutDuplicates(const QStringList &strings);

// True when some element is not a string (an invalid QVariant included) or is the empty string.
bool containsNonOrEmptyString(const QVariantList &values);

} // namespace ArrayString
