#pragma once

#include "platform/widgets/Workspace.h"
#include "storage/TVKInnerLibraryHelper.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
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
// filesNoLongerExisting() instead. When a batch's item rows cannot be deleted after its files went
// to the Trash, those files are put back (the last first) before the batch fails, so that the
// items that stay keep their files; a file that cannot go back is logged and named too.
//
// A batch changes three things that no one transaction holds: the files (the Trash), the item rows
// and the bookmark rows, in that order. Before the first of them it writes what it is about to do
// into the library (kUnfinishedDeletionFileName: the ids and each file it sends to the Trash), and
// removes that note once both databases are committed. A program that ends in between (killed, a
// power cut) leaves the note, and the next opening settles the batch from it
// (settleUnfinishedDeletion): an item whose row is still there keeps it when its file is still
// where it was, and goes when its file went to the Trash; the bookmark rows of every item whose
// row is gone go too. So wherever the program ends, each item of a Delete is then either still
// listed with its file where it was, or gone from the library with its file in the Trash when that
// was asked, and no bookmark row stays without its item.
class TVKInnerLibraryDeleteItemsWeakHelper final : public TVKInnerLibraryHelper
{
public:
    explicit TVKInnerLibraryDeleteItemsWeakHelper(QObject *innerLibraryViewController,
                                                  const QString &appLevelBookmarksUuid = {});
    ~TVKInnerLibraryDeleteItemsWeakHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryDeleteItemsWeakHelper)

    // prepareForItemDeletionMovingToTrash:error: — opens both files for deleting; a failure leaves
    // nothing open. A batch that an earlier run left unfinished is settled first
    // (Settling::BeforeAnotherDeletion).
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

    // Where a deletion finds a batch it left unfinished (see the class comment).
    enum class Settling {
        // The opening, before the items are read: the rows of items whose files went to the
        // Trash are deleted too.
        AtOpening,
        // A deletion that begins while the library's items are in memory: only bookmark rows of
        // items whose rows are gone are deleted; no item row is touched, and an item whose file
        // went to the Trash (one that could not be put back) waits in the note for the opening.
        BeforeAnotherDeletion,
    };
    // Settles the batch that a deletion in the library of `innerLibraryViewController` left
    // unfinished, if any, and removes its note (but for the items that wait); a warning is logged
    // for what it deletes. False (logged, `error` set, the note kept for the next time) when the
    // databases cannot be changed; a note that cannot be read is removed with a warning.
    static bool settleUnfinishedDeletion(QObject *innerLibraryViewController, Settling settling,
                                         platform::Error *error = nullptr);

    // Tests: the item rows' deletion fails while set, as a full or damaged disk would make it.
    static void setItemRowDeletionFailsForTesting(bool fails);
    // The points of a batch between two of its changes.
    enum class Step { NoteWritten, FilesInTrash, ItemRowsDeleted };
    // Tests: asked at each step; true ends the batch there as the end of the program would, with
    // nothing undone and the note left (the batch answers false). Empty: never.
    static void setStopForTesting(std::function<bool(Step)> stop);

private:
    // The files of the batch that the Trash is asked for, by item id (those whose bookmark finds a
    // file); the other items in `notFound`. False (logged, both files closed) when their
    // bookmarks cannot be read or resolved.
    bool resolveFiles(const QList<quint64> &itemIds, QHash<quint64, QString> *files,
                      QSet<quint64> *notFound, platform::Error *error);
    // Sends `files` to the Trash; false (logged, both files closed) when access to one cannot be
    // started. `recycled` receives what went, `notMoved` the files that stay and `gone` those of
    // `notFound` that are nowhere, in the batch's order for those not found.
    bool moveFilesToTrash(const QList<quint64> &itemIds, const QHash<quint64, QString> &files,
                          const QSet<quint64> &notFound,
                          QList<platform::widgets::Workspace::RecycleResult> *recycled,
                          QStringList *notMoved, QStringList *gone);
    // Where the note of the library's deletion is; empty (logged, `error` set) when that is not
    // known.
    QString notePath(platform::Error *error) const;
    // Writes the note of the batch; false (logged, `error` set) when it cannot be written.
    bool writeNote(const QList<quint64> &itemIds, const QHash<quint64, QString> &files,
                   platform::Error *error);
    // Leaves only the entries that wait for the opening in this run's note (or no note).
    void removeNote();
    // Writes the note at `path` with only `waiting`, or removes it when that is empty.
    static bool keepOnlyWaitingEntries(const QString &path, const QVariantList &waiting,
                                       platform::Error *error);
    // settleUnfinishedDeletion, handing over the entries that wait for the opening (they stay in
    // the note).
    static bool settle(QObject *innerLibraryViewController, Settling settling,
                       QVariantList *waiting, platform::Error *error);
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
    // Entries of the note for items still listed whose files went to the Trash (a file that could
    // not be put back), which only the next opening can delete; every note of this run keeps them.
    QVariantList m_waitingEntries;
};
