#include "library/inner/TVKInnerLibraryQuickLookPanelDataSourceHelper.h"

#include "library/inner/TVKInnerLibraryViewController.h"

TVKInnerLibraryQuickLookPanelDataSourceHelper::~TVKInnerLibraryQuickLookPanelDataSourceHelper()
    = default;

void TVKInnerLibraryQuickLookPanelDataSourceHelper::fetchSelectedItems()
{
    if (m_fetched && !m_shouldRecalculateSelectedItems) {
        return;
    }
    auto *controller = qobject_cast<TVKInnerLibraryViewController *>(m_innerLibraryViewController);
    m_selectedItems = controller ? controller->selectedItems() : decltype(m_selectedItems)();
    m_fetched = true;
    m_shouldRecalculateSelectedItems = false;
}

qsizetype TVKInnerLibraryQuickLookPanelDataSourceHelper::numberOfPreviewItems()
{
    fetchSelectedItems();
    return qsizetype(m_selectedItems.size());
}
