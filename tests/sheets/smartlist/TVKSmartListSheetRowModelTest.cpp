/*
 * Checks the row model behind the smart list sheet: a filter tree becomes a flat list of rows with
 * depths, the list is edited with plus, dots and minus, and is folded back into a tree. Trees come
 * from small factories and are compared as text, so that a case reads as "C0 S1" or
 * "all(name,any())". Data runs through flattenedNodes and rowsOfNodes, sometimes through apply,
 * and then into rebuiltTree, whose callbacks look up a mode or a comparison by row index. That
 * lookup holds only while nodes and rows run in parallel, so whoever removes a row must remove the
 * node at the same index.
 */
#include "sheets/smartlist/TVKSmartListSheetRowModel.h"

#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKStringItemFilter.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace Model = TVKSmartListSheetRowModel;
using Model::Kind;
using Model::Row;

namespace {

using Filter = std::shared_ptr<TVKItemFilter>;

// The mode number decides what the group means: 0 is all, 1 any, 2 none, in the order of the words
// in describe(). any() and none() just pass another number.
Filter all(std::vector<Filter> children = {}, quint64 mode = 0)
{
    auto node = std::make_shared<TVKCompoundItemFilter>();
    node->setMode(mode);
    node->subfilters() = std::move(children);
    return node;
}
Filter any(std::vector<Filter> children = {})
{
    return all(std::move(children), 1);
}
Filter none(std::vector<Filter> children = {})
{
    return all(std::move(children), 2);
}
// No operator or right-hand side is set, because describe() prints nothing of a comparison but its
// key.
Filter cond(const QString &key)
{
    return std::make_shared<TVKStringItemFilter>(key);
}

// "all(name,any())": modes and comparison keys in order.
QString describe(const TVKItemFilter &filter)
{
    if (const auto *compound = dynamic_cast<const TVKCompoundItemFilter *>(&filter)) {
        QStringList children;
        for (const Filter &child : compound->subfilters()) {
            // Null children are left out, so all({nullptr, a}) prints as "all(a)". The round trip
            // depends on it: flattening drops nulls, and the rebuilt tree could otherwise never
            // read like the given one.
            if (child) {
                children.append(describe(*child));
            }
        }
        static const QStringList modes = {u"all"_s, u"any"_s, u"none"_s};
        // A mode above 2 has no word here and would break the index rule of QList::at.
        return modes.at(qsizetype(compound->mode())) + u'(' + children.join(u',') + u')';
    }
    // Whatever is not a compound is taken for a comparison without a check, so a third kind of
    // filter must not get this far.
    return static_cast<const TVKAbstractComparisonItemFilter &>(filter)
        .leftHandSideRepresentedObject();
}

// "C0 S1": a compound row at depth 0, a comparison row at depth 1.
QString describe(const QList<Row> &rows)
{
    QStringList parts;
    for (const Row &row : rows) {
        parts.append((row.kind == Kind::Compound ? u"C"_s : u"S"_s)
                     + QString::number(row.depthLevel));
    }
    return parts.join(u' ');
}

// The reverse of describe(rows): the first character gives the kind, the rest the depth, so "S12"
// is a comparison at depth 12. A first letter other than C means a comparison, and a depth that is
// no number becomes 0.
QList<Row> rowsFrom(const QString &description)
{
    QList<Row> rows;
    for (const QString &part : description.split(u' ', Qt::SkipEmptyParts)) {
        rows.append(
            {part.mid(1).toULongLong(), part.startsWith(u'C') ? Kind::Compound : Kind::Comparison});
    }
    return rows;
}

// A chain of `levels` nested "any" groups, each holding a name condition before the next.
Filter chain(int levels)
{
    // Built from the inside out, each pass wrapping one more group around the last: 3 levels give
    // any(name,any(name,any(deepest))). As the name stands before the nested group, "deepest" is
    // the last node in pre-order.
    Filter node = any({cond(u"deepest"_s)});
    for (int level = 1; level < levels; ++level) {
        node = any({cond(u"name"_s), node});
    }
    return node;
}

} // namespace

// Flattening lists the tree in pre-order with depths; rebuilding from those rows gives a tree of
// the same shape and modes, of new nodes, and leaves the given tree as it was.
TEST(TVKSmartListSheetRowModel, FlattenThenRebuildGivesTheSameTree)
{
    const struct
    {
        const char *name;
        Filter tree;
        QString rows;
    } cases[] = {
        {"root only", any(), u"C0"_s},
        {"a new list", all({cond(u"name"_s)}), u"C0 S1"_s},
        {"grandchildren after a compound",
         all({any({cond(u"a"_s), none({cond(u"b"_s)}), cond(u"c"_s)}), cond(u"d"_s)}),
         u"C0 C1 S2 C2 S3 S2 S1"_s},
        {"empty nested groups", none({all(), any({all()})}), u"C0 C1 C1 C2"_s},
        {"null subfilters skipped", all({nullptr, cond(u"a"_s), any({nullptr})}), u"C0 S1 C1"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cast holds because each case's root comes from all(), any() or none().
        const auto &tree = static_cast<const TVKCompoundItemFilter &>(*c.tree);
        // Taken before flattening, so that the last check of the loop notices a write to the given
        // tree by either step.
        const QString before = describe(tree);
        const std::vector<Model::Node> nodes = Model::flattenedNodes(tree);
        const QList<Row> rows = Model::rowsOfNodes(nodes);
        EXPECT_EQ(describe(rows), c.rows);

        std::vector<TVKItemFilter *> made;
        // The index is that of the row and picks the node of the same number: row 2 of "C0 C1 S2"
        // takes its key from nodes[2].
        const std::shared_ptr<TVKCompoundItemFilter> rebuilt = Model::rebuiltTree(
            rows, [&](qsizetype i) { return nodes.at(size_t(i)).mode; },
            [&](qsizetype i) -> Filter {
                auto copy = std::make_shared<TVKStringItemFilter>(
                    nodes.at(size_t(i)).comparison->leftHandSideRepresentedObject());
                made.push_back(copy.get());
                return copy;
            });
        EXPECT_EQ(describe(*rebuilt), before);
        // Equal text would also come from handing back the given tree, so identity is checked
        // apart from shape.
        EXPECT_NE(rebuilt.get(), c.tree.get());
        EXPECT_EQ(describe(tree), before);
    }
}

// Trees from a file may be nested far deeper than the editor makes them.
TEST(TVKSmartListSheetRowModel, DeeperThanTheEditorMakesIsShownAndRebuiltWhole)
{
    // The root is at depth 0, the 40 groups at 1 to 40, and the innermost condition at 41, which
    // is the last row.
    const Filter tree = all({chain(40)});
    const auto &root = static_cast<const TVKCompoundItemFilter &>(*tree);
    const std::vector<Model::Node> nodes = Model::flattenedNodes(root);
    const QList<Row> rows = Model::rowsOfNodes(nodes);
    EXPECT_EQ(rows.constLast(), (Row{41, Kind::Comparison}));
    const auto rebuilt = Model::rebuiltTree(
        rows, [&](qsizetype i) { return nodes.at(size_t(i)).mode; },
        [&](qsizetype i) -> Filter {
            return std::make_shared<TVKStringItemFilter>(
                nodes.at(size_t(i)).comparison->leftHandSideRepresentedObject());
        });
    EXPECT_EQ(describe(*rebuilt), describe(root));
}

// What plus, dots and minus do to the rows.
TEST(TVKSmartListSheetRowModel, PlusDotsAndMinusEditTheRows)
{
    enum Op { Plus, Dots, Minus };
    const struct
    {
        const char *name;
        QString rows;
        Op op;
        // The row whose button is pressed, counted from 0: index 1 in "C0 S1 S1" is the first
        // comparison.
        qsizetype index;
        QString expected;
    } cases[] = {
        {"plus on the root adds a first child", u"C0 S1"_s, Plus, 0, u"C0 S1 S1"_s},
        {"plus on a comparison at 5 adds a sibling", u"C0 C1 C2 C3 C4 S5"_s, Plus, 5,
         u"C0 C1 C2 C3 C4 S5 S5"_s},
        {"plus on a compound with children", u"C0 C1 S2"_s, Plus, 1, u"C0 C1 S2 S2"_s},
        {"dots on a compound at 3", u"C0 C1 C2 C3"_s, Dots, 3, u"C0 C1 C2 C3 C4 S5"_s},
        {"dots on a comparison", u"C0 S1 S1"_s, Dots, 1, u"C0 S1 C1 S2 S1"_s},
        {"minus on a comparison", u"C0 S1 S1"_s, Minus, 1, u"C0 S1"_s},
        {"minus on a compound lifts all below it", u"C0 C1 S2 C2 S3 S2 S1"_s, Minus, 1,
         u"C0 S1 C1 S2 S1 S1"_s},
        {"minus on the root does nothing", u"C0 S1"_s, Minus, 0, u"C0 S1"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Row> rows = rowsFrom(c.rows);
        switch (c.op) {
        case Plus:
            Model::apply(rows, Model::plus(rows, c.index));
            break;
        case Dots:
            Model::apply(rows, Model::dots(rows, c.index));
            break;
        case Minus:
            // There is no removal for the root, so its rows stay as they are. For the group in row
            // 1 of "C0 C1 S2 C2 S3 S2 S1" the row goes and the four below it rise by one depth, to
            // S1 C1 S2 S1; the last S1 was never inside it.
            if (const auto removal = Model::minus(rows, c.index)) {
                Model::apply(rows, *removal);
            }
            break;
        }
        EXPECT_EQ(describe(rows), c.expected);
    }
}

// Minus on a group hands its children and grandchildren to its parent, at its place and in
// their order.
TEST(TVKSmartListSheetRowModel, MinusOnAGroupKeepsItsChildrenInOrder)
{
    const Filter tree = all(
        {cond(u"a"_s), any({cond(u"b"_s), none({cond(u"c"_s)}), cond(u"d"_s)}), cond(u"e"_s)});
    const std::vector<Model::Node> nodes
        = Model::flattenedNodes(static_cast<const TVKCompoundItemFilter &>(*tree));
    QList<Row> rows = Model::rowsOfNodes(nodes);
    std::vector<Model::Node> kept = nodes;
    // The rows are 0 all, 1 a, 2 any, 3 b, 4 none, 5 c, 6 d, 7 e, so index 2 is the "any" group.
    const auto removal = Model::minus(rows, 2);
    ASSERT_TRUE(removal);
    // A start and a count: four rows from row 3 on, which are b, none, c and d.
    EXPECT_EQ(removal->lifted, (Model::Range{3, 4}));
    Model::apply(rows, *removal);
    // apply() changes the rows only. Without this step row 2, now b, would still look up the
    // removed group, and each later row would be one off as well.
    kept.erase(kept.begin() + 2);
    const auto rebuilt = Model::rebuiltTree(
        rows, [&](qsizetype i) { return kept.at(size_t(i)).mode; },
        [&](qsizetype i) -> Filter { return kept.at(size_t(i)).comparison; });
    EXPECT_EQ(describe(*rebuilt), u"all(a,b,none(c),d,e)"_s);
}

// Alt turns plus into dots only where the new rows stay within the editor's depths.
TEST(TVKSmartListSheetRowModel, DotsAreOfferedWithinTheDepthLimits)
{
    // The deepest places are 4 for a group and 5 for a condition. Dots on a group at 3 add C4 and
    // S5, which just fits; at 4 they would need C5 and S6. On a comparison the new group is a
    // sibling, so at 4 it adds C4 and S5, and at 5 it no longer fits.
    EXPECT_TRUE(Model::offersDots({3, Kind::Compound}));
    EXPECT_FALSE(Model::offersDots({4, Kind::Compound}));
    EXPECT_TRUE(Model::offersDots({4, Kind::Comparison}));
    EXPECT_FALSE(Model::offersDots({5, Kind::Comparison}));
    // The temporary filter lives until the end of this whole expression, so the nodes are used up
    // before it goes.
    EXPECT_EQ(describe(Model::rowsOfNodes(Model::flattenedNodes(TVKCompoundItemFilter()))),
              u"C0"_s);
}
