/*
 * Checks where a dragged sidebar item may land and what the move then does to the tree, without a
 * view. A test builds a Tree, whose items are members it can name, and passes them to the
 * functions of TVKSidebarMoves: indicatorPosition and proposedDrop turn a pointer position into a
 * proposal, validateMove corrects or refuses it, and performMove changes the children arrays.
 * Titles joined by shape() then show the result as one string.
 */
#include "views/sidebar/TVKSidebarMoves.h"

#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "views/sidebar/TVKSidebarGroupItem.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace TVKSidebarMoves;

namespace {

// LIBRARY (no children here), LISTS: A (folder: a1, B (folder: b1)), Empty (folder), l1, l2.
struct Tree
{
    Tree()
    {
        // LISTS and top share one array, so filling top last still fills LISTS, and shape() sees
        // every move by walking top.
        lists->setChildren(top);
        tree = {library, lists};
        a->setChildren(std::make_shared<Children>(Children{a1, b}));
        b->setChildren(std::make_shared<Children>(Children{b1}));
        // Empty never gets setChildren(), so unlike A and B it has no children array at all.
        top->assign({a, empty, l1, l2});
    }

    // Titles of the tree below LISTS, folders as "Title(children)".
    QString shape() const
    {
        const std::function<QString(const Children &)> walk = [&](const Children &children) {
            QStringList parts;
            for (const TVKSidebarItem &child : children) {
                auto stored = std::dynamic_pointer_cast<TVKInnerLibraryStoredSidebarItem>(child);
                QString part = stored->title();
                // An array without items still prints its parentheses, a missing array prints
                // none: B without b1 is "B()", Empty stays "Empty".
                if (child->isExpandable() && child->children()) {
                    part += u"("_s + walk(*child->children()) + u")"_s;
                }
                parts.append(part);
            }
            return parts.join(u' ');
        };
        return walk(*top);
    }

    static std::shared_ptr<TVKInnerLibraryListFolderItem> folder(const QString &title)
    {
        auto item = std::make_shared<TVKInnerLibraryListFolderItem>();
        item->setTitle(title);
        return item;
    }
    static std::shared_ptr<TVKInnerLibraryRegularListItem> list(const QString &title)
    {
        auto item = std::make_shared<TVKInnerLibraryRegularListItem>();
        item->setTitle(title);
        return item;
    }

    TVKSidebarItem library = std::make_shared<TVKSidebarGroupItem>(u"LIBRARY"_s, 27, 2);
    TVKSidebarItem lists = std::make_shared<TVKSidebarGroupItem>(u"LISTS"_s, 25, 3);
    std::shared_ptr<Children> top = std::make_shared<Children>();
    Children tree;
    TVKSidebarItem a = folder(u"A"_s), b = folder(u"B"_s), empty = folder(u"Empty"_s);
    TVKSidebarItem a1 = list(u"a1"_s), b1 = list(u"b1"_s), l1 = list(u"l1"_s), l2 = list(u"l2"_s);
};

// Validation and the move together, as the sidebar does them on a drop.
TEST(SidebarMovesTest, MovesAsTheyLandOnTheTree)
{
    struct Case
    {
        const char *name;
        // Members rather than items, since the table is built before the Tree each case runs on.
        TVKSidebarItem Tree::*dragged;
        TVKSidebarItem Tree::*target; // null member: the root
        int childIndex;
        std::optional<int> landsAt; // nothing: refused
        const char *shape;
    };
    const char *unchanged = "A(a1 B(b1)) Empty l1 l2";
    // A child index counts the children before the dragged one is taken out. In "same parent,
    // later" l1 sits at 2 of A, Empty, l1, l2; index 4 means behind l2, and with l1 gone from its
    // old place it ends up at 3. A drop on a folder with children (-1) lands at 0, on top; in a
    // folder without any, even index 0 becomes -1.
    const Case cases[] = {
        {"folder into itself", &Tree::a, &Tree::a, -1, std::nullopt, unchanged},
        {"folder into a descendant", &Tree::a, &Tree::b, 0, std::nullopt, unchanged},
        {"empty folder at index 0", &Tree::l1, &Tree::empty, 0, -1, "A(a1 B(b1)) Empty(l1) l2"},
        {"empty folder itself", &Tree::l1, &Tree::empty, -1, -1, "A(a1 B(b1)) Empty(l1) l2"},
        {"folder with children itself", &Tree::l1, &Tree::a, -1, 0, "A(l1 a1 B(b1)) Empty l2"},
        {"LISTS itself", &Tree::b1, &Tree::lists, -1, 0, "b1 A(a1 B()) Empty l1 l2"},
        {"same parent, later", &Tree::l1, &Tree::lists, 4, 4, "A(a1 B(b1)) Empty l2 l1"},
        {"same parent, earlier", &Tree::l2, &Tree::lists, 0, 0, "l2 A(a1 B(b1)) Empty l1"},
        {"out of a folder", &Tree::a1, &Tree::lists, 2, 2, "A(B(b1)) Empty a1 l1 l2"},
        {"onto a list", &Tree::l1, &Tree::l2, -1, std::nullopt, unchanged},
        {"onto the root", &Tree::l1, nullptr, -1, std::nullopt, unchanged},
        {"onto LIBRARY", &Tree::l1, &Tree::library, 0, std::nullopt, unchanged},
        {"LISTS itself dragged", &Tree::lists, &Tree::a, 0, std::nullopt, unchanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        const TVKSidebarItem dragged = t.*c.dragged;
        const TVKSidebarItem target = c.target ? t.*c.target : nullptr;
        const std::optional<DropProposal> move
            = validateMove(t.tree, t.lists, dragged, {target, c.childIndex});
        ASSERT_EQ(move.has_value(), c.landsAt.has_value());
        if (move) {
            EXPECT_EQ(move->item, target);
            EXPECT_EQ(move->childIndex, *c.landsAt);
            EXPECT_TRUE(performMove(dragged, parentInTree(t.tree, dragged.get()), move->item,
                                    move->childIndex));
        }
        // Refused cases are compared too: validateMove alone must not touch the tree.
        EXPECT_EQ(t.shape(), QString::fromUtf8(c.shape));
    }
}

TEST(SidebarMovesTest, BadChildIndexesAndStaleParentsLeaveTheTreeUnchanged)
{
    testsupport::LogCapture log;
    Tree t;
    // A holds a1 and B, so 0 to 2 and -1 are its valid indexes; 3 and -2 lie just outside.
    EXPECT_FALSE(performMove(t.l1, t.lists, t.a, 3));
    EXPECT_FALSE(performMove(t.l1, t.lists, t.a, -2));
    EXPECT_TRUE(log.contains(u"Bad childIndex (2)"_s));
    // A folder that never had a children array takes 0 and -1 only.
    const TVKSidebarItem bare = Tree::folder(u"Bare"_s);
    t.top->push_back(bare);
    log.clear();
    EXPECT_FALSE(performMove(t.l1, t.lists, bare, 1));
    EXPECT_TRUE(log.contains(u"Bad childIndex"_s));
    EXPECT_FALSE(log.contains(u"Bad childIndex (2)"_s));
    EXPECT_EQ(bare->children(), nullptr);
    // The dragged item went from its parent meanwhile (deleted during the drag).
    log.clear();
    // b1 lives in B, so naming A as its old parent plays the stale one; index 0 in LISTS is fine
    // in itself.
    EXPECT_FALSE(performMove(t.b1, t.a, t.lists, 0));
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(t.shape(), u"A(a1 B(b1)) Empty l1 l2 Bare"_s);
    EXPECT_TRUE(performMove(t.l1, t.lists, bare, -1));
    EXPECT_EQ(t.shape(), u"A(a1 B(b1)) Empty l2 Bare(l1)"_s);
}

TEST(SidebarMovesTest, ProposalsFromTheIndicator)
{
    Tree t;
    using P = IndicatorPosition;
    // The row spans 100 to 122. Its middle, 111, is OnItem when the last argument is true; when
    // false the row has two halves only and 111 falls to the lower one.
    EXPECT_EQ(indicatorPosition(101, 100, 22, true), P::AboveItem);
    EXPECT_EQ(indicatorPosition(111, 100, 22, true), P::OnItem);
    EXPECT_EQ(indicatorPosition(111, 100, 22, false), P::BelowItem);
    EXPECT_EQ(indicatorPosition(105, 100, 22, false), P::AboveItem);
    EXPECT_EQ(indicatorPosition(120, 100, 22, true), P::BelowItem);

    // On the item proposes the item with -1; above and below propose its parent, with the row's
    // own index 2 or the next, 3.
    EXPECT_EQ(proposedDrop(t.l1, t.lists, 2, P::OnItem, false), (DropProposal{t.l1, -1}));
    EXPECT_EQ(proposedDrop(t.l1, t.lists, 2, P::AboveItem, false), (DropProposal{t.lists, 2}));
    EXPECT_EQ(proposedDrop(t.l1, t.lists, 2, P::BelowItem, false), (DropProposal{t.lists, 3}));
    // With the last argument true the place below A is its first child, not index 1 of LISTS.
    EXPECT_EQ(proposedDrop(t.a, t.lists, 0, P::BelowItem, true), (DropProposal{t.a, 0}));
    EXPECT_EQ(proposedDrop(nullptr, nullptr, -1, P::OnViewport, false), (DropProposal{}));
}

TEST(SidebarMovesTest, TheSelectedFolderIsAnnouncedOnlyWhenItsContentChanged)
{
    Tree t;
    // The item itself belongs to its chain, or a move straight into or out of the selected folder
    // would go unnoticed. For B the chain holds B, A and LISTS.
    const auto above = [&](const TVKSidebarItem &item) {
        QList<TVKSidebarItem> chain = ancestorsInTree(t.tree, item.get());
        chain.prepend(item);
        return chain;
    };
    // a1 out of the selected A.
    EXPECT_TRUE(selectionChangesContent(t.a, t.a, t.lists, above(t.a), above(t.lists)));
    // b1 from B to A: still inside the selected A.
    EXPECT_FALSE(selectionChangesContent(t.a, t.b, t.a, above(t.b), above(t.a)));
    // l1 between two folders that both lie outside the selected B.
    EXPECT_FALSE(selectionChangesContent(t.b, t.lists, t.empty, above(t.lists), above(t.empty)));
    // Into the selected folder; and a selected list is never announced again.
    EXPECT_TRUE(selectionChangesContent(t.empty, t.lists, t.empty, above(t.lists), above(t.empty)));
    EXPECT_FALSE(selectionChangesContent(t.l2, t.lists, t.empty, above(t.lists), above(t.empty)));
    // Within one parent nothing changes.
    EXPECT_FALSE(selectionChangesContent(t.a, t.a, t.a, above(t.a), above(t.a)));
}

} // namespace
