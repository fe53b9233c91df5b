#pragma once

#include "platform/widgets/PreviewPanel.h"
#include "storage/TVKInnerLibraryHelper.h"
#include "views/list/TVKQuickLookPreviewItem.h"

#include <memory>
#include <vector>

class TVKItem;

// The preview panel's data source for one library: one preview per item selected in the item
// list. An item's file is previewed when the folder-access store grants its path and the file
// exists; a file that is gone previews the placeholder "InnerLibraryCannotLocate-1.1" when the
// store grants the nearest folder above it that exists, and a path the store does not grant the
// placeholder "InnerLibraryNoPermission-1.1", both titled with the item's last known file name. An
// index out of range gives an item without file titled "Error".
//
// The selection is fetched from the inner library controller on the panel's first question and
// kept, even when the list's selection changes, until setShouldRecalculateSelectedItems.
//
// The placeholders are PDF documents of the bundle's resources, copied once into the program's
// private cache folder (platform::Paths::cachesFolder, owner-only): a copy is made under a
// temporary name and then given the placeholder's name without replacing anything, and only a
// regular file found under that name is reused, so that no other user can slip a document or a
// link of theirs into what the panel shows. Main thread only.
class TVKInnerLibraryQuickLookPanelDataSourceHelper final
    : public TVKInnerLibraryHelper
    , public platform::widgets::PreviewPanelDataSource
{
public:
    static inline const QString kNoPermissionResourceName
        = QStringLiteral("InnerLibraryNoPermission-1.1");
    static inline const QString kCannotLocateResourceName
        = QStringLiteral("InnerLibraryCannotLocate-1.1");

    using TVKInnerLibraryHelper::TVKInnerLibraryHelper;
    ~TVKInnerLibraryQuickLookPanelDataSourceHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryQuickLookPanelDataSourceHelper)

    void setShouldRecalculateSelectedItems() { m_shouldRecalculateSelectedItems = true; }
    bool shouldRecalculateSelectedItems() const { return m_shouldRecalculateSelectedItems; }

    // numberOfPreviewItemsInPreviewPanel: and previewPanel:previewItemAtIndex:.
    qsizetype numberOfPreviewItems();
    TVKQuickLookPreviewItem previewItemAtIndex(qsizetype index);

    qsizetype numberOfPreviewItemsInPreviewPanel(platform::widgets::PreviewPanel *panel) override;
    platform::widgets::PreviewPanelItem
    previewPanelPreviewItemAtIndex(platform::widgets::PreviewPanel *panel,
                                   qsizetype index) override;

    // The path of the private copy of the bundle's PDF resource `resourceName` (without
    // extension), made when there is none yet; an empty string, logged, on failure.
    static QString copyPdfFileToTemporaryFolderIfNeeded(const QString &resourceName);

    // The library's listed or selected items changed: marks the selection stale and has the
    // shared preview panel reload when it has a data source. A panel that this library's window
    // took before the library had finished opening gets this data source first.
    void selectionDidChange();

private:
    void fetchSelectedItems();
    TVKQuickLookPreviewItem placeholderItem(const QString &resourceName, const QString &title,
                                            const QString &failureMessage);

    bool m_shouldRecalculateSelectedItems = false;
    bool m_fetched = false;
    // Never null once fetched.
    std::shared_ptr<const std::vector<std::shared_ptr<TVKItem>>> m_selectedItems
        = std::make_shared<const std::vector<std::shared_ptr<TVKItem>>>();
};
