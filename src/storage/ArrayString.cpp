/*
 * Matches strings by decomposing them and then comparing them without case by the rules of the
 * user's language; two further helpers normalise and validate plain lists. The one-off search and
 * the counting class share decomposed() and the per-thread collator. The class chooses one of its
 * two tables when constructed, and adding, removing and counting then use that table alone.
 */
#include "storage/ArrayString.h"

#include <QCollator>
#include <QLocale>
#include <QMetaType>
#include <QSet>

namespace ArrayString {

namespace {

// The user's language's case-insensitive collator, one per thread: making one opens the
// language's collation tables, and the free-file-name search asks once per candidate name.
QCollator &collator()
{
    thread_local QCollator collator = [] {
        QCollator made{QLocale()};
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    // The default locale can change during the thread's life, so the cached collator is checked on
    // every call; setLocale() keeps the case setting.
    if (collator.locale() != QLocale()) {
        collator.setLocale(QLocale());
    }
    return collator;
}

// An é stored as one code point and an e followed by a combining accent become the same string.
QString decomposed(const QString &string)
{
    return string.normalized(QString::NormalizationForm_D);
}

} // namespace

bool containsStringDecomposingAndLocalizedIgnoringCase(const QStringList &strings,
                                                       const QString &string)
{
    const QCollator &comparison = collator();
    const QString wanted = decomposed(string);
    for (const QString &element : strings) {
        if (comparison.compare(decomposed(element), wanted) == 0) {
            return true;
        }
    }
    return false;
}

DecomposedLocalizedCaseInsensitiveCounts::DecomposedLocalizedCaseInsensitiveCounts()
    : m_byCaseFolding(collator().locale().language() == QLocale::C)
{
}

void DecomposedLocalizedCaseInsensitiveCounts::add(const QString &string)
{
    if (m_byCaseFolding) {
        ++m_foldedCounts[decomposed(string).toCaseFolded()];
    } else {
        // A new key starts at 0 and becomes 1; an existing key keeps its count, which grows by
        // one.
        ++m_sortKeyCounts.try_emplace(collator().sortKey(decomposed(string)), 0).first->second;
    }
}

void DecomposedLocalizedCaseInsensitiveCounts::remove(const QString &string)
{
    if (m_byCaseFolding) {
        const auto found = m_foldedCounts.find(decomposed(string).toCaseFolded());
        // The count is lowered only once the entry is known to exist, and an entry that reaches 0
        // is erased.
        if (found != m_foldedCounts.end() && --found.value() == 0) {
            m_foldedCounts.erase(found);
        }
        return;
    }
    const auto found = m_sortKeyCounts.find(collator().sortKey(decomposed(string)));
    if (found != m_sortKeyCounts.end() && --found->second == 0) {
        m_sortKeyCounts.erase(found);
    }
}

qsizetype DecomposedLocalizedCaseInsensitiveCounts::count(const QString &string) const
{
    if (m_byCaseFolding) {
        return m_foldedCounts.value(decomposed(string).toCaseFolded());
    }
    const auto found = m_sortKeyCounts.find(collator().sortKey(decomposed(string)));
    return found == m_sortKeyCounts.end() ? 0 : found->second;
}

QStringList lowercaseStringsWithoutDuplicates(const QStringList &strings)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &string : strings) {
        const QString lower = string.toLower();
        if (!seen.contains(lower)) {
            seen.insert(lower);
            result.append(lower);
        }
    }
    return result;
}

bool containsNonOrEmptyString(const QVariantList &values)
{
    for (const QVariant &value : values) {
        // The type is tested first because toString() would turn the number 5 into "5", which is
        // not empty.
        if (value.metaType().id() != QMetaType::QString || value.toString().isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace ArrayString
