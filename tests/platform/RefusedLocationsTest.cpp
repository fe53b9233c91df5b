/*
 * Checks which paths are refused and which location each refusal names. One test sends a list of
 * paths through both isRefused and locationRefusing, so the yes-or-no answer and the named
 * location must agree. The other pins the table behind them: four entries matched as string
 * prefixes, then three matched by whole components.
 */
#include "platform/RefusedLocations.h"

#include "platform/Paths.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

TEST(RefusedLocations, TheSystemPrefixesArePlainPrefixesAndTheVirtualFileSystemsWholeComponents)
{
    const QString home = Paths::realHomeFolder();
    // The location that refuses the path, which a refusal names; null for none.
    struct Case
    {
        QString path;
        QString refusedBy;
    };
    // The rows also fix two finer rules: matching respects case, so "/system" passes while
    // "/System" is refused, and ".." is resolved first, so "/a/../proc/self" counts as below
    // "/proc".
    const Case cases[] = {
        {u"/System"_s, u"/System"_s},
        {u"/System/Library/x"_s, u"/System"_s},
        {u"/Applications/App"_s, u"/Applications"_s},
        {u"/Library"_s, u"/Library"_s},
        // A plain string prefix, exactly as the open panels have always tested it.
        {u"/Library2"_s, u"/Library"_s},
        {home + u"/Library/Preferences"_s, home + u"/Library"_s},
        {home + u"/Library2"_s, home + u"/Library"_s},
        {home + u"/Documents"_s, {}},
        {u"/system"_s, {}},
        {u"/proc"_s, u"/proc"_s},
        {u"/proc/1/fd"_s, u"/proc"_s},
        {u"/sys/class"_s, u"/sys"_s},
        {u"/dev"_s, u"/dev"_s},
        {u"/dev/shm/file"_s, u"/dev"_s},
        {u"/processes"_s, {}},
        {u"/devices/x"_s, {}},
        {u"/system-data"_s, {}},
        {u"/a/../proc/self"_s, u"/proc"_s},
        {u"/run/media/user/Disk/file"_s, {}},
        {u"/media/Disk"_s, {}},
        {u"/mnt/backup"_s, {}},
        {u"/"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A refusedBy left as {} is a null string, which here means that the path must be let
        // through.
        EXPECT_EQ(RefusedLocations::isRefused(c.path), !c.refusedBy.isNull());
        const std::optional<RefusedLocations::Location> location
            = RefusedLocations::locationRefusing(c.path);
        EXPECT_EQ(location ? location->path : QString(), c.refusedBy);
    }
}

TEST(RefusedLocations, OneTableServesThePanelsAndTheWalk)
{
    const QStringList prefixes = RefusedLocations::systemPrefixes();
    // List equality includes order, so moving a prefix fails here too.
    EXPECT_EQ(prefixes,
              (QStringList{u"/System"_s, u"/Applications"_s, u"/Library"_s,
                           Paths::realHomeFolder() + u"/Library"}));
    const QList<RefusedLocations::Location> table = RefusedLocations::table();
    ASSERT_EQ(table.size(), 7);
    for (qsizetype i = 0; i < table.size(); ++i) {
        // Index 3 is the last string prefix and index 4 the first whole-component entry.
        EXPECT_EQ(table[i].match,
                  i < 4 ? RefusedLocations::Match::StringPrefix
                        : RefusedLocations::Match::WholeComponents);
    }
    EXPECT_TRUE(RefusedLocations::isVirtualFileSystemPath(u"/sys"_s));
    EXPECT_FALSE(RefusedLocations::isVirtualFileSystemPath(u"/Library"_s));
}

} // namespace
