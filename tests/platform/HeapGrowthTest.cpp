#include "platform/HeapGrowth.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::HeapGrowth;

// The top pad is the user's to choose, through either of glibc's two ways.
TEST(HeapGrowth, TheUsersOwnTopPadStands)
{
    const struct
    {
        const char *tunables;
        bool variableSet;
        bool usersOwn;
    } cases[] = {
        {"", false, false},
        {"glibc.malloc.hugetlb=1", false, false},
        {"glibc.malloc.top_pad=0", false, true},
        {"glibc.malloc.hugetlb=1:glibc.malloc.top_pad=4096", false, true},
        {"glibc.malloc.top_padding=1", false, false},
        {"xglibc.malloc.top_pad=1", false, false},
        {"", true, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(userChoosesTopPad(c.tunables, c.variableSet), c.usersOwn) << c.tunables;
    }
}

} // namespace
