#include "views/sidebar/TVKSidebarViewController.h"
#include "library/sidebar/TVKGeneralSidebarItemViewProtocol.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/TableCellView.h"
#include "views/sidebar/TVKSidebarGroupItem.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A stored row as the sidebar sees one: a title, a UUID, children when it is a folder, and a
// menu of two entries.
class Row final
    : public TVKGeneralSidebarItemProtocol
    , public TVKGeneralSidebarItemViewProtocol
{
public:
    Row(const QString &title, bool folder) : m_title(title), m_folder(folder) { }

    bool isExpandable() const override { return m_folder; }
    std::optional<Items> filterAllItems(const Items &, const ItemsDictionary &,
                                        TVKInnerLibraryControllerInterface *) override
    {
        return std::nullopt;
    }
    QVariant identifier() const override { return m_uuid; }
    Qt::DropAction validateDrop(const TVKDraggingInfo &, int) override { return Qt::IgnoreAction; }
    bool acceptDrop(const TVKDraggingInfo &, int) override { return false; }
    QString cellViewIdentifier() const override { return kRegularItemCellViewIdentifier; }
    QWidget *newCellView() override { return nullptr; }
    void populateExistingCellView(QWidget *view) override
    {
        static_cast<platform::widgets::TableCellView *>(view)->textField()->setText(m_title);
    }
    QString rowViewIdentifier() const override { return {}; }
    QWidget *newRowView() override { return nullptr; }
    void populateExistingRowView(QWidget *) override { }
    QList<QAction *> menuItems(QObject *parent) override
    {
        return {new QAction(u"Rename"_s, parent), new QAction(u"Delete"_s, parent)};
    }

    void add(const std::shared_ptr<Row> &child)
    {
        if (!children()) {
            setChildren(std::make_shared<Children>());
        }
        children()->push_back(child);
    }

private:
    QString m_title;
    bool m_folder;
    QUuid m_uuid = QUuid::createUuid();
};

class SidebarTest : public ::testing::Test
{
protected:
    SidebarTest()
        : stored(std::make_shared<TVKGeneralSidebarItemProtocol::Children>())
        , sidebar([this] { return stored; })
    {
        token = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKSidebarViewControllerSidebarSelectionChangedNotification, &sidebar,
            platform::NotificationQueue::Main, [this](const platform::Notification &n) {
                announced.append(TVKSidebarViewControllerInterface::itemFromUserInfo(
                    n.userInfo, TVKSidebarViewControllerInterface::kItemKey));
            });
    }

    // The tree as "title" lines, children indented, collapsed folders marked "+".
    QStringList shownTitles() const
    {
        QStringList lines;
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *row, int depth) {
            lines.append(QString(depth * 2, u' ') + row->text(0)
                         + (row->childCount() && !row->isExpanded() ? u" +"_s : QString()));
            for (int i = 0; i < row->childCount(); ++i) {
                walk(row->child(i), depth + 1);
            }
        };
        auto *tree = static_cast<QTreeWidget *>(sidebar.outlineView());
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            walk(tree->topLevelItem(i), 0);
        }
        return lines;
    }

    void showStored()
    {
        sidebar.refreshListsGroupVisibility();
        sidebar.reloadSidebar();
        sidebar.expandGroupItems();
    }

    TVKGeneralSidebarItemProtocol::ChildrenPointer stored;
    TVKSidebarViewController sidebar;
    platform::NotificationToken token;
    QList<TVKSidebarItem> announced;
};

TEST_F(SidebarTest, ShowsLibraryAndListsOnlyWhileThereAreStoredItems)
{
    showStored();
    EXPECT_EQ(shownTitles(), (QStringList{u"LIBRARY"_s, u"  Library"_s}));
    EXPECT_EQ(sidebar.listsGroupItem(), nullptr);
    EXPECT_EQ(sidebar.libraryItem()->identifier().toString(), u"librarySidebarItem"_s);

    auto folder = std::make_shared<Row>(u"Folder"_s, true);
    folder->add(std::make_shared<Row>(u"Inner"_s, false));
    stored->push_back(folder);
    stored->push_back(std::make_shared<Row>(u"List"_s, false));
    showStored();
    EXPECT_EQ(shownTitles(),
              (QStringList{u"LIBRARY"_s, u"  Library"_s, u"LISTS"_s, u"  Folder +"_s,
                           u"    Inner"_s, u"  List"_s}));
    // The group shows the very array that the stored items change in place.
    EXPECT_EQ(sidebar.listsGroupItem()->children(), stored);

    stored->clear();
    showStored();
    EXPECT_EQ(sidebar.listsGroupItem(), nullptr);
    EXPECT_EQ(shownTitles(), (QStringList{u"LIBRARY"_s, u"  Library"_s}));
}

TEST_F(SidebarTest, ExpansionIsKeptInTheRowsAcrossReloads)
{
    auto outer = std::make_shared<Row>(u"Outer"_s, true);
    auto inner = std::make_shared<Row>(u"Inner"_s, true);
    auto list = std::make_shared<Row>(u"List"_s, false);
    inner->add(list);
    outer->add(inner);
    stored->push_back(outer);
    showStored();
    EXPECT_EQ(sidebar.rowForItem(list.get()), -1);
    EXPECT_EQ(sidebar.parentOfItem(list), nullptr) << "no row inside a collapsed folder";

    sidebar.expandItem(outer);
    sidebar.expandItem(inner);
    EXPECT_TRUE(outer->isExpanded());
    EXPECT_TRUE(inner->isExpanded());
    EXPECT_EQ(sidebar.rowForItem(list.get()), 5);

    static_cast<QTreeWidget *>(sidebar.outlineView())
        ->topLevelItem(1)
        ->child(0)
        ->setExpanded(false);
    EXPECT_FALSE(outer->isExpanded());
    sidebar.reloadSidebar();
    // Collapsing the outer folder keeps the inner one's own state.
    EXPECT_EQ(shownTitles(),
              (QStringList{u"LIBRARY"_s, u"  Library"_s, u"LISTS"_s, u"  Outer +"_s, u"    Inner"_s,
                           u"      List"_s}));
    EXPECT_TRUE(inner->isExpanded());
}

TEST_F(SidebarTest, SelectionIsAnnouncedUnlessSilentAndSurvivesReloads)
{
    auto folder = std::make_shared<Row>(u"Folder"_s, true);
    auto list = std::make_shared<Row>(u"List"_s, false);
    folder->add(list);
    stored->push_back(folder);
    showStored();

    sidebar.selectLibraryItem();
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.last(), sidebar.libraryItem());
    EXPECT_EQ(sidebar.rowForItem(sidebar.libraryItem().get()), 1);

    sidebar.selectItem(list);
    EXPECT_EQ(announced.size(), 1) << "a row inside a collapsed folder cannot be selected";
    sidebar.expandItem(folder);
    sidebar.selectItem(list);
    ASSERT_EQ(announced.size(), 2);
    EXPECT_EQ(announced.last(), list);

    sidebar.selectItemWithoutPostingNotification(folder);
    EXPECT_EQ(announced.size(), 2);
    EXPECT_EQ(sidebar.selectedItem(), folder);
    sidebar.reloadSidebar();
    EXPECT_EQ(sidebar.selectedItem(), folder);
    EXPECT_EQ(announced.size(), 2);

    // Renaming starts with a selection, announced only when the row was not selected already.
    sidebar.selectItemAndMakeFirstResponderEditableTextFieldIfExist(folder);
    EXPECT_EQ(announced.size(), 2);
    sidebar.selectItemAndMakeFirstResponderEditableTextFieldIfExist(list);
    EXPECT_EQ(announced.size(), 3);

    // Group rows are not selectable.
    sidebar.selectItem(sidebar.libraryGroupItem());
    EXPECT_EQ(sidebar.selectedItem(), list);
}

TEST_F(SidebarTest, WhereARowSits)
{
    auto folder = std::make_shared<Row>(u"Folder"_s, true);
    auto list = std::make_shared<Row>(u"List"_s, false);
    folder->add(list);
    stored->push_back(folder);
    showStored();
    sidebar.expandItem(folder);

    EXPECT_TRUE(sidebar.listsGroupItemIsParentOfItem(folder));
    EXPECT_FALSE(sidebar.listsGroupItemIsParentOfItem(list));
    EXPECT_TRUE(sidebar.listsGroupItemIsAncestorOfItem(list));
    EXPECT_FALSE(sidebar.listsGroupItemIsAncestorOfItem(sidebar.libraryItem()));
    EXPECT_EQ(sidebar.parentOfItem(list), folder);
    EXPECT_EQ(sidebar.parentOfItem(sidebar.libraryGroupItem()), nullptr);
    EXPECT_EQ(sidebar.ancestorsOfItem(list),
              (QList<TVKSidebarItem>{folder, sidebar.listsGroupItem()}));
    EXPECT_EQ(sidebar.itemWithRowForObject(
                  static_cast<const TVKGeneralSidebarItemProtocol *>(list.get())),
              list);
    Row other(u"Other"_s, false);
    EXPECT_EQ(
        sidebar.itemWithRowForObject(static_cast<const TVKGeneralSidebarItemProtocol *>(&other)),
        nullptr);
}

TEST_F(SidebarTest, AStoredRowsMenuIsItsContextMenuAndDeleteAsksForItsDeletion)
{
    auto folder = std::make_shared<Row>(u"Folder"_s, true);
    auto list = std::make_shared<Row>(u"List"_s, false);
    folder->add(list);
    stored->push_back(folder);
    showStored();
    sidebar.expandItem(folder);

    const std::unique_ptr<QMenu> menu = sidebar.contextMenuForItem(list);
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction *action : menu->actions()) {
        titles.append(action->text());
    }
    EXPECT_EQ(titles, (QStringList{u"Rename"_s, u"Delete"_s}));
    EXPECT_EQ(sidebar.contextMenuForItem(sidebar.libraryItem()), nullptr);

    QList<std::pair<TVKSidebarItem, TVKSidebarItem>> requests;
    const platform::NotificationToken deletion
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKSidebarViewControllerRequestingItemDeletionNotification, &sidebar,
            platform::NotificationQueue::Main, [&](const platform::Notification &n) {
                using Sidebar = TVKSidebarViewControllerInterface;
                requests.append({Sidebar::itemFromUserInfo(n.userInfo, Sidebar::kItemKey),
                                 Sidebar::itemFromUserInfo(n.userInfo, Sidebar::kParentKey)});
            });
    sidebar.selectLibraryItem();
    sidebar.deleteKeyPressed();
    EXPECT_TRUE(requests.isEmpty()) << "the Library row is not deleted";
    sidebar.selectItem(list);
    sidebar.deleteKeyPressed();
    sidebar.selectItem(folder);
    sidebar.deleteKeyPressed();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0], std::pair(TVKSidebarItem(list), TVKSidebarItem(folder)));
    EXPECT_EQ(requests[1], std::pair(TVKSidebarItem(folder), TVKSidebarItem()));
}

TEST(SidebarRowsTest, LibraryRowListsEverythingAndGroupRowsNothing)
{
    TVKGeneralSidebarItemProtocol::Items items{std::shared_ptr<TVKItem>()};
    TVKSidebarLibraryItem library;
    const auto all = library.filterAllItems(items, {}, nullptr);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->size(), 1u);
    TVKSidebarGroupItem group(u"LISTS"_s);
    EXPECT_FALSE(group.filterAllItems(items, {}, nullptr).has_value());
    EXPECT_FALSE(group.isSelectable());
    EXPECT_TRUE(group.isGroupItem());
}

} // namespace
