/*
 * Keeps one pointer per row in m_items, pointing into the containers that own the items, and
 * answers lookups by id through positions in id order. A position is the row itself while the ids
 * rise with the rows, and an entry of m_rowsById otherwise. Constructors and add() fill the rows
 * and settle which of the two applies. Removal only marks a row and drops its item's values, so
 * every search by id must pass over emptied rows. Readers and holders are counted in a block
 * shared with their registrations; waitForReaders() sleeps on that count.
 */
#include "storage/items/TVKItemsStore.h"

#include "platform/Log.h"
#include "storage/items/TVKItem.h"

#include <algorithm>
#include <bit>
#include <numeric>

using namespace Qt::StringLiterals;

// Owned jointly by the store and its registrations, so that a registration which ends after the
// store is gone still has a count to lower.
struct TVKItemsStore::Counters
{
    std::atomic<int> readers{0};
    std::atomic<int> holders{0};
};

// The member pointer picks the count to raise, readers or holders, and end() lowers the same one.
TVKItemsStore::Registration::Registration(std::shared_ptr<Counters> counters,
                                          std::atomic<int> Counters::*counter)
    : m_counters(std::move(counters)), m_counter(counter)
{
    ((*m_counters).*m_counter).fetch_add(1, std::memory_order_acq_rel);
}

TVKItemsStore::Registration &TVKItemsStore::Registration::operator=(Registration &&other) noexcept
{
    // Without this test a self-move would end the registration it is meant to keep.
    if (this != &other) {
        // The registration being replaced ends first, or its count would stay raised for good and
        // waitForReaders() would never return.
        end();
        m_counters = std::move(other.m_counters);
        m_counter = other.m_counter;
    }
    return *this;
}

TVKItemsStore::Registration::~Registration()
{
    end();
}

void TVKItemsStore::Registration::end()
{
    // The counters live on with this share, whatever became of the store.
    if (const std::shared_ptr<Counters> counters = std::move(m_counters)) {
        std::atomic<int> &count = (*counters).*m_counter;
        // fetch_sub answers the value before the subtraction, so 1 means that this was the last
        // one. Waiters care only for zero, so going from 3 to 2 wakes nobody.
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            count.notify_all();
        }
    }
}

TVKItemsStore::TVKItemsStore() : m_counters(std::make_shared<Counters>()) { }

TVKItemsStore::TVKItemsStore(std::vector<Items> parts) : TVKItemsStore()
{
    std::size_t count = 0;
    for (const Items &part : parts) {
        count += part.size();
    }
    m_items.reserve(count);
    for (Items &part : parts) {
        append(part);
    }
    indexIds();
}

// Moving the vector moves only the owning pointers, so the addresses put into m_items stay good.
// m_parts stays empty for these items.
TVKItemsStore::TVKItemsStore(std::vector<std::unique_ptr<TVKItem>> items)
    : m_madeOneByOne(std::move(items)), m_counters(std::make_shared<Counters>())
{
    m_items.reserve(m_madeOneByOne.size());
    for (const std::unique_ptr<TVKItem> &item : m_madeOneByOne) {
        m_items.push_back(item.get());
    }
    m_emptied.assign(m_items.size(), false);
    indexIds();
}

void TVKItemsStore::append(Items &items)
{
    // Moving a deque hands over its blocks without moving the items. The addresses are taken from
    // the kept deque, which must not grow or shrink afterwards.
    Items &kept = m_parts.emplace_back(std::move(items));
    for (TVKItem &item : kept) {
        m_items.push_back(&item);
    }
    m_emptied.resize(m_items.size(), false);
}

// The row must still hold an item: emptying it twice would count it twice in m_emptyRows and make
// size() too small. The item object itself stays, since the searches by id go on reading its id.
void TVKItemsStore::emptyRow(Row row)
{
    m_items[row]->dropValues();
    m_emptied[row] = true;
    ++m_emptyRows;
}

// A reader holds a share of the store it reads, so none is left once it goes.
TVKItemsStore::~TVKItemsStore() = default;

void TVKItemsStore::indexIds()
{
    const auto byId = [this](Row a, Row b) { return itemIdAt(a) < itemIdAt(b); };
    bool rising = true;
    for (std::size_t row = 1; row < m_items.size() && rising; ++row) {
        // Equal neighbours count as rising, since their rows are already in the order the stable
        // sort would give. Ids 3, 5, 5, 9 need no index; ids 3, 9, 5 give the rows 0, 2, 1.
        rising = !byId(Row(row), Row(row - 1));
    }
    if (rising) {
        m_rowsById.clear();
        return;
    }
    m_rowsById.resize(m_items.size());
    std::iota(m_rowsById.begin(), m_rowsById.end(), Row(0));
    // Stable: the rows of a repeated id stay in their order, and lookups take the last.
    std::stable_sort(m_rowsById.begin(), m_rowsById.end(), byId);
}

quint64 TVKItemsStore::idAtPosition(std::size_t position) const
{
    return itemIdAt(rowAtPosition(position));
}

TVKItemsStore::Row TVKItemsStore::rowAtPosition(std::size_t position) const
{
    return m_rowsById.empty() ? Row(position) : m_rowsById[position];
}

// A binary search for the first position whose id is not smaller, then a walk over the equal ones.
// With ids 3, 5, 5, 9, id 5 gives {1, 3} and the unknown id 4 gives the empty range {1, 1}.
// Emptied rows are included.
std::pair<std::size_t, std::size_t> TVKItemsStore::idRange(quint64 itemId) const
{
    std::size_t low = 0;
    std::size_t high = m_items.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (idAtPosition(middle) < itemId) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    std::size_t end = low;
    while (end < m_items.size() && idAtPosition(end) == itemId) {
        ++end;
    }
    return {low, end};
}

std::optional<TVKItemsStore::Row> TVKItemsStore::rowOfItemId(quint64 itemId) const
{
    const auto [first, end] = idRange(itemId);
    // The last item with the id, as a dictionary filled in row order would keep it.
    for (std::size_t position = end; position > first; --position) {
        const Row row = rowAtPosition(position - 1);
        if (contains(row)) {
            return row;
        }
    }
    return std::nullopt;
}

const TVKItem *TVKItemsStore::itemWithId(quint64 itemId) const
{
    const std::optional<Row> row = rowOfItemId(itemId);
    return row ? m_items[*row] : nullptr;
}

TVKItemsStore::Rows TVKItemsStore::rows() const
{
    Rows rows;
    rows.reserve(size());
    for (std::size_t row = 0; row < m_items.size(); ++row) {
        if (!m_emptied[row]) {
            rows.push_back(Row(row));
        }
    }
    return rows;
}

quint64 TVKItemsStore::largestItemId() const
{
    quint64 largest = 0;
    // Walks back from the highest id, past emptied rows, whose ids no longer count.
    for (std::size_t position = m_items.size(); position > 0; --position) {
        if (contains(rowAtPosition(position - 1))) {
            largest = idAtPosition(position - 1);
            break;
        }
    }
    return largest;
}

std::vector<quint64> TVKItemsStore::repeatedIds() const
{
    std::vector<quint64> repeated;
    std::size_t position = 0;
    while (position < m_items.size()) {
        const quint64 itemId = idAtPosition(position);
        int kept = 0;
        for (; position < m_items.size() && idAtPosition(position) == itemId; ++position) {
            // Only rows that still hold an item count, so an id stops being repeated once all but
            // one of its items are removed.
            kept += contains(rowAtPosition(position)) ? 1 : 0;
        }
        if (kept > 1) {
            repeated.push_back(itemId);
        }
    }
    return repeated;
}

TVKItemsStore::Reading TVKItemsStore::beginReading() const
{
    return Reading(m_counters, &Counters::readers);
}

bool TVKItemsStore::isBeingRead() const
{
    return m_counters->readers.load(std::memory_order_acquire) != 0;
}

void TVKItemsStore::waitForReaders() const
{
    // A wake-up does not prove that the count is zero, as another reader may have registered
    // meanwhile, so it is loaded again each time.
    for (int readers = m_counters->readers.load(); readers != 0;
         readers = m_counters->readers.load()) {
        m_counters->readers.wait(readers);
    }
}

TVKItemsStore::Holding TVKItemsStore::beginHolding() const
{
    return Holding(m_counters, &Counters::holders);
}

void TVKItemsStore::assertNotRead() const
{
#ifdef TAMSEL_TEST_ASSERTIONS
    QLM_ASSERT(!isBeingRead(), u"items changed while they are read"_s);
#endif
}

void TVKItemsStore::assertNotHeld() const
{
#ifdef TAMSEL_TEST_ASSERTIONS
    QLM_ASSERT(m_counters->holders.load() == 0,
               u"items removed or added while work keeps their addresses"_s);
#endif
}

// The row must hold an item; neither this nor the id lookup waits for readers, so the caller does
// that first.
TVKItem &TVKItemsStore::changeItem(Row row)
{
    assertNotRead();
    return *m_items[row];
}

TVKItem *TVKItemsStore::changeItemWithId(quint64 itemId)
{
    assertNotRead();
    const std::optional<Row> row = rowOfItemId(itemId);
    return row ? m_items[*row] : nullptr;
}

TVKItemsStore::Rows TVKItemsStore::add(Items items)
{
    assertNotRead();
    assertNotHeld();
    // Runs before the new items get rows, so a lookup finds only older items. Two new items with
    // the same id are therefore both kept.
    for (const TVKItem &item : items) {
        if (const std::optional<Row> kept = rowOfItemId(item.itemId())) {
            QLM_WARNING(u"itemid already exists: "_s + QString::number(item.itemId())
                        + u". The item read last replaces the one before."_s);
            emptyRow(*kept);
        }
    }
    const auto first = Row(m_items.size());
    append(items);
    // New items get larger ids than every item before them: the ids mostly rise still.
    bool rising = m_rowsById.empty();
    // Only the seam to the last old row and the new rows need checking. The start of at least 1
    // keeps row - 1 valid when the store had no rows.
    for (std::size_t row = std::max<std::size_t>(first, 1); rising && row < m_items.size(); ++row) {
        rising = itemIdAt(Row(row - 1)) <= itemIdAt(Row(row));
    }
    // Also taken whenever m_rowsById was in use, since it lacks the new rows.
    if (!rising) {
        indexIds();
    }
    Rows added(m_items.size() - first);
    std::iota(added.begin(), added.end(), first);
    return added;
}

TVKItemsStore::Rows TVKItemsStore::remove(const QList<quint64> &itemIds)
{
    assertNotRead();
    assertNotHeld();
    Rows removed;
    // A search per id reads about twenty items scattered over the store; for many ids one walk
    // through the store in id order reads fewer (deleting every row of a million took 330 ms).
    const auto searches = std::size_t(itemIds.size()) * std::bit_width(m_items.size());
    // For 1,000,000 rows bit_width is 20, so up to 50,000 ids are searched one by one.
    if (searches <= m_items.size()) {
        for (const quint64 itemId : itemIds) {
            if (const std::optional<Row> row = rowOfItemId(itemId)) {
                // Emptied before the next lookup, so an id named twice removes two items that
                // share it, or finds nothing the second time.
                emptyRow(*row);
                removed.push_back(*row);
            }
        }
        return removed;
    }
    // With the ids sorted like the positions, both sides only move forward and one pass is enough.
    std::vector<quint64> sorted(itemIds.begin(), itemIds.end());
    std::sort(sorted.begin(), sorted.end());
    std::size_t position = 0;
    for (auto next = sorted.begin(); next != sorted.end();) {
        const quint64 itemId = *next;
        auto after = next;
        while (after != sorted.end() && *after == itemId) {
            ++after;
        }
        // As many rows as the id is named, the last kept ones first, as one search each would.
        auto times = std::size_t(after - next);
        next = after;
        // Passes ids that were not named. If the id is unknown, end stays at position and nothing
        // is emptied.
        while (position < m_items.size() && idAtPosition(position) < itemId) {
            ++position;
        }
        std::size_t end = position;
        while (end < m_items.size() && idAtPosition(end) == itemId) {
            ++end;
        }
        // With the id at positions 1 to 3 and named twice, this empties positions 3 and 2 and
        // leaves 1.
        for (std::size_t at = end; at > position && times > 0; --at) {
            if (const Row row = rowAtPosition(at - 1); contains(row)) {
                emptyRow(row);
                removed.push_back(row);
                --times;
            }
        }
        position = end;
    }
    // These rows come by rising id, those of the single searches in the order of itemIds.
    return removed;
}
