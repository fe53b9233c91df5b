// A library whose "sidebar-items.plist" another writer made, opened in its window and closed: the
// sidebar shows the lists it can read, and the close-down writes back every entry it could not
// read, in its place, instead of an array without them.

#include "../LibraryTestSupport.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/QLMUuid.h"
#include "companion/TVKItemKeys.h"
#include "companion/TVKStringItemFilter.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/KeyedArchive.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"
#include "views/sidebar/TVKSidebarDataSource.h"
#include "views/sidebar/TVKSidebarOutlineView.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QVariantMap cookedObject(const QString &className, const QVariantMap &raw)
{
    return {{u"class"_s, className}, {u"raw"_s, raw}};
}

// The library at `folder` with `written` as its sidebar-items.plist, opened and ready; its inner
// controller in `inner`.
std::unique_ptr<TVKLibraryWindowController>
openWithStoredItems(const QString &folder, const QVariantList &written,
                    TVKInnerLibraryViewController **inner)
{
    EXPECT_TRUE(platform::PropertyList::writeFile(folder + u"/sidebar-items.plist"_s, written));
    auto window = librarytest::openShown(folder);
    EXPECT_TRUE(window && window->isReady());
    *inner = window
        ? dynamic_cast<TVKInnerLibraryViewController *>(window->innerLibraryViewController())
        : nullptr;
    return window;
}

TEST(TVKStoredSidebarItemsOfAnotherWriter, EveryEntryOutlivesAnOpeningAndAClose)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    const QString folder
        = librarytest::makeLibrary(u"Their Lists.tqlib"_s, librarytest::namedInfo(u"Theirs"_s));
    // Another writer's layout for a list and a folder, inside a folder of ours and at the top.
    const QVariantMap theirList{{u"kind"_s, u"list"_s},
                                {u"name"_s, u"Reading"_s},
                                {u"ids"_s, QVariantList{qint64(4), qint64(8)}}};
    const QVariantMap theirFolder{{u"kind"_s, u"folder"_s},
                                  {u"name"_s, u"Archive"_s},
                                  {u"contents"_s, QVariantList{theirList}}};
    // Our list, its ids archived as an array as another writer may archive them.
    const QVariantMap ourList
        = cookedObject(u"RegularList"_s,
                       {{u"title"_s, u"Ours"_s},
                        {u"identifier"_s, QLMUuid::createUuidString()},
                        {u"itemIds"_s,
                         platform::KeyedArchive::archivedDataWithUnsignedIntegers(
                             {9, 2, 9}, platform::KeyedArchive::Collection::Array)}});
    const QVariantMap ourFolder = cookedObject(u"ListFolder"_s,
                                               {{u"title"_s, u"Box"_s},
                                                {u"identifier"_s, QLMUuid::createUuidString()},
                                                {u"children"_s, QVariantList{theirList, ourList}}});
    const QVariantList written{theirFolder, ourFolder, theirList};
    const QString file = folder + u"/sidebar-items.plist"_s;
    {
        TVKInnerLibraryViewController *inner = nullptr;
        const auto window = openWithStoredItems(folder, written, &inner);
        ASSERT_NE(inner, nullptr);
        const TVKGeneralSidebarItemProtocol::ChildrenPointer lists
            = inner->storedSidebarItemsArray();
        ASSERT_EQ(lists->size(), 1u);
        ASSERT_NE(lists->front()->children(), nullptr);
        ASSERT_EQ(lists->front()->children()->size(), 1u);
        const auto ours = std::dynamic_pointer_cast<TVKInnerLibraryRegularListItem>(
            lists->front()->children()->front());
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(ours->itemIds(), (QSet<quint64>{2, 9}));
        window->closeLibraryGracefullyAndSetOpenStatusToNo();
    }

    const QVariantList stored = platform::PropertyList::readFile(file).toList();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0], QVariant(theirFolder));
    EXPECT_EQ(stored[2], QVariant(theirList));
    const QVariantList children
        = stored[1].toMap().value(u"raw"_s).toMap().value(u"children"_s).toList();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0], QVariant(theirList));
    const std::optional<platform::KeyedArchive::UnsignedIntegers> ids
        = platform::KeyedArchive::unarchivedUnsignedIntegers(
            children[1].toMap().value(u"raw"_s).toMap().value(u"itemIds"_s).toByteArray());
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(ids->values, (std::vector<quint64>{2, 9}));
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// Smart lists with conditions that this program cannot read, and a list whose identifier it
// cannot read: the lists show no items and say why, and the close-down writes them back as they
// were, conditions and identifier included.
TEST(TVKStoredSidebarItemsOfAnotherWriter, UnreadConditionsAndIdentifiersOutliveAnOpeningAndAClose)
{
    using Chef = QLMPropertyListRepresentationChef;
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    const QString folder
        = librarytest::makeLibrary(u"Their Conditions.tqlib"_s, librarytest::namedInfo(u"Ours"_s));
    auto readable = std::make_shared<TVKStringItemFilter>(TVKItemKeys::name);
    readable->setRightHandSide(u"report"_s);
    const QVariant readableCooked
        = Chef::cookedPropertyListRepresentationFromObject(Chef::variantFromObject(readable));
    const QVariantMap theirCondition = cookedObject(u"com.example.itemfilter.TagItemFilter"_s,
                                                    {{u"tag"_s, u"urgent"_s}, {u"weight"_s, 2.5}});
    // Two conditions, one of them another writer's, in an "any" group.
    const QVariantMap partly = cookedObject(
        u"SmartList"_s,
        {{u"title"_s, u"Partly"_s},
         {u"identifier"_s, QLMUuid::createUuidString()},
         {u"filter"_s,
          cookedObject(u"com.quillmarsh.Tamsel.itemfilter.builtin.CompoundItemFilter"_s,
                       {{u"mode"_s, u"any"_s},
                        {u"subfilters"_s, QVariantList{readableCooked, theirCondition}}})}});
    // A whole filter of another writer's.
    const QVariantMap wholly = cookedObject(u"SmartList"_s,
                                            {{u"title"_s, u"Wholly"_s},
                                             {u"identifier"_s, QLMUuid::createUuidString()},
                                             {u"filter"_s, theirCondition}});
    const QVariantMap unnamed = cookedObject(
        u"RegularList"_s, {{u"title"_s, u"Unnamed"_s}, {u"identifier"_s, u"list-7"_s}});
    const QVariantList written{partly, wholly, unnamed};
    const QString file = folder + u"/sidebar-items.plist"_s;
    {
        TVKInnerLibraryViewController *inner = nullptr;
        const auto window = openWithStoredItems(folder, written, &inner);
        ASSERT_NE(inner, nullptr);
        const TVKGeneralSidebarItemProtocol::ChildrenPointer lists
            = inner->storedSidebarItemsArray();
        ASSERT_EQ(lists->size(), 3u);
        auto *outline
            = qobject_cast<TVKSidebarOutlineView *>(inner->sidebarViewController()->outlineView());
        ASSERT_NE(outline, nullptr);
        const QString toolTips[] = {u"Some conditions of this smart list could not be read."_s,
                                    u"The conditions of this smart list could not be read."_s};
        for (size_t i = 0; i < 2; ++i) {
            const auto smartList
                = std::dynamic_pointer_cast<TVKInnerLibrarySmartListItem>(lists->at(i));
            ASSERT_NE(smartList, nullptr);
            EXPECT_TRUE(smartList->holdsUnreadConditions());
            EXPECT_EQ(
                outline->sidebarDataSource()->indexForItem(smartList.get()).data(Qt::ToolTipRole),
                QVariant(toolTips[i]));
        }
        EXPECT_FALSE(outline->sidebarDataSource()
                         ->indexForItem(lists->at(2).get())
                         .data(Qt::ToolTipRole)
                         .isValid());
        window->closeLibraryGracefullyAndSetOpenStatusToNo();
    }

    const QVariantList stored = platform::PropertyList::readFile(file).toList();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0], QVariant(partly));
    EXPECT_EQ(stored[1], QVariant(wholly));
    EXPECT_EQ(stored[2].toMap().value(u"raw"_s).toMap().value(u"identifier"_s),
              QVariant(u"list-7"_s));
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

} // namespace
