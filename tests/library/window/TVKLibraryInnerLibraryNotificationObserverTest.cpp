/*
 * Checks that the count label at the bottom of a library window takes its text from count
 * notifications sent by that library's own inner controller. The test posts such notifications by
 * hand, under different senders, and then lets the real controller send one.
 */
#include "library/window/TVKLibraryInnerLibraryNotificationObserver.h"

#include "LibraryTestSupport.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "views/list/TVKBottomBarCountLabel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The sender decides whose label reacts; the counts travel as quint64 values under the two keys.
void postCounts(const QObject *sender, quint64 total, quint64 selection)
{
    platform::NotificationCenter::defaultCenter()->post(
        kTVKInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification, sender,
        {{u"totalCount"_s, QVariant::fromValue(total)},
         {u"selectionCount"_s, QVariant::fromValue(selection)}});
}

TEST(TVKLibraryInnerLibraryNotificationObserver, TheCountLabelShowsItsOwnLibrarysCountsOnly)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Counts"_s);
    ASSERT_TRUE(opened.controller && opened.controller->isReady());
    TVKBottomBarCountLabel *label = opened.controller->bottomBarCountLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->objectName(), u"bottomBarCountLabel"_s);
    // Fixes the digit grouping, so that 12345 reads 12,345 whatever locale the machine uses.
    label->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QObject *inner = opened.controller->innerLibraryViewController();
    ASSERT_NE(inner, nullptr);

    postCounts(inner, 12345, 1000);
    EXPECT_EQ(label->text(), u"1,000 of 12,345 items"_s);
    librarytest::render(opened.controller->window(), u"library-window-count"_s);

    // Another library's inner controller, whatever its counts.
    TVKInnerLibraryViewController otherInner(nullptr);
    postCounts(&otherInner, 7, 2);
    EXPECT_EQ(label->text(), u"1,000 of 12,345 items"_s);

    // The library's own request carries its list's counts (an empty list here).
    auto *own = dynamic_cast<TVKInnerLibraryViewController *>(
        opened.controller->innerLibraryViewController());
    ASSERT_NE(own, nullptr);
    own->postInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification();
    // With no items the label is blank, not a row of zeros, so the earlier text must be gone too.
    EXPECT_EQ(label->text(), QString());
}

} // namespace
