/*
 * Checks the pair of a uuid text and an item id as a key of QHash and std::unordered_map: equal
 * pairs have to hash alike and find each other's entries, and a difference in either part keeps
 * them apart. Two more tests set the shortest accepted uuid at four characters.
 */
#include "storage/items/TVKAppLevelBookmarksUuidAndItemIdPair.h"

#include <gtest/gtest.h>

#include <QHash>

#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

const QString kUuid = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;

TEST(TVKAppLevelBookmarksUuidAndItemIdPair, EqualPairsFindEachOthersEntries)
{
    // Equal text built separately, so that equality is by string and not by identity.
    const TVKAppLevelBookmarksUuidAndItemIdPair a(kUuid, 42);
    const TVKAppLevelBookmarksUuidAndItemIdPair b(
        QString::fromLatin1("0A1B2C3D-4E5F-6789-ABCD-EF0123456789"), 42);
    const TVKAppLevelBookmarksUuidAndItemIdPair otherId(kUuid, 43);
    // The uuid is compared with its letter case, so the lower-case form is another key.
    const TVKAppLevelBookmarksUuidAndItemIdPair otherUuid(kUuid.toLower(), 42);

    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // Fixes the formula as the hash of the text, taken with the default seed, XOR the id.
    EXPECT_EQ(a.hash(), qHash(kUuid) ^ 42u);
    EXPECT_NE(a, otherId);
    EXPECT_NE(a, otherUuid);

    QHash<TVKAppLevelBookmarksUuidAndItemIdPair, int> hash{{a, 1}, {otherUuid, 2}};
    EXPECT_EQ(hash.value(b), 1);
    EXPECT_EQ(hash.value(otherUuid), 2);
    EXPECT_FALSE(hash.contains(otherId));

    std::unordered_map<TVKAppLevelBookmarksUuidAndItemIdPair, int> map{{a, 1}};
    EXPECT_EQ(map.count(b), 1u);
    EXPECT_EQ(map.count(otherUuid), 0u);

    const TVKAppLevelBookmarksUuidAndItemIdPair copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(a.description(), u"TVKAppLevelBookmarksUuidAndItemIdPair(" + kUuid + u",42)");
}

TEST(TVKAppLevelBookmarksUuidAndItemIdPair, FourCharactersAreEnough)
{
    EXPECT_EQ(TVKAppLevelBookmarksUuidAndItemIdPair(u"abcd"_s, 1).appLevelBookmarksUuid(),
              u"abcd"_s);
}

TEST(TVKAppLevelBookmarksUuidAndItemIdPairDeathTest, ThreeCharactersOrNoneEndTheProgram)
{
    // EXPECT_DEATH runs the statement in a child process and matches its error output, so the test
    // program itself goes on.
    EXPECT_DEATH(TVKAppLevelBookmarksUuidAndItemIdPair(u"abc"_s, 1), "QLMAssert failed .*: fail");
    EXPECT_DEATH(TVKAppLevelBookmarksUuidAndItemIdPair(QString(), 1), "QLMAssert failed .*: fail");
}

} // namespace
