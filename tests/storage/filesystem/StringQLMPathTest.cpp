/*
 * Checks that isAccessibleFromPath accepts a path when, after both are standardized, the other
 * path is the same folder or one above it.
 */
#include "storage/filesystem/StringQLMPath.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

TEST(StringQLMPath, ContainmentIsByWholeComponentsAfterStandardizing)
{
    struct Case
    {
        QString path;
        QString other;
        bool accessible;
    };
    // Library2 begins with the text Library but is refused, as a match has to end at a component.
    // /a/b/../c becomes /a/c, which lies outside /a/b. Letter case counts, and a relative path is
    // not under /a.
    const Case cases[] = {
        {u"/Users/a/Library/x"_s, u"/Users/a/Library"_s, true},
        {u"/Users/a/Library"_s, u"/Users/a/Library/"_s, true},
        {u"/Users/a/Library2"_s, u"/Users/a/Library"_s, false},
        {u"/Users/A"_s, u"/Users/a"_s, false},
        {u"/a/b"_s, u"/a"_s, true},
        {u"/a/b"_s, u"/"_s, true},
        {u"/"_s, u"/"_s, true},
        {u"/a"_s, u"/a/b"_s, false},
        {u"/ab"_s, u"/a"_s, false},
        {u"/a/b/../c"_s, u"/a/b"_s, false},
        {u"/a//b/./c"_s, u"/a/b"_s, true},
        {u"~/x"_s, QDir::homePath(), true},
        {u"a/b"_s, u"/a"_s, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StringQLMPath::isAccessibleFromPath(c.path, c.other), c.accessible)
            << c.path.toStdString() << " from " << c.other.toStdString();
    }
}

} // namespace
