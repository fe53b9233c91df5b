#pragma once

#include "companion/QLMKeyedValues.h"
#include "storage/items/TVKItemsStore.h"

#include <QString>
#include <QStringMatcher>

#include <span>
#include <vector>

class TVKItem;

// The filter field's test of one item: whether the text lies, ignoring letter case only
// (diacritics and character widths count), in the item's name, its file name, its folder path or
// the value of one of the given text attributes. Numbers, dates and other kinds of values never
// match. An empty text admits nothing: the caller shows every item instead.
//
// admits() only reads, so one search may test the items of several threads at once.
class TVKItemsSearch
{
public:
    TVKItemsSearch(const QString &text, std::vector<QLMResolvedKey> textAttributes);

    bool admits(const TVKItem &item) const;
    // admitted[i] = admits(the item at rows[i]) for every i of `rows`, rows of `items`.
    void admit(const TVKItemsStore &items, std::span<const TVKItemsStore::Row> rows,
               quint8 *admitted) const;

private:
    QStringMatcher m_matcher;
    std::vector<QLMResolvedKey> m_textAttributes;
};
