#pragma once

#include "storage/TVKInnerLibraryHelper.h"

#include <memory>
#include <vector>

class TVKItem;

// The data source of the Quick Look panel for one library, in its plain form: it keeps the
// selected items of the item list as last fetched from the inner library controller and fetches
// them again after setShouldRecalculateSelectedItems. Previews themselves come with the panel.
class TVKInnerLibraryQuickLookPanelDataSourceHelper final : public TVKInnerLibraryHelper
{
public:
    using TVKInnerLibraryHelper::TVKInnerLibraryHelper;
    ~TVKInnerLibraryQuickLookPanelDataSourceHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryQuickLookPanelDataSourceHelper)

    void setShouldRecalculateSelectedItems() { m_shouldRecalculateSelectedItems = true; }
    bool shouldRecalculateSelectedItems() const { return m_shouldRecalculateSelectedItems; }
    // numberOfPreviewItemsInPreviewPanel: — the count of the selection, fetched first when the
    // cache is out of date.
    qsizetype numberOfPreviewItems();

private:
    void fetchSelectedItems();

    bool m_shouldRecalculateSelectedItems = false;
    bool m_fetched = false;
    std::vector<std::shared_ptr<TVKItem>> m_selectedItems;
};
