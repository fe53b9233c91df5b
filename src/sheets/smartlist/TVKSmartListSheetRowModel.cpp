/*
 * Turns a filter tree into a flat list of rows and back, and works out the edits made by the row
 * buttons. No parent is stored: it follows from order and depth, so every edit has to keep both
 * right. plus, dots and minus leave the list alone and return an Insertion or a Removal for apply
 * to carry out. The indexes in such a result hold only for the list it was computed from, so it
 * must be applied before any other edit.
 */
#include "sheets/smartlist/TVKSmartListSheetRowModel.h"

#include "companion/TVKAbstractComparisonItemFilter.h"
#include "companion/TVKCompoundItemFilter.h"
#include "platform/Log.h"

using namespace Qt::StringLiterals;

namespace TVKSmartListSheetRowModel {

namespace {

// Adds the node before its subfilters, which gives pre-order. A root holding A, a group with B
// inside, and C gives the depths 0, 1, 1, 2, 1.
void flattenInto(const TVKCompoundItemFilter &node, quint64 depthLevel, std::vector<Node> &nodes)
{
    nodes.push_back({{depthLevel, Kind::Compound}, node.mode(), nullptr});
    for (const std::shared_ptr<TVKItemFilter> &subfilter : node.subfilters()) {
        if (!subfilter) {
            continue;
        }
        if (const auto *compound = dynamic_cast<const TVKCompoundItemFilter *>(subfilter.get())) {
            flattenInto(*compound, depthLevel + 1, nodes);
        } else if (auto comparison
                   = std::dynamic_pointer_cast<TVKAbstractComparisonItemFilter>(subfilter)) {
            nodes.push_back({{depthLevel + 1, Kind::Comparison}, 0, std::move(comparison)});
        } else if (!subfilter->holdsUnreadCondition()) {
            // A condition that could not be read has been told about when it was read.
            QLM_WARNING(u"Invalid subfilter class. Skipping."_s);
        }
    }
}

void checkCompoundRow(const QList<Row> &rows, qsizetype index)
{
    QLM_ASSERT(index >= 0 && index < rows.size(), u"should be found"_s);
    QLM_ASSERT(rows.at(index).kind == Kind::Compound, u"compound view controller expected"_s);
}

// Visits direct children only and recurses into compound ones, so each row is built once, under
// its own parent. A group whose comparisons all give null still stays in the tree, empty.
std::shared_ptr<TVKCompoundItemFilter> rebuiltSubtree(const QList<Row> &rows, qsizetype index,
                                                      const ModeOfRow &modeOfRow,
                                                      const ComparisonOfRow &comparisonOfRow)
{
    auto node = std::make_shared<TVKCompoundItemFilter>();
    node->setMode(modeOfRow(index));
    for (const qsizetype child : childIndexes(rows, index)) {
        if (rows.at(child).kind == Kind::Compound) {
            node->subfilters().push_back(rebuiltSubtree(rows, child, modeOfRow, comparisonOfRow));
        } else if (std::shared_ptr<TVKItemFilter> comparison = comparisonOfRow(child)) {
            node->subfilters().push_back(std::move(comparison));
        }
    }
    return node;
}

} // namespace

std::vector<Node> flattenedNodes(const TVKCompoundItemFilter &compoundItemFilter,
                                 quint64 depthLevel)
{
    std::vector<Node> nodes;
    flattenInto(compoundItemFilter, depthLevel, nodes);
    return nodes;
}

QList<Row> rowsOfNodes(const std::vector<Node> &nodes)
{
    QList<Row> rows;
    rows.reserve(qsizetype(nodes.size()));
    for (const Node &node : nodes) {
        rows.append(node.row);
    }
    return rows;
}

QList<qsizetype> childIndexes(const QList<Row> &rows, qsizetype index)
{
    checkCompoundRow(rows, index);
    const quint64 depth = rows.at(index).depthLevel;
    QList<qsizetype> children;
    for (qsizetype i = index + 1; i < rows.size(); ++i) {
        const quint64 rowDepth = rows.at(i).depthLevel;
        // The first row as shallow as the parent ends its subtree; later rows at depth + 1 belong
        // to another group. With depths 0, 1, 1, 2, 1, index 2 gives child 3 and stops at row 4.
        if (rowDepth <= depth) {
            break;
        }
        // Deeper rows are grandchildren and are passed over: in the same list index 0 gives 1, 2
        // and 4, not 3.
        if (rowDepth == depth + 1) {
            children.append(i);
        }
    }
    return children;
}

Range rangeUnder(const QList<Row> &rows, qsizetype index)
{
    checkCompoundRow(rows, index);
    const quint64 depth = rows.at(index).depthLevel;
    // With depths 0, 1, 1, 2, 1 and index 2, `end` starts at 3, moves past the row at depth 2 and
    // stops at 4, giving start 3 and length 4 - 2 - 1 = 1.
    qsizetype end = index + 1;
    while (end < rows.size() && rows.at(end).depthLevel > depth) {
        ++end;
    }
    return {index + 1, end - index - 1};
}

std::shared_ptr<TVKCompoundItemFilter> rebuiltTree(const QList<Row> &rows,
                                                   const ModeOfRow &modeOfRow,
                                                   const ComparisonOfRow &comparisonOfRow)
{
    QLM_ASSERT(!rows.isEmpty(), u"at least one row view controller expected"_s);
    return rebuiltSubtree(rows, 0, modeOfRow, comparisonOfRow);
}

Insertion plus(const QList<Row> &rows, qsizetype index)
{
    QLM_ASSERT(index >= 0 && index < rows.size(), u"row expected"_s);
    const Row &row = rows.at(index);
    // Inserting at index + 1 is right for both kinds: under a compound row that is the place of
    // the first child, and a comparison row has no deeper rows to skip. Plus on a group at depth 1
    // adds a row at depth 2, on a comparison at depth 1 one at depth 1.
    const quint64 depth = row.kind == Kind::Compound ? row.depthLevel + 1 : row.depthLevel;
    return {index + 1, {{depth, Kind::Comparison}}};
}

Insertion dots(const QList<Row> &rows, qsizetype index)
{
    QLM_ASSERT(index >= 0 && index < rows.size(), u"row expected"_s);
    const Row &row = rows.at(index);
    const quint64 depth = row.kind == Kind::Compound ? row.depthLevel + 1 : row.depthLevel;
    // The group comes first and its comparison one level deeper, so the new group is not empty.
    return {index + 1, {{depth, Kind::Compound}, {depth + 1, Kind::Comparison}}};
}

bool offersDots(const Row &row)
{
    // Both limits keep the new comparison at depth 5 or less: a compound row at 3 gives 4 and 5, a
    // comparison row at 4 also gives 4 and 5. dots does not test this itself.
    return row.kind == Kind::Compound ? row.depthLevel <= 3 : row.depthLevel <= 4;
}

std::optional<Removal> minus(const QList<Row> &rows, qsizetype index)
{
    QLM_ASSERT(index >= 0 && index < rows.size(), u"row expected"_s);
    // Row 0 holds the whole tree together; without it the other rows would have no root.
    if (index == 0) {
        return std::nullopt;
    }
    if (rows.at(index).kind == Kind::Compound) {
        return Removal{index, rangeUnder(rows, index)};
    }
    return Removal{index, {index + 1, 0}};
}

void apply(QList<Row> &rows, const Insertion &insertion)
{
    // Each row goes one place after the one before, which keeps a new group ahead of its
    // comparison.
    for (qsizetype i = 0; i < insertion.rows.size(); ++i) {
        rows.insert(insertion.index + i, insertion.rows.at(i));
    }
}

void apply(QList<Row> &rows, const Removal &removal)
{
    // The rows are lifted before the removal because `lifted` counts in the old list. Minus on
    // index 2 of depths 0, 1, 1, 2, 1 lifts row 3 from 2 to 1 and leaves 0, 1, 1, 1. The unsigned
    // depth cannot wrap: the removed row is at 1 or deeper, so lifted rows are at 2 or deeper.
    for (qsizetype i = removal.lifted.start; i < removal.lifted.start + removal.lifted.length;
         ++i) {
        --rows[i].depthLevel;
    }
    rows.removeAt(removal.index);
}

} // namespace TVKSmartListSheetRowModel
