#include "platform/Collation.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QStringList>

#include <algorithm>

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

QStringList sortedBy(const Collation &collation, QStringList texts)
{
    std::stable_sort(texts.begin(), texts.end(), collation);
    return texts;
}

QStringList sortedByKeys(const Collation &collation, const QStringList &texts)
{
    std::vector<std::pair<Collation::SortKey, QString>> keyed;
    for (const QString &text : texts) {
        keyed.emplace_back(collation.sortKey(text), text);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QStringList result;
    for (const auto &[key, text] : keyed) {
        result.append(text);
    }
    return result;
}

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

} // namespace

// The same order under the C locale as under English, by comparison and by sort keys alike:
// letter case ignored, the accented letter beside its base letter, digits by value. Under the C
// locale Qt's collator alone gives "Beta", "Zeta", "alpha", "item 10", "item 9", "été" (and with
// case ignored "alpha", "Beta", "item 10", "item 9", "Zeta", "été").
TEST(Collation, OrdersAlikeUnderTheCAndAnEnglishLocale)
{
    const QStringList texts
        = {u"alpha"_s, u"Beta"_s, u"item 10"_s, u"item 9"_s, u"\u00E9t\u00E9"_s, u"Zeta"_s};
    const QStringList expected
        = {u"alpha"_s, u"Beta"_s, u"\u00E9t\u00E9"_s, u"item 9"_s, u"item 10"_s, u"Zeta"_s};
    const struct
    {
        const char *name;
        QLocale locale;
    } locales[] = {
        {"C", QLocale::c()},
        {"POSIX", QLocale(u"POSIX"_s)},
        {"C.UTF-8", QLocale(u"C.UTF-8"_s)},
        {"English", kEnglish},
    };
    for (const auto &[name, locale] : locales) {
        SCOPED_TRACE(name);
        const Collation collation(locale);
        EXPECT_NE(collation.locale().language(), QLocale::C);
        QStringList reversed = texts;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(sortedBy(collation, texts), expected);
        EXPECT_EQ(sortedBy(collation, reversed), expected);
        EXPECT_EQ(sortedByKeys(collation, texts), expected);
        EXPECT_EQ(sortedByKeys(collation, reversed), expected);
    }
}

// The user's language decides where its letters go: Swedish puts "ö" after "z", English beside
// "o".
TEST(Collation, FollowsTheLanguageOfTheLocale)
{
    const QStringList texts = {u"\u00F6l"_s, u"zebra"_s, u"oak"_s};
    EXPECT_EQ(sortedBy(Collation(kEnglish), texts),
              (QStringList{u"oak"_s, u"\u00F6l"_s, u"zebra"_s}));
    EXPECT_EQ(sortedBy(Collation(QLocale(QLocale::Swedish, QLocale::Sweden)), texts),
              (QStringList{u"oak"_s, u"zebra"_s, u"\u00F6l"_s}));
}

// Without an argument the default locale counts, so that a QLocale::setDefault reaches every
// sort of the program.
TEST(Collation, TakesTheDefaultLocale)
{
    const QLocale previous;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    EXPECT_EQ(Collation().locale().language(), QLocale::Swedish);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Collation().locale().language(), QLocale::English);
}

// A sort key orders exactly as the comparison does, for every pair, also when the two keys come
// from two Collations of one locale (as the sorts on several threads make them): texts that
// differ only in case, in how an accent is encoded or in leading zeros are equal; the empty text
// comes first, also before texts made only of characters the collation ignores.
TEST(Collation, SortKeysCompareAsTheTextsDo)
{
    const QStringList texts = {
        u""_s,        u"\u0001"_s, u"\u200B"_s,      u"a"_s,       u"A"_s,          u"\u00E9"_s,
        u"e\u0301"_s, u"E"_s,      u"item 9"_s,      u"item 09"_s, u"Item 10"_s,    u"item 10 b"_s,
        u"-"_s,       u" "_s,      u"10"_s,          u"9"_s,       u"\U0001F600"_s, u"\u4E2D"_s,
        u"\u00DF"_s,  u"ss"_s,     u"stra\u00DFe"_s, u"Strasse"_s,
    };
    for (const QLocale &locale : {QLocale::c(), kEnglish, QLocale(QLocale::German)}) {
        SCOPED_TRACE(locale.name().toStdString());
        const Collation collation(locale);
        const Collation another(locale);
        std::vector<Collation::SortKey> keys;
        for (const QString &text : texts) {
            keys.push_back((keys.size() % 2 == 0 ? collation : another).sortKey(text));
        }
        for (qsizetype i = 0; i < texts.size(); ++i) {
            for (qsizetype j = 0; j < texts.size(); ++j) {
                EXPECT_EQ(sign(keys[i].compare(keys[j])),
                          sign(collation.compare(texts[i], texts[j])))
                    << texts[i].toStdString() << " / " << texts[j].toStdString();
            }
        }
        EXPECT_EQ(collation.compare(u"Alpha", u"alpha"), 0);
        EXPECT_EQ(collation.compare(u"\u00E9t\u00E9", u"e\u0301te\u0301"), 0);
        EXPECT_EQ(collation.compare(u"item 9", u"item 09"), 0);
        EXPECT_LT(collation.compare(u"", u"\u0001"), 0);
        EXPECT_LT(collation.compare(u"ete", u"\u00E9t\u00E9"), 0);
        EXPECT_EQ(Collation::SortKey().compare(collation.sortKey(QString())), 0);
    }
}
