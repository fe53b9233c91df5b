#include "storage/ArrayString.h"

#include <QCollator>
#include <QLocale>
#include <QMetaType>
#include <QSet>

namespace ArrayString {

bool containsStringDecomposingAndLocalizedIgnoringCase(const QStringList &strings,
                                                       const QString &string)
{
    // One collator per thread: making one opens the language's collation tables, and the
    // free-file-name search asks once per candidate name.
    thread_local QCollator collator = [] {
        QCollator made{QLocale()};
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    if (collator.locale() != QLocale()) {
        collator.setLocale(QLocale());
    }
    const QString wanted = string.normalized(QString::NormalizationForm_D);
    for (const QString &element : strings) {
        if (collator.compare(element.normalized(QString::NormalizationForm_D), wanted) == 0) {
            return true;
        }
    }
    return false;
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
        if (value.metaType().id() != QMetaType::QString || value.toString().isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace ArrayString
