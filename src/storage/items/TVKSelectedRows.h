#pragma once

#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class TVKItem;

// Some rows of a shown array of items, kept as the rows' runs and a share of the array itself
// (a shown array is replaced, never changed in place): taken at once for a million rows, and
// read for the items at those rows when they are needed, side by side on every thread. What it
// reads is what the rows showed when it was taken, whatever the list shows by then.
class TVKSelectedRows
{
public:
    using Items = std::vector<std::shared_ptr<TVKItem>>;
    // First and last row of each run, ascending and apart.
    using RowRanges = std::vector<std::pair<quint64, quint64>>;

    TVKSelectedRows() = default;
    TVKSelectedRows(std::shared_ptr<const Items> shown, RowRanges ranges);

    // The rows, those past the end of the array included.
    quint64 rowCount() const;
    // Whether a row lies past the end of the array (which is left out of what is read).
    bool hasRowsPastTheEnd() const;
    // The items at the rows, in row order.
    Items items() const;
    // Their ids, in row order.
    QList<quint64> itemIds() const;

private:
    // The rows in pieces of at most kPiece, each with its place in what is read.
    struct Piece
    {
        std::size_t at;
        std::size_t first;
        std::size_t count;
    };
    static constexpr std::size_t kPiece = 16384;
    std::vector<Piece> pieces(std::size_t *count) const;

    std::shared_ptr<const Items> m_shown;
    RowRanges m_ranges;
};
