#include "storage/items/TVKItemsSearch.h"

#include "storage/items/TVKItem.h"

TVKItemsSearch::TVKItemsSearch(const QString &text, std::vector<QLMResolvedKey> textAttributes)
    : m_matcher(text, Qt::CaseInsensitive), m_textAttributes(std::move(textAttributes))
{
}

bool TVKItemsSearch::admits(const TVKItem &item) const
{
    if (m_matcher.pattern().isEmpty()) {
        return false;
    }
    const auto contains
        = [this](QStringView text) { return !text.isEmpty() && m_matcher.indexIn(text) >= 0; };
    // The file name is mostly composed of the name and the extension: the item looks at what the
    // name alone cannot hold without making the file name's text.
    if (item.nameOrLastResolvedFileNameContains(m_matcher)
        || contains(item.lastResolvedFilePathView())) {
        return true;
    }
    for (const QLMResolvedKey &key : m_textAttributes) {
        const TVKItem::StoredAttributeValue *value = item.storedAttributeValue(key);
        // Only a text with characters can hold the pattern.
        if (value && value->kind() == TVKItem::StoredAttributeValue::Kind::Text
            && contains(value->text())) {
            return true;
        }
    }
    return false;
}

void TVKItemsSearch::admit(const TVKItemsStore &items, std::span<const TVKItemsStore::Row> rows,
                           quint8 *admitted) const
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        admitted[i] = admits(items.item(rows[i])) ? 1 : 0;
    }
}
