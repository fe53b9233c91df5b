#include "InnerLibraryTestSupport.h"

#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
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
    const int reloads = reloadCountOf(list);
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
    EXPECT_EQ(layouts,
              std::optional(QVariantMap{{u"librarySidebarItem"_s,
                                         list->propertyListRepresentationOfTableColumnLayout()}}));
    EXPECT_EQ(sortOrders, std::optional(QVariantMap{{u"librarySidebarItem"_s, sortOrder}}));

    // Selecting the Library row again gives the list what was saved.
    list->setTableColumnLayoutWithPropertyListRepresentation({});
    inner->sidebarViewController()->selectLibraryItem();
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSidebarViewControllerSidebarSelectionChangedNotification,
        static_cast<QObject *>(inner->sidebarViewController()),
        {{TVKSidebarViewControllerInterface::kItemKey,
          QVariant::fromValue(inner->sidebarViewController()->selectedItem())}});
    EXPECT_EQ(shownColumnsOf(list), layout);
}

} // namespace
