#include "platform/Collation.h"

namespace platform {

int Collation::SortKey::compare(const SortKey &other) const
{
    if (!m_key || !other.m_key) {
        return int(bool(m_key)) - int(bool(other.m_key));
    }
    return m_key->compare(*other.m_key);
}

Collation::Collation() : Collation(QLocale().collation()) { }

Collation::Collation(const QLocale &locale) : m_collator(collatingLocale(locale))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
    m_collator.setIgnorePunctuation(false);
}

QLocale Collation::collatingLocale(const QLocale &locale)
{
    const QLocale collating = locale.collation();
    if (collating.language() == QLocale::C) {
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }
    return collating;
}

int Collation::compare(QStringView a, QStringView b) const
{
    // The empty text first, decided here rather than left to the collator, so that the sort keys
    // below can follow the same rule.
    if (a.isEmpty() || b.isEmpty()) {
        return int(!a.isEmpty()) - int(!b.isEmpty());
    }
    return m_collator.compare(a, b);
}

Collation::SortKey Collation::sortKey(const QString &text) const
{
    if (text.isEmpty()) {
        return {};
    }
    return SortKey(m_collator.sortKey(text));
}

} // namespace platform
