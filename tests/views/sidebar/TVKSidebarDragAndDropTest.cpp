/*
 * Tests what the sidebar takes by drag and drop: files on the Library row, rows of the item list
 * on regular lists, and moves of the sidebar's own items. A drop passes through validateDrop,
 * which answers with an operation and a proposal, and then through acceptDrop with that proposal.
 * A move needs writeItems first; the pasteboard it fills carries a type without data, so what is
 * being moved has to be known to the data source itself. Several tests call acceptDrop directly to
 * show that it repeats the checks of validation.
 */
#include "SidebarFixture.h"

#include "platform/FileChooser.h"
#include "platform/KeyedArchive.h"
#include "platform/widgets/Sheet.h"
#include "services/TVKAppLevelOpenDialogCount.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "support/TestSupport.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"

#include <QDialog>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

using Proposal = TVKSidebarMoves::DropProposal;

// Makes a drag of `count` file URLs. The files need not exist, as the tests look at nothing but
// the URLs, and the number in each name lets a test check the order.
std::unique_ptr<QMimeData> files(int count)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        urls.append(QUrl::fromLocalFile(u"/tmp/dropped/file-%1.pdf"_s.arg(i)));
    }
    data->setUrls(urls);
    return data;
}

// Packs the ids as the item list's drag does, as an archived array under the list's own type. The
// source widget is not part of this data and is given separately, in info().
std::unique_ptr<QMimeData> listRows(const std::vector<quint64> &ids)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(TVKInnerLibraryRegularListItem::kMainTableViewDraggingPasteboardType,
                  platform::KeyedArchive::archivedDataWithUnsignedIntegers(
                      ids, platform::KeyedArchive::Collection::Array));
    return data;
}

class SidebarDropTest : public SidebarFixture
{
protected:
    SidebarDropTest()
    {
        // The order fixes the child indexes under LISTS that the tests use: Box 0, Regular 1 and
        // the smart list 2.
        stored->assign({box, regular, smart});
        showStored();
        // Each call of the importer becomes one entry, so the size of `imported` counts the
        // accepted drops and not the files.
        sidebar->setFileImporter([this](const QList<QUrl> &urls) { imported.append(urls); });
        // The count is one object for the whole application. It is reset before and after each
        // test, so that files counted in one do not use up the limit of another.
        TVKAppLevelOpenDialogCount::sharedInstance()->resetOpenDialogCountForTesting();
    }
    ~SidebarDropTest() override
    {
        // This switch outlives the test as well, so it is turned off even when the test stopped
        // early.
        platform::FileChooser::setHasSelectionLimitsForTesting(false);
        TVKAppLevelOpenDialogCount::sharedInstance()->resetOpenDialogCountForTesting();
    }

    // Keeps a plain pointer to `data`, which must therefore outlive the result. A null `source`
    // means a drag that began outside this application.
    TVKDraggingInfo info(const QMimeData *data, QObject *source) { return {data, source, &window}; }
    // Asks for the decision alone; nothing is taken.
    Qt::DropAction offered(const TVKDraggingInfo &drag, const Proposal &proposal) const
    {
        return sidebar->dataSource()->validateDrop(outline(), drag, proposal).operation;
    }
    // A drop as the outline performs it: validated, then taken.
    bool drop(const TVKDraggingInfo &drag, const Proposal &proposal) const
    {
        const TVKSidebarDropDecision decision
            = sidebar->dataSource()->validateDrop(outline(), drag, proposal);
        // A refused drop never reaches acceptDrop. An accepted one is passed on with the proposal
        // from the decision, not the caller's, because validation may direct the drop to another
        // place.
        return decision.operation != Qt::IgnoreAction
            && sidebar->dataSource()->acceptDrop(outline(), drag, decision.proposal.item,
                                                 decision.proposal.childIndex);
    }
    bool dropFiles(int count)
    {
        const auto data = files(count);
        // A child index of -1 means onto the item itself, not between its children.
        return drop(info(data.get(), nullptr), {sidebar->libraryItem(), -1});
    }

    // These initializers run after the base constructor and before the body of this class's
    // constructor, so the three items exist when the body puts them into `stored`.
    std::shared_ptr<TVKInnerLibraryListFolderItem> box = folder(u"Box"_s);
    std::shared_ptr<TVKInnerLibraryRegularListItem> regular = list(u"Regular"_s);
    std::shared_ptr<TVKInnerLibrarySmartListItem> smart
        = std::make_shared<TVKInnerLibrarySmartListItem>();
    QList<QList<QUrl>> imported;
};

TEST_F(SidebarDropTest, FileDropsOnTheLibraryRowCountAgainstTheLimits)
{
    testsupport::RecordingAlertPresenter alerts;
    // The limits are switched on by hand, since they are off by default on this platform.
    platform::FileChooser::setHasSelectionLimitsForTesting(true);
    auto *count = TVKAppLevelOpenDialogCount::sharedInstance();
    sidebar->selectLibraryItem();

    // 500 files in one drop are still taken, and the 501 further down are refused.
    EXPECT_TRUE(dropFiles(500)) << "taken also while the Library row is selected";
    EXPECT_EQ(count->openDialogCount(), 500u);
    ASSERT_EQ(imported.size(), 1);
    EXPECT_EQ(imported[0].size(), 500);
    EXPECT_EQ(imported[0][7], QUrl::fromLocalFile(u"/tmp/dropped/file-7.pdf"_s));

    EXPECT_FALSE(dropFiles(501));
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].messageText, u"Too many files"_s);
    EXPECT_TRUE(alerts.shownAsSheet[0]);
    // The refused drop is not counted: the total stays at 500.
    EXPECT_EQ(count->openDialogCount(), 500u);

    count->resetOpenDialogCountForTesting();
    // With 1000 counted already, 400 more make 1400 and are taken. A single file after that is
    // refused, this time because of the running total and with another alert.
    count->addToOpenDialogCount(1000);
    EXPECT_TRUE(dropFiles(400));
    EXPECT_EQ(count->openDialogCount(), 1400u);
    EXPECT_FALSE(dropFiles(1));
    ASSERT_EQ(alerts.alerts.size(), 2u);
    EXPECT_EQ(alerts.alerts[1].messageText, TVKAppLevelOpenDialogCount::restartTamselTitle());
    // Two accepted drops so far; neither refusal reached the importer.
    EXPECT_EQ(imported.size(), 2);

    // On this platform the limits are off: a large drop is taken.
    platform::FileChooser::setHasSelectionLimitsForTesting(false);
    count->resetOpenDialogCountForTesting();
    EXPECT_TRUE(dropFiles(501));
    EXPECT_EQ(imported.size(), 3);
}

TEST_F(SidebarDropTest, TheLibraryRowTakesNoFilesWithoutAnImporter)
{
    // An empty function removes the importer. The row then refuses at validation, so the user is
    // not offered a copy that nothing would carry out.
    sidebar->setFileImporter({});
    const auto data = files(1);
    EXPECT_EQ(offered(info(data.get(), nullptr), {sidebar->libraryItem(), -1}), Qt::IgnoreAction);
    EXPECT_FALSE(dropFiles(1));
}

TEST_F(SidebarDropTest, WhatEachRowTakes)
{
    const auto someFiles = files(2);
    const auto rows = listRows({3, 5});
    // The same kind of data as `rows`; what sets it apart is the null source it is used with.
    const auto forged = listRows({9});
    struct Case
    {
        const char *name;
        const QMimeData *data;
        QObject *source;
        TVKSidebarItem target;
        Qt::DropAction expected;
    };
    // A null target is the root, the empty area outside the rows. The two last cases differ in ids
    // and source but not in type or target: list rows count only when they come from a widget of
    // this application.
    const Case cases[] = {
        {"files on a list", someFiles.get(), nullptr, regular, Qt::IgnoreAction},
        {"files on a folder", someFiles.get(), nullptr, box, Qt::IgnoreAction},
        {"files on a smart list", someFiles.get(), nullptr, smart, Qt::IgnoreAction},
        {"files on LIBRARY", someFiles.get(), nullptr, sidebar->libraryGroupItem(),
         Qt::IgnoreAction},
        {"files on LISTS", someFiles.get(), nullptr, sidebar->listsGroupItem(), Qt::IgnoreAction},
        {"files on the root", someFiles.get(), nullptr, nullptr, Qt::IgnoreAction},
        {"files on the Library row", someFiles.get(), nullptr, sidebar->libraryItem(),
         Qt::CopyAction},
        {"list rows on the Library row", rows.get(), itemList, sidebar->libraryItem(),
         Qt::IgnoreAction},
        {"list rows on a smart list", rows.get(), itemList, smart, Qt::IgnoreAction},
        {"list rows on a list", rows.get(), itemList, regular, Qt::CopyAction},
        {"list rows from no source", forged.get(), nullptr, regular, Qt::IgnoreAction},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(offered(info(c.data, c.source), {c.target, -1}), c.expected);
    }
    // Goes beyond the offer: the ids 3 and 5 really arrive in the list, and the drop without a
    // source leaves the set as it was.
    EXPECT_TRUE(drop(info(rows.get(), itemList), {regular, -1}));
    EXPECT_EQ(regular->itemIds(), (QSet<quint64>{3, 5}));
    EXPECT_FALSE(drop(info(forged.get(), nullptr), {regular, -1}));
    EXPECT_EQ(regular->itemIds(), (QSet<quint64>{3, 5}));
}

// A drop from elsewhere is decided again when it lands: the data can come from any process, and
// what validation refuses must not be taken because the outline was asked to perform it.
TEST_F(SidebarDropTest, ADropIsRefusedWhereValidationWouldRefuseIt)
{
    const auto rows = listRows({7});
    const auto someFiles = files(1);
    // A regular list takes no rows while it is selected.
    sidebar->selectItem(regular);
    EXPECT_EQ(offered(info(rows.get(), itemList), {regular, -1}), Qt::IgnoreAction);
    // acceptDrop is called without asking validation first, so the refusal has to come from
    // acceptDrop itself.
    EXPECT_FALSE(
        sidebar->dataSource()->acceptDrop(outline(), info(rows.get(), itemList), regular, -1));
    EXPECT_TRUE(regular->itemIds().isEmpty());
    // A type that the row does not take.
    EXPECT_FALSE(
        sidebar->dataSource()->acceptDrop(outline(), info(someFiles.get(), itemList), regular, -1));
    // Takes the selection off the regular list. Otherwise the list would refuse the rows below for
    // being selected, and the test would say nothing about the sheet.
    sidebar->selectLibraryItem();

    // Nothing at all while a sheet is up.
    auto *sheet = new QDialog(&window);
    platform::widgets::Sheet::begin(&window, sheet, [](int) {});
    EXPECT_EQ(offered(info(someFiles.get(), nullptr), {sidebar->libraryItem(), -1}),
              Qt::IgnoreAction);
    EXPECT_EQ(offered(info(rows.get(), itemList), {regular, -1}), Qt::IgnoreAction);
    EXPECT_FALSE(
        sidebar->dataSource()->acceptDrop(outline(), info(rows.get(), itemList), regular, -1));
    EXPECT_FALSE(sidebar->dataSource()->acceptDrop(outline(), info(someFiles.get(), nullptr),
                                                   sidebar->libraryItem(), -1));
    EXPECT_TRUE(regular->itemIds().isEmpty());
    EXPECT_TRUE(imported.isEmpty());
    // Ends the sheet and lets the events that follow run before the window is torn down.
    sheet->reject();
    QCoreApplication::processEvents();
}

TEST_F(SidebarDropTest, TheOutlineProposesWhereThePointerIsAndDecidesDropsItself)
{
    // Row rectangles and the height of the viewport have to be real here, so the window is shown.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto rectOf = [&](const TVKSidebarItem &item) {
        return outline()->visualRect(sidebar->dataSource()->indexForItem(item.get()));
    };
    const TVKSidebarItem lists = sidebar->listsGroupItem();
    EXPECT_EQ(outline()->proposedDropAt(rectOf(lists).center()), (Proposal{lists, -1}));
    // One pixel below the top edge counts as between the rows. Regular is child 1 of LISTS, after
    // Box, so its upper edge proposes 1 and its lower edge 2; its middle proposes the list itself.
    EXPECT_EQ(outline()->proposedDropAt(rectOf(regular).topLeft() + QPoint(20, 1)),
              (Proposal{lists, 1}));
    EXPECT_EQ(outline()->proposedDropAt(rectOf(regular).bottomLeft() + QPoint(20, -1)),
              (Proposal{lists, 2}));
    EXPECT_EQ(outline()->proposedDropAt(rectOf(regular).center()), (Proposal{regular, -1}));
    // The empty area under the last row gives a proposal without an item, which means the root.
    EXPECT_EQ(outline()->proposedDropAt(QPoint(20, outline()->viewport()->height() - 2)),
              (Proposal{}));

    // A drop event with list rows from no widget of ours: refused, nothing added.
    const auto forged = listRows({4});
    // An event built by hand has no drag behind it, so its source is null, as it is for a drag
    // from another process.
    QDropEvent event(rectOf(regular).center(), Qt::CopyAction, forged.get(), Qt::LeftButton,
                     Qt::NoModifier);
    // Item views receive drops through their viewport, so the event is sent there and not to the
    // outline.
    QCoreApplication::sendEvent(outline()->viewport(), &event);
    EXPECT_FALSE(event.isAccepted());
    EXPECT_TRUE(regular->itemIds().isEmpty());
}

TEST_F(SidebarDropTest, MovesWithinListsAndTheSelectionAfterThem)
{
    const auto inBox = list(u"In box"_s);
    box->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{inBox}));
    const auto other = folder(u"Other"_s);
    stored->push_back(other);
    sidebar->reloadSidebar();
    sidebar->expandItem(box);

    auto *source = sidebar->dataSource();
    QMimeData pasteboard;
    // The Library row and the group rows cannot be dragged, nor can two items at once. One list or
    // folder is what writeItems accepts.
    EXPECT_FALSE(source->writeItems(outline(), {sidebar->libraryItem()}, &pasteboard));
    EXPECT_FALSE(source->writeItems(outline(), {sidebar->listsGroupItem()}, &pasteboard));
    EXPECT_FALSE(source->writeItems(outline(), {inBox, regular}, &pasteboard));
    ASSERT_TRUE(source->writeItems(outline(), {inBox}, &pasteboard));
    EXPECT_EQ(pasteboard.formats(),
              QStringList{TVKSidebarDataSource::kSidebarDataSourceDraggingPasteboardType});
    EXPECT_TRUE(pasteboard.data(pasteboard.formats().first()).isEmpty());

    // The same drag seen from anywhere else is no move.
    TVKSidebarViewController elsewhere([] { return nullptr; });
    EXPECT_EQ(
        offered(info(&pasteboard, elsewhere.sidebarOutlineView()), {sidebar->listsGroupItem(), 0}),
        Qt::IgnoreAction);

    // Out of the selected folder: the folder shows less, announced.
    sidebar->selectItem(box);
    // Cleared after selecting, since choosing the folder announces a change of its own.
    announced.clear();
    // Refers to `pasteboard` by pointer, so it stays usable after each later writeItems has filled
    // the pasteboard anew.
    const TVKDraggingInfo move = info(&pasteboard, outline());
    // LISTS has four children here, Box, Regular, the smart list and Other, so index 4 is the
    // place after the last one.
    EXPECT_EQ(offered(move, {sidebar->listsGroupItem(), 4}), Qt::MoveAction);
    EXPECT_TRUE(drop(move, {sidebar->listsGroupItem(), 4}));
    EXPECT_EQ(*stored,
              (TVKGeneralSidebarItemProtocol::Children{box, regular, smart, other, inBox}));
    EXPECT_TRUE(box->children()->empty());
    // Box is still selected, but its contents changed, so it is announced again although the
    // selection did not move.
    EXPECT_EQ(announced, (QList<TVKSidebarItem>{box}));
    EXPECT_EQ(sidebar->selectedItem(), box);

    // Between two folders that both lie outside the selected one: quiet.
    ASSERT_TRUE(source->writeItems(outline(), {regular}, &pasteboard));
    announced.clear();
    // Regular goes from the top level into Other while Box is selected. What Box shows stays the
    // same, and nothing is announced.
    EXPECT_TRUE(drop(move, {other, 0}));
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_EQ(*other->children(), (TVKGeneralSidebarItemProtocol::Children{regular}));
    sidebar->expandItem(other);
    ASSERT_TRUE(source->writeItems(outline(), {regular}, &pasteboard));
    sidebar->selectItem(smart);
    announced.clear();
    // A drop onto the folder itself, with index -1, puts the item among the folder's children.
    EXPECT_TRUE(drop(move, {box, -1}));
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_EQ(sidebar->selectedItem(), smart);
    EXPECT_EQ(*box->children(), (TVKGeneralSidebarItemProtocol::Children{regular}));
    // Moving the last child out leaves an empty array, not a null pointer.
    EXPECT_TRUE(other->children()->empty());
    // A folder into itself is offered nothing.
    ASSERT_TRUE(source->writeItems(outline(), {box}, &pasteboard));
    EXPECT_EQ(offered(move, {box, 0}), Qt::IgnoreAction);
}

// A move is offered only where the stored items' file can hold the moved item with all it holds.
TEST_F(SidebarDropTest, NoMoveGoesDeeperThanTheFileCanHold)
{
    using Helper = TVKInnerLibraryStoredSidebarItemsHelper;
    int folders = 0;
    // Counts up to the largest number of folders that can still enclose a plain list. The limit is
    // asked of the helper, so the test follows it if it changes.
    while (Helper::fitsInsideFolders(Helper::cookedHeightOfItem(regular), folders + 1)) {
        ++folders;
    }
    // `folders` nested folders: a list fits into the innermost one, and nothing deeper.
    std::vector<std::shared_ptr<TVKInnerLibraryListFolderItem>> chain{folder(u"Folder 1"_s)};
    for (int i = 2; i <= folders; ++i) {
        chain.push_back(folder(u"Folder %1"_s.arg(i)));
        // The folder just added is the last of the chain, and the one before it becomes its
        // parent. The front therefore holds the whole chain, and the back is the innermost folder,
        // still without children.
        chain[chain.size() - 2]->setChildren(
            std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
                TVKGeneralSidebarItemProtocol::Children{chain.back()}));
    }
    box->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{list(u"In box"_s)}));
    stored->push_back(chain.front());
    sidebar->reloadSidebar();
    QMimeData pasteboard;
    const TVKDraggingInfo move = info(&pasteboard, outline());
    auto *source = sidebar->dataSource();

    ASSERT_TRUE(source->writeItems(outline(), {regular}, &pasteboard));
    // The exact limit: the list ends up inside `folders` folders.
    EXPECT_EQ(offered(move, {chain.back(), -1}), Qt::MoveAction);
    // A folder with a list in it needs three levels more.
    ASSERT_TRUE(source->writeItems(outline(), {box}, &pasteboard));
    EXPECT_EQ(offered(move, {chain.back(), -1}), Qt::IgnoreAction);
    EXPECT_FALSE(source->acceptDrop(outline(), move, chain.back(), 0));
    // Still null, so the refused drop did not even prepare an array for the new child.
    EXPECT_EQ(chain.back()->children(), nullptr);
    // One level up, Box stands beside the innermost folder. Its list is then inside `folders`
    // folders, which is the deepest place a list may have.
    EXPECT_EQ(offered(move, {chain[chain.size() - 2], 0}), Qt::MoveAction);
    EXPECT_EQ(offered(move, {sidebar->listsGroupItem(), 0}), Qt::MoveAction);
}

// The selected list moved into a closed folder, or inside a folder moved into one: the folders
// open and the list stays selected, quietly, since it shows what it showed.
TEST_F(SidebarDropTest, TheSelectionMovedIntoAClosedFolderStaysSelected)
{
    const auto closed = folder(u"Closed"_s, {list(u"Old"_s)});
    const auto outer = folder(u"Outer"_s, {folder(u"Inner"_s, {list(u"Deep"_s)})});
    stored->push_back(closed);
    stored->push_back(outer);
    sidebar->reloadSidebar();
    auto *source = sidebar->dataSource();
    QMimeData pasteboard;
    const TVKDraggingInfo move = info(&pasteboard, outline());
    // The cases run one after another on the same sidebar, and the order matters: the third drags
    // Box with the smart list that the second has put into it.
    const struct
    {
        const char *name;
        TVKSidebarItem dragged;
        TVKSidebarItem selected;
        Proposal to;
        QList<TVKSidebarItem> closedBefore;
        QList<TVKSidebarItem> openAfter;
    } cases[] = {
        {"a list onto a closed folder with children",
         regular,
         regular,
         {closed, -1},
         {closed},
         {closed}},
        {"a list onto an empty folder", smart, smart, {box, -1}, {}, {box}},
        {"a folder holding the selection", box, smart, {outer, 0}, {outer}, {outer, box}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const TVKSidebarItem &folder : c.closedBefore) {
            outline()->collapseItem(folder, false);
            // A folder that was still open would make the case pass without anything having opened
            // it.
            ASSERT_FALSE(outline()->isItemExpanded(folder.get()));
        }
        // The selected item must have a visible row before the move, or it could not be selected
        // at all.
        ASSERT_GE(outline()->rowForItem(c.selected.get()), 0);
        sidebar->selectItem(c.selected);
        announced.clear();
        ASSERT_TRUE(source->writeItems(outline(), {c.dragged}, &pasteboard));
        ASSERT_TRUE(drop(move, c.to));
        EXPECT_EQ(sidebar->selectedItem(), c.selected);
        // selectedItem alone would not show that the row can be seen; a valid row means that the
        // folders around it are open.
        EXPECT_GE(outline()->selectedRow(), 0);
        // In the third case both the folder that received the drop and the moved one must be open,
        // as the selected list is inside the two.
        for (const TVKSidebarItem &folder : c.openAfter) {
            EXPECT_TRUE(outline()->isItemExpanded(folder.get()));
            EXPECT_TRUE(folder->isExpanded()) << "the flag follows, so the folder is saved open";
        }
        EXPECT_TRUE(announced.isEmpty());
    }
}

} // namespace
