/*
 * Feeds the preview panel with the items selected in an inner library. The panel's data source
 * calls go through numberOfPreviewItems() and previewItemAtIndex(), which share one cached
 * selection that is fetched again only after it has been marked stale. Each item becomes the URL
 * of its file or, when the file is missing or may not be read, of a placeholder PDF copied from
 * the bundle into the caches folder. selectionDidChange() marks the cache stale before it has the
 * panel reload.
 */
#include "library/inner/TVKInnerLibraryQuickLookPanelDataSourceHelper.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "services/TVKAppLevelFolderAccessSecurityScopedBookmarksHelper.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/items/TVKItem.h"

#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString errorTitle()
{
    return u"Error"_s;
}

// Joins with exactly one added slash at most: "/a" and "/a/" both give "/a/b" for the component
// "b". An empty folder gives the bare component, not a path at the root.
QString appendingPathComponent(const QString &path, const QString &component)
{
    if (path.isEmpty()) {
        return component;
    }
    return path.endsWith(u'/') ? QString(path + component) : QString(path + u'/' + component);
}

// The folder nearest above `path` that exists: where whether a file that is not there may be
// looked at is decided.
QString nearestExistingFolder(const QString &path)
{
    QString folder = path;
    while (folder.size() > 1) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        if (slash < 0) {
            return path;
        }
        // Keeps the leading slash when the parent is the root: for "/c.txt" the last slash is at
        // 0, and cutting to length 1 leaves "/" rather than an empty string. For "/a/b/c.txt" with
        // only "/a" present, the passes try "/a/b" and then return "/a".
        folder.truncate(std::max<qsizetype>(slash, 1));
        if (platform::FileSystem::isDirectory(folder)) {
            return folder;
        }
    }
    return folder;
}

} // namespace

TVKInnerLibraryQuickLookPanelDataSourceHelper::~TVKInnerLibraryQuickLookPanelDataSourceHelper()
    = default;

void TVKInnerLibraryQuickLookPanelDataSourceHelper::fetchSelectedItems()
{
    // Count and items come from the same cached list until the selection is marked stale, so the
    // indexes the panel uses keep their meaning between calls.
    if (m_fetched && !m_shouldRecalculateSelectedItems) {
        return;
    }
    auto *controller = qobject_cast<TVKInnerLibraryViewController *>(m_innerLibraryViewController);
    // Without a controller an empty list is stored, never a null pointer, so callers can ask for
    // its size unchecked.
    m_selectedItems = controller ? controller->sharedSelectedItems()
                                 : std::make_shared<const std::vector<std::shared_ptr<TVKItem>>>();
    m_fetched = true;
    m_shouldRecalculateSelectedItems = false;
}

qsizetype TVKInnerLibraryQuickLookPanelDataSourceHelper::numberOfPreviewItems()
{
    fetchSelectedItems();
    return qsizetype(m_selectedItems->size());
}

TVKQuickLookPreviewItem
TVKInnerLibraryQuickLookPanelDataSourceHelper::previewItemAtIndex(qsizetype index)
{
    fetchSelectedItems();
    const auto count = qsizetype(m_selectedItems->size());
    // The fetch above may have brought in a shorter selection than the one the caller counted. If
    // 3 items became 1, index 2 ends here and yields an item with an empty URL instead of reading
    // past the list.
    if (index < 0 || index >= count) {
        QLM_ERROR(u"Warning. Index out of bounds (index: %1 / count: %2). Should probably never "
                  u"happen."_s.arg(index)
                      .arg(count));
        return TVKQuickLookPreviewItem(QUrl(), errorTitle());
    }
    const TVKItem &item = *m_selectedItems->at(std::size_t(index));
    const QString path
        = appendingPathComponent(item.lastResolvedFilePath(), item.lastResolvedFileName());
    TVKAppLevelFolderAccessSecurityScopedBookmarksHelper *folderAccess
        = TVKAppLevelFolderAccessSecurityScopedBookmarksHelper::sharedInstance();
    // What the file system finds there, a link followed (a dangling link is no file).
    const bool exists
        = platform::FileSystem::facts(path, platform::FileSystem::Links::Follow, nullptr)
              .has_value();
    // A file that is not there can be neither read nor refused: access is decided on the
    // nearest folder that is, so that a missing file is told as missing and not sent to the
    // folder-access preferences, which cannot bring it back.
    if (folderAccess
        && folderAccess->weHaveSandboxAccessToPath(exists ? path : nearestExistingFolder(path))) {
        if (exists) {
            return TVKQuickLookPreviewItem(QUrl::fromLocalFile(path), item.lastResolvedFileName());
        }
        // Access is granted here but the file is gone. The placeholder still carries the file's
        // own name as its title, so the user sees which item is meant.
        return placeholderItem(kCannotLocateResourceName, item.lastResolvedFileName(),
                               u"Unable to obtain path for cannot locate file"_s);
    }
    // Also reached when there is no shared folder-access helper, whether or not the file exists.
    return placeholderItem(kNoPermissionResourceName, item.lastResolvedFileName(),
                           u"Unable to obtain path for no permission file"_s);
}

TVKQuickLookPreviewItem TVKInnerLibraryQuickLookPanelDataSourceHelper::placeholderItem(
    const QString &resourceName, const QString &title, const QString &failureMessage)
{
    const QString placeholder = copyPdfFileToTemporaryFolderIfNeeded(resourceName);
    // An empty path means that no placeholder could be provided; the reason was logged by the copy
    // method, and the caller's message adds which placeholder it was.
    if (placeholder.isEmpty()) {
        QLM_ERROR(failureMessage);
        return TVKQuickLookPreviewItem(QUrl(), errorTitle());
    }
    return TVKQuickLookPreviewItem(QUrl::fromLocalFile(placeholder), title);
}

qsizetype TVKInnerLibraryQuickLookPanelDataSourceHelper::numberOfPreviewItemsInPreviewPanel(
    platform::widgets::PreviewPanel *)
{
    return numberOfPreviewItems();
}

platform::widgets::PreviewPanelItem
TVKInnerLibraryQuickLookPanelDataSourceHelper::previewPanelPreviewItemAtIndex(
    platform::widgets::PreviewPanel *, qsizetype index)
{
    const TVKQuickLookPreviewItem item = previewItemAtIndex(index);
    return {item.previewItemURL(), item.previewItemTitle()};
}

// Returns the path of the placeholder in the caches folder, or an empty string after logging a
// failure. The target name is fixed for each resource, so one copy serves all items and later
// calls.
QString TVKInnerLibraryQuickLookPanelDataSourceHelper::copyPdfFileToTemporaryFolderIfNeeded(
    const QString &resourceName)
{
    platform::Error error;
    const QString folder = platform::Paths::cachesFolder(&error);
    if (folder.isEmpty()) {
        QLM_ERROR(u"No temporary folder available."_s);
        return {};
    }
    const QString target = folder + u'/' + resourceName + u".pdf"_s;
    // Links are not followed, so a link at this name is judged as a link and fails the regular
    // file test even if it points to a regular file. No facts means the name is taken to be free,
    // and the copy goes ahead.
    if (const std::optional<platform::FileFacts> facts
        = platform::FileSystem::facts(target, platform::FileSystem::Links::DontFollow, nullptr)) {
        if (facts->isRegular()) {
            return target;
        }
        // Not a copy of ours: a link, a folder or a special file is taken away (a link, not what
        // it points to) and the copy made anew.
        QLM_ERROR(u"Warning: Replacing an item that is not a regular file at \""_s + target
                  + u"\"."_s);
        if (!platform::FileSystem::removeItem(target, &error)) {
            QLM_ERROR(u"Unable to copy from bundle to temp folder. Error: "_s
                      + error.description());
            return {};
        }
    }
    const QString resource
        = platform::Bundle::mainBundle()->pathForResource(resourceName, u"pdf"_s);
    if (resource.isEmpty()) {
        QLM_ERROR(u"Unable to locate PDF file in main bundle: '"_s + resourceName + u"'"_s);
        return {};
    }
    // A whole copy under a name of its own first, so that the placeholder's name never shows a
    // partial file; neither step replaces anything.
    const QString partial = folder + u"/."_s + resourceName + u'-'
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".pdf"_s;
    if (!platform::FileSystem::copyItem(resource, partial, &error)) {
        QLM_ERROR(u"Unable to copy from bundle to temp folder. Error: "_s + error.description());
        return {};
    }
    if (!platform::FileSystem::moveItem(partial, target, &error)) {
        // The partial copy is removed whichever way the check below turns out, as its unique name
        // would never be reused. Null is passed for the error so that `error` still holds the
        // failure of the move, which isAlreadyExistsError() examines next.
        platform::FileSystem::removeItem(partial, nullptr);
        // Another run of the program made the copy meanwhile.
        const std::optional<platform::FileFacts> now
            = platform::FileSystem::facts(target, platform::FileSystem::Links::DontFollow, nullptr);
        if (platform::FileSystem::isAlreadyExistsError(error) && now && now->isRegular()) {
            return target;
        }
        QLM_ERROR(u"Unable to copy from bundle to temp folder. Error: "_s + error.description());
        return {};
    }
    return target;
}

void TVKInnerLibraryQuickLookPanelDataSourceHelper::selectionDidChange()
{
    // Must come before the reload, which would otherwise be answered from the old selection. It is
    // also done when no panel exists, so that the next fetch is up to date.
    setShouldRecalculateSelectedItems();
    if (!platform::widgets::PreviewPanel::sharedPreviewPanelExists()) {
        return;
    }
    platform::widgets::PreviewPanel *panel = platform::widgets::PreviewPanel::sharedPreviewPanel();
    // Takes over a panel without a data source only if this library's window controller is the one
    // controlling it. The separate test of currentController() matters because the cast may yield
    // null, and two null pointers would compare equal.
    if (!panel->dataSource() && panel->currentController()
        && panel->currentController()
            == dynamic_cast<platform::widgets::PreviewPanelController *>(
                libraryWindowController())) {
        panel->setDataSource(this);
    }
    // Reloads for whichever data source is set, which need not be this helper.
    if (panel->dataSource()) {
        panel->reloadData();
    }
}
