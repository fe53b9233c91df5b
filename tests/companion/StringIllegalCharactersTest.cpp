/*
 * Feeds strings through the detection and the removal of illegal characters and newlines, and
 * requires the two to agree. A row holds only an input and its cleaned form; whether detection
 * must fire follows from the two being different.
 */
#include "companion/StringIllegalCharacters.h"

#include <gtest/gtest.h>

namespace {

struct IllegalCase
{
    const char *name;
    QString input;
    QString cleaned;
};

class StringIllegalCharactersTable : public ::testing::TestWithParam<IllegalCase>
{
};

TEST_P(StringIllegalCharactersTable, DetectsAndRemoves)
{
    const IllegalCase &c = GetParam();
    // A row such as "a/b" to "ab" expects detection, while "My Library", equal on both sides,
    // expects none.
    EXPECT_EQ(StringIllegalCharacters::containsIllegalOrNewline(c.input), c.input != c.cleaned);
    EXPECT_EQ(StringIllegalCharacters::stringByRemovingIllegalAndNewlineCharacters(c.input),
              c.cleaned);
    // Cleaning has to finish in one pass: its result may hold nothing that detection still objects
    // to.
    EXPECT_FALSE(StringIllegalCharacters::containsIllegalOrNewline(c.cleaned));
}

// The two halves of one surrogate pair, together U+1F600. Each is illegal alone and legal when the
// high half comes directly before the low one.
const QChar kHigh(char16_t(0xD83D));
const QChar kLow(char16_t(0xDE00));

// In loneLowFirst the units are low, high, low: the first has no high half before it and goes,
// while the other two form a pair and stay. The empty row says nothing about null against empty,
// since QString compares those as equal.
INSTANTIATE_TEST_SUITE_P(
    Table, StringIllegalCharactersTable,
    ::testing::Values(
        IllegalCase{"plain", QStringLiteral("My Library"), QStringLiteral("My Library")},
        IllegalCase{"accentsAndPunctuation", QStringLiteral("Café – notes (2010)!"),
                    QStringLiteral("Café – notes (2010)!")},
        IllegalCase{"empty", QString(), QString()},
        IllegalCase{"slash", QStringLiteral("a/b"), QStringLiteral("ab")},
        IllegalCase{"colon", QStringLiteral("a:b"), QStringLiteral("ab")},
        IllegalCase{"nul", QString(u"a" + QString(QChar(0)) + u"b"), QStringLiteral("ab")},
        IllegalCase{"tab", QStringLiteral("a\tb"), QStringLiteral("ab")},
        IllegalCase{"newline", QStringLiteral("a\nb\r\n"), QStringLiteral("ab")},
        IllegalCase{"delete", QString(u"a" + QString(QChar(0x7F))), QStringLiteral("a")},
        IllegalCase{"nextLine", QString(u"a" + QString(QChar(0x85)) + u"b"), QStringLiteral("ab")},
        IllegalCase{"lineSeparator", QString(u"a" + QString(QChar(0x2028)) + u"b"),
                    QStringLiteral("ab")},
        IllegalCase{"paragraphSeparator", QString(u"a" + QString(QChar(0x2029))),
                    QStringLiteral("a")},
        IllegalCase{"surrogatePairKept", QString(u"a" + QString(kHigh) + QString(kLow)),
                    QString(u"a" + QString(kHigh) + QString(kLow))},
        IllegalCase{"loneHigh", QString(u"a" + QString(kHigh) + u"b"), QStringLiteral("ab")},
        IllegalCase{"loneLowFirst", QString(QString(kLow) + QString(kHigh) + QString(kLow)),
                    QString(QString(kHigh) + QString(kLow))},
        IllegalCase{"highAtEnd", QString(u"a" + QString(kHigh)), QStringLiteral("a")}),
    [](const ::testing::TestParamInfo<IllegalCase> &info) { return std::string(info.param.name); });

} // namespace
