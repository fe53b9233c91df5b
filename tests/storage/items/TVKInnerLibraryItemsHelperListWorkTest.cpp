/*
 * Compares the list work that TVKInnerLibraryItemsHelper does with completions against its
 * synchronous operations, which serve as the reference. A test writes its requests as steps;
 * runSynchronously and runInTheBackground turn the same steps into calls on two helpers over one
 * library folder, and the ids of the filtered and the shown rows have to agree. A background
 * threshold of 0 makes even a list of 40 items go through pending work. The other tests disturb
 * that work with edits, removals, reloads, synchronous calls, a broken attributes file and the end
 * of the helper.
 */
#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "LibraryFolderFixture.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "support/ItemsStoreTestSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <variant>

using namespace Qt::StringLiterals;

namespace listworktest {

using Helper = TVKInnerLibraryItemsHelper;
using Rows = Helper::Rows;
using ItemsFile = TVKInnerLibrarySQLiteItemsFileWeakHelper;

const QString kTextType = u"com.quillmarsh.Tamsel.type.builtin.text"_s;
const QString kNumberType = u"com.quillmarsh.Tamsel.type.builtin.number"_s;
const QString kNotes = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s; // text "Notes"
const QString kRating = u"1A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s; // number "Rating"

// Every item of the library.
class LibraryRow final : public TVKGeneralSidebarItemProtocol
{
public:
    std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
                                       TVKInnerLibraryControllerInterface *) override
    {
        return allItems.rows();
    }
};

// The items that pass a test, as a smart list gives them: those whose id is not a multiple of
// three, or every item.
class TestedRow final : public TVKGeneralSidebarItemProtocol
{
public:
    explicit TestedRow(bool everyItem) : m_everyItem(everyItem) { }
    // The test that is returned holds its own copy of the flag and no pointer to the row, so it
    // can run later or on another thread. With the flag off, ids 1, 2, 4 and 5 pass and 3 and 6 do
    // not.
    ItemTest itemTest(TVKInnerLibraryControllerInterface *) override
    {
        return
            [every = m_everyItem](const TVKItem &item) { return every || item.itemId() % 3 != 0; };
    }
    // Applies the same test row by row. Both ways have to pick the same rows, or the list would
    // depend on which one the helper takes.
    std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
                                       TVKInnerLibraryControllerInterface *controller) override
    {
        const ItemTest test = itemTest(controller);
        Rows passing;
        for (const TVKItemsStore::Row row : allItems.rows()) {
            if (test(allItems.item(row))) {
                passing.push_back(row);
            }
        }
        return passing;
    }

private:
    bool m_everyItem;
};

// The ids of the filtered items, and of the shown ones.
std::vector<quint64> filteredIds(const Helper &helper)
{
    // Two helpers hold separate stores, so their rows are compared by the ids of the items behind
    // them.
    return itemstest::idsAt(helper.allItemsSet(), helper.filteredAndSortedItems());
}

std::vector<quint64> shownIds(const Helper &helper)
{
    return itemstest::idsAt(helper.allItemsSet(),
                            helper.filteredAndSortedItemsPossiblySearchFiltered());
}

// The steps of a user's requests, made one after the other without a turn of the event loop in
// between unless Wait says so.
enum class Row {
    Listed, // every item, from filterAllItems
    Tested, // two items in three, by a test of each item
    EveryItemTested, // every item, by a test
};
struct Show
{
    QList<TVKSortDescriptor> descriptors;
    // With the default, Show{{byName}} gives only the descriptors and asks for every item.
    Row row = Row::Listed;
};
struct Sort
{
    QList<TVKSortDescriptor> descriptors;
};
struct Search
{
    QString text;
};
// Has a meaning only in the background run, where it lets the pending work finish before the next
// step.
struct Wait
{
};
using Step = std::variant<Show, Sort, Search, Wait>;

class TVKInnerLibraryItemsHelperListWorkTest : public libraryfolder::LibraryFolderFixture
{
protected:
    void SetUp() override
    {
        LibraryFolderFixture::SetUp();
        const auto entry = [](const QString &uuid, const QString &type, const QString &name) {
            return QVariantMap{{u"uuid"_s, uuid}, {u"type"_s, type}, {u"name"_s, name}};
        };
        // An attribute needs its entry here, with name and type, and also a column of its own in
        // the items file, which the loop below adds.
        ASSERT_TRUE(platform::PropertyList::writeFile(
            filePath(u"attributes.plist"_s),
            QVariantList{entry(kNotes, kTextType, u"Notes"_s),
                         entry(kRating, kNumberType, u"Rating"_s)}));
        for (const QString &uuid : {kNotes, kRating}) {
            ItemsFile file(controller());
            ASSERT_TRUE(file.addNewBlobColumnWithName(uuid, nullptr));
        }
    }

    // `count` items whose names, dates, notes and ratings repeat (ties for every sort).
    void writeItems(int count)
    {
        std::vector<std::shared_ptr<TVKItem>> items;
        for (int i = 1; i <= count; ++i) {
            // The columns repeat with different periods, so ties in one seldom coincide with ties
            // in another. Multiples of 4 get no note at all: item 10 holds the needle and item 20
            // does not, which leaves 150 needles among 3000 items.
            QVariantMap values;
            if (i % 4 != 0) {
                values.insert(kNotes,
                              i % 10 == 0 ? u"a Needle"_s : u"hay "_s + QString::number(i % 7));
            }
            // Multiples of 3 have no rating, so a sort by rating also has to place missing values.
            if (i % 3 != 0) {
                values.insert(kRating, double(i % 11));
            }
            const QDateTime added(QDate(2022, 1, 1).addDays(i % 13), QTime(12, 0),
                                  QTimeZone::utc());
            // Odd ids write the word with a capital and even ones without. Ids 1 and 18 become
            // "Item 1" and "item 1", which tie when case is ignored and differ in a plain
            // comparison.
            const QString name = (i % 2 ? u"Item "_s : u"item "_s) + QString::number(i % 17);
            items.push_back(std::make_shared<TVKItem>(
                quint64(i), name, added, i % 9 != 0,
                TVKFileSystemAttributes(added, QDateTime(), u"pdf"_s, name + u".pdf"_s,
                                        u"/docs/"_s + QString::number(i % 5), qint64(i % 23)),
                values));
        }
        ItemsFile file(controller());
        // The two lists run in parallel: the type at a position belongs to the uuid at that
        // position. The columns have to exist already, which SetUp sees to.
        ASSERT_TRUE(file.openForReplacingItemsUsingAttributeUuidStrings(
            {kNotes, kRating}, {kTextType, kNumberType}, nullptr));
        ASSERT_TRUE(file.replaceItems(items, nullptr));
        ASSERT_TRUE(file.closeAfterReplacingItems());
    }

    bool load(Helper &helper)
    {
        platform::Error error;
        return helper.loadAllItemsFromDiskWithProgressBlock({}, nullptr, &error);
    }

    static void waitForListWork(const Helper &helper)
    {
        // qWaitFor runs the event loop while it polls, so results queued for this thread can
        // arrive. After 60 seconds the expectation fails instead of the test hanging.
        EXPECT_TRUE(QTest::qWaitFor([&helper] { return !helper.listWorkIsPending(); }, 60000));
    }

    // The steps through the synchronous operations.
    void runSynchronously(Helper &helper, const std::vector<Step> &steps)
    {
        // Each get_if gives null for the other kinds of step, so one branch at most runs; a Wait
        // matches none and is passed over, as nothing is pending here.
        for (const Step &step : steps) {
            if (const auto *show = std::get_if<Show>(&step)) {
                helper.filterAndSortForItem(row(show->row), show->descriptors);
            } else if (const auto *sort = std::get_if<Sort>(&step)) {
                helper.sortExistingFilteredItems(sort->descriptors);
            } else if (const auto *search = std::get_if<Search>(&step)) {
                helper.applySearchFilterString(search->text);
            }
        }
    }

    // The steps through the operations with a completion; the numbers of the completions in
    // the order they ran.
    std::vector<int> runInTheBackground(Helper &helper, const std::vector<Step> &steps)
    {
        // The completions write into this local by reference, so they have to run before the
        // return; the wait at the end gives them the time.
        std::vector<int> completed;
        for (int i = 0; i < int(steps.size()); ++i) {
            // The position is captured by value, so a request that is folded into a newer one
            // still reports its own number.
            const auto done = [&completed, i] { completed.push_back(i); };
            const Step &step = steps[size_t(i)];
            if (const auto *show = std::get_if<Show>(&step)) {
                helper.filterAndSortForItemWithCompletion(row(show->row), show->descriptors, done);
            } else if (const auto *sort = std::get_if<Sort>(&step)) {
                helper.sortExistingFilteredItemsWithCompletion(sort->descriptors, done);
            } else if (const auto *search = std::get_if<Search>(&step)) {
                helper.applySearchFilterStringWithCompletion(search->text, done);
            } else {
                waitForListWork(helper);
                // A wait has no completion, so its number is entered by hand. It lands in the
                // right place only if the completions of the earlier steps have run by now.
                completed.push_back(i);
            }
        }
        waitForListWork(helper);
        return completed;
    }

    // The rows are members of the fixture, so the pointers stay valid for as long as a request is
    // pending.
    TVKGeneralSidebarItemProtocol *row(Row row)
    {
        switch (row) {
        case Row::Listed:
            break;
        case Row::Tested:
            return &m_testedRow;
        case Row::EveryItemTested:
            return &m_everyItemRow;
        }
        // Row::Listed breaks out of the switch to here. Without a default label the compiler can
        // warn when a new enumerator has no case.
        return &m_row;
    }

    LibraryRow m_row;
    TestedRow m_testedRow{false};
    TestedRow m_everyItemRow{true};
};

// The work in the background (reading in slices, ordering on workers, stale requests folded
// into newer ones) shows exactly what the synchronous operations show, and runs every
// request's completion once, in request order.
TEST_F(TVKInnerLibraryItemsHelperListWorkTest, ShowsWhatTheSynchronousOperationsShow)
{
    writeItems(3000);
    // These keys have many ties among 3000 items, so work that starts from another order, or does
    // not keep the order of equal items, shows up as a difference in the ids.
    const TVKSortDescriptor byName{u"name"_s, true, TVKSortComparison::LocalizedStandard};
    const TVKSortDescriptor byNameDown{u"name"_s, false, TVKSortComparison::Plain};
    const TVKSortDescriptor byDate{u"dateAdded"_s, false, TVKSortComparison::Plain};
    const TVKSortDescriptor byRating{kRating, true, TVKSortComparison::Plain};
    const TVKSortDescriptor byNotes{kNotes, false, TVKSortComparison::Localized};
    // Where a later sort leaves ties, the order among them can come from the sort before. Folding
    // {byRating, byName} into byNameDown may therefore not simply forget the first request: items
    // of one name could end up in another order than the synchronous run gives. Comparing one key
    // in two ways needs the same care, since names that tie without regard to case can differ in
    // plain order.
    const struct
    {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"a row sorted by name", {Show{{byName}}}},
        {"a row sorted by date, then searched", {Show{{byDate}}, Search{u"needle"_s}}},
        {"two sorts before the first is shown",
         {Show{{}}, Sort{{byRating, byName}}, Sort{{byNameDown}}}},
        {"the same key compared two ways", {Show{{byNotes}}, Sort{{byNameDown}}, Sort{{byName}}}},
        {"searches replaced while a sort runs",
         {Show{{}}, Search{u"1"_s}, Sort{{byName}}, Search{u"item 1"_s}}},
        {"a search, then none",
         {Show{{byDate}}, Wait{}, Sort{{byRating}}, Search{u"hay"_s}, Search{QString()}}},
        {"a new row replaces a pending sort", {Show{{byName}}, Sort{{byRating}}, Show{{byNotes}}}},
        {"a search that finds nothing", {Show{{byName}}, Search{u"no such text"_s}}},
        {"a tested row sorted, then searched", {Show{{byName}, Row::Tested}, Search{u"needle"_s}}},
        {"a search and a sort while a row's test runs",
         {Show{{}, Row::Tested}, Search{u"hay"_s}, Sort{{byRating}}}},
        {"every item passes the test", {Show{{byDate}, Row::EveryItemTested}}},
        {"a tested row replaced by another", {Show{{byNotes}, Row::Tested}, Show{{byDate}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each helper loads a store of its own from the same file, so neither run can affect the
        // other.
        Helper synchronous(controller());
        ASSERT_TRUE(load(synchronous));
        runSynchronously(synchronous, c.steps);

        Helper background(controller());
        background.setBackgroundThreshold(0);
        ASSERT_TRUE(load(background));
        const std::vector<int> completed = runInTheBackground(background, c.steps);

        EXPECT_EQ(filteredIds(background), filteredIds(synchronous));
        EXPECT_EQ(shownIds(background), shownIds(synchronous));
        EXPECT_EQ(background.searchFilterString(), synchronous.searchFilterString());
        // A list of five steps expects {0, 1, 2, 3, 4}; a completion that is lost, doubled or out
        // of turn breaks the equality.
        std::vector<int> every(c.steps.size());
        std::iota(every.begin(), every.end(), 0);
        EXPECT_EQ(completed, every);
    }
    EXPECT_EQ(m_controller->genericAlerts, 0);
}

// An edit made while work is pending changes the items only once that work has read them: the
// list shows the order and the search as they were asked for, as the synchronous operations
// would have shown them before the edit.
TEST_F(TVKInnerLibraryItemsHelperListWorkTest, AnEditWaitsForTheReadingOfPendingWork)
{
    writeItems(40);
    Helper helper(controller());
    helper.setBackgroundThreshold(0);
    ASSERT_TRUE(load(helper));
    helper.filterAndSortForItem(&m_row, {});
    // The edit is made in place in the store, so this pointer shows the new name at the end of the
    // test.
    const TVKItem *renamed = helper.allItemsSet().itemWithId(1);
    const QString oldName = renamed->name();

    helper.sortExistingFilteredItemsWithCompletion({{u"name"_s, true, TVKSortComparison::Plain}},
                                                   {});
    helper.applySearchFilterStringWithCompletion(oldName, {});
    // Makes sure that the edit below really meets pending work; otherwise the test would pass
    // without proving anything.
    ASSERT_TRUE(helper.listWorkIsPending());
    // By character codes the new name comes after the names with a capital I. Had the sort read
    // it, item 1 would have lost its place at the top of the matches for "Item 1".
    helper.recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(u"Zz renamed"_s,
                                                                                  {1}, u"name"_s);
    waitForListWork(helper);

    // This helper reads the item under its old name, because the edit was made in memory and not
    // saved.
    Helper before(controller());
    ASSERT_TRUE(load(before));
    before.filterAndSortForItem(&m_row, {});
    before.sortExistingFilteredItems({{u"name"_s, true, TVKSortComparison::Plain}});
    before.applySearchFilterString(oldName);
    EXPECT_EQ(shownIds(helper), shownIds(before));
    EXPECT_EQ(renamed->name(), u"Zz renamed"_s);
}

// Items deleted while work is pending (a Delete that ends while the list sorts, filters or
// searches) never show again: the result is the one the request gives without them.
TEST_F(TVKInnerLibraryItemsHelperListWorkTest, ItemsRemovedWhilePendingAreNotShown)
{
    writeItems(3000);
    QList<quint64> removed;
    // Gives 1, 8, 15 and so on up to 2997: the 429 ids that leave 1 when divided by 7.
    for (quint64 itemId = 1; itemId <= 3000; itemId += 7) {
        removed.append(itemId);
    }
    const TVKSortDescriptor byName{u"name"_s, true, TVKSortComparison::LocalizedStandard};
    const struct
    {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"a sort", {Show{{}}, Sort{{byName}}}},
        {"a tested row", {Show{{byName}, Row::Tested}}},
        {"a search", {Show{{byName}}, Search{u"hay"_s}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Helper reference(controller());
        ASSERT_TRUE(load(reference));
        // The reference loses the items before its first request, so its lists are what the
        // requests give without them.
        reference.removeItemsWithIds(removed);
        runSynchronously(reference, c.steps);

        Helper helper(controller());
        helper.setBackgroundThreshold(0);
        ASSERT_TRUE(load(helper));
        // Runs every step but the last to its end, so that only the last one is pending when the
        // items go. For the tested row, which is a single step, this list is empty.
        runInTheBackground(helper, std::vector<Step>(c.steps.begin(), c.steps.end() - 1));
        const Step &last = c.steps.back();
        if (const auto *show = std::get_if<Show>(&last)) {
            helper.filterAndSortForItemWithCompletion(row(show->row), show->descriptors, {});
        } else if (const auto *sort = std::get_if<Sort>(&last)) {
            helper.sortExistingFilteredItemsWithCompletion(sort->descriptors, {});
        } else if (const auto *search = std::get_if<Search>(&last)) {
            helper.applySearchFilterStringWithCompletion(search->text, {});
        }
        // The removal has to arrive while the last step is still pending, or the case would test
        // nothing new.
        ASSERT_TRUE(helper.listWorkIsPending());
        helper.removeItemsWithIds(removed);
        waitForListWork(helper);
        EXPECT_EQ(filteredIds(helper), filteredIds(reference));
        EXPECT_EQ(shownIds(helper), shownIds(reference));
        // Checks the shown ids without the reference, so the test would also notice if both
        // helpers kept a removed item.
        for (const quint64 itemId : shownIds(helper)) {
            ASSERT_NE(itemId % 7, 1u) << itemId;
        }
    }
}

// Loading replaces the items that pending work sorts: the work goes with its completions. The
// helper tells when work begins and ends, and a helper that goes with work pending leaves
// nothing behind.
TEST_F(TVKInnerLibraryItemsHelperListWorkTest, LoadingDropsPendingWorkAndTellsTheViews)
{
    writeItems(40);
    // Holds the pair (sorts, searches) of each notification in the order received: {true, false}
    // when the sort begins, {true, true} once the search joins it, and {false, false} when the
    // reload drops both.
    std::vector<std::pair<bool, bool>> told;
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKInnerLibraryItemsHelperListWorkDidChangeNotification,
            static_cast<const QObject *>(controller()), platform::NotificationQueue::Main,
            [&told](const platform::Notification &notification) {
                told.emplace_back(notification.userInfo.value(u"sorts"_s).toBool(),
                                  notification.userInfo.value(u"searches"_s).toBool());
            });
    // Declared outside the block of the helper, so a completion that ran after the helper was gone
    // would still have a valid counter to raise.
    int completions = 0;
    {
        Helper helper(controller());
        helper.setBackgroundThreshold(0);
        ASSERT_TRUE(load(helper));
        helper.filterAndSortForItem(&m_row, {});

        helper.sortExistingFilteredItemsWithCompletion(
            {{u"name"_s, false, TVKSortComparison::Localized}}, [&completions] { ++completions; });
        helper.applySearchFilterStringWithCompletion(u"item"_s, [&completions] { ++completions; });
        ASSERT_TRUE(load(helper));
        EXPECT_FALSE(helper.listWorkIsPending());
        // Lets whatever is still queued for this thread run, so a count of zero means dropped and
        // not merely late.
        QCoreApplication::processEvents();
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(helper.filteredAndSortedItems().empty()) << "until the caller filters again";
        EXPECT_EQ(
            told,
            (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {false, false}}));

        // Left pending on purpose: the helper goes at the end of this block, and the events
        // processed afterwards would run any result it had left behind.
        helper.sortExistingFilteredItemsWithCompletion(
            {{u"name"_s, true, TVKSortComparison::Localized}}, [&completions] { ++completions; });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 0);
}

// The synchronous operations do the pending work first, completions included.
TEST_F(TVKInnerLibraryItemsHelperListWorkTest, SynchronousOperationsFinishPendingWorkFirst)
{
    writeItems(60);
    Helper helper(controller());
    helper.setBackgroundThreshold(0);
    ASSERT_TRUE(load(helper));
    helper.filterAndSortForItem(&m_row, {});
    bool sorted = false;
    helper.sortExistingFilteredItemsWithCompletion(
        {{u"name"_s, true, TVKSortComparison::LocalizedStandard}}, [&sorted] { sorted = true; });
    // The search has to look through the sorted rows, so the pending sort ends inside this call.
    // The test does not run the event loop, so the flag can be set right afterwards only if the
    // call itself ran the completion.
    helper.applySearchFilterString(u"item 1"_s);
    EXPECT_TRUE(sorted);
    EXPECT_FALSE(helper.listWorkIsPending());

    Helper reference(controller());
    ASSERT_TRUE(load(reference));
    runSynchronously(reference,
                     {Show{{}}, Sort{{{u"name"_s, true, TVKSortComparison::LocalizedStandard}}},
                      Search{u"item 1"_s}});
    EXPECT_EQ(shownIds(helper), shownIds(reference));
}

// As in the synchronous search, an unreadable attributes file shows nothing and its alert.
TEST_F(TVKInnerLibraryItemsHelperListWorkTest, UnreadableAttributesShowNothing)
{
    writeItems(30);
    Helper helper(controller());
    helper.setBackgroundThreshold(0);
    ASSERT_TRUE(load(helper));
    helper.filterAndSortForItem(&m_row, {});
    // A text stands where the list of attributes belongs. The items are already in memory, and the
    // sort by name gets by without the attributes, so only the search fails.
    ASSERT_TRUE(platform::PropertyList::writeFile(filePath(u"attributes.plist"_s), u"broken"_s));
    testsupport::RecordingAlertPresenter presenter;
    bool done = false;
    helper.sortExistingFilteredItemsWithCompletion({{u"name"_s, true, TVKSortComparison::Plain}},
                                                   {});
    helper.applySearchFilterStringWithCompletion(u"item"_s, [&done] { done = true; });
    waitForListWork(helper);
    // The completion comes for a failed search too, so a caller that waits for it can go on.
    EXPECT_TRUE(done);
    EXPECT_TRUE(helper.filteredAndSortedItemsPossiblySearchFiltered().empty());
    // Only the search result is emptied. The 30 filtered rows beneath it stay, so the list is
    // still there to show.
    EXPECT_EQ(helper.filteredAndSortedItems().size(), 30u);
    EXPECT_EQ(m_controller->genericAlerts, 0);
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_TRUE(presenter.alerts.front().informativeText.startsWith(
        u"The attributes file is damaged, or is not a file Tamsel can read."_s));
}

} // namespace listworktest
