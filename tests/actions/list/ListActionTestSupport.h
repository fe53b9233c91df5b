/*
 * Lets the actions run in a test without sheets or stored preferences and keeps a record of what
 * they asked for. A test fills the context's selection, gets the actions from makeActions() and
 * calls one; its batches and completions run before the call into the context returns, so the
 * counters, the recorded runs and the files can be checked straight afterwards. The actions own
 * the fake library, while the fixture keeps a plain pointer to it for setting refusals and reading
 * folders.
 */
#pragma once

// A fake list-action context and library for the actions on the selected items' files, over a
// temporary folder that holds a library folder and the user's files.

#include "ImportTestSupport.h"
#include "actions/list/TVKListActionContext.h"
#include "actions/list/TVKListSyncAndRelocationActions.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/UndoManager.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace listactiontest {

inline QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Runs every slice at once on the main thread, each followed by its changes, as a run below the
// sheet threshold does; records what it was asked.
class FakeContext final : public TVKListActionContext
{
public:
    std::vector<std::shared_ptr<TVKItem>> selectedListItems() const override { return selected; }
    void refreshViewsAfterItemChanges() override { ++viewRefreshes; }
    // Refreshes nothing itself. It counts the request, gives the test a moment to change something
    // through beforeRefreshCompletion, and then completes within the same call.
    void refreshFileSystemAttributesOfSelectedItemsWithCompletion(
        std::function<void()> completion) override
    {
        ++attributeRefreshes;
        if (beforeRefreshCompletion) {
            beforeRefreshCompletion();
        }
        if (completion) {
            completion();
        }
    }
    // Cuts the items into slices: 5 items with a batch size of 2 give slices of 2, 2 and 1,
    // starting at 0, 2 and 4. The batch size must be above 0, or the start would never move on.
    // With no items the run is still recorded and completed, but the operation is not called.
    void runBatchesOverItems(std::vector<std::shared_ptr<TVKItem>> items,
                             TVKBatchOperation operation, std::size_t batchSize,
                             std::size_t sheetThreshold, const QString &title,
                             std::function<void()> completion) override
    {
        runs.push_back({items.size(), batchSize, sheetThreshold, title});
        // The span views the parameter, which is a copy, so a change to `selected` made by an
        // operation does not disturb the slices still to come.
        const std::span<const std::shared_ptr<TVKItem>> all(items);
        for (std::size_t start = 0; start < all.size(); start += batchSize) {
            std::function<void()> apply;
            platform::Error error;
            const bool succeeded = operation(
                all.subspan(start, std::min(batchSize, all.size() - start)), &apply, &error);
            // Applied before the result is looked at, so a slice that fails part of the way still
            // hands over the changes it did make.
            if (apply) {
                apply();
            }
            if (!succeeded) {
                // A failure drops the remaining slices, but the completion below still runs.
                ++failedRuns;
                break;
            }
        }
        if (completion) {
            completion();
        }
    }
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController() const override
    {
        return nullptr;
    }

    // The arguments of one call. The threshold is only noted here; no sheet is shown whatever its
    // value.
    struct Run
    {
        std::size_t count;
        std::size_t batchSize;
        std::size_t sheetThreshold;
        QString title;
    };
    std::vector<std::shared_ptr<TVKItem>> selected;
    std::function<void()> beforeRefreshCompletion;
    std::vector<Run> runs;
    int viewRefreshes = 0;
    int attributeRefreshes = 0;
    int failedRuns = 0;
};

// The library: a shown window, storage's test controller, and the panels' start folders in
// memory.
class FakeLibrary final : public TVKListSyncAndRelocationActions::Library
{
public:
    // The three pointers are borrowed. `items` may be null, and then names are counted but not
    // set.
    FakeLibrary(QWidget *window, QObject *controller, TVKInnerLibraryItemsHelper *items)
        : m_window(window), m_controller(controller), m_items(items)
    {
    }
    QWidget *window() const override { return m_window; }
    QObject *innerLibraryController() const override { return m_controller; }
    void setNamesUndoably(const QVariantList &names, const QList<quint64> &itemIds) override
    {
        ++nameSetterCalls;
        if (m_items) {
            m_items->recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValues(
                names, itemIds, QStringLiteral("name"));
        }
    }
    // On a refusal `path` is left untouched. A panel without a stored folder succeeds with an
    // empty path, so the caller has to handle that as well.
    bool openPanelDirectoryPath(TVKListSyncAndRelocationActions::Panel panel, QString *path,
                                platform::Error *error) const override
    {
        if (refusedSettings) {
            platform::setError(error, *refusedSettings);
            return false;
        }
        *path = folders.value(int(panel));
        return true;
    }
    // A refusal returns before the insert, so the folder stored earlier stays.
    bool setOpenPanelDirectoryPath(TVKListSyncAndRelocationActions::Panel panel,
                                   const QString &path, platform::Error *error) const override
    {
        if (refusedSettings) {
            platform::setError(error, *refusedSettings);
            return false;
        }
        folders.insert(int(panel), path);
        return true;
    }

    // Keyed by the panel's number, and mutable because the setter is const in the interface.
    mutable QHash<int, QString> folders;
    // The error with which the preferences refuse the panels' folders, read and written.
    std::optional<platform::Error> refusedSettings;
    int nameSetterCalls = 0;

private:
    QWidget *m_window;
    QObject *m_controller;
    TVKInnerLibraryItemsHelper *m_items;
};

// A temporary folder with "Library.tqlib", the user's files beside it and a shown window.
class ListActionFixture : public importtest::ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        // Points the controller at the fixture's undo manager, so a test can look at and undo what
        // an action registered.
        m_controller->undoManagerForTesting = &m_undo;
        m_window.resize(500, 300);
        m_window.show();
    }

    // An item for the file at `relative` (made when `content` is given), named `name`, found.
    std::shared_ptr<TVKItem> itemForFile(quint64 itemId, const QString &name,
                                         const QString &relative,
                                         const std::optional<QByteArray> &content = "content")
    {
        // Without content the path is only composed and no file is written, which is how a test
        // gets an item whose file is missing.
        const QString file = content ? makeFile(relative, *content) : path(relative);
        std::optional<TVKFileSystemAttributes> attributes
            = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(file, nullptr);
        // When no attributes can be read they are put together from the path, so the item still
        // knows where its file should be: "docs/a.txt" gives the extension "txt", the name "a.txt"
        // and the folder that ends in "docs".
        if (!attributes) {
            attributes = TVKFileSystemAttributes({}, {}, platform::FileSystem::pathExtension(file),
                                                 platform::FileSystem::lastPathComponent(file),
                                                 QFileInfo(file).path(), std::nullopt);
        }
        return std::make_shared<TVKItem>(itemId, name, QDateTime::currentDateTimeUtc(), true,
                                         attributes, QVariantMap());
    }

    // The rows of bookmarks.sqlite3: item id, for this installation.
    QStringList bookmarkedItemIds()
    {
        libraryfolder::RawDatabase database(libraryFolder() + QStringLiteral("/bookmarks.sqlite3"));
        return database.rows(QStringLiteral("select itemId from Bookmark order by itemId"));
    }

    // The address is taken before the library is moved into the actions. m_library is therefore
    // valid only while the returned actions live, and a second call points it at the newer
    // library.
    std::unique_ptr<TVKListSyncAndRelocationActions> makeActions(TVKInnerLibraryItemsHelper *items
                                                                 = nullptr)
    {
        auto library = std::make_unique<FakeLibrary>(&m_window, controller(), items);
        m_library = library.get();
        return std::make_unique<TVKListSyncAndRelocationActions>(m_context, std::move(library));
    }

    platform::UndoManager m_undo;
    QWidget m_window;
    FakeContext m_context;
    FakeLibrary *m_library = nullptr;
};

} // namespace listactiontest
