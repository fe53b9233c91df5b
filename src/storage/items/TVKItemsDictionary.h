#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

class TVKItem;

// Item id -> item, for the items of a library as its load made them.
//
// A library of a million items looks up ids only to fill regular lists and to apply changes, so
// this keeps no table of its own beside the items: it shares the items' array. Our items file
// gives the items in rising id order, mostly without gaps, and a lookup then guesses the place
// from the ids at the ends of the range, which finds most ids at the first try, with halving
// steps between guesses so that no spread of ids takes more than twice a binary search. Items in
// any other order (a table that another program wrote) get their ids sorted beside them, with each
// id's position in the array. Built once; the shared array never changes.
//
// An id that comes twice finds the later of its items (as a dictionary that inserts each item in
// turn would); size() counts distinct ids, so a caller compares it with the array's size to find
// repeated ids.
class TVKItemsDictionary
{
public:
    using Items = std::vector<std::shared_ptr<TVKItem>>;

    TVKItemsDictionary() = default;
    // The items of `items` by id; reads each item's id.
    explicit TVKItemsDictionary(const std::shared_ptr<const Items> &items);
    // As above, with the items' ids in their order, so that no item is read.
    TVKItemsDictionary(std::shared_ptr<const Items> items, std::vector<quint64> idsInItemOrder);
    // A dictionary of its own copy of `items`.
    explicit TVKItemsDictionary(const Items &items);

    // The item with `itemId`; null when none.
    std::shared_ptr<TVKItem> value(quint64 itemId) const;
    // The item with `itemId` in the shared array, without a copy; null when none.
    const std::shared_ptr<TVKItem> *find(quint64 itemId) const;
    bool contains(quint64 itemId) const { return find(itemId) != nullptr; }
    // The number of distinct ids.
    qsizetype size() const { return m_distinctCount; }
    bool isEmpty() const { return m_distinctCount == 0; }
    // The ids that more than one item has, each once, ascending.
    std::vector<quint64> repeatedIds() const;

private:
    quint64 idAt(size_t position) const;
    // The position of `itemId` in the items while their ids rise; -1 when none.
    qsizetype positionInRisingItems(quint64 itemId) const;

    std::shared_ptr<const Items> m_items;
    // Empty while the items' ids rise. Otherwise the ids ascending (a repeated id once per item,
    // in the items' order) and the position in *m_items of each.
    std::vector<quint64> m_ids;
    std::vector<quint32> m_positions;
    qsizetype m_distinctCount = 0;
};
