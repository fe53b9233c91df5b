/*
 * These tests play the user changing the columns or sort order of the item list and check that the
 * change is kept for the selected sidebar row. Each sets the list's property list representation
 * and then posts the matching notification with the list as sender, which makes the inner library
 * save it under the row's identifier, "librarySidebarItem". From there it goes to the settings
 * thread and into preferences.plist. The tests look at three places: the preferences helper, the
 * list after its row is selected again, and the file itself once writes were refused or the
 * library closed.
 */
#include "InnerLibraryTestSupport.h"

#include "storage/settings/TVKLibraryPreferencesFileFacade.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "support/SettingsWriteGate.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

namespace {

TEST(InnerLibraryListNotificationObserverTest, LayoutAndSortOrderAreSavedForTheSelectedRow)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Layouts"_s);
    TVKInnerLibraryViewController *inner = innerOf(opened.controller.get());
    ASSERT_NE(inner, nullptr);
    TVKListViewController *list = listOf(inner);
    auto *center = platform::NotificationCenter::defaultCenter();

    const QVariantList layout{QVariantMap{{u"identifier"_s, u"lastResolvedFileName"_s},
                                          {u"hidden"_s, false},
                                          {u"width"_s, qint64(90)}}};
    const QVariantList sortOrder{
        QVariantMap{{u"key"_s, u"lastResolvedFileName"_s}, {u"ascending"_s, true}}};
    list->setTableColumnLayoutWithPropertyListRepresentation(layout);
    list->setSortDescriptorsWithPropertyListRepresentation(sortOrder);
    // Counted after both setters and before both posts, so a reload caused by the setters is left
    // out, and the layout notification must add none for the total to rise by exactly one.
    const int reloads = reloadCountOf(list);
    // The user info is empty: the sender is all the notification carries, so the new layout has to
    // be fetched from the list.
    center->post(kTVKListTableColumnLayoutChangedByUserNotification, static_cast<QObject *>(list),
                 {});
    center->post(kTVKListTableViewSortDescriptorsChangedByUserNotification,
                 static_cast<QObject *>(list), {});
    EXPECT_EQ(reloadCountOf(list), reloads + 1) << "a new sort order reloads the list";

    platform::Error error;
    std::optional<QVariantMap> layouts;
    std::optional<QVariantMap> sortOrders;
    ASSERT_TRUE(inner->innerLibraryPreferencesHelper()->mainTableViewLayouts(&layouts, &error));
    ASSERT_TRUE(inner->innerLibraryPreferencesHelper()->mainTableViewSortDescriptorRepresentations(
        &sortOrders, &error));
    // Comparing whole maps also shows that no other sidebar row got an entry.
    EXPECT_EQ(layouts,
              std::optional(QVariantMap{{u"librarySidebarItem"_s,
                                         list->propertyListRepresentationOfTableColumnLayout()}}));
    EXPECT_EQ(sortOrders, std::optional(QVariantMap{{u"librarySidebarItem"_s, sortOrder}}));

    // Selecting the Library row again gives the list what was saved.
    list->setTableColumnLayoutWithPropertyListRepresentation({});
    // The list was just emptied, so its columns can only come back from what was saved. The
    // notification is posted by hand, with the selected item under kItemKey, so the restore does
    // not depend on whether selecting an already selected row announces a change.
    inner->sidebarViewController()->selectLibraryItem();
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSidebarViewControllerSidebarSelectionChangedNotification,
        static_cast<QObject *>(inner->sidebarViewController()),
        {{TVKSidebarViewControllerInterface::kItemKey,
          QVariant::fromValue(inner->sidebarViewController()->selectedItem())}});
    EXPECT_EQ(shownColumnsOf(list), layout);
}

// The column layouts stored in preferences.plist, whichever installation stored them.
QVariantMap storedLayoutsOf(const QString &folder)
{
    // Anything that is not a map becomes an empty one through toMap(), so unusable content ends in
    // an empty result, not in a failure.
    const QVariantMap file
        = platform::PropertyList::readFile(folder + u"/preferences.plist"_s).toMap();
    for (const QVariant &inner : file) {
        // The key of the outer entry is ignored and the first one holding layouts wins. Testing
        // isValid() tells a stored but empty layout map, which ends the search, from an entry
        // without layouts, which is passed over.
        if (const QVariant layouts = inner.toMap().value(u"mainTableViewLayouts"_s);
            layouts.isValid()) {
            return layouts.toMap();
        }
    }
    return {};
}

// A column change that the disk refuses stays in memory: told once, however often the columns
// move meanwhile, given back when its row is selected again, and written with the library at its
// close, once Try Again finds the disk taking it.
TEST(InnerLibraryListNotificationObserverTest, ALayoutTheDiskRefusesIsKeptAndSavedAtTheClose)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Refused layouts"_s);
    TVKInnerLibraryViewController *inner = innerOf(opened.controller.get());
    ASSERT_NE(inner, nullptr);
    TVKListViewController *list = listOf(inner);
    auto *center = platform::NotificationCenter::defaultCenter();
    // The layouts differ in width alone, so the width tells which change was kept.
    const auto layoutOfWidth = [](qint64 width) {
        return QVariantList{QVariantMap{{u"identifier"_s, u"lastResolvedFileName"_s},
                                        {u"hidden"_s, false},
                                        {u"width"_s, width}}};
    };

    // Held by pointer so that the refusal can be ended in the middle of the test, from the answer
    // to an alert. ENOSPC is what the alert below words as "The disk is full."
    auto disk = std::make_unique<librarytest::RefusingDisk>(opened.folder, ENOSPC);
    // Two changes in a row are refused: the first could raise the alert, the second must not raise
    // another, and its width of 120 must replace 90 as the one kept.
    for (const qint64 width : {90, 120}) {
        list->setTableColumnLayoutWithPropertyListRepresentation(layoutOfWidth(width));
        center->post(kTVKListTableColumnLayoutChangedByUserNotification,
                     static_cast<QObject *>(list), {});
    }
    // The writes are refused on the settings thread; the refusal comes back to be told.
    ASSERT_TRUE(testsupport::waitUntil([&presenter] { return !presenter.modalAlerts.empty(); }));
    // Both waits come before the count: the second write has to be finished, and then whatever it
    // sent back to the main thread has to be delivered. Counting earlier could miss a second
    // alert.
    ASSERT_TRUE(opened.controller->libraryPreferencesFileFacade()->waitForWrites());
    ASSERT_TRUE(testsupport::drainEventLoop());
    ASSERT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_EQ(presenter.modalAlerts.front().messageText,
              u"The window settings of the library \u201CRefused layouts\u201D could not be "
              u"saved."_s);
    EXPECT_EQ(presenter.modalAlerts.front().informativeText,
              u"The disk is full. The change stays and is saved when the library closes."_s);
    EXPECT_TRUE(storedLayoutsOf(opened.folder).isEmpty());

    // With the list emptied and no layout in the file, the width of 120 expected below can only
    // come from memory.
    list->setTableColumnLayoutWithPropertyListRepresentation({});
    center->post(kTVKSidebarViewControllerSidebarSelectionChangedNotification,
                 static_cast<QObject *>(inner->sidebarViewController()),
                 {{TVKSidebarViewControllerInterface::kItemKey,
                   QVariant::fromValue(inner->sidebarViewController()->selectedItem())}});
    EXPECT_EQ(shownColumnsOf(list), layoutOfWidth(120));

    // The close cannot save while the disk is full; space is freed and Try Again saves it all.
    presenter.modalAlerts.clear();
    // Runs while the close is showing its alert. Space is freed first and the first button, Try
    // Again, is returned after it, so the repeated save meets a working disk. A repeat that failed
    // would show a second alert and break the count of one below.
    presenter.modalAnswer = [&disk](const platform::Alert &) {
        disk.reset();
        return platform::AlertFirstButtonReturn;
    };
    EXPECT_TRUE(opened.controller->closeLibraryGracefullyAndSetOpenStatusToNo());
    EXPECT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_TRUE(opened.controller->isClosed());
    const QVariantList stored
        = storedLayoutsOf(opened.folder).value(u"librarySidebarItem"_s).toList();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored.constFirst().toMap().value(u"identifier"_s), u"lastResolvedFileName"_s);
    // Read as a double, so the check does not depend on which number type the property list gives
    // back.
    EXPECT_EQ(stored.constFirst().toMap().value(u"width"_s).toDouble(), 120.0);
}

// The close waits for a layout still being written, so that it reports saved only what is on
// disk.
TEST(InnerLibraryListNotificationObserverTest, TheCloseWaitsForALayoutBeingWritten)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Layout being written"_s);
    TVKInnerLibraryViewController *inner = innerOf(opened.controller.get());
    ASSERT_NE(inner, nullptr);
    TVKListViewController *list = listOf(inner);

    // The write is held on the settings thread until the close waits for it.
    testsupport::SettingsWriteGate gate;
    list->setTableColumnLayoutWithPropertyListRepresentation(
        QVariantList{QVariantMap{{u"identifier"_s, u"lastResolvedFileName"_s},
                                 {u"hidden"_s, false},
                                 {u"width"_s, qint64(150)}}});
    platform::NotificationCenter::defaultCenter()->post(
        kTVKListTableColumnLayoutChangedByUserNotification, static_cast<QObject *>(list), {});
    // Makes sure the write is under way and held. Without this wait the file could lack the layout
    // merely because the write had not begun, and the close would not be tested against a pending
    // one.
    ASSERT_TRUE(gate.waitUntilReached(1));
    EXPECT_TRUE(storedLayoutsOf(opened.folder).isEmpty());

    // Nothing here opens the gate by hand; the close's own waiting does. The file is then read
    // without another wait, so the width of 150 must be on disk by the time the close returns.
    EXPECT_TRUE(opened.controller->closeLibraryGracefullyAndSetOpenStatusToNo());
    EXPECT_TRUE(gate.waitedFor());
    EXPECT_TRUE(presenter.modalAlerts.empty());
    EXPECT_EQ(librarytest::isOpenOf(opened.folder), u"NO"_s);
    const QVariantList stored
        = storedLayoutsOf(opened.folder).value(u"librarySidebarItem"_s).toList();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored.constFirst().toMap().value(u"width"_s).toDouble(), 150.0);
}

} // namespace
