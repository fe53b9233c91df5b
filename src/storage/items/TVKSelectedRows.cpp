/*
 * Maps the runs of selected rows through the shown array to rows of the store, and those to items.
 * The constructor sums up the run lengths, cut at the end of the array, so that itemAt() can find
 * a run by binary search; the other reads walk the runs in order. Items removed since are checked
 * for at each read, so itemRows() may answer fewer rows than size().
 */
#include "storage/items/TVKSelectedRows.h"

#include "storage/items/TVKItem.h"

#include <algorithm>

TVKSelectedRows::TVKSelectedRows(std::shared_ptr<const TVKItemsStore> items,
                                 std::shared_ptr<const Rows> shown, RowRanges ranges)
    : m_items(std::move(items)), m_shown(std::move(shown)), m_ranges(std::move(ranges))
{
    const quint64 size = m_shown ? m_shown->size() : 0;
    m_starts.reserve(m_ranges.size() + 1);
    std::size_t read = 0;
    for (const auto &[first, last] : m_ranges) {
        m_starts.push_back(read);
        if (first < size) {
            // With 10 rows shown, the runs 2-4 and 8-12 read 3 and 2 rows, so m_starts becomes 0,
            // 3, 5.
            read += std::size_t(std::min(last + 1, size) - first);
        }
    }
    m_starts.push_back(read);
}

quint64 TVKSelectedRows::rowCount() const
{
    quint64 rows = 0;
    for (const auto &[first, last] : m_ranges) {
        // Both ends of a run are included, so 8-12 counts 5 rows even if only two are shown.
        rows += last - first + 1;
    }
    return rows;
}

bool TVKSelectedRows::hasRowsPastTheEnd() const
{
    const quint64 size = m_shown ? m_shown->size() : 0;
    // The runs ascend, so the last one alone decides.
    return !m_ranges.empty() && m_ranges.back().second >= size;
}

const TVKItem *TVKSelectedRows::itemAt(std::size_t index) const
{
    if (index >= size()) {
        return nullptr;
    }
    // The run whose rows read include `index`.
    const auto run = std::size_t(std::upper_bound(m_starts.cbegin(), m_starts.cend(), index)
                                 - m_starts.cbegin())
        - 1;
    // With starts 0, 3, 5, index 4 falls in run 1, which begins at row 8: 8 + 4 - 3 is row 9.
    return m_items->itemAt((*m_shown)[std::size_t(m_ranges[run].first) + index - m_starts[run]]);
}

void TVKSelectedRows::forEachItem(const std::function<bool(const TVKItem &item)> &visit) const
{
    const quint64 size = m_shown ? m_shown->size() : 0;
    for (const auto &[first, last] : m_ranges) {
        for (quint64 row = first; row <= last && row < size; ++row) {
            if (const TVKItem *item = m_items->itemAt((*m_shown)[std::size_t(row)])) {
                if (!visit(*item)) {
                    return;
                }
            }
        }
    }
}

TVKSelectedRows::Rows TVKSelectedRows::itemRows() const
{
    Rows rows;
    rows.reserve(size());
    const quint64 size = m_shown ? m_shown->size() : 0;
    for (const auto &[first, last] : m_ranges) {
        for (quint64 row = first; row <= last && row < size; ++row) {
            if (const TVKItemsStore::Row itemRow = (*m_shown)[std::size_t(row)];
                m_items->contains(itemRow)) {
                rows.push_back(itemRow);
            }
        }
    }
    return rows;
}

QList<quint64> TVKSelectedRows::itemIds() const
{
    const Rows rows = itemRows();
    QList<quint64> itemIds;
    itemIds.reserve(qsizetype(rows.size()));
    for (const TVKItemsStore::Row row : rows) {
        itemIds.append(m_items->itemIdAt(row));
    }
    return itemIds;
}
