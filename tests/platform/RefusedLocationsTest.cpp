#include "platform/RefusedLocations.h"

#include "platform/Paths.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

TEST(RefusedLocations, TheSystemPrefixesArePlainPrefixesAndTheVirtualFileSystemsWholeComponents)
{
    const QString home = Paths::realHomeFolder();
    struct Case
    {
        QString path;
        bool refused;
    };
    const Case cases[] = {
        {u"/System"_s, true},
        {u"/System/Library/x"_s, true},
        {u"/Applications/App"_s, true},
        {u"/Library"_s, true},
        // A plain string prefix, exactly as the open panels have always tested it.
        {u"/Library2"_s, true},
        {home + u"/Library/Preferences"_s, true},
        {home + u"/Library2"_s, true},
        {home + u"/Documents"_s, false},
        {u"/system"_s, false},
        {u"/proc"_s, true},
        {u"/proc/1/fd"_s, true},
        {u"/sys/class"_s, true},
        {u"/dev"_s, true},
        {u"/dev/shm/file"_s, true},
        {u"/processes"_s, false},
        {u"/devices/x"_s, false},
        {u"/system-data"_s, false},
        {u"/a/../proc/self"_s, true},
        {u"/run/media/user/Disk/file"_s, false},
        {u"/media/Disk"_s, false},
        {u"/mnt/backup"_s, false},
        {u"/"_s, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RefusedLocations::isRefused(c.path), c.refused) << c.path.toStdString();
    }
}

TEST(RefusedLocations, OneTableServesThePanelsAndTheWalk)
{
    const QStringList prefixes = RefusedLocations::systemPrefixes();
    EXPECT_EQ(prefixes,
              (QStringList{u"/System"_s, u"/Applications"_s, u"/Library"_s,
                           Paths::realHomeFolder() + u"/Library"}));
    const QList<RefusedLocations::Location> table = RefusedLocations::table();
    ASSERT_EQ(table.size(), 7);
    for (qsizetype i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].match,
                  i < 4 ? RefusedLocations::Match::StringPrefix
                        : RefusedLocations::Match::WholeComponents);
    }
    EXPECT_TRUE(RefusedLocations::isVirtualFileSystemPath(u"/sys"_s));
    EXPECT_FALSE(RefusedLocations::isVirtualFileSystemPath(u"/Library"_s));
}

} // namespace
