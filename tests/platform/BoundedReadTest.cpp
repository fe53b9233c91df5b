/*
 * Checks that a bounded read returns at most one byte more than its limit, which lets a caller
 * tell an input that is too long from one that just fits.
 */
#include "platform/BoundedRead.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// What is read stops one byte past the limit, across several read steps, and a short input is
// read whole.
TEST(BoundedRead, ReadsTheWholeInputOrOneBytePastTheLimit)
{
    // The expected size is the smaller of size and limit + 1: size 11 with limit 10 gives 11, and
    // 300 KiB with limit 200 KiB gives 204801.
    struct Case
    {
        const char *name;
        qint64 size;
        qint64 limit;
        qint64 expected;
    } cases[] = {
        {"empty", 0, 10, 0},
        {"below the limit", 5, 10, 5},
        {"at the limit", 10, 10, 10},
        {"above the limit", 11, 10, 11},
        {"far above the limit, several steps", 300 * 1024, 200 * 1024, 200 * 1024 + 1},
        {"below a limit of several steps", 150 * 1024, 1024 * 1024, 150 * 1024},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        QByteArray content(c.size, '\0');
        for (qint64 i = 0; i < c.size; ++i) {
            // The repeating alphabet makes a lost or repeated block show up in the comparison,
            // which equal bytes would hide.
            content[i] = char('a' + i % 26);
        }
        QFile file(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray read = platform::readAtMost(file, c.limit);
        EXPECT_EQ(read, content.left(c.expected)) << c.name;
    }
}

TEST(BoundedRead, StartsAtTheCurrentPosition)
{
    QByteArray content("0123456789");
    QBuffer buffer(&content);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Four bytes from offset 4, the limit of 3 plus one, are "4567".
    buffer.seek(4);
    EXPECT_EQ(platform::readAtMost(buffer, 3), QByteArray("4567"));
}

} // namespace
