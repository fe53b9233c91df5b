#include "storage/items/TVKItemAttributeValues.h"

#include "platform/ValueEquality.h"
#include "storage/items/TVKItem.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using Cell = TVKItemAttributeValues::Cell;
using Kind = Cell::Kind;

const QString kKey = u"6A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;

// Every kind of value comes back as the QVariant that went in: its type, its value, nil apart
// from "" and a null text, and a date in the time zone it was given.
TEST(TVKItemAttributeValues, ValuesComeBackAsTheyWereStored)
{
    QString grownAtFront = u"report"_s;
    grownAtFront.prepend(u"annual "_s);
    QString shared = u"shared text"_s;
    shared.detach();
    const struct
    {
        const char *name;
        QVariant value;
        Kind kind;
    } cases[] = {
        {"double", QVariant(2.5), Kind::Double},
        {"negative zero", QVariant(-0.0), Kind::Double},
        {"infinity", QVariant(std::numeric_limits<double>::infinity()), Kind::Double},
        {"long long", QVariant(qlonglong(std::numeric_limits<qint64>::min())), Kind::LongLong},
        {"int", QVariant(int(-7)), Kind::Int},
        {"bool", QVariant(true), Kind::Bool},
        {"UTC date", QVariant(QDateTime(QDate(1601, 2, 3), QTime(4, 5, 6, 789), Qt::UTC)),
         Kind::UtcDate},
        {"date at an offset",
         QVariant(QDateTime(QDate(2021, 5, 6), QTime(7, 8), Qt::OffsetFromUTC, 3600)), Kind::Other},
        {"invalid date", QVariant(QDateTime()), Kind::Other},
        {"text", QVariant(shared), Kind::Text},
        {"text of a literal", QVariant(u"from a literal"_s), Kind::Text},
        {"text grown at its front", QVariant(grownAtFront), Kind::Text},
        {"text of raw data",
         QVariant(QString::fromRawData(reinterpret_cast<const QChar *>(u"raw"), 3)), Kind::Text},
        {"empty text", QVariant(QString(u""_s)), Kind::EmptyText},
        {"null text", QVariant(QString()), Kind::Other},
        {"bytes", QVariant(QByteArray("\0\1", 2)), Kind::Other},
        {"list", QVariant(QVariantList{QVariant(1), QVariant(u"a"_s)}), Kind::Other},
        {"unsigned", QVariant(quint64(1) << 63), Kind::Other},
    };
    const QString *key = TVKItemAttributeValues::internedKey(kKey);
    for (const auto &c : cases) {
        TVKItemAttributeValues::Entry entry{key, c.value};
        const TVKItemAttributeValues values({&entry, 1});
        ASSERT_EQ(values.size(), 1u) << c.name;
        const Cell &cell = *values.begin();
        EXPECT_EQ(cell.kind(), c.kind) << c.name;
        EXPECT_EQ(cell.key(), key) << c.name;
        const QVariant back = cell.value();
        EXPECT_EQ(back.metaType(), c.value.metaType()) << c.name;
        EXPECT_TRUE(platform::ValueEquality::isEqual(back, c.value)) << c.name;
        if (c.value.typeId() == QMetaType::QString) {
            EXPECT_EQ(back.toString().isNull(), c.value.toString().isNull()) << c.name;
            EXPECT_EQ(back.toString(), c.value.toString()) << c.name;
        }
        if (c.value.typeId() == QMetaType::QDateTime) {
            EXPECT_EQ(back.toDateTime().timeSpec(), c.value.toDateTime().timeSpec()) << c.name;
            EXPECT_EQ(back.toDateTime().offsetFromUtc(), c.value.toDateTime().offsetFromUtc())
                << c.name;
        }
        if (c.kind == Kind::Double) {
            EXPECT_EQ(std::signbit(back.toDouble()), std::signbit(c.value.toDouble())) << c.name;
        }
    }
    // NaN equals nothing, so its bits are compared.
    TVKItemAttributeValues::Entry nan{key, QVariant(std::nan(""))};
    const TVKItemAttributeValues values({&nan, 1});
    EXPECT_TRUE(std::isnan(values.begin()->value().toDouble()));
}

// A text is kept as a TVKItemText: a text put by a reader stays shared with the texts it shares
// with, and a cell lets its text go when it is replaced or destroyed.
TEST(TVKItemAttributeValues, TextsShareTheirCharactersAndLetThemGo)
{
    const QString *key = TVKItemAttributeValues::internedKey(kKey);
    const TVKItemText shared(u"Author 1042"_s);
    {
        TVKItemAttributeValues::RowCells row;
        row.putText(TVKItemAttributeValues::keyNumber(key), shared);
        TVKItemAttributeValues values = row.take(true);
        const Cell &cell = *values.begin();
        EXPECT_EQ(cell.kind(), Kind::Text);
        EXPECT_EQ(cell.text().data(), shared.view().data());
        EXPECT_EQ(cell.string(), u"Author 1042"_s);
        EXPECT_EQ(cell.value(), QVariant(u"Author 1042"_s));
        EXPECT_TRUE(shared.isShared()) << "the cell holds the text";

        values.replace(values.begin(), QVariant(42.0));
        EXPECT_FALSE(shared.isShared()) << "the replaced text let it go";
        EXPECT_EQ(values.begin()->kind(), Kind::Double);

        // A text given as a QVariant gets characters of its own.
        values.replace(values.begin(), QVariant(u"Author 1042"_s));
        EXPECT_EQ(values.begin()->text(), u"Author 1042");
        EXPECT_FALSE(shared.isShared());

        TVKItemAttributeValues::RowCells again;
        again.putText(TVKItemAttributeValues::keyNumber(key), shared);
        values = again.take(true);
        EXPECT_TRUE(shared.isShared());
    }
    EXPECT_FALSE(shared.isShared()) << "the block let its text go";
}

// Insertions and removals keep the other cells and their buffers as they were.
TEST(TVKItemAttributeValues, InsertAndEraseKeepTheOtherCells)
{
    const QString *a
        = TVKItemAttributeValues::internedKey(u"00000000-0000-0000-0000-00000000000A"_s);
    const QString *b
        = TVKItemAttributeValues::internedKey(u"00000000-0000-0000-0000-00000000000B"_s);
    const QString *c
        = TVKItemAttributeValues::internedKey(u"00000000-0000-0000-0000-00000000000C"_s);
    TVKItemAttributeValues values;
    values.insert(values.end(), c, QVariant(u"third"_s));
    values.insert(values.begin(), a, QVariant(u"first"_s));
    values.insert(values.begin() + 1, b, QVariant(QVariantList{QVariant(2)}));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values.begin()[0].key(), a);
    EXPECT_EQ(values.begin()[1].key(), b);
    EXPECT_EQ(values.begin()[2].key(), c);
    EXPECT_EQ(values.begin()[2].value().toString(), u"third"_s);

    values.erase(values.begin() + 1);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values.begin()[0].value().toString(), u"first"_s);
    EXPECT_EQ(values.begin()[1].value().toString(), u"third"_s);
    values.erase(values.begin());
    values.erase(values.begin());
    EXPECT_TRUE(values.empty());

    // Many values, each insertion and removal a block of its own.
    std::vector<const QString *> keys;
    for (int i = 0; i < 20; ++i) {
        keys.push_back(TVKItemAttributeValues::internedKey(
            QString::fromLatin1("20000000-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0'))));
        values.insert(values.end(), keys.back(), QVariant(double(i)));
        ASSERT_EQ(values.size(), size_t(i + 1));
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(values.begin()[i].key(), keys[size_t(i)]);
        EXPECT_EQ(values.begin()[i].number(), double(i));
    }
    while (!values.empty()) {
        const size_t before = values.size();
        values.erase(values.begin() + qsizetype(before / 2));
        ASSERT_EQ(values.size(), before - 1);
    }

    // An undecoded value is a cell without a value.
    TVKItemAttributeValues::Entry undecoded{a, QVariant()};
    const TVKItemAttributeValues withUndecoded({&undecoded, 1});
    EXPECT_TRUE(withUndecoded.begin()->isUndecoded());
    EXPECT_FALSE(withUndecoded.begin()->value().isValid());
}

// A reader's row cells: a key that comes again keeps its last value unless that is undecoded,
// numbers and dates put by their bits make the cells that their QVariants make, the buffer grows
// past its first room and serves row after row, and the block handed out keeps or drops the
// undecoded cells; texts held by cells that are replaced, dropped or cleared are let go.
TEST(TVKItemAttributeValues, RowCellsHandOutTheirValuesInOneBlock)
{
    std::vector<quint32> numbers;
    for (int i = 0; i < 20; ++i) {
        numbers.push_back(TVKItemAttributeValues::keyNumber(TVKItemAttributeValues::internedKey(
            QString::fromLatin1("30000000-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0')))));
    }
    const TVKItemText text(u"Author 7"_s);
    const qint64 moment = -12345678901;
    TVKItemAttributeValues::RowCells row;
    for (int round = 0; round < 2; ++round) {
        row.putText(numbers[0], text);
        row.putNumber(numbers[0], 1.5);
        row.put(numbers[0], QVariant());
        row.put(numbers[1], QVariant());
        row.put(numbers[2], QVariant());
        row.putUtcDate(numbers[2], moment);
        row.put(numbers[3], QVariant());
        for (size_t i = 4; i < numbers.size(); ++i) {
            row.put(numbers[i], QVariant(qlonglong(i)));
        }
        row.putText(numbers.back(), text);
        ASSERT_EQ(row.end() - row.begin(), qsizetype(numbers.size()));

        const TVKItemAttributeValues values = row.take(round == 1);
        EXPECT_TRUE(row.empty());
        ASSERT_EQ(values.size(), numbers.size() - (round == 1 ? 0 : 2));
        const Cell *cell = values.begin();
        EXPECT_EQ(cell->keyNumber(), numbers[0]);
        EXPECT_EQ(cell->kind(), Kind::Double);
        EXPECT_EQ(cell->value(), QVariant(1.5));
        ++cell;
        if (round == 1) {
            EXPECT_TRUE(cell->isUndecoded());
            EXPECT_EQ(cell->keyNumber(), numbers[1]);
            ++cell;
        }
        EXPECT_EQ(cell->keyNumber(), numbers[2]);
        EXPECT_EQ(cell->kind(), Kind::UtcDate);
        EXPECT_EQ(cell->value(), QVariant(QDateTime::fromMSecsSinceEpoch(moment, Qt::UTC)));
        ++cell;
        if (round == 1) {
            EXPECT_TRUE(cell->isUndecoded());
            ++cell;
        }
        EXPECT_EQ(cell->keyNumber(), numbers[4]);
        EXPECT_EQ(cell->integer(), 4);
        EXPECT_EQ((values.end() - 1)->text().data(), text.view().data());
    }
    EXPECT_FALSE(text.isShared()) << "the blocks let their texts go";

    row.putText(numbers[0], text);
    EXPECT_TRUE(text.isShared());
    row.clear();
    EXPECT_TRUE(row.empty());
    EXPECT_FALSE(text.isShared()) << "clearing let the text go";
}

// Keys get numbers in the order they come, every number leads back to its key, and a key's text
// finds its number.
TEST(TVKItemAttributeValues, KeyNumbersLeadBackToTheirKeys)
{
    std::vector<const QString *> keys;
    for (int i = 0; i < 3000; ++i) {
        keys.push_back(TVKItemAttributeValues::internedKey(
            QString::fromLatin1("10000000-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0'))));
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const quint32 number = TVKItemAttributeValues::keyNumber(keys[i]);
        ASSERT_EQ(TVKItemAttributeValues::keyOfNumber(number), keys[i]);
        if (i > 0) {
            EXPECT_EQ(number, TVKItemAttributeValues::keyNumber(keys[i - 1]) + 1);
        }
    }
    EXPECT_EQ(TVKItemAttributeValues::internedKey(QString(*keys[2500])), keys[2500])
        << "a copy of a key's text finds the same key";
    EXPECT_EQ(TVKItem::internedAttributeKey(*keys[7]), keys[7]);
    EXPECT_EQ(TVKItemAttributeValues::numberOfText(*keys[7]),
              TVKItemAttributeValues::keyNumber(keys[7]));
    EXPECT_FALSE(TVKItemAttributeValues::numberOfText(u"40000000-0000-0000-0000-000000000000"_s))
        << "a text that was never interned";
}

} // namespace
