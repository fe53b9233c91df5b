// The preview-panel members of TVKLibraryWindowController: while the library's window is main and
// the panel is shown, the panel previews the library's selection through the inner controller's
// Quick Look data source.

#include "library/inner/TVKInnerLibraryQuickLookPanelDataSourceHelper.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/window/TVKLibraryWindowController.h"

bool TVKLibraryWindowController::acceptsPreviewPanelControl(platform::widgets::PreviewPanel *)
{
    return true;
}

void TVKLibraryWindowController::beginPreviewPanelControl(platform::widgets::PreviewPanel *panel)
{
    // A library still opening has no inner controller yet, and the panel no data source.
    const auto *inner = dynamic_cast<TVKInnerLibraryViewController *>(innerLibraryViewController());
    TVKInnerLibraryQuickLookPanelDataSourceHelper *dataSource
        = inner ? inner->innerLibraryQuickLookPanelDataSourceHelper() : nullptr;
    if (dataSource) {
        // The list's selection may have changed while another window held the panel.
        dataSource->setShouldRecalculateSelectedItems();
        panel->setDataSource(dataSource);
    }
}

void TVKLibraryWindowController::endPreviewPanelControl(platform::widgets::PreviewPanel *panel)
{
    panel->setDataSource(nullptr);
}
