/*
 * Runs a table of file names through StringFilename::stringByMakingFilenameSafe and compares each
 * result with the expected text. Each result is also held against two limits, one in UTF-16 units
 * and one in UTF-8 bytes, because either can be the one that cuts a name. The limits and the
 * number of unsafe characters are checked at the end.
 */
#include "storage/filesystem/StringFilename.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(StringFilename, UnsafeAndIllegalCharactersGoAndLongNamesAreCutAtWholeCharacters)
{
    // Two UTF-16 units and four bytes in UTF-8, so it can straddle the limit in units.
    const QString face = u"\U0001F600"_s; // a surrogate pair
    const QString accented = u"e\u0301"_s; // e + combining acute accent
    const QString cjk = u"\u6587"_s; // three bytes in UTF-8
    struct Case
    {
        const char *what;
        QString input;
        QString expected;
    };
    // Cuts fall between whole characters: 99 letters and a face need 101 units, so the face goes
    // entirely, while 98 letters and a face make exactly 100 and stay. In bytes, 73 three-byte
    // characters take 219 of the 220 and a 74th would need 222. Fifty faces are already 100 units,
    // at only 200 bytes.
    const Case cases[] = {
        {"unsafe characters", u"a/b:c?"_s, u"abc"_s},
        {"all ten", u"x/\\?%*:|\"<>y"_s, u"xy"_s},
        {"newlines and controls", u"line\none\u0007\u2028two"_s, u"lineonetwo"_s},
        {"dots and blanks stay", u" My.Library "_s, u" My.Library "_s},
        // Nothing left, or only what names the folder itself or its parent.
        {"empty", QString(), u"Untitled"_s},
        {"only unsafe", u"///"_s, u"Untitled"_s},
        {"only illegal", u"\n\u2028"_s, u"Untitled"_s},
        {"one dot", u"."_s, u"Untitled"_s},
        {"two dots", u".."_s, u"Untitled"_s},
        {"two dots once unsafe ones go", u"./."_s, u"Untitled"_s},
        {"two dots once a newline goes", u".\n."_s, u"Untitled"_s},
        {"three dots stay", u"..."_s, u"..."_s},
        {"dots with a blank stay", u". ."_s, u". ."_s},
        {"a leading dot stays", u".hidden"_s, u".hidden"_s},
        {"150 letters", QString(150, u'a'), QString(100, u'a')},
        {"pair across 100", QString(99, u'a') + face + u"b", QString(99, u'a')},
        {"pair ending at 100", QString(98, u'a') + face + u"b", QString(98, u'a') + face},
        {"combining mark across 100", QString(99, u'a') + accented, QString(99, u'a')},
        // 100 of them would be 300 bytes: kept within 220.
        {"three-byte characters", cjk.repeated(100), cjk.repeated(73)},
        {"four-byte characters", face.repeated(60), face.repeated(50)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString safe = StringFilename::stringByMakingFilenameSafe(c.input);
        EXPECT_EQ(safe, c.expected);
        EXPECT_LE(safe.size(), StringFilename::safeMaximumFilenameLength());
        EXPECT_LE(safe.toUtf8().size(), StringFilename::safeMaximumFilenameByteLength());
    }
    EXPECT_EQ(StringFilename::unsafeFilenameCharacters().size(), 10);
    EXPECT_EQ(StringFilename::safeMaximumFilenameLength(), 100);
    // Room for " 12345678901234567890" and ".tamselLibrary" within NAME_MAX.
    EXPECT_LE(StringFilename::safeMaximumFilenameByteLength() + 21 + 14, 255);
}

} // namespace
