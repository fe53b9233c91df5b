#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace platform {

// The program's one order for texts that users see sorted: library names in the File menu and
// its registry file, attribute names, list titles, and the localized comparisons of the item
// list. Nothing else compares user-visible texts for order, so that one name sorts the same way
// wherever it is shown.
//
// The order is the collation of the user's locale (the locale's collation, so LC_COLLATE counts
// where it is set), without regard to letter case, with runs of digits compared by their value:
// "alpha", "Beta", "été", "item 9", "item 10", "Zeta". Under a C or POSIX locale, which programs
// started from scripts and services commonly get, Qt's collator compares UTF-16 code units, at
// best ignoring case ("Beta" before "alpha" unless it does, "item 10" before "item 9", "été"
// after "Zeta"), which no reader expects; the English collation (the Unicode root order) stands
// in for it there.
//
// Texts equal under the order (such as "Alpha" and "alpha") compare as 0; callers that need a
// stable result sort stably. The empty text comes before every other text.
//
// A sort of many texts takes each text's sort key once: two keys compare exactly as their texts
// do, also keys of two Collations of one locale (the key is made from the locale and the options
// alone), so that a sort on several threads makes its keys with a Collation per thread. Making a
// Collation opens the language's tables; a caller that sorts keeps one for the whole sort (or
// one per thread). An object is used by one thread at a time.
class Collation
{
public:
    // A text's place in the order, for sorting many texts with one key each.
    class SortKey
    {
    public:
        // The key of the empty text.
        SortKey() = default;

        // <0, 0 or >0, as Collation::compare of the two texts; keys of Collations of different
        // locales do not compare.
        int compare(const SortKey &other) const;

    private:
        friend class Collation;
        explicit SortKey(QCollatorSortKey key) : m_key(std::move(key)) { }

        // Empty for the empty text: the collator's sort keys would put it level with texts made
        // only of ignorable characters, which its comparison puts after it.
        std::optional<QCollatorSortKey> m_key;
    };

    // The collation of the default locale (QLocale(), which is the user's unless a default was
    // set with QLocale::setDefault).
    Collation();
    // The collation of `locale`; tests inject the locale here.
    explicit Collation(const QLocale &locale);

    // The locale whose collation orders texts when `locale` is asked for: its collation locale,
    // or English when that is the C locale.
    static QLocale collatingLocale(const QLocale &locale);
    // The locale that orders this Collation's texts.
    QLocale locale() const { return m_collator.locale(); }

    // <0 when `a` comes before `b`, 0 when they are equal in the order, >0 otherwise.
    int compare(QStringView a, QStringView b) const;
    // For std::sort and std::stable_sort: `a` comes before `b`.
    bool operator()(QStringView a, QStringView b) const { return compare(a, b) < 0; }

    SortKey sortKey(const QString &text) const;

private:
    QCollator m_collator;
};

} // namespace platform
