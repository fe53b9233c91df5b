/*
 * Tests how the huge page setting is joined to a glibc tunables string, how the bracketed word in
 * a mode text is read, and how the environment is prepared for a restart and put back afterwards.
 * The second test works on the process's real environment, so its steps depend on their order:
 * restoring fails until something was prepared, preparing works once, and restoring makes a new
 * round possible.
 */
#include "platform/HugePages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using namespace platform::HugePages;

TEST(HugePages, TheTunableJoinsTheUsersOwnAndNeverOverridesIt)
{
    const struct
    {
        QByteArray current;
        // No value means that the user's string already sets hugetlb, whatever the number. A name
        // that merely starts the same, like hugetlbx, does not count, so the setting is still
        // appended after a colon.
        std::optional<QByteArray> expected;
    } cases[] = {
        {QByteArray(), QByteArray("glibc.malloc.hugetlb=1")},
        {QByteArray("glibc.malloc.check=3"),
         QByteArray("glibc.malloc.check=3:glibc.malloc.hugetlb=1")},
        {QByteArray("glibc.malloc.hugetlb=0"), std::nullopt},
        {QByteArray("glibc.malloc.check=3:glibc.malloc.hugetlb=2"), std::nullopt},
        {QByteArray("glibc.malloc.hugetlbx=1"),
         QByteArray("glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tunablesWithHugePages(c.current), c.expected) << c.current.constData();
    }
    EXPECT_TRUE(onlyOnRequest("always [madvise] never\n"));
    EXPECT_FALSE(onlyOnRequest("[always] madvise never\n"));
    EXPECT_FALSE(onlyOnRequest("always madvise [never]\n"));
    EXPECT_FALSE(onlyOnRequest(""));
}

// The restarted program gives the programs it starts the user's environment back, whether the
// user had set GLIBC_TUNABLES or not.
TEST(HugePages, TheRestartLeavesTheUsersEnvironmentAsItWas)
{
    const char *kSetting = "always [madvise] never";
    for (const char *user : {static_cast<const char *>(nullptr), "glibc.malloc.check=3"}) {
        if (user) {
            setenv("GLIBC_TUNABLES", user, 1);
        } else {
            unsetenv("GLIBC_TUNABLES");
        }
        EXPECT_FALSE(restoreEnvironmentAfterRestart()) << "not restarted yet";
        ASSERT_TRUE(prepareEnvironmentForRestart(kSetting));
        const QByteArray during = qgetenv("GLIBC_TUNABLES");
        EXPECT_TRUE(during.endsWith("glibc.malloc.hugetlb=1")) << during.constData();
        EXPECT_FALSE(prepareEnvironmentForRestart(kSetting)) << "once only";

        // Restoring also ends the prepared state, since preparing has to succeed again in the
        // loop's second pass.
        ASSERT_TRUE(restoreEnvironmentAfterRestart());
        if (user) {
            EXPECT_EQ(qgetenv("GLIBC_TUNABLES"), QByteArray(user));
        } else {
            // std::getenv tells an unset variable (null) from an empty one, whereas comparing
            // qgetenv's result with an empty array would not.
            EXPECT_EQ(std::getenv("GLIBC_TUNABLES"), nullptr);
        }
        EXPECT_FALSE(qEnvironmentVariableIsSet("TAMSEL_RESTARTED_FOR_HUGE_PAGES"));
        EXPECT_FALSE(qEnvironmentVariableIsSet("TAMSEL_USER_GLIBC_TUNABLES"));
    }
    setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=0", 1);
    EXPECT_FALSE(prepareEnvironmentForRestart(kSetting)) << "the user's choice stands";
    EXPECT_FALSE(prepareEnvironmentForRestart("[always] madvise never"));
    EXPECT_EQ(qgetenv("GLIBC_TUNABLES"), QByteArray("glibc.malloc.hugetlb=0"));
    unsetenv("GLIBC_TUNABLES");
}

} // namespace
