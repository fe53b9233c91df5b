/*
 * Checks how one open library reacts to what its sidebar and table announce: selection, deletion,
 * rename, edit and column layout changes. A test builds list items, puts them into the stored
 * items array, has the sidebar show them, and then either calls the item's own command or posts
 * the notification itself. The effect is read back from the table, the stored array or the saved
 * preferences. Notifications travel through one default center shared by all open libraries, so
 * one test opens a second library to see that the sender keeps them apart.
 */
#include "InnerLibraryTestSupport.h"

#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "views/list/TVKListTableColumnLayout.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

namespace {

// Builds one column entry in the form that shownColumnsOf returns and the saved layouts use, so
// the same helper serves for expectations and for stored input. The entry is marked as not hidden.
QVariantMap column(const QString &identifier, qint64 width)
{
    return {{u"identifier"_s, identifier}, {u"hidden"_s, false}, {u"width"_s, width}};
}

QVariantMap sortBy(const QString &key, bool ascending)
{
    return {{u"key"_s, key}, {u"ascending"_s, ascending}};
}

// Gives each test a ready library of its own. SetUp stops on a null controller or list, so the
// test bodies use inner and listOf(inner) without checking again.
class SidebarObserversTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        opened = librarytest::openReadyLibrary(u"Observers"_s);
        inner = innerOf(opened.controller.get());
        ASSERT_NE(inner, nullptr);
        ASSERT_NE(listOf(inner), nullptr);
    }

    // A top-level regular list holding `ids`, shown in the sidebar.
    std::shared_ptr<TVKInnerLibraryRegularListItem> addList(const QSet<quint64> &ids)
    {
        auto list = std::make_shared<TVKInnerLibraryRegularListItem>(ids);
        // The array is what gets stored, and the push alone does not tell the sidebar about it,
        // hence the call that follows. Tests select the list or delete it right after this helper.
        inner->storedSidebarItemsArray()->push_back(list);
        showStoredItems(inner);
        return list;
    }

    bool isStored(const TVKSidebarItem &item) const
    {
        // Compares pointers, and only with the top level: a list inside a folder counts as not
        // stored here, and so does an equal copy.
        const auto &top = *inner->storedSidebarItemsArray();
        return std::find(top.begin(), top.end(), item) != top.end();
    }

    void requestDeletion(const TVKSidebarItem &item)
    {
        // Posts the request as the sidebar does for a top-level row, with an empty item in place
        // of the parent.
        inner->sidebarViewController()->postRequestingSidebarItemDeletionNotificationWithItem(
            item, TVKSidebarItem());
    }

    // Members are destroyed in reverse order, so the library goes first, while the sheet presenter
    // and the shortened delays are still in place.
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    librarytest::OpenedLibrary opened;
    // Borrowed from opened.controller, and valid only as long as that controller lives.
    TVKInnerLibraryViewController *inner = nullptr;
};

TEST_F(SidebarObserversTest, SelectionGivesTheListTheRowsLayoutAndSortOrder)
{
    TVKListViewController *list = listOf(inner);
    // The Library row, selected by the opening, with its defaults: each column as wide as the
    // list makes it for its usual text.
    const qint64 nameWidth = list->defaultWidthOfTableColumn(u"name"_s, 0);
    EXPECT_EQ(
        shownColumnsOf(list),
        (QVariantList{column(u"name"_s, nameWidth),
                      column(u"dateAdded"_s, list->defaultWidthOfTableColumn(u"dateAdded"_s, 0))}));
    EXPECT_EQ(list->propertyListRepresentationOfSortDescriptors(),
              QVariant(QVariantList{sortBy(u"dateAdded"_s, false)}));

    // An empty regular list has other defaults than the Library row: just the name column, and
    // sorting by name ascending instead of by date added descending.
    const auto regular = addList({});
    inner->sidebarViewController()->selectItem(regular);
    EXPECT_EQ(shownColumnsOf(list), (QVariantList{column(u"name"_s, nameWidth)}));
    EXPECT_EQ(list->propertyListRepresentationOfSortDescriptors(),
              QVariant(QVariantList{sortBy(u"name"_s, true)}));

    // What the row saved wins over the defaults.
    const QString key = TVKGeneralSidebarItemProtocol::sidebarItemKey(regular.get());
    platform::Error error;
    ASSERT_TRUE(inner->innerLibraryPreferencesHelper()->setMainTableViewLayouts(
        {{key, QVariantList{column(u"lastResolvedFileSize"_s, 70)}}}, &error));
    ASSERT_TRUE(
        inner->innerLibraryPreferencesHelper()->setMainTableViewSortDescriptorRepresentations(
            {{key, QVariantList{sortBy(u"lastResolvedFileSize"_s, false)}}}, &error));
    // Leaves the list's row so that selecting it again is a real change. The counters are read
    // after this step, so the checks below count just the one selection that follows.
    inner->sidebarViewController()->selectLibraryItem();
    const int reloads = reloadCountOf(list);
    auto *rightPane = dynamic_cast<TVKRightPaneViewController *>(inner->rightPaneViewController());
    ASSERT_NE(rightPane, nullptr);
    const int rightPaneUpdates = rightPane->updateCount();
    inner->sidebarViewController()->selectItem(regular);
    EXPECT_EQ(shownColumnsOf(list), (QVariantList{column(u"lastResolvedFileSize"_s, 70)}));
    EXPECT_EQ(list->propertyListRepresentationOfSortDescriptors(),
              QVariant(QVariantList{sortBy(u"lastResolvedFileSize"_s, false)}));
    // Layout and sort order both change here, yet the table reloads once and the right pane
    // updates once, not once for each setting.
    EXPECT_EQ(reloadCountOf(list), reloads + 1);
    EXPECT_EQ(rightPane->updateCount(), rightPaneUpdates + 1);

    // No selected row: the list's own layout and no sort order.
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSidebarViewControllerSidebarSelectionChangedNotification,
        static_cast<QObject *>(inner->sidebarViewController()), {});
    EXPECT_EQ(shownColumnsOf(list),
              TVKListTableColumnLayout::defaultLayout(
                  *qobject_cast<TVKListTableView *>(list->tableView())->columns()));
    EXPECT_TRUE(list->sortDescriptors().isEmpty());
}

TEST_F(SidebarObserversTest, DeletionAsksFirstOnlyWhereTheItemWantsAWarning)
{
    const auto empty = addList({});
    requestDeletion(empty);
    EXPECT_FALSE(isStored(empty)) << "an empty list goes at once";
    EXPECT_TRUE(presenter.sheets.empty());

    // Two ids are enough to make the list worth a warning; the set's content does not matter
    // beyond not being empty.
    const auto holding = addList({1, 2});
    QWidget *window = opened.controller->window();
    requestDeletion(holding);
    QMessageBox *warning = librarytest::waitForAlertSheet(window, u"Delete this list?"_s);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->informativeText(),
              u"The contents of the list will remain in the Library. This operation cannot be "
              u"undone."_s);
    librarytest::render(warning, u"sidebar-deletion-warning"_s);
    librarytest::clickButton(warning, u"Cancel"_s);
    // The first sheet must be gone before the list is checked and the second request is made, or
    // the next wait could find the old alert.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return !platform::widgets::Sheet::hasAttachedSheet(window); }));
    EXPECT_TRUE(isStored(holding)) << "Cancel (1000) keeps the list";

    requestDeletion(holding);
    warning = librarytest::waitForAlertSheet(window, u"Delete this list?"_s);
    librarytest::clickButton(warning, u"Delete"_s);
    // The deletion follows the sheet's answer and not the request, so the test waits for it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isStored(holding); }))
        << "Delete (1001) deletes it";
}

TEST_F(SidebarObserversTest, RequestsFromAnotherLibraryAreIgnored)
{
    // Both libraries stay open together and listen on the same notification center.
    librarytest::OpenedLibrary other = librarytest::openReadyLibrary(u"Other Observers"_s);
    TVKInnerLibraryViewController *otherInner = innerOf(other.controller.get());
    ASSERT_NE(otherInner, nullptr);
    const auto list = addList({});
    const auto otherList = std::make_shared<TVKInnerLibraryRegularListItem>();
    otherInner->storedSidebarItemsArray()->push_back(otherList);
    showStoredItems(otherInner);

    // The other library's menu and sidebar ask about the other library's row only.
    otherList->newList();
    // The first library keeps its one list, while the other goes from one stored item to two. The
    // deletion below takes it back to one.
    EXPECT_EQ(inner->storedSidebarItemsArray()->size(), 1u);
    EXPECT_EQ(otherInner->storedSidebarItemsArray()->size(), 2u);
    otherList->requestDeletion();
    EXPECT_TRUE(isStored(list));
    EXPECT_EQ(otherInner->storedSidebarItemsArray()->size(), 1u);

    // Its list's layout change is saved in its own library only.
    otherInner->sidebarViewController()->selectLibraryItem();
    // The sender is the other library's list controller, and this is what ties the change to one
    // library. The Library row was selected just before, so the layout is saved under that row's
    // key.
    platform::NotificationCenter::defaultCenter()->post(
        kTVKListTableColumnLayoutChangedByUserNotification,
        static_cast<QObject *>(otherInner->listViewController()), {});
    platform::Error error;
    std::optional<QVariantMap> layouts;
    // The first library is read while layouts is still empty, so a missing value can only mean
    // that nothing was saved there.
    ASSERT_TRUE(inner->innerLibraryPreferencesHelper()->mainTableViewLayouts(&layouts, &error));
    EXPECT_FALSE(layouts.has_value());
    ASSERT_TRUE(
        otherInner->innerLibraryPreferencesHelper()->mainTableViewLayouts(&layouts, &error));
    ASSERT_TRUE(layouts.has_value());
    EXPECT_TRUE(layouts->contains(u"librarySidebarItem"_s));
}

TEST_F(SidebarObserversTest, MenuCommandsActOnTheirRow)
{
    auto folder = std::make_shared<TVKInnerLibraryListFolderItem>();
    auto inside = std::make_shared<TVKInnerLibraryRegularListItem>();
    folder->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{inside}));
    inner->storedSidebarItemsArray()->push_back(folder);
    showStoredItems(inner);
    inner->sidebarViewController()->expandItem(folder);

    QList<std::pair<TVKSidebarItem, TVKSidebarItem>> requests;
    // The callback writes into requests by reference. The vector is declared before the token and
    // so outlives it.
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKSidebarViewControllerRequestingItemDeletionNotification, nullptr,
            platform::NotificationQueue::Main, [&](const platform::Notification &n) {
                using Sidebar = TVKSidebarViewControllerInterface;
                requests.append({Sidebar::itemFromUserInfo(n.userInfo, Sidebar::kItemKey),
                                 Sidebar::itemFromUserInfo(n.userInfo, Sidebar::kParentKey)});
            });
    // Delete of a row inside a folder names the folder; of a top-level row no parent. Both lists
    // hold no ids, so they go at once.
    inside->requestDeletion();
    folder->requestDeletion();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0], std::pair(TVKSidebarItem(inside), TVKSidebarItem(folder)));
    EXPECT_EQ(requests[1], std::pair(TVKSidebarItem(folder), TVKSidebarItem()));
    EXPECT_TRUE(inner->storedSidebarItemsArray()->empty());

    const auto list = addList({});
    list->rename();
    // Renaming starts from the item alone, and it makes the item's row the selected one.
    EXPECT_EQ(inner->sidebarViewController()->selectedItem(), list);
}

} // namespace

namespace {

TEST_F(SidebarObserversTest, EditingAsksTheEditorAndOnlySmartListsCanBeEdited)
{
    const auto smartList = std::make_shared<TVKInnerLibrarySmartListItem>();
    inner->storedSidebarItemsArray()->push_back(smartList);
    showStoredItems(inner);
    const std::shared_ptr<TVKCompoundItemFilter> filter = smartList->compoundItemFilter();
    // The editor of this build ends as Cancel: the list keeps its filter.
    platform::NotificationCenter::defaultCenter()->post(
        kTVKInnerLibrarySmartListItemRequestingEditSmartListNotification,
        static_cast<const TVKGeneralSidebarItemProtocol *>(smartList.get()), {});
    // Compares the pointers, so even an equal filter put in place of the old one would fail.
    EXPECT_EQ(smartList->compoundItemFilter(), filter);

    const auto list = addList({});
    // The same notification with a regular list as its sender ends the process. The death test
    // runs the statement in a child process, so this library stays usable.
    EXPECT_DEATH(platform::NotificationCenter::defaultCenter()->post(
                     kTVKInnerLibrarySmartListItemRequestingEditSmartListNotification,
                     static_cast<const TVKGeneralSidebarItemProtocol *>(list.get()), {}),
                 "smart list item expected");
}

} // namespace
