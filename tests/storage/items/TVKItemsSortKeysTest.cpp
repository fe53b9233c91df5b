/*
 * Checks that sorting a store's rows by a list of descriptors gives one exact order, ties
 * included, however the sort is run. Seeded generators fill a store with items full of ties and
 * mixed values; keys are read from its rows and then ordered, which yields positions in those
 * rows. The parallel merge is held to the stable sort, and the stable sort to a plain comparison
 * of the items' values, so the two tests together tie the parallel result to the plain one.
 */
#include "storage/items/TVKItemsSortKeys.h"

#include "platform/Collation.h"
#include "platform/Dispatch.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

using namespace Qt::StringLiterals;

namespace sortkeystest {

using Rows = TVKItemsSortKeys::Rows;

const QString kValue = u"4A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;

// `count` items whose names, dates and values repeat often (ties everywhere), with every kind
// of value under kValue: nil, NaN, numbers (an integer beyond 2^53 among them), dates, texts in
// several cases and accents.
std::shared_ptr<const TVKItemsStore> manyItems(std::size_t count)
{
    // The fixed seed makes a given build produce the same items on every run, so a failure can be
    // repeated.
    std::mt19937 random(47);
    const QString names[] = {u"item 9"_s,        u"Item 10"_s, u"alpha"_s, u"Alpha"_s,
                             u"\u00E9t\u00E9"_s, u"ete"_s,     u"Zeta"_s,  QString()};
    // From 2^53 on, a double cannot hold every integer: 2^53 + 1 rounds to 2^53. The draws below
    // give 2^53, 2^53 + 1 and 2^53 + 2, so keys that went through double would tie the first two.
    const qint64 big = qint64(1) << 53;
    std::vector<std::unique_ptr<TVKItem>> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        QVariantMap values;
        // Draws 5, 6 and 7 fall to the default, so about three items in eight hold a text; draw 0
        // leaves the item without a value.
        switch (random() % 8) {
        case 0:
            break;
        case 1:
            values.insert(kValue, std::numeric_limits<double>::quiet_NaN());
            break;
        case 2:
            values.insert(kValue, double(random() % 50) / 2);
            break;
        case 3:
            values.insert(kValue, QVariant(big + qint64(random() % 3)));
            break;
        case 4:
            values.insert(
                kValue,
                QDateTime(QDate(2020, 1, 1 + int(random() % 20)), QTime(0, 0), QTimeZone::utc()));
            break;
        default:
            // The remainder by 7 leaves out the last name, the null one, so this branch always
            // stores a real text. The item's own name is drawn from all eight and can be null.
            values.insert(kValue, names[random() % 7]);
            break;
        }
        // Only 30 different days are spread over tens of thousands of items, so a sort by date
        // alone is decided mostly by how ties are kept.
        const QDateTime added(QDate(2021, 1, 1).addDays(qint64(random() % 30)), QTime(0, 0),
                              QTimeZone::utc());
        items.push_back(std::make_unique<TVKItem>(
            quint64(i + 1), names[random() % 8], added, random() % 5 != 0,
            TVKFileSystemAttributes(added, QDateTime(), u"pdf"_s, u"f.pdf"_s, u"/docs"_s,
                                    qint64(random() % 100)),
            values));
    }
    return std::make_shared<const TVKItemsStore>(std::move(items));
}

// Runs one whole sort: the keys must be read from the rows before they can be ordered, and both
// steps use the same loop. The null pointer stands where a cancel flag would go, so this sort
// cannot be called off. The result holds positions in `rows`, not the rows themselves.
std::vector<quint32> orderOf(const TVKItemsStore &items, const Rows &rows,
                             const QList<TVKSortDescriptor> &descriptors,
                             const TVKItemsSortKeys::Loop &loop,
                             TVKItemsSortKeys::Algorithm algorithm)
{
    TVKItemsSortKeys keys(descriptors);
    keys.read(items, rows, loop);
    return keys.order(loop, nullptr, algorithm);
}

// The sort of the list's work (slices read on several threads, runs sorted and merged on
// several threads) gives the order of the synchronous one (std::stable_sort), to the last tie:
// at sizes with one run, two, and runs of unequal lengths, for every kind of column.
TEST(TVKItemsSortKeys, ParallelMergeGivesTheOrderOfTheStableSort)
{
    const TVKItemsSortKeys::Loop parallel
        = [](std::size_t count, const std::function<void(std::size_t)> &body) {
              platform::Dispatch::apply(count, body);
          };
    // The largest store is made once, and the smaller sizes sort a leading part of its rows.
    const std::shared_ptr<const TVKItemsStore> all = manyItems(70001);
    const struct
    {
        const char *name;
        QList<TVKSortDescriptor> descriptors;
    } cases[] = {
        {"mixed kinds, ascending", {{kValue, true, TVKSortComparison::Plain}}},
        {"mixed kinds, localized, descending", {{kValue, false, TVKSortComparison::Localized}}},
        {"names then dates",
         {{u"name"_s, true, TVKSortComparison::LocalizedStandard},
          {u"dateAdded"_s, false, TVKSortComparison::Plain}}},
        {"plain names, descending", {{u"name"_s, false, TVKSortComparison::Plain}}},
        {"dates alone", {{u"dateAdded"_s, true, TVKSortComparison::Plain}}},
        {"sizes then existence",
         {{u"lastResolvedFileSize"_s, false, TVKSortComparison::Plain},
          {u"lastResolvedExistenceStatus"_s, true, TVKSortComparison::Plain}}},
    };
    // The first two sizes lie on either side of 2^15, and 70001 is odd, so it cannot even be
    // halved into equal parts.
    for (const std::size_t count : {std::size_t(32767), std::size_t(32768), std::size_t(70001)}) {
        const Rows allRows = all->rows();
        const Rows rows(allRows.begin(), allRows.begin() + qsizetype(count));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(count));
            const std::vector<quint32> reference
                = orderOf(*all, rows, c.descriptors, TVKItemsSortKeys::sequentialLoop(),
                          TVKItemsSortKeys::Algorithm::StableSort);
            // An empty result is how a sort says it gives no order. Without this check, two sorts
            // that both gave none would compare equal and the case would pass without testing
            // anything.
            ASSERT_EQ(reference.size(), count);
            EXPECT_EQ(orderOf(*all, rows, c.descriptors, parallel,
                              TVKItemsSortKeys::Algorithm::ParallelMerge),
                      reference);
        }
    }
}

// A sort made stale stops and gives no order; one that orders nothing gives none either.
TEST(TVKItemsSortKeys, CancelledOrOrderlessSortsGiveNoOrder)
{
    const std::shared_ptr<const TVKItemsStore> items = manyItems(40000);
    const Rows rows = items->rows();
    // The flag is set before the sort begins, so the outcome does not depend on timing. Reading
    // the keys takes no flag; only the ordering looks at it.
    std::atomic<bool> cancelled = true;
    TVKItemsSortKeys keys({{u"name"_s, true, TVKSortComparison::Localized}});
    keys.read(*items, rows, TVKItemsSortKeys::sequentialLoop());
    EXPECT_TRUE(keys.order(TVKItemsSortKeys::sequentialLoop(), &cancelled,
                           TVKItemsSortKeys::Algorithm::ParallelMerge)
                    .empty());
    // No item holds a value under this key, so nothing tells the rows apart. The result is empty
    // rather than 0, 1, 2 and so on, which means an empty result alone does not tell a cancelled
    // sort from one with nothing to order.
    EXPECT_TRUE(orderOf(*items, rows, {{u"noSuchKey"_s, true, TVKSortComparison::Plain}},
                        TVKItemsSortKeys::sequentialLoop(),
                        TVKItemsSortKeys::Algorithm::ParallelMerge)
                    .empty());
}

const QString kNumber = u"5A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
const QString kWords = u"6A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;

// Items whose kNumber values are all doubles and kWords values all texts, with ties, besides the
// mixed values of kValue, sizes beyond 2^53 on some and names that are nil on some.
std::shared_ptr<const TVKItemsStore> uniformItems(std::size_t count)
{
    // A generator of its own, with another seed, draws the new columns; names, dates and the mixed
    // values are carried over from the items of manyItems.
    std::mt19937 random(11);
    const QString words[] = {u"item 9"_s,        u"Item 10"_s, u"alpha"_s, u"Alpha"_s,
                             u"\u00E9t\u00E9"_s, u"ete"_s,     u""_s,      u"Zeta"_s};
    const std::shared_ptr<const TVKItemsStore> mixed = manyItems(count);
    std::vector<std::unique_ptr<TVKItem>> items;
    for (std::size_t i = 0; i < count; ++i) {
        const TVKItem &other = mixed->item(mixed->rows()[i]);
        QVariantMap values;
        values.insert(kValue, other.valueForKey(kValue));
        // The cast to int comes before the subtraction because the generator's numbers are
        // unsigned: a draw of 5 gives -15 / 4 = -3.75, where unsigned arithmetic would wrap to a
        // huge number. The values run from -5 to 4.75 in quarters.
        values.insert(kNumber, double(int(random() % 40) - 20) / 4);
        values.insert(kWords, words[random() % 8]);
        // About one size in four is 2^53, 2^53 + 1 or 2^53 + 2, which a sort through double could
        // not tell apart; the rest lie below 100 and tie often.
        const qint64 size
            = random() % 4 == 0 ? (qint64(1) << 53) + qint64(random() % 3) : qint64(random() % 100);
        items.push_back(std::make_unique<TVKItem>(
            quint64(i + 1), other.name(), other.dateAdded(), other.lastResolvedExistenceStatus(),
            TVKFileSystemAttributes(other.dateAdded(), QDateTime(), u"pdf"_s, u"f.pdf"_s,
                                    u"/docs"_s, size),
            values));
    }
    return std::make_shared<const TVKItemsStore>(std::move(items));
}

// The plain comparison of two values that the sort's copies stand for: nil, NaN, numbers
// (exactly), dates, texts (by character codes or the collation), anything else; ascending.
int comparePlainly(const QVariant &a, const QVariant &b, TVKSortComparison comparison,
                   const platform::Collation &collation)
{
    // The order of these names is the ascending order of the kinds. Values of different kinds are
    // settled by rank alone: NaN against -5 gives -1, since NaN ranks before numbers.
    enum { Nil, NaN, Number, Date, Text, Other };
    const auto rank = [](const QVariant &value) {
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            return Nil;
        case QMetaType::Double:
            return std::isnan(value.toDouble()) ? NaN : Number;
        // Booleans and integers share a rank with doubles, so they are compared with one another
        // by value.
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return Number;
        case QMetaType::QDateTime:
            // An invalid date, like a null text below, counts as nil and ties with a missing
            // value.
            return value.toDateTime().isValid() ? Date : Nil;
        case QMetaType::QString:
            return value.toString().isNull() ? Nil : Text;
        default:
            return Other;
        }
    };
    // Where long double is wider than double, it holds every 64-bit integer exactly, so 2^53 + 1
    // stays greater than 2^53. Dates become milliseconds since the epoch, which makes their time
    // zone irrelevant.
    const auto number = [](const QVariant &value) -> long double {
        switch (value.typeId()) {
        case QMetaType::Double:
            return value.toDouble();
        case QMetaType::QDateTime:
            return value.toDateTime().toMSecsSinceEpoch();
        default:
            return value.toLongLong();
        }
    };
    const int rankA = rank(a);
    const int rankB = rank(b);
    if (rankA != rankB) {
        return rankA < rankB ? -1 : 1;
    }
    if (rankA == Number || rankA == Date) {
        const long double x = number(a);
        const long double y = number(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // The requested comparison matters for texts only. Plain goes by character codes; both
    // localized kinds go through the same collation.
    if (rankA == Text) {
        return comparison == TVKSortComparison::Plain
            ? a.toString().compare(b.toString())
            : collation.compare(a.toString(), b.toString());
    }
    // Two nils, two NaNs or two values of another kind tie, which leaves the decision to the next
    // descriptor or, after the last, to the row order.
    return 0;
}

// The sort's comparisons made for columns of one kind (doubles alone, texts, sort keys, several
// such columns) and its copies of stored values give the order of the plain comparison of each
// item's values, read as QVariants, to the last tie.
TEST(TVKItemsSortKeys, TheFastComparisonsGiveTheOrderOfThePlainOne)
{
    const std::shared_ptr<const TVKItemsStore> items = uniformItems(3000);
    const Rows rows = items->rows();
    const platform::Collation collation;
    const QList<QList<TVKSortDescriptor>> cases = {
        {{kNumber, true, TVKSortComparison::Plain}},
        {{kNumber, false, TVKSortComparison::Plain}},
        {{u"dateAdded"_s, false, TVKSortComparison::Plain}},
        {{kWords, true, TVKSortComparison::Plain}},
        {{kWords, false, TVKSortComparison::LocalizedStandard}},
        {{kWords, true, TVKSortComparison::Localized}, {kNumber, false, TVKSortComparison::Plain}},
        {{kValue, true, TVKSortComparison::Localized}},
        {{u"name"_s, false, TVKSortComparison::LocalizedStandard},
         {u"dateAdded"_s, true, TVKSortComparison::Plain}},
        {{u"lastResolvedFileSize"_s, true, TVKSortComparison::Plain},
         {u"lastResolvedExistenceStatus"_s, false, TVKSortComparison::Plain}},
    };
    for (const QList<TVKSortDescriptor> &descriptors : cases) {
        SCOPED_TRACE(descriptors.front().key.toStdString() + " and "
                     + std::to_string(descriptors.size() - 1) + " more");
        std::vector<quint32> plain(rows.size());
        // The sort moves positions, starting from 0, 1, 2, so its result has the same form as that
        // of orderOf. Being stable, it leaves full ties in rising position.
        std::iota(plain.begin(), plain.end(), quint32(0));
        std::stable_sort(plain.begin(), plain.end(), [&](quint32 a, quint32 b) {
            for (const TVKSortDescriptor &descriptor : descriptors) {
                const int result = comparePlainly(items->item(rows[a]).valueForKey(descriptor.key),
                                                  items->item(rows[b]).valueForKey(descriptor.key),
                                                  descriptor.comparison, collation);
                if (result != 0) {
                    // Descending order turns the comparison round instead of reversing the
                    // finished list. Equal items at positions 3 and 8 therefore stay 3, 8 in both
                    // directions, while nils move from the front to the end.
                    return descriptor.ascending ? result < 0 : result > 0;
                }
            }
            // Items equal in every descriptor must answer false both ways round, as
            // std::stable_sort requires of its comparison.
            return false;
        });
        EXPECT_EQ(orderOf(*items, rows, descriptors, TVKItemsSortKeys::sequentialLoop(),
                          TVKItemsSortKeys::Algorithm::StableSort),
                  plain);
    }
}

} // namespace sortkeystest
