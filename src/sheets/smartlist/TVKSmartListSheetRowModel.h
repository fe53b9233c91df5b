#pragma once

#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TVKAbstractComparisonItemFilter;
class TVKCompoundItemFilter;
class TVKItemFilter;

// The smart-list sheet's rows as a model apart from their widgets: a filter tree shown as a flat
// list in pre-order, one row per node, each with its depth (root 0) and kind. The sheet keeps its
// row view controllers in the same order and applies each edit computed here to both.
//
// Invariants of a row list: row 0 is the root, a compound row at depth 0; a row at depth d > 0
// belongs to the nearest row before it at depth d - 1, which is a compound row; so a comparison
// row is never followed directly by a deeper row. The children of a compound row at depth d are
// the rows after it at depth d + 1 up to the first row at depth d or less.
//
// Depth limits of the editor: dots on a compound row at depth d add rows at d + 1 and d + 2, on
// a comparison row at d rows at d and d + 1, so dots are offered on compound rows to depth 3 and
// comparison rows to depth 4; plus adds a comparison at d + 1 under a compound row and at d after
// a comparison row. Trees read from a file may be deeper; they are shown and rebuilt whole.
namespace TVKSmartListSheetRowModel {

enum class Kind { Compound, Comparison };

struct Row
{
    quint64 depthLevel = 0;
    Kind kind = Kind::Compound;
    friend bool operator==(const Row &, const Row &) = default;
};

// One node of a flattened tree: a compound node (with its mode) or a comparison filter.
struct Node
{
    Row row;
    quint64 mode = 0;
    std::shared_ptr<TVKAbstractComparisonItemFilter> comparison;
};

// flattenedRowViewControllersFromCompoundItemFilter:startingAtDepthLevel: without the widgets:
// the node and its subtrees in pre-order, from `depthLevel`. Null subfilters are skipped, and so
// are conditions that could not be read (told when they were read) and, with a warning, anything
// else that is neither a compound node nor a comparison, so that a tree in memory never ends the
// program. The tree is not changed.
std::vector<Node> flattenedNodes(const TVKCompoundItemFilter &compoundItemFilter,
                                 quint64 depthLevel = 0);
QList<Row> rowsOfNodes(const std::vector<Node> &nodes);

// indexesOfRowViewControllersOneLevelDeeperThanCompoundRowViewController: — the children of the
// compound row at `index`.
QList<qsizetype> childIndexes(const QList<Row> &rows, qsizetype index);
// rangeOfRowControllersUnderCompoundRowViewController:usingRowViewControllers: — the rows after
// `index` that are deeper than it, as (start, length); length 0 when there are none.
struct Range
{
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const Range &, const Range &) = default;
};
Range rangeUnder(const QList<Row> &rows, qsizetype index);

// compoundItemFilter: a new tree from the rows; `modeOfRow` gives a compound row's mode and
// `comparisonOfRow` a comparison row's new filter (null: the row is left out). Row 0 must be a
// compound row.
using ModeOfRow = std::function<quint64(qsizetype index)>;
using ComparisonOfRow = std::function<std::shared_ptr<TVKItemFilter>(qsizetype index)>;
std::shared_ptr<TVKCompoundItemFilter> rebuiltTree(const QList<Row> &rows,
                                                   const ModeOfRow &modeOfRow,
                                                   const ComparisonOfRow &comparisonOfRow);

// New rows inserted at `index`, in order.
struct Insertion
{
    qsizetype index = 0;
    QList<Row> rows;
};
// Plus on the row at `index`: a comparison as the compound row's first child, or as the
// comparison row's next sibling.
Insertion plus(const QList<Row> &rows, qsizetype index);
// Dots on the row at `index`: a new compound row with a comparison as its first child, under a
// compound row or after a comparison row.
Insertion dots(const QList<Row> &rows, qsizetype index);
// Whether the row's plus turns into dots while Alt is held (within the depth limits).
bool offersDots(const Row &row);

// Minus on the row at `index`: the row goes, and a compound row's deeper rows (`lifted`, in the
// list before the removal) move up one level, so its children become its parent's at its place.
// Nothing for the root.
struct Removal
{
    qsizetype index = 0;
    Range lifted;
};
std::optional<Removal> minus(const QList<Row> &rows, qsizetype index);

void apply(QList<Row> &rows, const Insertion &insertion);
void apply(QList<Row> &rows, const Removal &removal);

} // namespace TVKSmartListSheetRowModel
