#include "platform/HeapGrowth.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <vector>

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
    // The arenas' number likewise, a setting among others.
    EXPECT_TRUE(userChooses("glibc.malloc.hugetlb=1:glibc.malloc.arena_max=8",
                            "glibc.malloc.arena_max", false));
    EXPECT_FALSE(userChooses("glibc.malloc.arena_test=8", "glibc.malloc.arena_max", false));
}

// The resident size in pages (the second number of /proc/self/statm).
long residentPages()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> numbers = statm.readAll().split(' ');
    return numbers.size() > 1 ? numbers[1].toLong() : -1;
}

// Blocks freed between blocks still in use stay resident until the heap is asked to give them
// back.
TEST(HeapGrowth, FreedMemoryBetweenLiveBlocksGoesBack)
{
#if defined(__SANITIZE_ADDRESS__) || defined(TAMSEL_SANITIZER_RUNTIME)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory for itself";
#endif
    constexpr size_t kBlocks = 200000;
    constexpr size_t kBlockSize = 256;
    std::vector<std::unique_ptr<char[]>> blocks(kBlocks);
    for (auto &block : blocks) {
        block = std::make_unique<char[]>(kBlockSize);
        block[0] = 1;
        block[kBlockSize - 1] = 1;
    }
    // Every hundredth block stays, so that no freed run reaches the top of the heap.
    for (size_t i = 0; i < kBlocks; ++i) {
        if (i % 100 != 0) {
            blocks[i].reset();
        }
    }
    const long before = residentPages();
    returnFreeMemory();
    const long after = residentPages();
    ASSERT_GT(before, 0);
    const long freedPages = long(kBlocks * kBlockSize / 4096);
    EXPECT_LT(after, before - freedPages / 2) << before << " pages before, " << after << " after";
}

} // namespace
