// The checks on arrays of strings: free file names, the type item filter's extension lists, and
// the names typed into the attributes and file-types sheets.

#include "storage/ArrayQLMContainStrings.h"
#include "storage/ArrayString.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

TEST(ArrayString, ContainsStringDecomposingAndLocalizedIgnoringCase)
{
    const QString composed = u"Caf\u00E9.pdf"_s; // é as one code point
    const QString decomposed = u"CAFE\u0301.PDF"_s; // E and a combining acute accent
    const QStringList names{u"notes.txt"_s, composed};
    // The two spellings differ in case and in how é is encoded; decomposing turns the single code
    // point into e and U+0301 before they are compared.
    EXPECT_TRUE(ArrayString::containsStringDecomposingAndLocalizedIgnoringCase(names, decomposed));
    EXPECT_TRUE(
        ArrayString::containsStringDecomposingAndLocalizedIgnoringCase(names, u"NOTES.TXT"_s));
    EXPECT_FALSE(
        ArrayString::containsStringDecomposingAndLocalizedIgnoringCase(names, u"Cafe.pdf"_s))
        << "accents still count";
    // The whole name has to match: notes.tx is a mere beginning of notes.txt.
    EXPECT_FALSE(
        ArrayString::containsStringDecomposingAndLocalizedIgnoringCase(names, u"notes.tx"_s));
    EXPECT_FALSE(ArrayString::containsStringDecomposingAndLocalizedIgnoringCase({}, u""_s));

    // The comparison follows a change of the user's language.
    const QLocale previous;
    // The default locale belongs to the whole process, so it is put back below; otherwise later
    // tests would run in German.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(ArrayString::containsStringDecomposingAndLocalizedIgnoringCase(
        {u"\u00DCbersicht"_s}, u"\u00FCBERSICHT"_s));
    QLocale::setDefault(previous);
}

// The counts answer what the comparison answers, in the C locale (by case folding) and in
// languages (by collation keys), and keep one count per equal string.
TEST(ArrayString, DecomposedCountsAgreeWithTheComparison)
{
    // The first two names differ in case alone and give the count of 2 checked below. The others
    // pair with names in asked whose equality can depend on the language, such as straße with
    // strasse, or ab with the same letters around a zero-width space.
    const QStringList listed{u"Report.pdf"_s,  u"report.PDF"_s, u"Caf\u00E9.txt"_s,
                             u"stra\u00DFe"_s, u"a\u200Bb"_s,   u"notes"_s};
    const QStringList asked{u"REPORT.pdf"_s, u"cafe\u0301.TXT"_s, u"Cafe.txt"_s, u"strasse"_s,
                            u"ab"_s,         u"Notes"_s,          u"notes 2"_s,  u""_s,
                            u"\u00E9"_s};
    const QLocale previous;
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(qPrintable(locale.name()));
        QLocale::setDefault(locale);
        // A new object for each locale, so that nothing stored under one language is looked up
        // under another.
        ArrayString::DecomposedLocalizedCaseInsensitiveCounts counts;
        for (const QString &name : listed) {
            counts.add(name);
        }
        for (const QString &name : asked) {
            SCOPED_TRACE(qPrintable(name));
            // No fixed answers are written down here: whatever the comparison says in this locale,
            // the counts must say too.
            EXPECT_EQ(counts.count(name) > 0,
                      ArrayString::containsStringDecomposingAndLocalizedIgnoringCase(listed, name));
        }
        EXPECT_EQ(counts.count(u"REPORT.PDF"_s), 2);
        // Removing takes away one occurrence, not all equal ones: the count goes from 2 to 1.
        counts.remove(u"Report.pdf"_s);
        EXPECT_EQ(counts.count(u"REPORT.PDF"_s), 1);
        // This spelling was not added in this form; it removes the remaining report.PDF because
        // the two are equal.
        counts.remove(u"report.pdf"_s);
        // Nothing is left to remove, and the count must stay at 0 rather than become negative, or
        // a later add would be lost.
        counts.remove(u"report.pdf"_s);
        EXPECT_EQ(counts.count(u"REPORT.PDF"_s), 0);
    }
    QLocale::setDefault(previous);
}

TEST(ArrayString, LowercaseStringsWithoutDuplicates)
{
    // The first occurrence decides the position: PDF, txt, pdf, Txt becomes pdf, txt. É and é also
    // merge, so lowercasing is not limited to ASCII.
    EXPECT_EQ(ArrayString::lowercaseStringsWithoutDuplicates(
                  {u"PDF"_s, u"txt"_s, u"pdf"_s, u"Txt"_s, u"JPEG"_s, u"\u00C9"_s, u"\u00E9"_s}),
              (QStringList{u"pdf"_s, u"txt"_s, u"jpeg"_s, u"\u00E9"_s}));
    EXPECT_TRUE(ArrayString::lowercaseStringsWithoutDuplicates({}).isEmpty());
}

TEST(ArrayString, ContainsNonOrEmptyString)
{
    const struct
    {
        const char *name;
        QVariantList values;
        bool expected;
    } cases[] = {
        {"none", {}, false},
        {"all strings", {u"pdf"_s, u" "_s}, false},
        {"an empty string", {u"pdf"_s, u""_s}, true},
        {"a number", {u"pdf"_s, 5}, true},
        {"nil", {QVariant()}, true},
        {"data", {QByteArray("pdf")}, true},
        {"a nested list", {QVariantList{u"pdf"_s}}, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ArrayString::containsNonOrEmptyString(c.values), c.expected) << c.name;
    }
}

// A list with the index the check must report; without a value the check must answer false and
// leave the index alone.
struct IndexCase
{
    const char *name;
    QStringList strings;
    std::optional<qsizetype> expected;
};

TEST(ArrayQLMContainStrings, ContainsCaseInsensitiveEqualStringsAfterTrimming)
{
    // The index is that of the earlier string of the pair: Name, x, ' name ' gives 0. Blank
    // strings trim to nothing and so equal each other, hence 1 for x, space, tab.
    const IndexCase cases[] = {
        {"none", {}, std::nullopt},
        {"one", {u"Name"_s}, std::nullopt},
        {"Name, x, ' name '", {u"Name"_s, u"x"_s, u" name "_s}, 0},
        {"later pair", {u"a"_s, u"b"_s, u"B\n"_s}, 1},
        // (0, 3) comes before (1, 2): i is the outer loop.
        {"outer index decides", {u"a"_s, u"b"_s, u"b"_s, u"a"_s}, 0},
        {"all distinct", {u"a"_s, u"ab"_s, u"b"_s}, std::nullopt},
        {"two blanks", {u"x"_s, u" "_s, u"\t"_s}, 1},
        {"non-ASCII case", {u"\u00C4rger"_s, u"\u00E4RGER"_s}, 0},
    };
    for (const IndexCase &c : cases) {
        // Set anew for each case, so that an index reported by one case cannot pass for the answer
        // of the next.
        qsizetype index = -7;
        EXPECT_EQ(ArrayQLMContainStrings::containsCaseInsensitiveEqualStringsAfterTrimming(
                      c.strings, &index),
                  c.expected.has_value())
            << c.name;
        EXPECT_EQ(index, c.expected.value_or(-7)) << c.name;
        EXPECT_EQ(
            ArrayQLMContainStrings::containsCaseInsensitiveEqualStringsAfterTrimming(c.strings),
            c.expected.has_value())
            << c.name;
    }
}

TEST(ArrayQLMContainStrings, ContainsEmptyStringAfterTrimming)
{
    // The string of spaces and line ends at index 1 counts as empty once trimmed, so it is
    // reported before the really empty one at index 2.
    const IndexCase cases[] = {
        {"none", {}, std::nullopt},
        {"names", {u"a"_s, u" b "_s}, std::nullopt},
        {"white space and newlines", {u"a"_s, u" \t\r\n"_s, u""_s}, 1},
        {"empty first", {u""_s}, 0},
    };
    for (const IndexCase &c : cases) {
        qsizetype index = -7;
        EXPECT_EQ(ArrayQLMContainStrings::containsEmptyStringAfterTrimming(c.strings, &index),
                  c.expected.has_value())
            << c.name;
        EXPECT_EQ(index, c.expected.value_or(-7)) << c.name;
    }
}

TEST(ArrayQLMContainStrings, ContainsStringCaseInsensitiveAfterTrimming)
{
    // Elements 1 and 2 are equal to the sought name after trimming and ignoring case, so the
    // expected 1 shows that the first match is reported. The sought name is trimmed too: it ends
    // in a newline.
    const QStringList names{u"Name"_s, u" Date Added "_s, u"date added"_s};
    qsizetype index = -7;
    EXPECT_TRUE(ArrayQLMContainStrings::containsStringCaseInsensitiveAfterTrimming(
        names, u"DATE ADDED\n"_s, &index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(
        ArrayQLMContainStrings::containsStringCaseInsensitiveAfterTrimming(names, u"name"_s));
    // The earlier call left 1 here; without the reset, an untouched index could not be recognised.
    index = -7;
    // Date is the beginning of two of the names but equal to none.
    EXPECT_FALSE(ArrayQLMContainStrings::containsStringCaseInsensitiveAfterTrimming(
        names, u"Date"_s, &index));
    EXPECT_EQ(index, -7);
}

} // namespace
