#include "storage/items/TVKItemText.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

// A text reads back as it was made, in place and as a copy, whatever its characters.
TEST(TVKItemText, ATextReadsBackAsItWasMade)
{
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"ASCII", u"Quarterly report 42"_s},
        {"accents and a ligature", u"Fine \u00C6sthetics \uFB01nal"_s},
        {"right to left", u"\u0645\u0631\u062D\u0628\u0627"_s},
        {"beyond the basic plane", u"\U0001F600 smile"_s},
        {"one character", u"x"_s},
        {"a long one", QString(100000, u'w')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TVKItemText text(c.text);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(text.view(), c.text);
        EXPECT_EQ(text.toString(), c.text);
        EXPECT_NE(text.view().data(), c.text.constData()) << "the characters are the text's own";
    }
    const TVKItemText empty(QString{});
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(TVKItemText(u""_s).isEmpty());
    EXPECT_TRUE(empty.view().isEmpty());
    EXPECT_FALSE(empty.toString().isNull()) << "the owner tells nil and \"\" apart";
}

// Copies share the characters; each lets go of them in turn, and the last one frees them.
TEST(TVKItemText, CopiesShareTheCharactersUntilTheLastLetsGo)
{
    TVKItemText first(u"/home/user/Documents"_s);
    EXPECT_FALSE(first.isShared());
    {
        const TVKItemText copy = first;
        TVKItemText assigned;
        assigned = copy;
        EXPECT_EQ(copy.view().data(), first.view().data());
        EXPECT_EQ(assigned.view().data(), first.view().data());
        EXPECT_TRUE(first.isShared());
    }
    EXPECT_FALSE(first.isShared());

    TVKItemText moved = std::move(first);
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(moved.view(), u"/home/user/Documents"_s);
    const TVKItemText &same = moved;
    moved = same; // a text given itself keeps it
    EXPECT_EQ(moved.view(), u"/home/user/Documents"_s);
    EXPECT_FALSE(moved.isShared());
}

// The items of a library are made on several threads at once (the parts of a load) and share
// folder paths: copies made and dropped side by side leave the count right (the sanitizer build
// sees a block freed too early or twice).
TEST(TVKItemText, CopiesOnSeveralThreadsKeepTheCountRight)
{
    const TVKItemText shared(u"/home/user/Documents/Reports"_s);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&shared] {
            std::vector<TVKItemText> copies;
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < 500; ++i) {
                    copies.push_back(shared);
                }
                copies.clear();
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(shared.isShared());
    EXPECT_EQ(shared.view(), u"/home/user/Documents/Reports"_s);
}
