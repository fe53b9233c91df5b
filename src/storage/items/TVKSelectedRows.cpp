#include "storage/items/TVKSelectedRows.h"

#include "platform/Dispatch.h"
#include "storage/items/TVKItem.h"

#include <algorithm>

TVKSelectedRows::TVKSelectedRows(std::shared_ptr<const Items> shown, RowRanges ranges)
    : m_shown(std::move(shown)), m_ranges(std::move(ranges))
{
}

quint64 TVKSelectedRows::rowCount() const
{
    quint64 rows = 0;
    for (const auto &[first, last] : m_ranges) {
        rows += last - first + 1;
    }
    return rows;
}

bool TVKSelectedRows::hasRowsPastTheEnd() const
{
    const quint64 size = m_shown ? m_shown->size() : 0;
    return !m_ranges.empty() && m_ranges.back().second >= size;
}

std::vector<TVKSelectedRows::Piece> TVKSelectedRows::pieces(std::size_t *count) const
{
    std::vector<Piece> pieces;
    *count = 0;
    const quint64 size = m_shown ? m_shown->size() : 0;
    for (const auto &[first, last] : m_ranges) {
        if (first >= size) {
            break;
        }
        const quint64 end = std::min(last + 1, size);
        for (quint64 row = first; row < end; row += kPiece) {
            const auto rows = std::size_t(std::min<quint64>(kPiece, end - row));
            pieces.push_back({*count, std::size_t(row), rows});
            *count += rows;
        }
    }
    return pieces;
}

TVKSelectedRows::Items TVKSelectedRows::items() const
{
    std::size_t count = 0;
    const std::vector<Piece> parts = pieces(&count);
    // Taking an item's share touches the item's own memory: a million are taken on every
    // thread at once.
    Items items(count);
    platform::Dispatch::apply(parts.size(), [&](std::size_t i) {
        const Piece &piece = parts[i];
        std::copy_n(m_shown->begin() + std::ptrdiff_t(piece.first), piece.count,
                    items.begin() + std::ptrdiff_t(piece.at));
    });
    return items;
}

QList<quint64> TVKSelectedRows::itemIds() const
{
    std::size_t count = 0;
    const std::vector<Piece> parts = pieces(&count);
    QList<quint64> itemIds(qsizetype(count), 0);
    quint64 *ids = itemIds.data();
    platform::Dispatch::apply(parts.size(), [&](std::size_t i) {
        const Piece &piece = parts[i];
        for (std::size_t row = 0; row < piece.count; ++row) {
            ids[piece.at + row] = (*m_shown)[piece.first + row]->itemId();
        }
    });
    return itemIds;
}
