/*
 * Runs a table of import path lists through one static call and compares the whole returned text,
 * so wording, quotes, order and paragraph breaks all count.
 */
#include "services/TVKRefusedLocationText.h"

#include "platform/Paths.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Text = TVKRefusedLocationText;

namespace {

// Several refused paths: one paragraph per refusing place in the order they come, each path once,
// at most five named; paths that no place refuses are left out.
TEST(TVKRefusedLocationText, SeveralPathsAreNamedByThePlaceThatRefusesThem)
{
    const QString why = u"whose files are the running system's views of its devices and "
                        u"processes, which can block or never end when they are read."_s;
    struct Case
    {
        const char *name;
        QStringList paths;
        QString text;
    };
    // In the second case "/dev/./zero" is named as "/dev/zero", the repeated "/dev/null" appears
    // once and "/home/a.txt" leaves no trace. "/Library/x.pdf" and "/Library2/y" share one
    // paragraph that names neither. In the third case seven paths lie within /proc: five are
    // named, and 7 - 5 gives "2 more".
    const Case cases[] = {
        {"nothing refused",
         {platform::Paths::realHomeFolder() + u"/Documents"_s, u"/devices"_s},
         {}},
        {"two places",
         {u"/dev/null"_s, u"/Library/x.pdf"_s, u"/home/a.txt"_s, u"/dev/./zero"_s, u"/dev/null"_s,
          u"/Library2/y"_s},
         u"You cannot import \u201C/dev/null\u201D and \u201C/dev/zero\u201D: they lie within /dev, "_s
             + why + u"\n\nYou cannot import files within the Library folder."_s},
        {"more than five",
         {u"/proc/1"_s, u"/proc/2"_s, u"/proc/3"_s, u"/proc/4"_s, u"/proc/5"_s, u"/proc/6"_s,
          u"/proc/7"_s},
         u"You cannot import \u201C/proc/1\u201D, \u201C/proc/2\u201D, \u201C/proc/3\u201D, "
         u"\u201C/proc/4\u201D, \u201C/proc/5\u201D and 2 more: they lie within /proc, "_s
             + why},
    };
    for (const Case &c : cases) {
        // Adds the case's name to a failure, since the comparison sits on one line for the whole
        // table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::text(c.paths, Text::Use::Import), c.text);
    }
}

} // namespace
