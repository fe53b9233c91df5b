// The three stored list kinds: raw forms, the items each stands for, drops, menus and cells.

#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/QLMUuid.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKItemKeys.h"
#include "companion/TVKStringItemFilter.h"
#include "companion/TVKUnreadItemFilter.h"
#include "platform/KeyedArchive.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/TableCellView.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/types/TVKTypesSheetInfo.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;
using KeyedArchive = platform::KeyedArchive::Collection;

namespace {

// What the list items ask of the library's controller: its types helper and whether the items
// in memory are a complete load.
class ListItemsController final
    : public QObject
    , public TVKInnerLibraryControllerInterface
{
    Q_OBJECT
    Q_INTERFACES(TVKInnerLibraryControllerInterface)

public:
    // Index 0 of the three parallel lists describes one group, "Documents" with the extension
    // "pdf". A smart list does not filter without a types helper, so the controller always starts
    // with one.
    ListItemsController()
    {
        TVKTypesSheetInfo info;
        info.groupUuids = {QUuid::createUuid()};
        info.groupNames = {u"Documents"_s};
        info.groupExtensionsArrays = {{u"pdf"_s}};
        types->cacheTypesSheetInfo(info);
    }

    TVKLibraryWindowControllerInterface *libraryWindowControllerInterface() const override
    {
        return nullptr;
    }
    platform::UndoManager *undoManager() const override { return nullptr; }
    void refreshValuesOfExistingTextFieldsInRightPane() override { }
    void genericShouldNotHaveOccurredModalAlert() override { }
    // Lends the helper and keeps ownership. After types.reset() it returns null, which the death
    // test below uses.
    TVKInnerLibraryTypesHelper *innerLibraryTypesHelper() const override { return types.get(); }
    bool itemsAreACompleteLoad() const override { return completeLoad; }

    // Default member initializers run before the constructor's body, so the helper already exists
    // when the body fills it.
    std::unique_ptr<TVKInnerLibraryTypesHelper> types
        = std::make_unique<TVKInnerLibraryTypesHelper>(this);
    // Set to false, it stands for the state after a failed reload, in which lists must keep ids
    // they cannot find.
    bool completeLoad = true;
};

using Items = TVKGeneralSidebarItemProtocol::Items;

// A library's items with the given ids, and the dictionary beside them.
struct Library
{
    // Lets tests write Library{1, 2} with plain numbers; the ids then go through the other
    // constructor.
    explicit Library(std::initializer_list<quint64> ids) : Library(std::vector<quint64>(ids)) { }
    explicit Library(const std::vector<quint64> &ids)
    {
        for (const quint64 id : ids) {
            // The name carries the id, "Item 7" for 7, so that smart lists can pick items by a
            // piece of their name.
            auto item = std::make_shared<TVKItem>(id, u"Item %1"_s.arg(id), QDateTime(), true,
                                                  std::nullopt, QVariantMap());
            all.push_back(item);
        }
        // Built once all the items are in. Where an id repeats, the dictionary gives one item for
        // it, while `all` keeps both.
        dictionary = TVKGeneralSidebarItemProtocol::ItemsDictionary(all);
    }

    // An empty optional differs from an empty list: a folder without children gives the former.
    // The call can also change the row, since a regular list may forget stale ids while it
    // filters.
    std::optional<Items> shownBy(TVKGeneralSidebarItemProtocol &row)
    {
        return row.filterAllItems(all, dictionary, &controller);
    }

    // Shares its items with the dictionary, so an item renamed through `all` is renamed for both.
    Items all;
    TVKGeneralSidebarItemProtocol::ItemsDictionary dictionary;
    ListItemsController controller;
};

// Sorts, so that tests need not depend on the order of items, but keeps repeats, so an item shown
// twice still fails a comparison. A missing result looks like an empty one here; tests that care
// about the difference check the optional itself.
std::vector<quint64> idsOf(const std::optional<Items> &items)
{
    std::vector<quint64> ids;
    if (items) {
        for (const auto &item : *items) {
            ids.push_back(item->itemId());
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The ids from `first` to `last`.
std::vector<quint64> range(quint64 first, quint64 last)
{
    // Both ends count: range(4900, 4999) holds 4999 - 4900 + 1 = 100 ids. The subtraction is
    // unsigned, so `last` must not lie below `first`.
    std::vector<quint64> ids(size_t(last - first + 1));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

// Repeated ids collapse into one, and the order is lost.
QSet<quint64> setOf(const std::vector<quint64> &ids)
{
    return QSet<quint64>(ids.cbegin(), ids.cend());
}

// Joins without sorting or removing repeats. Expected lists have to be put together in ascending
// order, as in {0} + range(1, 23) + {500}, because idsOf and sorted return theirs that way.
std::vector<quint64> operator+(std::vector<quint64> ids, const std::vector<quint64> &more)
{
    ids.insert(ids.end(), more.cbegin(), more.cend());
    return ids;
}

// A QSet has no fixed order, so its ids are sorted before a comparison.
std::vector<quint64> sorted(const QSet<quint64> &set)
{
    std::vector<quint64> ids(set.cbegin(), set.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A group with a single condition on the name. It sets no operator and relies on the one a new
// string filter starts with: the tests expect "Item 49" to match "Item 4950" as well.
std::shared_ptr<TVKCompoundItemFilter> nameContains(const QString &text)
{
    auto leaf = std::make_shared<TVKStringItemFilter>(TVKItemKeys::name);
    leaf->setRightHandSide(text);
    auto root = std::make_shared<TVKCompoundItemFilter>();
    root->subfilters().push_back(leaf);
    return root;
}

// The object rebuilt from the cooked form of `item`, as a file would give it back.
template<typename T>
std::shared_ptr<T> throughTheFile(const std::shared_ptr<T> &item)
{
    // Cooking turns the object into plain property list values and the second step builds a new
    // object from those, so nothing is shared with `item`. No file is written.
    const QVariant cooked
        = QLMPropertyListRepresentationChef::cookedPropertyListRepresentationFromObject(
            QLMPropertyListRepresentationChef::variantFromObject(item));
    return QLMPropertyListRepresentationChef::objectFromVariant<T>(
        QLMPropertyListRepresentationChef::objectFromCookedPropertyListRepresentation(
            cooked, TVKInnerLibraryStoredSidebarItemsHelper::storedSidebarItemClasses()));
}

} // namespace

// Also checks when deletion needs a warning: an empty list, a smart list without conditions and a
// folder without children go without one.
TEST(TVKInnerLibraryListItems, NewItemsStartEmptyWithTheirTitles)
{
    TVKInnerLibraryRegularListItem list;
    EXPECT_EQ(list.title(), u"New List"_s);
    EXPECT_TRUE(list.itemIds().isEmpty());
    EXPECT_TRUE(list.canDeleteWithoutWarning());
    EXPECT_FALSE(list.isExpanded());
    const QVariantMap raw = list.rawPropertyListRepresentation();
    EXPECT_EQ(raw.value(u"title"_s), u"New List"_s);
    // The identifier is written as a UUID in upper case, which the comparison with its own
    // upper-case form checks.
    EXPECT_TRUE(QLMUuid::isUuidString(raw.value(u"identifier"_s).toString()));
    EXPECT_EQ(raw.value(u"identifier"_s).toString(),
              raw.value(u"identifier"_s).toString().toUpper());
    // The ids are not stored as a plain array but as an archive inside the raw form. Even an empty
    // list writes one, marked as a mutable set.
    const auto archived
        = platform::KeyedArchive::unarchivedUnsignedIntegers(raw.value(u"itemIds"_s).toByteArray());
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->collection, KeyedArchive::MutableSet);
    EXPECT_TRUE(archived->values.empty());

    TVKInnerLibrarySmartListItem smartList;
    EXPECT_EQ(smartList.title(), u"New Smart List"_s);
    // A new smart list already has a filter, one without conditions, so callers get an object and
    // not null.
    ASSERT_NE(smartList.compoundItemFilter(), nullptr);
    EXPECT_TRUE(smartList.canDeleteWithoutWarning());
    TVKInnerLibrarySmartListItem withFilter(nameContains(u"report"_s));
    EXPECT_FALSE(withFilter.canDeleteWithoutWarning());
    EXPECT_EQ(withFilter.deletionWarningTitle(), u"Delete this smart list?"_s);

    TVKInnerLibraryListFolderItem folder;
    EXPECT_EQ(folder.title(), u"New List Folder"_s);
    // A new folder has no children object at all, which is different from an empty one.
    EXPECT_EQ(folder.children(), nullptr);
    EXPECT_TRUE(folder.canDeleteWithoutWarning());
    // A folder is expandable even while empty; only the triangle waits for children.
    EXPECT_TRUE(folder.isExpandable());
    EXPECT_FALSE(folder.showsDisclosureTriangle());
    folder.setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{
            std::make_shared<TVKInnerLibraryRegularListItem>()}));
    EXPECT_TRUE(folder.showsDisclosureTriangle());
    EXPECT_FALSE(folder.canDeleteWithoutWarning());
    EXPECT_EQ(folder.deletionWarningTitle(), u"Delete this list folder?"_s);

    // Each new item gets an identifier of its own, even two of the same kind.
    EXPECT_NE(TVKInnerLibraryRegularListItem().identifier(), list.identifier());
}

// Each kind written through the chef and read back, and raw forms with unusable values, which are
// replaced with one warning each (a folder's missing children are not reported).
TEST(TVKInnerLibraryListItems, RawFormsRoundTripAndReplaceWhatCannotBeRead)
{
    // MaximumValue checks that an id at the upper end of the archive's range survives the trip.
    auto list = std::make_shared<TVKInnerLibraryRegularListItem>(
        QSet<quint64>{1, 3, platform::KeyedArchive::MaximumValue});
    list->setTitle(u"Reading"_s);
    auto smartList = std::make_shared<TVKInnerLibrarySmartListItem>(nameContains(u"report"_s));
    smartList->setTitle(u"Reports"_s);
    // Left without children on purpose, to see that null comes back as null and not as an empty
    // list.
    auto inner = std::make_shared<TVKInnerLibraryListFolderItem>();
    auto folder = std::make_shared<TVKInnerLibraryListFolderItem>();
    folder->setTitle(u"Work"_s);
    folder->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{list, smartList, inner}));

    const auto folderBack = throughTheFile(folder);
    ASSERT_NE(folderBack, nullptr);
    EXPECT_EQ(folderBack->title(), u"Work"_s);
    EXPECT_EQ(folderBack->identifier(), folder->identifier());
    ASSERT_NE(folderBack->children(), nullptr);
    ASSERT_EQ(folderBack->children()->size(), 3u);
    // The children come back under a common base type, so the cast also checks that each was
    // rebuilt as its own class and in its old place.
    const auto listBack
        = std::dynamic_pointer_cast<TVKInnerLibraryRegularListItem>(folderBack->children()->at(0));
    ASSERT_NE(listBack, nullptr);
    EXPECT_EQ(listBack->title(), u"Reading"_s);
    EXPECT_EQ(listBack->identifier(), list->identifier());
    EXPECT_EQ(sorted(listBack->itemIds()),
              (std::vector<quint64>{1, 3, platform::KeyedArchive::MaximumValue}));
    const auto smartBack
        = std::dynamic_pointer_cast<TVKInnerLibrarySmartListItem>(folderBack->children()->at(1));
    ASSERT_NE(smartBack, nullptr);
    EXPECT_EQ(smartBack->title(), u"Reports"_s);
    // Compared through the raw forms, since the filter that comes back is another object.
    EXPECT_EQ(smartBack->compoundItemFilter()->rawPropertyListRepresentation().value(u"mode"_s),
              smartList->compoundItemFilter()->rawPropertyListRepresentation().value(u"mode"_s));
    ASSERT_EQ(smartBack->compoundItemFilter()->subfilters().size(), 1u);
    const auto innerBack
        = std::dynamic_pointer_cast<TVKInnerLibraryListFolderItem>(folderBack->children()->at(2));
    ASSERT_NE(innerBack, nullptr);
    EXPECT_EQ(innerBack->children(), nullptr);
    // A folder without children leaves the key out altogether, so that reading it back gives null
    // again.
    EXPECT_FALSE(innerBack->rawPropertyListRepresentation().contains(u"children"_s));

    // A title that is no text, an identifier that is no UUID, and no ids, filter or children at
    // all: every value a reader looks for is unusable or absent.
    const QVariantMap damaged{{u"title"_s, 7}, {u"identifier"_s, u"not-a-uuid"_s}};
    const QString uuid = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
    // The ids go in as 4, 2 and are expected as 2, 4, because the check sorts the set that was
    // read.
    const auto archive = [](KeyedArchive kind) {
        return platform::KeyedArchive::archivedDataWithUnsignedIntegers({4, 2}, kind);
    };
    struct Case
    {
        const char *name;
        // The classes have separate static readers; one signature returning the base type lets a
        // single table cover all three.
        std::function<std::shared_ptr<TVKInnerLibraryStoredSidebarItem>(const QVariantMap &)> read;
        QVariantMap raw;
        QString title;
        // True if the item must carry `uuid`, false if it must have been given another. Letter
        // case does not matter, as parsed UUIDs are compared.
        bool keepsIdentifier;
        // The exact warnings in the order they are logged, so an extra one fails the case as much
        // as a missing one.
        QStringList warnings;
        std::vector<quint64> itemIds; // regular lists only
    };
    const QString listTitle
        = u"Warning: Unable to obtain regular list item title. Using 'List (read error)' title."_s;
    const QString listIdentifier = u"Warning: Unable to obtain regular list item identifier. "
                                   u"Creating new identifier for the item."_s;
    const QString listIds
        = u"Warning: Unable to obtain regular list item item IDs. Using a new empty mutable set."_s;
    // The upcast gives the three readers the same return type, whatever class they build.
    const auto readList = [](const QVariantMap &raw) {
        return std::static_pointer_cast<TVKInnerLibraryStoredSidebarItem>(
            TVKInnerLibraryRegularListItem::initWithRawPropertyListRepresentation(raw));
    };
    const auto readSmart = [](const QVariantMap &raw) {
        return std::static_pointer_cast<TVKInnerLibraryStoredSidebarItem>(
            TVKInnerLibrarySmartListItem::initWithRawPropertyListRepresentation(raw));
    };
    const auto readFolder = [](const QVariantMap &raw) {
        return std::static_pointer_cast<TVKInnerLibraryStoredSidebarItem>(
            TVKInnerLibraryListFolderItem::initWithRawPropertyListRepresentation(raw));
    };
    const Case cases[] = {
        {"regular list, nothing usable",
         readList,
         damaged,
         u"List (read error)"_s,
         false,
         {listTitle, listIdentifier, listIds},
         {}},
        {"regular list, ids as a mutable set",
         readList,
         {{u"title"_s, u"A"_s},
          {u"identifier"_s, uuid},
          {u"itemIds"_s, archive(KeyedArchive::MutableSet)}},
         u"A"_s,
         true,
         {},
         {2, 4}},
        // Another writer may archive the set as an immutable one.
        {"regular list, ids as an immutable set",
         readList,
         {{u"title"_s, u"A"_s},
          {u"identifier"_s, uuid},
          {u"itemIds"_s, archive(KeyedArchive::Set)}},
         u"A"_s,
         true,
         {},
         {2, 4}},
        {"regular list, ids as an array",
         readList,
         {{u"title"_s, u"A"_s},
          {u"identifier"_s, uuid},
          {u"itemIds"_s, archive(KeyedArchive::Array)}},
         u"A"_s,
         true,
         {},
         {2, 4}},
        {"regular list, ids that are no archive",
         readList,
         {{u"title"_s, u"A"_s}, {u"identifier"_s, uuid}, {u"itemIds"_s, QByteArray("bplist00")}},
         u"A"_s,
         true,
         {listIds},
         {}},
        {"regular list, a lower-case identifier",
         readList,
         {{u"title"_s, u"A"_s},
          {u"identifier"_s, uuid.toLower()},
          {u"itemIds"_s, archive(KeyedArchive::MutableSet)}},
         u"A"_s,
         true,
         {},
         {2, 4}},
        {"smart list, nothing usable",
         readSmart,
         damaged,
         u"Smart List (read error)"_s,
         false,
         {u"Warning: Unable to obtain smart list item title. Using 'Smart List (read error)' "
          u"title."_s,
          u"Warning: Unable to obtain smart list item identifier. Creating new identifier for the "
          u"item."_s,
          u"Warning: Unable to obtain smart list item filter. Using an empty 'All' filter."_s},
         {}},
        {"smart list, a filter that is a plain dictionary",
         readSmart,
         {{u"title"_s, u"S"_s},
          {u"identifier"_s, uuid},
          {u"filter"_s, QVariantMap{{u"mode"_s, 0}}}},
         u"S"_s,
         true,
         {u"Warning: Unable to obtain smart list item filter. Using an empty 'All' filter."_s},
         {}},
        {"list folder, nothing usable",
         readFolder,
         damaged,
         u"List Folder (read error)"_s,
         false,
         {u"Warning: Unable to obtain list folder item title. Using 'List Folder (read error)' "
          u"title."_s,
          u"Warning: Unable to obtain list folder item identifier. Creating new identifier."_s},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that only this reading's warnings are compared.
        testsupport::LogCapture log;
        const auto item = c.read(c.raw);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->title(), c.title);
        // Even an item with an unusable identifier must end up with a valid one, since rows are
        // told apart by it.
        ASSERT_FALSE(item->uuid().isNull());
        // Compares two truth values, so it covers both directions: a usable identifier has to be
        // kept, and an unusable one must not turn into the sample.
        EXPECT_EQ(item->uuid() == QUuid::fromString(uuid), c.keepsIdentifier);
        EXPECT_EQ(log.warnings(), c.warnings);
        // The casts pick the checks for the kind at hand; `itemIds` means nothing for the other
        // two kinds.
        if (const auto list = std::dynamic_pointer_cast<TVKInnerLibraryRegularListItem>(item)) {
            EXPECT_EQ(sorted(list->itemIds()), c.itemIds);
        }
        if (const auto smart = std::dynamic_pointer_cast<TVKInnerLibrarySmartListItem>(item)) {
            // Whatever the raw form held, the filter is never null, so code that uses it needs no
            // check.
            ASSERT_NE(smart->compoundItemFilter(), nullptr);
        }
        if (const auto folder = std::dynamic_pointer_cast<TVKInnerLibraryListFolderItem>(item)) {
            EXPECT_EQ(folder->children(), nullptr);
        }
    }
}

// A file can put values that are no list items into a folder's children; the sidebar would call
// them as rows. They are kept aside and written back in their places.
TEST(TVKInnerLibraryListItems, AFolderShowsOnlyListItemsAmongItsChildrenAndKeepsTheRest)
{
    using Chef = QLMPropertyListRepresentationChef;
    testsupport::LogCapture log;
    auto filter = std::make_shared<TVKCompoundItemFilter>();
    auto list = std::make_shared<TVKInnerLibraryRegularListItem>();
    const QVariant foreign = Chef::variantFromUnreadValue(QVariantMap{{u"isa"_s, u"List"_s}});
    // Five entries of which only the third is a list item: a text, a filter, the list, a value the
    // chef could not read, and a number.
    const QVariantList children{u"text"_s, Chef::variantFromObject(filter),
                                Chef::variantFromObject(list), foreign, qint64(12)};
    const auto folder = TVKInnerLibraryListFolderItem::initWithRawPropertyListRepresentation(
        {{u"title"_s, u"F"_s},
         {u"identifier"_s, QLMUuid::createUuidString()},
         {u"children"_s, children}});
    ASSERT_NE(folder->children(), nullptr);
    ASSERT_EQ(folder->children()->size(), 1u);
    // The child is the very object handed in, not a copy.
    EXPECT_EQ(folder->children()->front(), list);
    // One warning each for the text, the filter and the number.
    EXPECT_EQ(log.warnings().size(), 3) << "the unread entry was reported by the chef";
    EXPECT_FALSE(folder->canDeleteWithoutWarning());
    const auto cooked = [](const QVariant &value) {
        return Chef::cookedPropertyListRepresentationFromObject(value);
    };
    // Compared in cooked form, since the raw entries may hold objects. The order counts as well,
    // so the four entries set aside must return to their places around the list.
    EXPECT_EQ(cooked(folder->rawPropertyListRepresentation().value(u"children"_s)),
              cooked(children));
}

// What a raw form holds that its class cannot read, or does not know, is written back as it was,
// until the item has a value of its own there.
TEST(TVKInnerLibraryListItems, WhatARawFormCannotUseIsWrittenBackAsItWas)
{
    using Chef = QLMPropertyListRepresentationChef;
    const QString uuid = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
    const QVariant foreignFilter
        = Chef::variantFromUnreadValue(QVariantMap{{u"predicate"_s, u"name CONTAINS 'x'"_s}});
    struct Case
    {
        const char *name;
        std::function<std::shared_ptr<TVKInnerLibraryStoredSidebarItem>(const QVariantMap &)> read;
        QVariantMap raw;
        // Gives the item values of its own.
        std::function<void(TVKInnerLibraryStoredSidebarItem &)> change;
        // The keys whose stored value must differ after `change`. Every other key of `raw` must
        // still hold what was read: the regular list keeps "list-7" and the unknown "colour" while
        // its title and ids are replaced.
        QStringList keysReplaced;
    };
    const Case cases[] = {
        {"regular list",
         [](const QVariantMap &raw) {
             return std::static_pointer_cast<TVKInnerLibraryStoredSidebarItem>(
                 TVKInnerLibraryRegularListItem::initWithRawPropertyListRepresentation(raw));
         },
         {{u"title"_s, qint64(7)},
          {u"identifier"_s, u"list-7"_s},
          {u"itemIds"_s, u"1,2,3"_s},
          {u"colour"_s, u"teal"_s}},
         [](TVKInnerLibraryStoredSidebarItem &item) {
             item.setTitle(u"Named"_s);
             // The ids are changed in the set that itemIds() returns, with no setter called; the
             // raw form must still stop writing back the old text "1,2,3".
             static_cast<TVKInnerLibraryRegularListItem &>(item).itemIds().insert(5);
         },
         {u"title"_s, u"itemIds"_s}},
        {"smart list",
         [](const QVariantMap &raw) {
             return std::static_pointer_cast<TVKInnerLibraryStoredSidebarItem>(
                 TVKInnerLibrarySmartListItem::initWithRawPropertyListRepresentation(raw));
         },
         {{u"title"_s, u"S"_s},
          {u"identifier"_s, uuid},
          {u"filter"_s, foreignFilter},
          {u"sortOrder"_s, QVariantList{u"name"_s}}},
         [](TVKInnerLibraryStoredSidebarItem &item) {
             // A new filter replaces the one that could not be read, while "sortOrder", which the
             // class does not know, has to stay.
             static_cast<TVKInnerLibrarySmartListItem &>(item).setCompoundItemFilter(
                 nameContains(u"x"_s));
         },
         {u"filter"_s}},
        {"list folder",
         [](const QVariantMap &raw) {
             return std::static_pointer_cast<TVKInnerLibraryStoredSidebarItem>(
                 TVKInnerLibraryListFolderItem::initWithRawPropertyListRepresentation(raw));
         },
         {{u"title"_s, u"F"_s}, {u"identifier"_s, uuid}, {u"children"_s, u"none"_s}},
         [](TVKInnerLibraryStoredSidebarItem &item) {
             item.setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
                 TVKGeneralSidebarItemProtocol::Children{
                     std::make_shared<TVKInnerLibraryRegularListItem>()}));
         },
         {u"children"_s}},
    };
    const auto cooked = [](const QVariant &value) {
        return Chef::cookedPropertyListRepresentationFromObject(value);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        const auto item = c.read(c.raw);
        ASSERT_NE(item, nullptr);
        // Deleting such an item would also lose the values that it only carries along, so an
        // otherwise empty item still asks first.
        EXPECT_FALSE(item->canDeleteWithoutWarning()) << "it holds what it could not read";
        // Nothing has been changed yet, so the whole form must match, unreadable and unknown keys
        // included.
        EXPECT_EQ(cooked(item->rawPropertyListRepresentation()), cooked(c.raw));
        c.change(*item);
        const QVariantMap own = item->rawPropertyListRepresentation();
        // Goes through the keys of the original form, so a key lost in writing shows up as a
        // difference too.
        for (auto it = c.raw.cbegin(); it != c.raw.cend(); ++it) {
            if (c.keysReplaced.contains(it.key())) {
                EXPECT_NE(cooked(own.value(it.key())), cooked(it.value())) << qPrintable(it.key());
            } else {
                EXPECT_EQ(cooked(own.value(it.key())), cooked(it.value())) << qPrintable(it.key());
            }
        }
    }
}

// A smart list whose filter, or a condition of it, could not be read shows no item, where the
// empty or partial filter it goes by would show some or all, and its row says why; a filter of
// its own (the editor's) shows its items again.
TEST(TVKInnerLibraryListItems, ASmartListWithUnreadConditionsShowsNothingAndSaysWhy)
{
    using Chef = QLMPropertyListRepresentationChef;
    testsupport::LogCapture log;
    const QVariant foreign
        = Chef::variantFromUnreadValue(QVariantMap{{u"predicate"_s, u"name CONTAINS '1'"_s}});
    // Title and identifier are valid here, so the filter is the only thing that can go wrong.
    const auto withFilter = [](const QVariant &filter) {
        return TVKInnerLibrarySmartListItem::initWithRawPropertyListRepresentation(
            {{u"title"_s, u"S"_s},
             {u"identifier"_s, QLMUuid::createUuidString()},
             {u"filter"_s, filter}});
    };
    // "any" of a readable condition and one of another writer: the readable one alone shows 1.
    const auto partial = std::make_shared<TVKCompoundItemFilter>();
    // In this mode one matching condition is enough, so going by the readable condition alone
    // would show item 1 instead of nothing.
    partial->setMode(TVKCompoundItemFilter::Mode::AnyOf);
    partial->subfilters() = {nameContains(u"Item 1"_s)->subfilters().front(),
                             std::make_shared<TVKUnreadItemFilter>(foreign)};
    // A group whose only condition is of another writer, inside a group of its own.
    const auto onlyUnread = std::make_shared<TVKCompoundItemFilter>();
    // The unread condition sits one level down, so looking only at the conditions directly under
    // the root would miss it.
    const auto inner = std::make_shared<TVKCompoundItemFilter>();
    inner->subfilters() = {std::make_shared<TVKUnreadItemFilter>(foreign)};
    onlyUnread->subfilters() = {inner};
    // The whole filter unread, or every condition of it, says so; a filter with one unread
    // condition beside a readable one says "Some".
    const std::pair<std::shared_ptr<TVKInnerLibrarySmartListItem>, QString> lists[] = {
        {withFilter(foreign), u"The conditions of this smart list could not be read."_s},
        {withFilter(Chef::variantFromObject(onlyUnread)),
         u"The conditions of this smart list could not be read."_s},
        {withFilter(Chef::variantFromObject(partial)),
         u"Some conditions of this smart list could not be read."_s},
    };
    Library library{1, 2};
    // One cell serves all the lists, so a tool tip left behind by an earlier row would be noticed.
    platform::widgets::TableCellView cell;
    for (const auto &[list, toolTip] : lists) {
        EXPECT_TRUE(list->holdsUnreadConditions());
        // The library holds items 1 and 2, so a filter treated as empty, or one used only in part,
        // would let at least one through.
        EXPECT_EQ(idsOf(library.shownBy(*list)), std::vector<quint64>{});
        list->populateExistingCellView(&cell);
        EXPECT_EQ(cell.toolTip(), toolTip);
        EXPECT_FALSE(list->canDeleteWithoutWarning());

        // Replacing the filter ends the unread state: the new condition alone decides, and item 2
        // appears.
        list->setCompoundItemFilter(nameContains(u"Item 2"_s));
        EXPECT_FALSE(list->holdsUnreadConditions());
        EXPECT_EQ(idsOf(library.shownBy(*list)), std::vector<quint64>{2});
        list->populateExistingCellView(&cell);
        EXPECT_TRUE(cell.toolTip().isEmpty()) << "cells are reused from row to row";
    }
}

// A list forgets ids that name no item of the library, but only when the items in memory are a
// complete load: after a failed reload the file may hold items that memory lacks.
TEST(TVKInnerLibraryListItems, ARegularListPrunesStaleIdsOnlyAfterACompleteLoad)
{
    for (const bool completeLoad : {true, false}) {
        SCOPED_TRACE(completeLoad ? "complete load" : "after a failed reload");
        Library library{3, 9};
        library.controller.completeLoad = completeLoad;
        // Id 5 names no item of this library. The items shown are the same in both passes; the
        // difference is whether the list still remembers 5 afterwards.
        TVKInnerLibraryRegularListItem list(QSet<quint64>{3, 5, 9});
        EXPECT_EQ(idsOf(library.shownBy(list)), (std::vector<quint64>{3, 9}));
        EXPECT_EQ(sorted(list.itemIds()),
                  (completeLoad ? std::vector<quint64>{3, 9} : std::vector<quint64>{3, 5, 9}));
    }
}

// Lists from a few ids up to more than the library, on both sides of a quarter of it (from where
// a list walks the library instead of looking up each id): the items are the dictionary's own,
// each once, ids that name no item go only after a complete load, and in a library where an id
// repeats the list shows the dictionary's item for it once.
TEST(TVKInnerLibraryListItems, ARegularListShowsTheDictionarysItemsForItsIds)
{
    const struct
    {
        const char *name;
        std::vector<quint64> library;
        // Stale ids count towards the size of a list: 23 known ids and 500 make 24 against 100
        // items, just below a quarter, and adding 0 makes 25, exactly a quarter.
        std::vector<quint64> list;
        bool completeLoad;
        std::vector<quint64> shown;
        // The ids the list still holds after filtering. After a failed reload this includes 0 and
        // 500, although no item is shown for them.
        std::vector<quint64> kept;
    } cases[] = {
        {"a few ids", range(1, 100), {7, 50, 500}, true, {7, 50}, {7, 50}},
        {"just below a quarter", range(1, 100), range(1, 23) + std::vector<quint64>{500}, true,
         range(1, 23), range(1, 23)},
        {"a quarter", range(1, 100), range(1, 23) + std::vector<quint64>{0, 500}, true,
         range(1, 23), range(1, 23)},
        {"a quarter after a failed reload", range(1, 100),
         range(1, 23) + std::vector<quint64>{0, 500}, false, range(1, 23),
         std::vector<quint64>{0} + range(1, 23) + std::vector<quint64>{500}},
        {"the whole library and more", range(1, 100), range(0, 120), true, range(1, 100),
         range(1, 100)},
        {"the whole library", range(1, 100), range(1, 100), true, range(1, 100), range(1, 100)},
        {"a library that repeats an id", {1, 2, 2, 3}, {2, 3, 9}, true, {2, 3}, {2, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Uses parentheses, as the ids come from a vector; each case builds a new library, so
        // nothing pruned carries over.
        Library library(c.library);
        library.controller.completeLoad = c.completeLoad;
        TVKInnerLibraryRegularListItem list(setOf(c.list));
        const std::optional<Items> shown = library.shownBy(list);
        // Since idsOf keeps repeats, this also fails if an item is shown twice, as could happen
        // with the library 1, 2, 2, 3.
        EXPECT_EQ(idsOf(shown), c.shown);
        ASSERT_TRUE(shown);
        for (const auto &item : *shown) {
            // Compares pointers, not ids: two different items share the id 2 in the last case, and
            // only the one in the dictionary may be shown.
            EXPECT_EQ(item, library.dictionary.value(item->itemId())) << item->itemId();
        }
        EXPECT_EQ(sorted(list.itemIds()), c.kept);
    }
}

// Lists that share most of their items, one of them twice through a nested folder, beside a smart
// list, over a library of 5,000 items.
TEST(TVKInnerLibraryListItems, AFolderOfLargeListsShowsEachItemOnce)
{
    Library library(range(1, 5000));
    TVKInnerLibraryListFolderItem folder;
    // Holds ids 1 to 3000 and is used twice below, directly in the folder and again inside
    // `inner`.
    auto first = std::make_shared<TVKInnerLibraryRegularListItem>(setOf(range(1, 3000)));
    auto inner = std::make_shared<TVKInnerLibraryListFolderItem>();
    inner->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{first}));
    folder.setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{
            first,
            std::make_shared<TVKInnerLibraryRegularListItem>(
                setOf(range(2001, 4500) + std::vector<quint64>{9999})),
            std::make_shared<TVKInnerLibrarySmartListItem>(nameContains(u"Item 49"_s)), inner}));
    const std::optional<Items> shown = library.shownBy(folder);
    ASSERT_TRUE(shown);
    // "Item 49", "Item 490" to "Item 499" and "Item 4900" to "Item 4999" match the smart list.
    EXPECT_EQ(shown->size(), 4600u);
    EXPECT_EQ(idsOf(shown), range(1, 4500) + range(4900, 4999));
}

TEST(TVKInnerLibraryListItems, AFolderShowsEachItemOfItsListsOnce)
{
    Library library{1, 2, 3, 4};
    // Renames items 1 and 3, so that the smart list finds those two while the regular list holds 1
    // and 2.
    library.all[0]->setName(u"report one"_s);
    library.all[2]->setName(u"report three"_s);
    TVKInnerLibraryListFolderItem folder;
    // Without children, or with an empty list of them, the folder gives no result at all rather
    // than an empty one.
    EXPECT_EQ(library.shownBy(folder), std::nullopt);
    folder.setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>());
    EXPECT_EQ(library.shownBy(folder), std::nullopt);

    auto list = std::make_shared<TVKInnerLibraryRegularListItem>(QSet<quint64>{1, 2});
    auto smartList = std::make_shared<TVKInnerLibrarySmartListItem>(nameContains(u"report"_s));
    auto inner = std::make_shared<TVKInnerLibraryListFolderItem>();
    inner->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{
            std::make_shared<TVKInnerLibraryRegularListItem>(QSet<quint64>{1, 7})}));
    // Added through the pointer the folder returns, so the folder sees the new children without
    // another setChildren.
    folder.children()->push_back(list);
    folder.children()->push_back(smartList);
    folder.children()->push_back(inner);
    const std::optional<Items> shown = library.shownBy(folder);
    ASSERT_TRUE(shown);
    // Item 1 is reached through all three children, item 2 through the list and item 3 through the
    // smart list, which leaves three items.
    EXPECT_EQ(shown->size(), 3u);
    EXPECT_EQ(idsOf(shown), (std::vector<quint64>{1, 2, 3}));
    EXPECT_EQ(idsOf(library.shownBy(*smartList)), (std::vector<quint64>{1, 3}));
    // The nested list pruned its stale id on the way.
    EXPECT_EQ(
        sorted(std::static_pointer_cast<TVKInnerLibraryRegularListItem>(inner->children()->front())
                   ->itemIds()),
        std::vector<quint64>{1});
}

// Both are preconditions that end the process when broken. GoogleTest runs suites whose names end
// in "DeathTest" before the others.
TEST(TVKInnerLibraryListItemsDeathTest, ASmartListNeedsItsControllerAndTypes)
{
    Library library{1};
    TVKInnerLibrarySmartListItem smartList;
    // Calls the row directly, because shownBy always passes a controller. The statement runs in a
    // child process, so this process and its objects go on unchanged.
    EXPECT_DEATH(smartList.filterAllItems(library.all, library.dictionary, nullptr),
                 "inner library view controller expected");
    // Now the controller is there, but it hands out a null helper.
    library.controller.types.reset();
    EXPECT_DEATH(library.shownBy(smartList), "types helper expected");
}

namespace {

// A library window whose item list starts drags, and another window.
struct DragWindows
{
    // The item list sits inside a content widget, not directly in the window, so a check for its
    // window has to look further up than the parent. The windows own the widgets, and the struct
    // only points to them.
    DragWindows()
    {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        itemList = new QWidget;
        layout->addWidget(itemList);
        window.setCentralWidget(content);
        otherItemList = new QWidget(&otherWindow);
        otherWindow.setCentralWidget(otherItemList);
    }

    // The caller owns the result; the tests put it straight into a unique_ptr.
    static QMimeData *payload(const QByteArray &data)
    {
        auto *mime = new QMimeData;
        mime->setData(TVKInnerLibraryRegularListItem::kMainTableViewDraggingPasteboardType, data);
        return mime;
    }

    QMainWindow window;
    QWidget *itemList;
    QMainWindow otherWindow;
    QWidget *otherItemList;
};

} // namespace

TEST(TVKInnerLibraryListItems, DropsAddTheDraggedIdsOfThisWindowsItemListOnce)
{
    DragWindows windows;
    // Starts with id 1, which is also among the dragged rows, to see that a drop adds it no second
    // time.
    TVKInnerLibraryRegularListItem list(QSet<quint64>{1});
    EXPECT_EQ(list.acceptedDropTypes(),
              QStringList{u"com.quillmarsh.Tamsel.MainTableViewDraggingPasteboardType"_s});
    // While a list is selected, a drop onto itself is turned down even for the one type it
    // accepts.
    EXPECT_FALSE(list.acceptsDropIfSelfIsSelectedForType(
        TVKInnerLibraryRegularListItem::kMainTableViewDraggingPasteboardType));
    // Dragged rows travel as an archived array, unlike the stored ids, which are a set; the drop
    // tells the two apart.
    const std::unique_ptr<QMimeData> rows(DragWindows::payload(
        platform::KeyedArchive::archivedDataWithUnsignedIntegers({5, 1, 8}, KeyedArchive::Array)));
    // Carries the data, the widget that started the drag and the window that receives it. The drop
    // is accepted only if that widget belongs to that window.
    const TVKDraggingInfo fromHere{rows.get(), windows.itemList, &windows.window};
    EXPECT_EQ(list.validateDrop(fromHere, -1), Qt::CopyAction);
    EXPECT_TRUE(list.acceptDrop(fromHere, -1));
    // The same rows dropped again, with another child index: the ids are a set, so 1, 5 and 8 stay
    // single, and the index makes no difference.
    EXPECT_TRUE(list.acceptDrop(fromHere, 3));
    EXPECT_EQ(sorted(list.itemIds()), (std::vector<quint64>{1, 5, 8}));

    // Refused, and nothing changes: rows of another library window (the data a drag carries can
    // come from any process, so the drop checks the source again), a drag of no widget, a set
    // instead of an array, data that is no archive, another type.
    const TVKDraggingInfo fromElsewhere{rows.get(), windows.otherItemList, &windows.window};
    EXPECT_EQ(list.validateDrop(fromElsewhere, -1), Qt::IgnoreAction);
    // The refused payloads use ids the list does not hold, 40 and 41, so one let in by mistake
    // would show in the final comparison.
    const std::unique_ptr<QMimeData> otherRows(DragWindows::payload(
        platform::KeyedArchive::archivedDataWithUnsignedIntegers({40}, KeyedArchive::Array)));
    const std::unique_ptr<QMimeData> set(DragWindows::payload(
        platform::KeyedArchive::archivedDataWithUnsignedIntegers({41}, KeyedArchive::MutableSet)));
    const std::unique_ptr<QMimeData> garbage(DragWindows::payload("bplist00garbage"));
    QMimeData text;
    text.setText(u"42"_s);
    // The first three differ from an accepted drop in where they come from or go to, the other
    // three only in the data, so each case points to one check.
    const TVKDraggingInfo refused[] = {
        {otherRows.get(), windows.otherItemList, &windows.window},
        {otherRows.get(), nullptr, &windows.window},
        {otherRows.get(), windows.otherItemList, nullptr},
        {set.get(), windows.itemList, &windows.window},
        {garbage.get(), windows.itemList, &windows.window},
        {&text, windows.itemList, &windows.window},
    };
    for (const TVKDraggingInfo &info : refused) {
        EXPECT_FALSE(list.acceptDrop(info, -1));
    }
    EXPECT_EQ(sorted(list.itemIds()), (std::vector<quint64>{1, 5, 8}));

    TVKInnerLibrarySmartListItem smartList;
    TVKInnerLibraryListFolderItem folder;
    EXPECT_EQ(smartList.acceptedDropTypes(), std::nullopt);
    EXPECT_EQ(smartList.validateDrop(fromHere, -1), Qt::IgnoreAction);
    EXPECT_FALSE(smartList.acceptDrop(fromHere, -1));
    EXPECT_EQ(folder.acceptedDropTypes(), std::nullopt);
    // This answer alone lets nothing in: the folder names no types and still refuses the drop
    // itself, as the next check shows.
    EXPECT_TRUE(folder.acceptsDropIfSelfIsSelectedForType(u"any"_s));
    EXPECT_FALSE(folder.acceptDrop(fromHere, -1));
}

// Deleting from a regular list takes ids out of that list only, and its messages say that the
// items stay in the library. The other two kinds offer no deletion.
TEST(TVKInnerLibraryListItems, ItemDeletionFromARegularListOnly)
{
    TVKInnerLibraryRegularListItem list(QSet<quint64>{1, 2, 3});
    EXPECT_TRUE(list.allowsItemDeletion());
    EXPECT_TRUE(list.usesInternalItemDeletion());
    // The argument chooses the wording: false for one item, true for several.
    EXPECT_EQ(list.internalItemDeletionMessageTitlePlural(false), u"Delete item from list?"_s);
    EXPECT_EQ(list.internalItemDeletionMessagePlural(false),
              u"The item will remain in the Library."_s);
    EXPECT_EQ(list.internalItemDeletionMessageTitlePlural(true), u"Delete items from list?"_s);
    EXPECT_EQ(list.internalItemDeletionMessagePlural(true),
              u"The items will remain in the Library."_s);
    // The 99 is not in the list and is passed over without harm to the rest.
    list.deleteInternallyItemsWithIds({1, 3, 99});
    EXPECT_EQ(sorted(list.itemIds()), std::vector<quint64>{2});
    // One id is left, so the list is not empty and deleting it needs a warning.
    EXPECT_FALSE(list.canDeleteWithoutWarning());
    EXPECT_EQ(list.deletionWarningTitle(), u"Delete this list?"_s);
    EXPECT_EQ(list.deletionWarningMessage(),
              u"The contents of the list will remain in the Library. This operation cannot be "
              u"undone."_s);

    TVKInnerLibrarySmartListItem smartList;
    TVKInnerLibraryListFolderItem folder;
    // The casts give both rows one pointer type, which the braced list needs.
    for (TVKGeneralSidebarItemProtocol *row :
         {static_cast<TVKGeneralSidebarItemProtocol *>(&smartList),
          static_cast<TVKGeneralSidebarItemProtocol *>(&folder)}) {
        EXPECT_FALSE(row->allowsItemDeletion());
        EXPECT_FALSE(row->usesInternalItemDeletion());
        // A null string, as these rows have no deletion of their own to ask about.
        EXPECT_TRUE(row->internalItemDeletionMessageTitlePlural(true).isNull());
    }
    EXPECT_EQ(folder.deletionWarningMessage(),
              u"All lists, smart lists, and list folders within it will also be deleted. This "
              u"operation cannot be undone."_s);
}

// Each menu entry posts its request with the row as object; the smart list adds its editor.
TEST(TVKInnerLibraryListItems, MenusPostTheirRequests)
{
    const auto list = std::make_shared<TVKInnerLibraryRegularListItem>();
    const auto smartList = std::make_shared<TVKInnerLibrarySmartListItem>();
    const auto folder = std::make_shared<TVKInnerLibraryListFolderItem>();
    // A null string stands for a separator, here and in the list of requests.
    const QStringList common{u"New List"_s, u"New List Folder"_s, u"New Smart List…"_s,
                             QString(),     u"Rename"_s,          u"Delete"_s};
    // Runs parallel to the titles: the request at an index belongs to the entry at the same index,
    // so both lists must change together.
    const QStringList requests{
        u"kTVKInnerLibraryStoredSidebarItemRequestingNewRegularListCreationNotification"_s,
        u"kTVKInnerLibraryStoredSidebarItemRequestingNewListFolderCreationNotification"_s,
        u"kTVKInnerLibraryStoredSidebarItemRequestingNewSmartListCreationNotification"_s,
        QString(),
        u"kTVKInnerLibraryStoredSidebarItemRequestingRenamingNotification"_s,
        u"kTVKInnerLibraryStoredSidebarItemRequestingDeletionNotification"_s};
    QStringList smartTitles = common;
    // Index 4 lies just behind the first separator. The second insertion then puts a separator
    // between the editor and "Rename", so the smart list's menu has eight entries instead of six.
    smartTitles.insert(4, u"Edit Smart List…"_s);
    smartTitles.insert(5, QString());
    QStringList smartRequests = requests;
    smartRequests.insert(4, u"kTVKInnerLibrarySmartListItemRequestingEditSmartListNotification"_s);
    smartRequests.insert(5, QString());

    const struct
    {
        std::shared_ptr<TVKInnerLibraryStoredSidebarItem> row;
        QStringList titles;
        QStringList requests;
    } cases[] = {{list, common, requests},
                 {smartList, smartTitles, smartRequests},
                 {folder, common, requests}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row->title().toStdString());
        // Parent of the actions, so they are deleted with it at the end of each pass.
        QObject owner;
        const QList<QAction *> entries = c.row->menuItems(&owner);
        // Must stop the test on a difference, because the loop below uses one index for the
        // entries, titles and requests.
        ASSERT_EQ(entries.size(), c.titles.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QAction *entry = entries.at(i);
            EXPECT_EQ(entry->parent(), &owner);
            if (c.titles.at(i).isNull()) {
                EXPECT_TRUE(entry->isSeparator());
                // A separator has no text and no request to check.
                continue;
            }
            EXPECT_EQ(entry->text(), c.titles.at(i));
            EXPECT_TRUE(entry->shortcut().isEmpty());
            QStringList posted;
            const void *object = nullptr;
            // Asks for no particular name or sender and filters by prefix itself, so that a wrong
            // or additional request would also end up in `posted`.
            platform::NotificationToken token
                = platform::NotificationCenter::defaultCenter()->addObserver(
                    QString(), nullptr, platform::NotificationQueue::Main,
                    [&](const platform::Notification &notification) {
                        if (notification.name.startsWith(u"kTVKInnerLibrary"_s)) {
                            posted.append(notification.name);
                            object = notification.object;
                            EXPECT_TRUE(notification.userInfo.isEmpty());
                        }
                    });
            entry->trigger();
            // Read right after trigger() without waiting, so the request has to be delivered
            // during the call, and exactly once.
            EXPECT_EQ(posted, QStringList{c.requests.at(i)});
            // Both sides are untyped addresses, and a cast to a base class can move a pointer, so
            // the row has to be cast to the same base that the sender uses.
            EXPECT_EQ(object, static_cast<const TVKGeneralSidebarItemProtocol *>(c.row.get()));
        }
    }
}

// All three kinds share one cell identifier and create no cell or row view of their own; they only
// fill in the cell they are given.
TEST(TVKInnerLibraryListItems, CellsShowTitleAndImage)
{
    const auto list = std::make_shared<TVKInnerLibraryRegularListItem>();
    list->setTitle(u"Reading"_s);
    const auto folder = std::make_shared<TVKInnerLibraryListFolderItem>();
    // The three cells one above the other, saved for a person to look at.
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    for (const std::shared_ptr<TVKInnerLibraryStoredSidebarItem> &row :
         {std::static_pointer_cast<TVKInnerLibraryStoredSidebarItem>(list),
          std::static_pointer_cast<TVKInnerLibraryStoredSidebarItem>(
              std::make_shared<TVKInnerLibrarySmartListItem>()),
          std::static_pointer_cast<TVKInnerLibraryStoredSidebarItem>(folder)}) {
        EXPECT_EQ(row->cellViewIdentifier(),
                  u"com.quillmarsh.Tamsel.sidebar.regularitemcellview"_s);
        EXPECT_EQ(row->newCellView(), nullptr);
        EXPECT_TRUE(row->rowViewIdentifier().isNull());
        EXPECT_EQ(row->newRowView(), nullptr);
        EXPECT_FALSE(row->isGroupItem());
        EXPECT_TRUE(row->isSelectable());
        EXPECT_TRUE(row->isDraggable());
        EXPECT_EQ(row->height(), std::nullopt);
        // newCellView() returned null, so the test makes the cell itself, under the identifier the
        // row asks for.
        auto *cell = new platform::widgets::TableCellView(row->cellViewIdentifier());
        layout->addWidget(cell);
        // Switched on first, so that the check after filling proves that the row switches it off.
        // An image view that accepts drops would receive them itself.
        cell->imageView()->setAcceptDrops(true);
        row->populateExistingCellView(cell);
        EXPECT_EQ(cell->textField()->text(), row->title());
        EXPECT_FALSE(cell->imageView()->pixmap().isNull());
        EXPECT_FALSE(cell->imageView()->acceptDrops());
    }
    // Rendered once, then the same pixmap for every row that shows it.
    for (const QString &name : {u"NSFolder"_s, u"InnerLibraryRegularListItem"_s}) {
        const QPixmap image = TVKInnerLibraryStoredSidebarItem::imageNamed(name);
        EXPECT_FALSE(image.isNull());
        // Equal cache keys mean that both calls returned the same pixmap contents and that the
        // image was not drawn again.
        EXPECT_EQ(image.cacheKey(), TVKInnerLibraryStoredSidebarItem::imageNamed(name).cacheKey())
            << qPrintable(name);
        // The image is made for the application's pixel ratio, so it is not scaled up on a
        // high-resolution screen.
        EXPECT_EQ(image.devicePixelRatio(), qApp->devicePixelRatio());
    }
    // The column is never shown, so it gets its size here before grab() draws it.
    column.resize(200, 90);
    EXPECT_TRUE(column.grab().save(testsupport::outputFolder() + u"/sidebar-list-cells.png"_s));
}

// Rows fill only the table cell class. Any other widget, here a plain label, ends the process
// through an assertion instead of being skipped silently.
TEST(TVKInnerLibraryListItemsDeathTest, ACellOfAnotherClassIsABrokenInvariant)
{
    TVKInnerLibraryRegularListItem list;
    QLabel label;
    EXPECT_DEATH(list.populateExistingCellView(&label), "QLMAssert failed .*invalid class");
}

#include "TVKInnerLibraryListItemsTest.moc"
