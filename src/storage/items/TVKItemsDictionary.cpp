/*
 * Finds items by id in a shared list. When the ids rise strictly in item order, no index is kept
 * and lookups search the items themselves; otherwise the constructor builds m_ids, sorted, and
 * m_positions, which gives the item position for each sorted id. An empty m_positions tells find()
 * which of the two searches to use.
 */
#include "storage/items/TVKItemsDictionary.h"

#include "storage/items/TVKItem.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace {

std::vector<quint64> idsOf(const TVKItemsDictionary::Items &items)
{
    std::vector<quint64> ids;
    ids.reserve(items.size());
    for (const std::shared_ptr<TVKItem> &item : items) {
        ids.push_back(item->itemId());
    }
    return ids;
}

} // namespace

TVKItemsDictionary::TVKItemsDictionary(const std::shared_ptr<const Items> &items)
    : TVKItemsDictionary(items, items ? idsOf(*items) : std::vector<quint64>())
{
}

TVKItemsDictionary::TVKItemsDictionary(const Items &items)
    : TVKItemsDictionary(std::make_shared<const Items>(items))
{
}

TVKItemsDictionary::TVKItemsDictionary(std::shared_ptr<const Items> items,
                                       std::vector<quint64> idsInItemOrder)
    : m_items(std::move(items)), m_distinctCount(qsizetype(idsInItemOrder.size()))
{
    Q_ASSERT(m_items ? m_items->size() == idsInItemOrder.size() : idsInItemOrder.empty());
    // Looks for a neighbour that is not greater than the one before it. Ids 3, 5, 9 have none and
    // need no index, while 3, 5, 5 and 5, 3 do.
    if (std::adjacent_find(idsInItemOrder.cbegin(), idsInItemOrder.cend(), std::greater_equal())
        == idsInItemOrder.cend()) {
        return;
    }
    m_ids = std::move(idsInItemOrder);
    m_positions.resize(m_ids.size());
    std::iota(m_positions.begin(), m_positions.end(), quint32(0));
    // Stable: the items of a repeated id stay in their order, and lookups take the last.
    std::stable_sort(m_positions.begin(), m_positions.end(),
                     [this](quint32 a, quint32 b) { return m_ids[a] < m_ids[b]; });
    // Built apart from m_ids, since the sort and this loop both read m_ids in item order. Ids 7,
    // 3, 7 give positions 1, 0, 2, sorted ids 3, 7, 7 and a distinct count of 2.
    std::vector<quint64> sorted;
    sorted.reserve(m_ids.size());
    for (const quint32 position : m_positions) {
        sorted.push_back(m_ids[position]);
    }
    m_ids.swap(sorted);
    for (size_t i = 1; i < m_ids.size(); ++i) {
        if (m_ids[i] == m_ids[i - 1]) {
            --m_distinctCount;
        }
    }
}

quint64 TVKItemsDictionary::idAt(size_t position) const
{
    return (*m_items)[position]->itemId();
}

// Requires strictly rising ids. Guessed steps alternate with halving ones, so unevenly spread ids
// cannot make the search linear.
qsizetype TVKItemsDictionary::positionInRisingItems(quint64 itemId) const
{
    if (!m_items || m_items->empty()) {
        return -1;
    }
    size_t low = 0;
    size_t high = m_items->size() - 1;
    quint64 lowId = idAt(low);
    quint64 highId = idAt(high);
    for (bool guess = true; low <= high; guess = !guess) {
        if (itemId < lowId || itemId > highId) {
            return -1;
        }
        size_t middle = low + (high - low) / 2;
        // With one item left both bounds have the same id, and the share would divide by zero.
        if (guess && highId > lowId) {
            // Where the id would lie if the ids between were evenly spread.
            // A guess only, so a double's precision does; kept inside the range.
            const double share = double(itemId - lowId) / double(highId - lowId);
            // For id 40 among 10, 20, 40, 50 the share is 30 / 40 = 0.75, and 0.75 * 3 cut to 2
            // hits it at once.
            middle = low + std::min(size_t(share * double(high - low)), high - low);
        }
        const quint64 middleId = idAt(middle);
        if (middleId == itemId) {
            return qsizetype(middle);
        }
        if (middleId < itemId) {
            low = middle + 1;
            if (low > high) {
                return -1;
            }
            lowId = idAt(low);
        } else {
            // Nothing is left below, and at position 0 the unsigned `middle - 1` would wrap round.
            if (middle == low) {
                return -1;
            }
            high = middle - 1;
            highId = idAt(high);
        }
    }
    return -1;
}

// The pointer leads into the item list, so it is good only while that list lives.
const std::shared_ptr<TVKItem> *TVKItemsDictionary::find(quint64 itemId) const
{
    if (m_positions.empty()) {
        const qsizetype position = positionInRisingItems(itemId);
        return position < 0 ? nullptr : &(*m_items)[size_t(position)];
    }
    // The entry before the first greater id is the last of its equals: for 7 in 3, 7, 7 that is
    // index 2.
    const auto after = std::upper_bound(m_ids.cbegin(), m_ids.cend(), itemId);
    if (after == m_ids.cbegin() || *(after - 1) != itemId) {
        return nullptr;
    }
    return &(*m_items)[m_positions[size_t(after - m_ids.cbegin()) - 1]];
}

std::shared_ptr<TVKItem> TVKItemsDictionary::value(quint64 itemId) const
{
    const std::shared_ptr<TVKItem> *item = find(itemId);
    return item ? *item : nullptr;
}

// Without an index m_ids is empty and so is the result, rightly, as strictly rising ids cannot
// repeat.
std::vector<quint64> TVKItemsDictionary::repeatedIds() const
{
    std::vector<quint64> repeated;
    for (size_t i = 1; i < m_ids.size(); ++i) {
        // Comparing with back() lists an id once however often it occurs, because equal ids are
        // adjacent.
        if (m_ids[i] == m_ids[i - 1] && (repeated.empty() || repeated.back() != m_ids[i])) {
            repeated.push_back(m_ids[i]);
        }
    }
    return repeated;
}
