/*
 * Builds a sidebar in a main window around an array that the tests fill themselves, and turns its
 * rows into text that is easy to compare. A test changes `stored`, calls showStored or reloads the
 * sidebar, acts on it, and then looks at shown(), `announced` or `deletions`. The view controller
 * asks for the array through a function and shares it with the test, so a move made in the sidebar
 * can be read back from `stored`.
 */
#pragma once

#include "platform/NotificationCenter.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "views/sidebar/TVKSidebarDataSource.h"
#include "views/sidebar/TVKSidebarOutlineView.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <QAbstractItemModelTester>
#include <QMainWindow>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// One library window's sidebar on a stored array of its own, in a main window whose content view
// also holds a stand-in for the item list (the source of list-row drags). Records the
// selection and deletion notifications of its own sidebar, and runs the model tester throughout.
class SidebarFixture : public ::testing::Test
{
protected:
    SidebarFixture()
        : stored(std::make_shared<TVKGeneralSidebarItemProtocol::Children>())
        , sidebar(std::make_unique<TVKSidebarViewController>([this] { return stored; }))
    {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->addWidget(sidebar->view());
        itemList = new QWidget;
        layout->addWidget(itemList);
        // The window takes over `content`, and the layout has already made the sidebar's view and
        // the item list children of it. `itemList` is therefore a plain pointer that nobody here
        // deletes.
        window.setCentralWidget(content);
        window.resize(260, 420);
        // In Fatal mode an inconsistency in the model's signals or indexes ends the program at the
        // moment it arises, not at some later check.
        tester = std::make_unique<QAbstractItemModelTester>(
            sidebar->dataSource(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        auto *center = platform::NotificationCenter::defaultCenter();
        // The sidebar is given as the sender, so other sidebars that a test creates do not add to
        // the lists below.
        tokens.push_back(center->addObserver(
            kTVKSidebarViewControllerSidebarSelectionChangedNotification, sidebar.get(),
            platform::NotificationQueue::Main, [this](const platform::Notification &n) {
                announced.append(TVKSidebarViewControllerInterface::itemFromUserInfo(
                    n.userInfo, TVKSidebarViewControllerInterface::kItemKey));
            }));
        tokens.push_back(center->addObserver(
            kTVKSidebarViewControllerRequestingItemDeletionNotification, sidebar.get(),
            platform::NotificationQueue::Main, [this](const platform::Notification &n) {
                using Sidebar = TVKSidebarViewControllerInterface;
                // Pairs the item to delete with its parent, in this order.
                deletions.append({Sidebar::itemFromUserInfo(n.userInfo, Sidebar::kItemKey),
                                  Sidebar::itemFromUserInfo(n.userInfo, Sidebar::kParentKey)});
            }));
    }

    ~SidebarFixture() override
    {
        // The tester watches the sidebar's data source and has to go before it. The sidebar then
        // goes while the window around its view still exists, since members are destroyed after
        // this body.
        tester.reset();
        sidebar.reset();
    }

    static std::shared_ptr<TVKInnerLibraryRegularListItem> list(const QString &title)
    {
        auto item = std::make_shared<TVKInnerLibraryRegularListItem>();
        item->setTitle(title);
        return item;
    }
    static std::shared_ptr<TVKInnerLibraryListFolderItem>
    folder(const QString &title, const TVKGeneralSidebarItemProtocol::Children &children = {})
    {
        auto item = std::make_shared<TVKInnerLibraryListFolderItem>();
        item->setTitle(title);
        // Without children the folder keeps whatever a new folder has and is not given an empty
        // array. Tests can thus tell a folder that was never filled from one that was emptied.
        if (!children.empty()) {
            item->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(children));
        }
        return item;
    }

    TVKSidebarOutlineView *outline() const { return sidebar->sidebarOutlineView(); }

    // The rows as shown: titles indented by depth, "+" after a collapsed row with children.
    QStringList shown() const
    {
        QStringList lines;
        for (int row = 0; row < outline()->numberOfRows(); ++row) {
            const TVKSidebarItem item = outline()->itemAtRow(row);
            const QModelIndex index = sidebar->dataSource()->indexForItem(item.get());
            // Depth is the number of ancestors, with two spaces for each level: an item inside a
            // folder inside a group has two and is indented by four.
            const int depth = int(outline()->ancestorsOfItem(item.get()).size());
            lines.append(
                QString(depth * 2, u' ') + index.data().toString()
                + (sidebar->dataSource()->hasChildren(index) && !outline()->isExpanded(index)
                       ? QStringLiteral(" +")
                       : QString()));
        }
        return lines;
    }

    // What the inner library controller does once the stored items are loaded.
    void showStored()
    {
        sidebar->refreshListsGroupVisibility();
        sidebar->reloadSidebar();
        // Expanding comes last, so that it works on the rows that the reload has made.
        sidebar->expandGroupItems();
    }

    QMainWindow window;
    QWidget *itemList = nullptr;
    TVKGeneralSidebarItemProtocol::ChildrenPointer stored;
    std::unique_ptr<TVKSidebarViewController> sidebar;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::vector<platform::NotificationToken> tokens;
    // One entry for each announced selection change, in order. Tests clear it just before the step
    // they are judging.
    QList<TVKSidebarItem> announced;
    QList<std::pair<TVKSidebarItem, TVKSidebarItem>> deletions;
};
