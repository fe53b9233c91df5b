#include "storage/database/TVKSharedColumnTexts.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Looks `bytes` up and, when it is new, keeps the text made of it; the text handed out.
QString share(TVKSharedColumnTexts &table, const QByteArray &bytes)
{
    if (const TVKSharedColumnTexts::Text *found = table.find(bytes)) {
        return found->string;
    }
    const QString text = QString::fromUtf8(bytes);
    table.insert(bytes, {text, TVKItemText(text)});
    return text;
}

// Texts alike but for their last characters find their own entries, equal texts one buffer.
TEST(TVKSharedColumnTexts, EqualTextsShareOneBufferAndAlikeOnesStayApart)
{
    TVKSharedColumnTexts table;
    std::vector<QString> first;
    for (int i = 0; i < 300; ++i) {
        first.push_back(share(table, "Reviewed by the board on day " + QByteArray::number(i)));
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i) {
            const QString again
                = share(table, "Reviewed by the board on day " + QByteArray::number(i));
            ASSERT_EQ(again, u"Reviewed by the board on day "_s + QString::number(i));
            EXPECT_EQ(again.constData(), first[size_t(i)].constData());
        }
    }
    EXPECT_TRUE(table.isSharing());
}

// A column of different texts stops looking them up once it has shown that they rarely repeat;
// a column of repeating ones goes on, and beyond its limit new texts are converted, not kept.
TEST(TVKSharedColumnTexts, SharingEndsWhereTextsRarelyRepeat)
{
    TVKSharedColumnTexts distinct;
    int looked = 0;
    for (int i = 0; distinct.isSharing() && i < 10000; ++i, ++looked) {
        EXPECT_EQ(share(distinct, QByteArray::number(i)), QString::number(i));
    }
    EXPECT_FALSE(distinct.isSharing());
    EXPECT_EQ(looked, TVKSharedColumnTexts::kProbe);

    TVKSharedColumnTexts repeating;
    const int count = int(TVKSharedColumnTexts::kLimit) + 500;
    for (int i = 0; i < count; ++i) {
        // Every text comes twice in a row: half the lookups find their text.
        for (int twice = 0; twice < 2; ++twice) {
            ASSERT_EQ(share(repeating, "text " + QByteArray::number(i)),
                      u"text "_s + QString::number(i));
        }
    }
    EXPECT_TRUE(repeating.isSharing());

    // A few thousand texts in turn (the authors of a library) come new for their first round.
    TVKSharedColumnTexts cycling;
    for (int i = 0; i < 3 * int(TVKSharedColumnTexts::kProbe); ++i) {
        ASSERT_EQ(share(cycling, "author " + QByteArray::number(i % 3000)),
                  u"author "_s + QString::number(i % 3000));
    }
    EXPECT_TRUE(cycling.isSharing());
    const QString first = share(cycling, "author 7");
    EXPECT_EQ(first.constData(), share(cycling, "author 7").constData());

    EXPECT_EQ(repeating.find(QByteArray("text " + QByteArray::number(count - 1))), nullptr)
        << "beyond the limit nothing is kept";
    ASSERT_NE(repeating.find("text 1"), nullptr);
    EXPECT_EQ(repeating.find("text 1")->string, u"text 1"_s);
}

} // namespace
