#pragma once

#include "platform/widgets/Workspace.h"
#include "storage/TVKInnerLibraryHelper.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TVKInnerLibrarySQLiteBookmarksFileWeakHelper;
class TVKInnerLibrarySQLiteItemsFileWeakHelper;

namespace platform {
struct Error;
}

// Removes items from a library's files, batch by batch: optionally their files go to the Trash
// first (all files of a batch in one request), then the item rows leave items.sqlite3 and the
// bookmark rows of every installation leave bookmarks.sqlite3. Made for one deletion run on its
// background thread: prepared once, called once per batch, finalized. It changes nothing in
// memory; the deletion action reloads the items afterwards.
//
// The Trash answers for each file. A file that did not go is left where it was, the rows go all
// the same, and the file is named in filesNotMovedToTrash(); so is, by its last known path, the
// file of an item that has no bookmark of this installation or whose bookmark no longer finds
// it, which the Trash is never asked for, when a file is still there; when none is, it is named in
// filesNoLongerExisting() instead. When a batch's item rows cannot be
// deleted after its files went to the Trash, those files are put back (the last first) before the
// batch fails, so that the items that stay keep their files; a file that cannot go back is
// logged and named too.
class TVKInnerLibraryDeleteItemsWeakHelper final : public TVKInnerLibraryHelper
{
public:
    explicit TVKInnerLibraryDeleteItemsWeakHelper(QObject *innerLibraryViewController,
                                                  const QString &appLevelBookmarksUuid = {});
    ~TVKInnerLibraryDeleteItemsWeakHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryDeleteItemsWeakHelper)

    // prepareForItemDeletionMovingToTrash:error: — opens both files for deleting; a failure leaves
    // nothing open.
    bool prepareForItemDeletionMovingToTrash(bool moveToTrash, platform::Error *error);
    // deleteItemsWithIds:error: — one batch. A failure before the rows were touched closes both
    // files; the caller still finalizes.
    bool deleteItemsWithIds(const QList<quint64> &itemIds, platform::Error *error);
    bool finalizeItemDeletion();

    // The files that stayed out of the Trash while their items were deleted, over all batches so
    // far.
    const QStringList &filesNotMovedToTrash() const { return m_filesNotMovedToTrash; }
    // The files of deleted items that were found neither by their bookmarks nor at their last
    // known places, over all batches so far.
    const QStringList &filesNoLongerExisting() const { return m_filesNoLongerExisting; }
    // The files of items that stayed (their rows could not be deleted) which could not be put
    // back from the Trash.
    const QStringList &filesLeftInTrash() const { return m_filesLeftInTrash; }

    // Tests: the item rows' deletion fails while set, as a full or damaged disk would make it.
    static void setItemRowDeletionFailsForTesting(bool fails);

private:
    // Sends the batch's files to the Trash; false (logged, both files closed) when their
    // bookmarks cannot be read or resolved. `recycled` receives what went, `notMoved` the files
    // that stay and `gone` those that are nowhere, in the batch's order for those not found.
    bool moveFilesToTrash(const QList<quint64> &itemIds,
                          QList<platform::widgets::Workspace::RecycleResult> *recycled,
                          QStringList *notMoved, QStringList *gone, platform::Error *error);
    void closeBothDeletionFiles();
    // The item's file by its last known path, for the report (its name when it has no file name).
    QString lastKnownFileOfItem(quint64 itemId, bool *exists) const;

    bool m_moveToTrash = false;
    QString m_appLevelBookmarksUuid;
    std::unique_ptr<TVKInnerLibrarySQLiteItemsFileWeakHelper> m_itemsFileWeakHelper;
    std::unique_ptr<TVKInnerLibrarySQLiteBookmarksFileWeakHelper> m_bookmarksFileWeakHelper;
    QStringList m_filesNotMovedToTrash;
    QStringList m_filesNoLongerExisting;
    QStringList m_filesLeftInTrash;
};
