// A library whose "sidebar-items.plist" another writer made, opened in its window and closed: the
// sidebar shows the lists it can read, and the close-down writes back every entry it could not
// read, in its place, instead of an array without them.

#include "../LibraryTestSupport.h"

#include "companion/QLMUuid.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/KeyedArchive.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QVariantMap cookedObject(const QString &className, const QVariantMap &raw)
{
    return {{u"class"_s, className}, {u"raw"_s, raw}};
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
    ASSERT_TRUE(platform::PropertyList::writeFile(file, written));

    {
        const auto window = librarytest::openShown(folder);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isReady());
        auto *inner
            = dynamic_cast<TVKInnerLibraryViewController *>(window->innerLibraryViewController());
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

} // namespace
