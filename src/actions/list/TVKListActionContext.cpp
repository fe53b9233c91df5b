#include "actions/list/TVKListActionContext.h"

#include "platform/Dispatch.h"
#include "storage/items/TVKItem.h"

#include <algorithm>

QList<quint64> TVKListActionContext::selectedListItemIds() const
{
    return itemIdsOf(selectedListItems());
}

QList<quint64> TVKListActionContext::itemIdsOf(const std::vector<std::shared_ptr<TVKItem>> &items)
{
    constexpr std::size_t kPiece = 16384;
    QList<quint64> itemIds(qsizetype(items.size()));
    quint64 *ids = itemIds.data();
    platform::Dispatch::apply((items.size() + kPiece - 1) / kPiece, [&](std::size_t piece) {
        const std::size_t end = std::min(items.size(), (piece + 1) * kPiece);
        for (std::size_t i = piece * kPiece; i < end; ++i) {
            ids[i] = items[i]->itemId();
        }
    });
    return itemIds;
}
