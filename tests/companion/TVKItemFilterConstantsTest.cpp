/*
 * Walks each enumeration's numbers upward from zero and compares them with their stored names in
 * both directions, through one template that all the tables share. A name's position in the list
 * handed to the template is the number expected of it, so the order within those lists is part of
 * the check. A second test pins the size units to powers of 1000, not 1024.
 */
#include "companion/TVKItemFilterConstants.h"

#include <gtest/gtest.h>

#include <QStringList>

// Stored smart lists name their numbers, and converted old smart lists and the editor's tags use
// the numbers themselves: a renumbering or renaming would silently change what stored lists mean.

using namespace TVKItemFilterConstants;
using namespace Qt::StringLiterals;

namespace {

template<typename Enum, typename Name, typename Parse>
void expectTable(quint64 count, const QStringList &names, Name name, Parse parse)
{
    // Fatal because the loop indexes names by each number below count. It leaves only this helper,
    // so the caller still checks its remaining tables.
    ASSERT_EQ(qsizetype(count), names.size());
    // For the size units, i = 2 must give MB, and MB must parse back to 2.
    for (quint64 i = 0; i < count; ++i) {
        const auto value = static_cast<Enum>(i);
        EXPECT_EQ(name(value), names[qsizetype(i)]) << i;
        EXPECT_EQ(parse(names[qsizetype(i)]), value) << i;
    }
    EXPECT_FALSE(parse(QStringLiteral("unknown")).has_value());
    // Needs a first name with lower-case letters: bytes becomes BYTES and is refused, while KB
    // would stay the same and still parse.
    EXPECT_FALSE(parse(names.first().toUpper()).has_value()) << "names compare exactly";
    EXPECT_TRUE(name(static_cast<Enum>(count)).isNull());
}

TEST(TVKItemFilterConstants, NumbersAndStoredNamesStayFixed)
{
    expectTable<CompoundMode>(kCompoundModeCount, {u"all"_s, u"any"_s, u"none"_s}, compoundModeName,
                              compoundModeFromName);
    expectTable<StringOperator>(kStringOperatorCount,
                                {u"contains"_s, u"doesNotContain"_s, u"beginsWith"_s,
                                 u"doesNotBeginWith"_s, u"endsWith"_s, u"doesNotEndWith"_s, u"is"_s,
                                 u"isNot"_s},
                                stringOperatorName, stringOperatorFromName);
    expectTable<OrderedOperator>(kOrderedOperatorCount,
                                 {u"isEqualTo"_s, u"isNotEqualTo"_s, u"isLessThan"_s,
                                  u"isGreaterThan"_s, u"isLessThanOrEqualTo"_s,
                                  u"isGreaterThanOrEqualTo"_s},
                                 orderedOperatorName, orderedOperatorFromName);
    expectTable<SizeUnit>(kSizeUnitCount, {u"bytes"_s, u"KB"_s, u"MB"_s, u"GB"_s}, sizeUnitName,
                          sizeUnitFromName);
    expectTable<TypeOperator>(kTypeOperatorCount,
                              {u"isOneOf"_s, u"isNotOneOf"_s, u"isInGroup"_s, u"isNotInGroup"_s,
                               u"isNone"_s, u"isNotNone"_s},
                              typeOperatorName, typeOperatorFromName);
}

TEST(TVKItemFilterConstants, SizeUnitsAreDecimal)
{
    EXPECT_EQ(bytesPerUnit(SizeUnit::Bytes), 1);
    EXPECT_EQ(bytesPerUnit(SizeUnit::Kilobytes), 1000);
    EXPECT_EQ(bytesPerUnit(SizeUnit::Megabytes), 1000000);
    EXPECT_EQ(bytesPerUnit(SizeUnit::Gigabytes), 1000000000);
}

} // namespace
