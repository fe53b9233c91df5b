// The stored sidebar items: the file, placing new items and deleting them on a stand-in sidebar,
// and the smart-list maintenance after the types and attributes editors.

#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"

#include "StandInSidebar.h"

#include "companion/QLMUuid.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKFileSizeItemFilter.h"
#include "companion/TVKItemKeys.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "platform/KeyedArchive.h"
#include "platform/PropertyList.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/types/TVKTypeItemFilter.h"
#include "storage/types/TVKTypesSheetInfo.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using standinsidebar::StandInSidebar;
using Children = TVKGeneralSidebarItemProtocol::Children;

namespace {

// One object answers as both controllers, so the helper under test gets its file URL, types
// helper, sidebar and smart-list editor from the same place, and a test can change any of them
// through the public fields.
class SidebarItemsController final
    : public QObject
    , public TVKInnerLibraryControllerInterface
    , public TVKLibraryWindowControllerInterface
{
    Q_OBJECT
    Q_INTERFACES(TVKInnerLibraryControllerInterface)

public:
    explicit SidebarItemsController(const QString &folder) : m_folder(folder) { }

    QString urlForFile(const QString &fileName, platform::Error *error) override
    {
        // With this flag set, an empty URL and a filled-in error come back, which lets a test
        // reach the branch where the library's folder cannot be found without touching the disk.
        if (unreachable) {
            platform::setError(error, {platform::ErrorDomain::Platform, 4, u"Gone."_s, {}});
            return {};
        }
        return m_folder + u'/' + fileName;
    }
    TVKLibraryWindowControllerInterface *libraryWindowControllerInterface() const override
    {
        // The interface method is const but returns a mutable pointer, hence the cast; the object
        // behind it is a non-const member of the fixture.
        return const_cast<SidebarItemsController *>(this);
    }
    platform::UndoManager *undoManager() const override { return nullptr; }
    void refreshValuesOfExistingTextFieldsInRightPane() override { }
    void genericShouldNotHaveOccurredModalAlert() override { ++genericAlerts; }
    TVKInnerLibraryTypesHelper *innerLibraryTypesHelper() const override { return types.get(); }
    TVKSidebarViewControllerInterface *sidebarViewController() const override
    {
        return sidebar.get();
    }
    // The editor's end is kept, and a test ends it.
    void showSmartListSheetWithCompoundItemFilter(
        const std::shared_ptr<TVKCompoundItemFilter> &filter,
        std::function<void(std::shared_ptr<TVKCompoundItemFilter>)> endBlock) override
    {
        // A new smart list opens the editor with no filter to start from, so a non-null filter
        // here would mean that an existing list was being edited.
        EXPECT_EQ(filter, nullptr);
        // The block is stored and not run, so the editor counts as open until a test calls it.
        // Passing null stands for Cancel and passing a filter stands for OK.
        smartListSheetEnd = std::move(endBlock);
    }

    bool unreachable = false;
    // Counts the generic alerts. The maintenance test expects it to stay 0, even where a more
    // specific alert is shown.
    int genericAlerts = 0;
    // Built with this object's address before m_folder below is constructed, since members are
    // initialised in the order they are declared. The types helper's constructor must therefore
    // not ask for a file URL.
    std::unique_ptr<TVKInnerLibraryTypesHelper> types
        = std::make_unique<TVKInnerLibraryTypesHelper>(this);
    std::unique_ptr<StandInSidebar> sidebar = std::make_unique<StandInSidebar>();
    std::function<void(std::shared_ptr<TVKCompoundItemFilter>)> smartListSheetEnd;

private:
    QString m_folder;
};

// Each test gets its own temporary folder, a helper that has loaded successfully from it and a
// sidebar that shows the helper's own array. Tests set up a tree by assigning to top() and then
// read the outcome from the helper, the sidebar's records, the file or the log.
class TVKInnerLibraryStoredSidebarItemsHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The folder is still empty, so this is the load of a missing file. It has to succeed,
        // because the helper has no array before its first load or save and top() dereferences
        // that array.
        ASSERT_TRUE(m_helper.loadStoredSidebarItemsFromDiskWithError(nullptr));
        // The sidebar receives the pointer and not a copy. Later assignments to top() change the
        // array in place, so both sides keep seeing the same tree.
        sidebar().setStoredItems(m_helper.storedSidebarItems());
    }

    StandInSidebar &sidebar() { return *m_controller.sidebar; }
    Children &top() { return *m_helper.storedSidebarItems(); }
    QString path() const { return m_folder.filePath(u"sidebar-items.plist"_s); }

    static TVKGeneralSidebarItemProtocol::ChildrenPointer children(const Children &items)
    {
        // Copies the vector but shares the items in it, so a test can hold on to a child and still
        // find the same object inside its folder.
        return std::make_shared<Children>(items);
    }
    static TVKSidebarItem list(const QString &title)
    {
        auto item = std::make_shared<TVKInnerLibraryRegularListItem>();
        item->setTitle(title);
        return item;
    }
    static TVKSidebarItem folder(const QString &title, const Children &items)
    {
        auto item = std::make_shared<TVKInnerLibraryListFolderItem>();
        item->setTitle(title);
        // An empty folder keeps whatever children pointer it was created with, which may be null.
        // Code that looks into such a folder has to allow for both null and an empty array.
        if (!items.empty()) {
            item->setChildren(children(items));
        }
        item->setIsExpanded(true);
        return item;
    }
    static QString titleOf(const TVKSidebarItem &item)
    {
        const auto stored = TVKInnerLibraryStoredSidebarItem::storedItem(item);
        // Three outcomes: a stored item gives its title, another item such as the Library row
        // gives its identifier ("librarySidebarItem"), and a null item gives "none". This lets
        // selections be compared as plain text.
        return stored ? stored->title() : item ? item->identifier().toString() : u"none"_s;
    }
    static QStringList titles(const Children &items)
    {
        QStringList result;
        for (const TVKSidebarItem &item : items) {
            result.append(titleOf(item));
        }
        return result;
    }
    // The selections made, as "title" or "title (silent)".
    QStringList selections()
    {
        QStringList result;
        for (const StandInSidebar::Selection &selection : sidebar().selections) {
            result.append(titleOf(selection.item) + (selection.announced ? u""_s : u" (silent)"_s));
        }
        return result;
    }

    // The order of these members matters: the controller takes the folder's path and the helper
    // takes the controller's address. Destruction runs the other way, so the helper goes before
    // the controller and the folder is removed after both.
    QTemporaryDir m_folder{testsupport::processTemporaryFolder() + u"/Library-XXXXXX"_s};
    SidebarItemsController m_controller{m_folder.path()};
    TVKInnerLibraryStoredSidebarItemsHelper m_helper{&m_controller};
    testsupport::LogCapture m_log;
};

// Replaces the file's whole content, as WriteOnly truncates. The result is false when the file
// cannot be opened or when fewer bytes were accepted than given.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// Shows both ways in which an array comes into being: a load that finds no file, and a save on a
// helper that has not loaded.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, AMissingFileIsNoListsAndSavesAnEmptyArray)
{
    EXPECT_TRUE(top().empty());
    ASSERT_TRUE(m_helper.saveStoredSidebarItemsToDiskWithError(nullptr));
    platform::Error error;
    // The comparison is with a variant that holds an empty list. An unreadable file would not pass
    // as "no lists", since an invalid variant differs from an empty list.
    EXPECT_EQ(platform::PropertyList::readFile(path(), &error), QVariant(QVariantList()));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file has to be in the XML form of a property list, not the binary one.
    EXPECT_TRUE(file.readAll().startsWith("<?xml"));

    // A helper that never loaded saves an empty array too.
    TVKInnerLibraryStoredSidebarItemsHelper fresh(&m_controller);
    EXPECT_EQ(fresh.storedSidebarItems(), nullptr);
    // The file from the first save is removed, so the array read back below can only come from the
    // second helper's save.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(fresh.saveStoredSidebarItemsToDiskWithError(nullptr));
    // Saving created the missing array, so afterwards the pointer is no longer null.
    ASSERT_NE(fresh.storedSidebarItems(), nullptr);
    EXPECT_EQ(platform::PropertyList::readFile(path(), nullptr), QVariant(QVariantList()));
}

// A tree with every kind of list and every filter class is written and read back as it was.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, TheTreeRoundTripsThroughTheFile)
{
    // The root holds one compound filter, which in turn holds six filters of different classes.
    // Reading it back therefore needs recursion through compound filters as well as each class's
    // own reader.
    auto root = std::make_shared<TVKCompoundItemFilter>();
    auto nested = std::make_shared<TVKCompoundItemFilter>();
    nested->subfilters().push_back(std::make_shared<TVKStringItemFilter>(TVKItemKeys::name));
    nested->subfilters().push_back(
        std::make_shared<TVKNumberItemFilter>(QLMUuid::createUuidString()));
    nested->subfilters().push_back(
        std::make_shared<TVKOrdinaryDateItemFilter>(TVKItemKeys::dateAdded));
    nested->subfilters().push_back(
        std::make_shared<TVKPureGMTDateItemFilter>(QLMUuid::createUuidString()));
    nested->subfilters().push_back(
        std::make_shared<TVKFileSizeItemFilter>(TVKItemKeys::lastResolvedFileSize));
    nested->subfilters().push_back(
        std::make_shared<TVKTypeItemFilter>(TVKItemKeys::lastResolvedFileExtension));
    root->subfilters().push_back(nested);
    auto smartList = std::make_shared<TVKInnerLibrarySmartListItem>(root);
    smartList->setTitle(u"Smart"_s);
    auto members = std::make_shared<TVKInnerLibraryRegularListItem>(QSet<quint64>{7, 11});
    members->setTitle(u"Members"_s);
    top() = {folder(u"Work"_s, {members, folder(u"Empty"_s, {})}), smartList, list(u"Last"_s)};
    // Keeps the bytes of the first save for the comparison at the end of the test. If the file
    // cannot be opened the result is empty, and the class name checks that follow then fail.
    const QByteArray firstWrite = [&] {
        EXPECT_TRUE(m_helper.saveStoredSidebarItemsToDiskWithError(nullptr));
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Each registered class name must occur in the file. A class that is added to the registry but
    // not to the tree above fails here, which keeps this test covering the whole registry.
    for (const QString &className :
         TVKInnerLibraryStoredSidebarItemsHelper::storedSidebarItemClasses().keys()) {
        EXPECT_TRUE(firstWrite.contains(className.toUtf8())) << qPrintable(className);
    }
    // Three kinds of list (regular, smart, folder) and seven filter classes: compound, string,
    // number, ordinary date, GMT date, file size and type.
    EXPECT_EQ(TVKInnerLibraryStoredSidebarItemsHelper::storedSidebarItemClasses().size(), 10);

    TVKInnerLibraryStoredSidebarItemsHelper reader(&m_controller);
    ASSERT_TRUE(reader.loadStoredSidebarItemsFromDiskWithError(nullptr));
    // The flat order is depth first with a folder before its children: Work, Members, Empty,
    // Smart, Last. The fixed indexes below rest on it, 1 being Members and 3 being Smart.
    const Children all = reader.allStoredSidebarItems();
    EXPECT_EQ(titles(all),
              (QStringList{u"Work"_s, u"Members"_s, u"Empty"_s, u"Smart"_s, u"Last"_s}));
    const Children original = m_helper.allStoredSidebarItems();
    ASSERT_EQ(all.size(), original.size());
    // Titles could match on freshly made items, so the identifiers are compared too: they must
    // survive the file, not be created anew on loading.
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->identifier(), original[i]->identifier());
    }
    EXPECT_EQ(std::static_pointer_cast<TVKInnerLibraryRegularListItem>(all[1])->itemIds(),
              (QSet<quint64>{7, 11}));
    const auto smartBack = std::static_pointer_cast<TVKInnerLibrarySmartListItem>(all[3]);
    ASSERT_EQ(smartBack->compoundItemFilter()->subfilters().size(), 1u);
    const auto nestedBack = std::dynamic_pointer_cast<TVKCompoundItemFilter>(
        smartBack->compoundItemFilter()->subfilters().front());
    ASSERT_NE(nestedBack, nullptr);
    EXPECT_EQ(nestedBack->subfilters().size(), 6u);
    ASSERT_TRUE(reader.saveStoredSidebarItemsToDiskWithError(nullptr));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares bytes, not just meaning. Writing what was read must give the same file, so the
    // order of keys and of the set's item ids has to be the same in both writes.
    EXPECT_EQ(file.readAll(), firstWrite);
    EXPECT_FALSE(m_log.contains(u"Warning"_s));
}

// Loading fails on a folder, unreadable data or a root that is no array, and the array keeps what
// it held; a missing file after a load empties it in place.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, FailedLoadsKeepThePreviousArray)
{
    // Remembers the array's address. The sidebar holds the same pointer, so a load that swapped in
    // a new array, even one with equal content, would leave the sidebar showing the old one.
    const TVKGeneralSidebarItemProtocol::ChildrenPointer shown = m_helper.storedSidebarItems();
    // This list is never saved, so it can only be found later if a failed load left the array in
    // memory alone.
    top().push_back(list(u"Kept"_s));
    // A well-formed property list whose root is a dictionary. It gets past the parser and is
    // turned down by the check on the root's type.
    const QString dictionary = QString::fromUtf8(
        platform::PropertyList::writeXml(QVariantMap{{u"class"_s, u"RegularList"_s}}));
    const struct
    {
        const char *name;
        std::function<void()> prepare;
        QString log;
        // Not each failure fills in the error: the folder and the dictionary are reported through
        // the false result and the log alone. Callers must go by the return value.
        bool errorSet;
    } cases[] = {
        {"a folder", [&] { QDir().mkpath(path()); }, u"sidebar-items is a folder: "_s + path(),
         false},
        {"no property list", [&] { writeFile(path(), "<?xml garbage"); },
         u"Unable to get cooked sidebar items from file: "_s + path(), true},
        {"a dictionary", [&] { writeFile(path(), dictionary.toUtf8()); },
         u"Uncooked sidebar items are either nil or not array: "_s + path(), false},
        {"no library", [&] { m_controller.unreachable = true; },
         u"Unable to obtain URL for sidebar-items file."_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case, whichever it was: the first call removes a folder at this
        // path, the second a plain file, and the flag makes the library reachable again.
        QDir(path()).removeRecursively();
        QFile::remove(path());
        m_controller.unreachable = false;
        c.prepare();
        // Cleared after the preparation, so the expected line must come from the load below and
        // not from an earlier case.
        m_log.clear();
        platform::Error error;
        EXPECT_FALSE(m_helper.loadStoredSidebarItemsFromDiskWithError(&error));
        EXPECT_TRUE(m_log.contains(c.log)) << qPrintable(m_log.lines().join(u'\n'));
        EXPECT_EQ(!error.isNull(), c.errorSet);
        EXPECT_EQ(m_helper.storedSidebarItems(), shown);
        EXPECT_EQ(titles(top()), QStringList{u"Kept"_s});
    }
    // The last case left nothing at the path, so with the library reachable again this load meets
    // a missing file. Unlike the failures above it succeeds, and it removes "Kept" while the
    // array's address stays the same.
    QDir(path()).removeRecursively();
    m_controller.unreachable = false;
    ASSERT_TRUE(m_helper.loadStoredSidebarItemsFromDiskWithError(nullptr));
    EXPECT_EQ(m_helper.storedSidebarItems(), shown);
    EXPECT_TRUE(top().empty());

    TVKInnerLibraryStoredSidebarItemsHelper fresh(&m_controller);
    QDir().mkpath(path());
    // A failed first load creates no array either, so null still tells that this helper has never
    // loaded.
    EXPECT_FALSE(fresh.loadStoredSidebarItemsFromDiskWithError(nullptr));
    EXPECT_EQ(fresh.storedSidebarItems(), nullptr);
}

namespace {

// The layout of a stored object: a dictionary with the class name and, one level down, a "raw"
// dictionary of the values.
QVariantMap cookedObject(const QString &className, const QVariantMap &raw)
{
    return {{u"class"_s, className}, {u"raw"_s, raw}};
}

// A regular list in the file's layout, with the item ids 3 and 9 as an archived set. Each call
// makes a new identifier, so a test that compares with the file must keep the value it wrote and
// not build it again.
QVariantMap cookedList(const QString &title)
{
    return cookedObject(u"RegularList"_s,
                        {{u"title"_s, title},
                         {u"identifier"_s, QLMUuid::createUuidString()},
                         {u"itemIds"_s,
                          platform::KeyedArchive::archivedDataWithUnsignedIntegers(
                              {3, 9}, platform::KeyedArchive::Collection::MutableSet)}});
}

} // namespace

// A file that another writer made: lists and folders in this program's layout among entries in
// a layout of its own, objects of classes this program does not know, and values of other kinds,
// at the top level and inside a folder. Only the lists show; every other entry is written back
// as it was, in its place, and the file never loses anything.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, EntriesThatCannotBeReadAreWrittenBackInPlace)
{
    // Uses "isa" where this program writes "class", so the entry is kept as a whole. The smart
    // list among its members is not looked for and gets no row.
    const QVariantMap theirFolder{
        {u"isa"_s, u"ListFolder"_s},
        {u"name"_s, u"Their folder"_s},
        {u"members"_s, QVariantList{QVariantMap{{u"isa"_s, u"SmartList"_s}, {u"rules"_s, 3}}}}};
    const QVariantMap unknownClass
        = cookedObject(u"com.example.CalendarList"_s, {{u"title"_s, u"Their calendar"_s}});
    // The class is a known one, but a filter is not a list and has no place at the top level of
    // the sidebar, so it is kept like an unknown entry.
    const QVariantMap filterAtTheTop
        = cookedObject(u"com.quillmarsh.Tamsel.itemfilter.builtin.CompoundItemFilter"_s,
                       {{u"mode"_s, u"all"_s}, {u"subfilters"_s, QVariantList()}});
    // Also a known class, but one that refuses the raw values it is given here. That refusal logs
    // a line of its own, besides the one for keeping the entry.
    const QVariantMap refusedChild
        = cookedObject(u"com.quillmarsh.Tamsel.itemfilter.builtin.NumberItemFilter"_s,
                       {{u"leftHandSideRepresentedObject"_s, u"name"_s}});
    // Box itself can be read, yet "colour" is a key this program does not use. It must survive as
    // well, so keeping goes down to single keys inside a list that is shown.
    QVariantMap box = cookedObject(
        u"ListFolder"_s,
        {{u"title"_s, u"Box"_s},
         {u"identifier"_s, QLMUuid::createUuidString()},
         {u"colour"_s, u"teal"_s},
         {u"children"_s,
          QVariantList{theirFolder, cookedList(u"Inside"_s), unknownClass, refusedChild}}});
    // Eight entries: the lists First, Box and Last at 1, 3 and 5, and five kept ones around them.
    // Two of those follow Last, which tests that several entries behind the same list keep their
    // order.
    const QVariantList written{theirFolder,    cookedList(u"First"_s), u"a text"_s, box,
                               filterAtTheTop, cookedList(u"Last"_s),  qint64(12),  unknownClass};
    ASSERT_TRUE(platform::PropertyList::writeFile(path(), written));

    ASSERT_TRUE(m_helper.loadStoredSidebarItemsFromDiskWithError(nullptr));
    EXPECT_EQ(titles(m_helper.allStoredSidebarItems()),
              (QStringList{u"First"_s, u"Box"_s, u"Inside"_s, u"Last"_s}));
    // One line for each entry kept, when it is read (and one from the filter class that refused
    // its filter).
    EXPECT_EQ(m_log.warnings().size(), 9) << qPrintable(m_log.lines().join(u'\n'));
    const TVKSidebarItem boxItem = top().at(1);
    EXPECT_FALSE(std::static_pointer_cast<TVKInnerLibraryListFolderItem>(boxItem)
                     ->canDeleteWithoutWarning());

    // Unchanged: the file is written as it was read.
    m_log.clear();
    ASSERT_TRUE(m_helper.saveStoredSidebarItemsToDiskWithError(nullptr));
    // An exact comparison of values: the number has to come back as a number, and kept entries
    // between lists must not be moved to the end.
    EXPECT_EQ(platform::PropertyList::readFile(path(), nullptr), QVariant(written));
    EXPECT_TRUE(m_log.warnings().isEmpty());

    // Changed around them: each kept entry stays after the nearest list before it that is still
    // there, first when none is.
    sidebar().refreshListsGroupVisibility();
    m_helper.deleteItem(top().front(), nullptr); // "First"
    std::static_pointer_cast<TVKInnerLibraryStoredSidebarItem>(top().back())
        ->setTitle(u"Renamed"_s);
    ASSERT_TRUE(m_helper.saveStoredSidebarItemsToDiskWithError(nullptr));
    const QVariantList rewritten = platform::PropertyList::readFile(path(), nullptr).toList();
    // Only First is gone: eight entries become seven, although one entry was kept right behind it.
    ASSERT_EQ(rewritten.size(), written.size() - 1);
    // No list stood before this entry, so it leads the file both before and after the deletion.
    EXPECT_EQ(rewritten[0], QVariant(theirFolder));
    // The text had First before it. With First gone there is no earlier list to follow, so it
    // joins the entries at the front, behind the one that was already there.
    EXPECT_EQ(rewritten[1], QVariant(u"a text"_s)) << "after First, which is gone: first";
    // Box was not edited, so its children, one list among three kept entries, must come back in
    // their old order.
    EXPECT_EQ(rewritten[2].toMap().value(u"raw"_s).toMap().value(u"children"_s),
              box.value(u"raw"_s).toMap().value(u"children"_s));
    EXPECT_EQ(rewritten[2].toMap().value(u"raw"_s).toMap().value(u"colour"_s), u"teal"_s);
    EXPECT_EQ(rewritten[3], QVariant(filterAtTheTop));
    // The new title is written, and the two entries after it still follow this list. They are tied
    // to the item and not to its title.
    EXPECT_EQ(rewritten[4].toMap().value(u"raw"_s).toMap().value(u"title"_s), u"Renamed"_s);
    EXPECT_EQ(rewritten[5], QVariant(qint64(12)));
    EXPECT_EQ(rewritten[6], QVariant(unknownClass));
}

// Lists as deep as the file can hold them are read back whole; no new item and no move goes
// deeper (the sidebar's drops are checked with the same measure).
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, FoldersNestAsDeepAsTheFileIsRead)
{
    using Helper = TVKInnerLibraryStoredSidebarItemsHelper;
    // The limit is not written down in this test. It is worked out from the helper's own measure,
    // so the test holds for whatever depth the reader accepts.
    const TVKSidebarItem deepList = list(u"Deepest list"_s);
    const int listHeight = Helper::cookedHeightOfItem(deepList);
    EXPECT_EQ(listHeight, 2) << "an object and its raw dictionary";
    int folders = 0;
    // Counts up as long as one more folder would still fit around a list of height 2. The loop
    // ends with the largest number of folders that is allowed.
    while (Helper::fitsInsideFolders(listHeight, folders + 1)) {
        ++folders;
    }
    // A lower bound, so that a much smaller limit does not slip through merely because the rest of
    // the test adapts to it.
    EXPECT_GT(folders, 160);
    TVKSidebarItem chain = deepList;
    TVKSidebarItem innermost;
    // Builds from the inside out: the first pass wraps the list in the folder with the highest
    // number, and the last pass makes "Folder 1", the outermost one.
    for (int i = folders; i > 0; --i) {
        chain = folder(u"Folder %1"_s.arg(i), {chain});
        // Set on the first pass only, so it stays the folder that directly holds the deepest list.
        if (!innermost) {
            innermost = chain;
        }
    }
    top() = {chain};
    ASSERT_TRUE(m_helper.saveStoredSidebarItemsToDiskWithError(nullptr));

    TVKInnerLibraryStoredSidebarItemsHelper reader(&m_controller);
    ASSERT_TRUE(reader.loadStoredSidebarItemsFromDiskWithError(nullptr));
    const Children all = reader.allStoredSidebarItems();
    // One item for each folder plus the list, which comes last in depth-first order. A reader that
    // stopped too early would return fewer.
    ASSERT_EQ(all.size(), size_t(folders + 1));
    EXPECT_EQ(titleOf(all.back()), u"Deepest list"_s);
    EXPECT_TRUE(m_log.warnings().isEmpty()) << qPrintable(m_log.warnings().join(u'\n'));

    // Beside the deepest list there is room for another list and for an empty folder, but none
    // inside that folder, nor for a smart list: the place beeps and nothing is added.
    testsupport::RecordingAlertPresenter alerts;
    sidebar().refreshListsGroupVisibility();
    // A folder as base takes the new item as its first child. After both calls the order is the
    // new folder, the new list, the deepest list, which is why front() below is the empty folder.
    m_helper.addNewRegularListItemWithBaseItem(innermost);
    m_helper.addNewListFolderItemWithBaseItem(innermost);
    ASSERT_EQ(innermost->children()->size(), 3u);
    EXPECT_EQ(alerts.beeps, 0);
    const TVKSidebarItem emptyFolder = innermost->children()->front();
    // A list in here would stand one folder deeper than the limit worked out above. The refusal
    // has to come before anything is inserted, or the next save would write a tree that cannot be
    // read back.
    m_helper.addNewRegularListItemWithBaseItem(emptyFolder);
    EXPECT_EQ(alerts.beeps, 1);
    EXPECT_TRUE(!emptyFolder->children() || emptyFolder->children()->empty());
    // A regular list was accepted in this very place, so the depth check has to measure the kind
    // of item and not just the place. It also runs before the editor, so no conditions are entered
    // for a list that cannot be added.
    m_helper.addNewSmartListItemWithBaseItem(innermost);
    EXPECT_EQ(alerts.beeps, 2);
    EXPECT_FALSE(m_controller.smartListSheetEnd) << "its editor does not open";
    EXPECT_EQ(innermost->children()->size(), 3u);
    ASSERT_TRUE(m_helper.saveStoredSidebarItemsToDiskWithError(nullptr));
    ASSERT_TRUE(reader.loadStoredSidebarItemsFromDiskWithError(nullptr));
    // The first count was the folders plus one list; the new list and the new folder make it plus
    // three. The refused items left no trace in the file.
    EXPECT_EQ(reader.allStoredSidebarItems().size(), size_t(folders + 3));
}

// Covers both ways for a save to fail, by the write itself and by the missing URL. Each is
// reported by the false result and its own log line.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, AFailedWriteLeavesTheFileAsItWas)
{
    // A folder at the file's path makes the write fail. It must still be a folder afterwards, so
    // the save may not clear the path to make room.
    ASSERT_TRUE(QDir().mkpath(path()));
    m_log.clear();
    platform::Error error;
    EXPECT_FALSE(m_helper.saveStoredSidebarItemsToDiskWithError(&error));
    EXPECT_TRUE(m_log.contains(u"Unable to write sidebar items to file: "_s + path()));
    EXPECT_TRUE(QFileInfo(path()).isDir());
    m_controller.unreachable = true;
    EXPECT_FALSE(m_helper.saveStoredSidebarItemsToDiskWithError(&error));
    EXPECT_TRUE(m_log.contains(u"Unable to obtain URL for sidebar-items file."_s));
}

// Where a new list goes, what is selected afterwards and that its title is open for editing.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, NewItemsArePlacedAtTheirBase)
{
    // Nothing selected: first at the top level.
    const TVKSidebarItem a = list(u"A"_s);
    top() = {a};
    sidebar().refreshListsGroupVisibility();
    m_helper.addNewRegularListItem();
    ASSERT_EQ(top().size(), 2u);
    EXPECT_EQ(titles(top()), (QStringList{u"New List"_s, u"A"_s}));
    // The sidebar is editing the very object that was inserted, compared by pointer, as several
    // new lists share the same title.
    EXPECT_EQ(sidebar().editing, top().front());
    EXPECT_EQ(selections(), QStringList{u"New List"_s});
    EXPECT_GE(sidebar().reloads, 1);
    EXPECT_GE(sidebar().groupExpansions, 1);

    // A top-level list selected: right after it.
    sidebar().clickOn(a);
    m_helper.addNewListFolderItem();
    EXPECT_EQ(titles(top()), (QStringList{u"New List"_s, u"A"_s, u"New List Folder"_s}));
    const TVKSidebarItem newFolder = top().back();
    EXPECT_EQ(selections(), QStringList{u"New List Folder"_s});
    // A new folder starts collapsed, so the expansion checked further down is the work of the
    // insertion.
    EXPECT_FALSE(newFolder->isExpanded());

    // A folder selected: its first child, the folder expanded.
    sidebar().clickOn(newFolder);
    // The folder may have no child array yet, so the first insertion has to provide one.
    m_helper.addNewRegularListItem();
    ASSERT_NE(newFolder->children(), nullptr);
    EXPECT_EQ(titles(*newFolder->children()), QStringList{u"New List"_s});
    EXPECT_TRUE(newFolder->isExpanded());
    const TVKSidebarItem inside = newFolder->children()->front();
    EXPECT_EQ(sidebar().editing, inside);
    m_helper.addNewListFolderItemWithBaseItem(newFolder);
    EXPECT_EQ(titles(*newFolder->children()), (QStringList{u"New List Folder"_s, u"New List"_s}));

    // A list inside a folder selected: right after it within the folder.
    sidebar().clickOn(inside);
    // The base is at index 1 of its folder, behind the folder just added, so the new list goes to
    // index 2. Two children now share a title, hence the check by pointer that follows.
    m_helper.addNewRegularListItem();
    EXPECT_EQ(titles(*newFolder->children()),
              (QStringList{u"New List Folder"_s, u"New List"_s, u"New List"_s}));
    EXPECT_EQ(newFolder->children()->at(2), sidebar().editing);

    // The Library row selected: first at the top level; a base given wins over the selection.
    sidebar().clickOn(sidebar().libraryRow());
    m_helper.addNewListFolderItem();
    EXPECT_EQ(titleOf(top().front()), u"New List Folder"_s);
    EXPECT_EQ(top().size(), 4u);
    // The Library row is still selected, but the given base decides. A has moved to index 2 after
    // the two insertions at the front, so the new list is at index 3.
    m_helper.addNewRegularListItemWithBaseItem(a);
    EXPECT_EQ(titleOf(top().at(3)), u"New List"_s);
    EXPECT_EQ(top().at(2), a);
    // Five items at the top level and three inside the first new folder.
    EXPECT_EQ(m_helper.allStoredSidebarItems().size(), 8u);
}

// Starts with no lists and the group hidden. The new row can only be selected and edited once the
// group is shown, so adding has to show it first.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, TheFirstNewListShowsTheListsGroup)
{
    EXPECT_FALSE(sidebar().listsGroupShown());
    // A title being edited ends first.
    auto *layout = new QVBoxLayout(sidebar().view());
    // The layout hands the editor over to the sidebar's view, which owns and deletes it.
    auto *editor = new QLineEdit;
    layout->addWidget(editor);
    QWidget *window = sidebar().view();
    window->show();
    // Keyboard focus needs a window that is both exposed and active. Without these waits the
    // editor might never gain the focus whose loss is tested below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    editor->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return editor->hasFocus(); }));
    m_helper.addNewRegularListItem();
    EXPECT_TRUE(sidebar().listsGroupShown());
    EXPECT_EQ(sidebar().editing, top().front());
    EXPECT_FALSE(editor->hasFocus());
}

// The sidebar is made to name the wrong folder as the parent of X. The helper then cannot find X
// among that folder's children, so it has no position to insert at and must leave both trees as
// they are.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, ABaseWhoseParentIsLostAddsNothing)
{
    const TVKSidebarItem x = list(u"X"_s);
    const TVKSidebarItem f = folder(u"F"_s, {x});
    const TVKSidebarItem g = folder(u"G"_s, {});
    top() = {f, g};
    sidebar().refreshListsGroupVisibility();
    sidebar().wrongParentFor = x;
    sidebar().wrongParent = g;
    // Read after the refresh above, so that only a reload caused by the refused addition would
    // change the count.
    const int reloads = sidebar().reloads;
    m_helper.addNewRegularListItemWithBaseItem(x);
    EXPECT_TRUE(m_log.contains(u"WARNING: Strange parent item."_s));
    EXPECT_EQ(titles(m_helper.allStoredSidebarItems()), (QStringList{u"F"_s, u"X"_s, u"G"_s}));
    EXPECT_EQ(sidebar().reloads, reloads);
    EXPECT_TRUE(selections().isEmpty());
}

// The smart-list editor runs first; Cancel adds nothing, OK adds a list with its filter at the
// base that was selected when the editor opened.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, NewSmartListsComeFromTheEditor)
{
    const TVKSidebarItem a = list(u"A"_s);
    const TVKSidebarItem b = list(u"B"_s);
    top() = {a, b};
    sidebar().refreshListsGroupVisibility();
    sidebar().clickOn(a);
    m_helper.addNewSmartListItem();
    // Calling an empty std::function throws, so the test stops here if the editor was not opened.
    ASSERT_TRUE(m_controller.smartListSheetEnd);
    // The slot is emptied before the block runs, so each check or call further on concerns a newly
    // opened editor. The null argument is Cancel.
    std::exchange(m_controller.smartListSheetEnd, nullptr)(nullptr);
    EXPECT_EQ(titles(top()), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_TRUE(selections().isEmpty());

    m_helper.addNewSmartListItem();
    // B is clicked while the editor is open and no base was given. The expected order puts the new
    // list right after B, the item selected when the editor ends.
    sidebar().clickOn(b);
    auto filter = std::make_shared<TVKCompoundItemFilter>();
    std::exchange(m_controller.smartListSheetEnd, nullptr)(filter);
    EXPECT_EQ(titles(top()), (QStringList{u"A"_s, u"B"_s, u"New Smart List"_s}));
    // The list takes the very filter object that the editor handed over; the comparison is of
    // pointers.
    EXPECT_EQ(
        std::static_pointer_cast<TVKInnerLibrarySmartListItem>(top().back())->compoundItemFilter(),
        filter);

    // A base is given this time. The new list goes right after B, ahead of the earlier smart list,
    // though the equal titles do not show which is which.
    m_helper.addNewSmartListItemWithBaseItem(b);
    std::exchange(m_controller.smartListSheetEnd, nullptr)(filter);
    EXPECT_EQ(titles(top()),
              (QStringList{u"A"_s, u"B"_s, u"New Smart List"_s, u"New Smart List"_s}));

    // An editor that ends after the library's helper is gone adds nothing.
    {
        // The editor's block outlives this helper, which is destroyed at the closing brace. When
        // the block runs below it has to notice that and do nothing, or it would use a destroyed
        // object.
        TVKInnerLibraryStoredSidebarItemsHelper gone(&m_controller);
        gone.addNewSmartListItem();
    }
    std::exchange(m_controller.smartListSheetEnd, nullptr)(filter);
    EXPECT_EQ(top().size(), 4u);
}

// Which selection follows a deletion, and whether it is announced.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, DeletingMovesTheSelectionOn)
{
    struct Case
    {
        const char *name;
        // The tree below is A, B, C, F (folder: X, G (folder: Y)), H (folder: Z).
        QString deleted;
        QString selected; // empty: nothing
        QStringList selections;
        QStringList remaining;
    };
    // Depth-first order, the same as allStoredSidebarItems() returns, so each expected remainder
    // is this list minus the titles that go.
    const QStringList all{u"A"_s, u"B"_s, u"C"_s, u"F"_s, u"X"_s, u"G"_s, u"Y"_s, u"H"_s, u"Z"_s};
    const auto without = [&](const QStringList &gone) {
        QStringList rest = all;
        for (const QString &title : gone) {
            rest.removeAll(title);
        }
        return rest;
    };
    // When the selection goes with the deleted item, the next sibling takes over (B to C), else
    // the previous one (H to F), else the parent folder (Z to H). If it survives, it is made
    // again, announced only when the deletion was inside the selected folder, otherwise silently.
    const Case cases[] = {
        {"the selected middle list", u"B"_s, u"B"_s, {u"C"_s}, without({u"B"_s})},
        {"the selected first list", u"A"_s, u"A"_s, {u"B"_s}, without({u"A"_s})},
        {"the selected last one", u"H"_s, u"H"_s, {u"F"_s}, without({u"H"_s, u"Z"_s})},
        {"the only child of a folder", u"Z"_s, u"Z"_s, {u"H"_s}, without({u"Z"_s})},
        {"a folder holding the selection", u"G"_s, u"Y"_s, {u"X"_s}, without({u"G"_s, u"Y"_s})},
        {"a list inside the selected folder", u"X"_s, u"F"_s, {u"F"_s}, without({u"X"_s})},
        {"a list deep inside the selected folder", u"Y"_s, u"F"_s, {u"F"_s}, without({u"Y"_s})},
        {"an unrelated list", u"C"_s, u"A"_s, {u"A (silent)"_s}, without({u"C"_s})},
        {"the Library row selected",
         u"C"_s,
         u"librarySidebarItem"_s,
         {u"librarySidebarItem (silent)"_s},
         without({u"C"_s})},
        {"nothing selected", u"B"_s, QString(), {}, without({u"B"_s})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New items for each case, since a deletion alters the tree and the selection for good.
        std::map<QString, TVKSidebarItem> byTitle;
        for (const QString &title : {u"A"_s, u"B"_s, u"C"_s, u"X"_s, u"Y"_s, u"Z"_s}) {
            byTitle[title] = list(title);
        }
        // G has to exist before F, because a folder copies its list of children when it is built.
        byTitle[u"G"_s] = folder(u"G"_s, {byTitle[u"Y"_s]});
        byTitle[u"F"_s] = folder(u"F"_s, {byTitle[u"X"_s], byTitle[u"G"_s]});
        byTitle[u"H"_s] = folder(u"H"_s, {byTitle[u"Z"_s]});
        // Stored under the row's identifier, so the case that selects the Library row can look it
        // up like a list.
        byTitle[u"librarySidebarItem"_s] = sidebar().libraryRow();
        top()
            = {byTitle[u"A"_s], byTitle[u"B"_s], byTitle[u"C"_s], byTitle[u"F"_s], byTitle[u"H"_s]};
        sidebar().refreshListsGroupVisibility();
        // An empty title must not reach the map: operator[] would add a null item under it, and
        // the loop below dereferences each item.
        sidebar().clickOn(c.selected.isEmpty() ? nullptr : byTitle[c.selected]);
        const TVKSidebarItem deleted = byTitle[c.deleted];
        TVKSidebarItem parent;
        // Looks for the folder that holds the item. The parent stays null for an item at the top
        // level, which is how deleteItem() is told so.
        for (const auto &[title, item] : byTitle) {
            if (item->children()
                && std::find(item->children()->begin(), item->children()->end(), deleted)
                    != item->children()->end()) {
                parent = item;
            }
        }
        m_helper.deleteItem(deleted, parent);
        EXPECT_EQ(selections(), c.selections);
        EXPECT_EQ(titles(m_helper.allStoredSidebarItems()), c.remaining);
    }
}

// The last step of the order of fallbacks: no sibling and no parent folder is left, so the Library
// row is selected. The group is hidden along with its last list.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, DeletingTheOnlyTopLevelItemSelectsTheLibraryRow)
{
    const TVKSidebarItem a = list(u"A"_s);
    top() = {a};
    sidebar().refreshListsGroupVisibility();
    sidebar().clickOn(a);
    m_helper.deleteItem(a, nullptr);
    EXPECT_TRUE(top().empty());
    EXPECT_FALSE(sidebar().listsGroupShown());
    EXPECT_EQ(selections(), QStringList{u"librarySidebarItem"_s});
}

// The item and the parent are checked against each other before anything is removed. A mismatch
// ends in a warning, and neither the tree nor the selection changes.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, AnInconsistentParentChangesNothing)
{
    const TVKSidebarItem a = list(u"A"_s);
    const TVKSidebarItem x = list(u"X"_s);
    const TVKSidebarItem f = folder(u"F"_s, {x});
    top() = {a, f};
    sidebar().refreshListsGroupVisibility();
    sidebar().clickOn(a);
    // A stands at the top level but is said to be in F; the second call is the reverse, with X
    // inside F and no parent named. Each has its own warning.
    m_helper.deleteItem(a, f);
    EXPECT_TRUE(m_log.contains(u"WARNING: Incorrect parent-child relationship."_s));
    m_helper.deleteItem(x, nullptr);
    EXPECT_TRUE(m_log.contains(u"WARNING: Item not in top level."_s));
    EXPECT_EQ(titles(m_helper.allStoredSidebarItems()), (QStringList{u"A"_s, u"F"_s, u"X"_s}));
    EXPECT_TRUE(selections().isEmpty());
}

// A helper that never loaded (the library's loading phase failed) still deletes from a folder
// that it is handed, without a tree of its own to look in.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, DeletingBeforeAnyLoadNeedsNoTree)
{
    TVKInnerLibraryStoredSidebarItemsHelper fresh(&m_controller);
    const TVKSidebarItem x = list(u"X"_s);
    const TVKSidebarItem f = folder(u"F"_s, {x, list(u"Y"_s)});
    sidebar().clickOn(f);
    // With a parent given, the removal works on that folder's children alone, so the missing
    // top-level array must not be dereferenced on the way.
    fresh.deleteItem(x, f);
    EXPECT_EQ(titles(*f->children()), QStringList{u"Y"_s});
    // Deleting creates no array, unlike saving.
    EXPECT_EQ(fresh.storedSidebarItems(), nullptr);
    // Without a parent the item is looked for at the top level. A missing array counts as one that
    // does not contain it, so the result is the usual warning.
    fresh.deleteItem(f, nullptr);
    EXPECT_TRUE(m_log.contains(u"WARNING: Item not in top level."_s));
}

namespace {

// A condition that a file's type is in the given group. The group is either a UUID string or the
// word "other", which is no UUID and is therefore treated separately by the maintenance.
std::shared_ptr<TVKTypeItemFilter> groupFilter(const QString &group)
{
    auto filter = std::make_shared<TVKTypeItemFilter>(TVKItemKeys::lastResolvedFileExtension);
    filter->setOperator(TVKTypeItemFilter::Operator::IsInGroup);
    filter->setRightHandSide(group);
    return filter;
}

// A condition on a custom attribute: here the UUID string is the left-hand side, where built-in
// fields use a name from TVKItemKeys.
std::shared_ptr<TVKStringItemFilter> attributeFilter(const QString &attribute)
{
    auto filter = std::make_shared<TVKStringItemFilter>(attribute);
    filter->setRightHandSide(u"x"_s);
    return filter;
}

std::shared_ptr<TVKInnerLibrarySmartListItem>
smartList(const std::vector<std::shared_ptr<TVKItemFilter>> &subfilters)
{
    auto root = std::make_shared<TVKCompoundItemFilter>();
    root->subfilters() = subfilters;
    return std::make_shared<TVKInnerLibrarySmartListItem>(root);
}

} // namespace

// The maintenance walks every smart list, nested ones included.
TEST_F(TVKInnerLibraryStoredSidebarItemsHelperTest, MaintenanceFollowsTypeGroupsAndAttributes)
{
    const QUuid group = QUuid::createUuid();
    const QUuid attribute = QUuid::createUuid();
    // The filters store UUIDs as text and the maintenance compares text, so both sides have to use
    // the same canonical spelling.
    const QString groupString = QLMUuid::canonicalString(group);
    const QString attributeString = QLMUuid::canonicalString(attribute);
    const QString goneAttribute = QLMUuid::createUuidString();
    TVKTypesSheetInfo groups;
    // Three parallel arrays: index 0 in each describes the one group, its UUID, its name and its
    // extensions.
    groups.groupUuids = {group};
    groups.groupNames = {u"Documents"_s};
    groups.groupExtensionsArrays = {{u"pdf"_s}};
    ASSERT_TRUE(m_controller.types->saveTypesSheetInfo(groups, nullptr));
    const TVKInnerLibraryAttributesFileWeakHelper attributes(&m_controller);
    ASSERT_TRUE(attributes.addAttributesWithUuids(
        {attribute}, {u"com.quillmarsh.Tamsel.type.builtin.text"_s}, {u"Note"_s}, nullptr));

    // One condition names a group that exists and one an attribute that was never added, so
    // exactly one of the two is out of date.
    const auto topSmart = smartList({groupFilter(groupString), attributeFilter(goneAttribute)});
    const auto nestedSmart = smartList(
        {groupFilter(u"other"_s), attributeFilter(attributeString), groupFilter(groupString)});
    top() = {topSmart, folder(u"F"_s, {list(u"L"_s), nestedSmart})};
    const auto count = [](const std::shared_ptr<TVKInnerLibrarySmartListItem> &item) {
        return item->compoundItemFilter()->subfilters().size();
    };

    EXPECT_TRUE(m_helper.otherTypeGroupIsReferredToInAtLeastOneSmartList());
    // Three different strings: the group occurs in both lists but counts once in the set, and
    // "other" is left out because it is no UUID.
    EXPECT_EQ(m_helper.associatedUuidStringsOfItemFiltersInSmartLists(),
              (QSet<QString>{groupString, attributeString, goneAttribute}));
    // Of the strings above, just those that the types file knows as groups. The attribute that
    // does not exist turns up in neither this query nor the next.
    EXPECT_EQ(
        m_helper.associatedUuidStringsOfItemFiltersInSmartListsThatAreTypeGroupUuidStringsWithError(
            nullptr),
        QSet<QString>{groupString});
    EXPECT_EQ(
        m_helper.associatedUuidStringsOfItemFiltersInSmartListsThatAreAttributeUuidStringsWithError(
            nullptr),
        QSet<QString>{attributeString});

    // Groups mode: only the filter on the deleted attribute goes.
    m_helper
        .removeTypeItemFiltersFromSmartListsThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings();
    // The first list drops from two conditions to one. The nested one keeps all three, as its
    // group and attribute are known and "other" is no UUID to be looked up.
    EXPECT_EQ(count(topSmart), 1u);
    EXPECT_EQ(count(nestedSmart), 3u);

    // Extensions mode, as the types editor confirms it: the "other" filters go, and then every
    // filter that names a type group, since there are none now.
    TVKTypesSheetInfo extensions;
    extensions.extensionsMode = true;
    extensions.allowedImportExtensions = {u"pdf"_s};
    ASSERT_TRUE(m_controller.types->saveTypesSheetInfo(extensions, nullptr));
    // An empty set says that the groups were read and there are none, which makes any group UUID
    // out of date. A failed read gives no set at all and must not have that effect.
    EXPECT_EQ(m_helper.typeGroupUuidStringsWithError(nullptr), QSet<QString>());
    // Takes just the "other" condition, so the nested list goes from three to two. The conditions
    // on the real group are left for the calls that follow.
    m_helper.removeTypeItemFiltersFromSmartListsThatReferToTheOtherTypeGroup();
    EXPECT_FALSE(m_helper.otherTypeGroupIsReferredToInAtLeastOneSmartList());
    EXPECT_EQ(count(nestedSmart), 2u);
    m_helper.removeTypeItemFiltersFromSmartListsThatReferToTypeGroupButHaveInvalidSetup();
    m_helper
        .removeTypeItemFiltersFromSmartListsThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings();
    // The first list has lost its last condition but stays in the tree as a smart list with an
    // empty filter. Pruning removes conditions, not lists.
    EXPECT_EQ(count(topSmart), 0u);
    EXPECT_EQ(count(nestedSmart), 1u);
    EXPECT_EQ(m_helper.associatedUuidStringsOfItemFiltersInSmartLists(),
              QSet<QString>{attributeString});
    EXPECT_EQ(m_controller.genericAlerts, 0);

    // Unreadable attributes: the queries answer none, and the pruning tells why and keeps all.
    const QString attributesPath = m_folder.filePath(u"attributes.plist"_s);
    // A folder in place of the attributes file makes it unreadable, whereas a missing file could
    // be taken for a library without attributes.
    ASSERT_TRUE(QFile::remove(attributesPath));
    ASSERT_TRUE(QDir().mkpath(attributesPath));
    // No value, as opposed to an empty set: the caller has to be able to tell "could not be read"
    // from "there are no attributes".
    EXPECT_EQ(
        m_helper.associatedUuidStringsOfItemFiltersInSmartListsThatAreAttributeUuidStringsWithError(
            nullptr),
        std::nullopt);
    EXPECT_TRUE(m_log.contains(u"Unable to get attribute UUID strings."_s));
    testsupport::RecordingAlertPresenter presenter;
    m_helper
        .removeTypeItemFiltersFromSmartListsThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings();
    EXPECT_EQ(m_controller.genericAlerts, 0);
    // One alert that names the cause, shown in place of the generic one that the controller
    // counts.
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts.front().informativeText,
              u"A folder stands where the attributes file should be. The smart lists keep all "
              u"their conditions until the file can be read."_s);
    // The remaining condition names an attribute that cannot be looked up now. Had the failed read
    // been taken as an empty set, this condition would have been removed although its attribute
    // may still exist.
    EXPECT_EQ(count(nestedSmart), 1u);
    EXPECT_TRUE(m_log.contains(u"Unable to get attribute UUID strings. Error: "_s));
}

#include "TVKInnerLibraryStoredSidebarItemsHelperTest.moc"
