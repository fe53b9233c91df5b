#pragma once

#include "platform/Alert.h"
#include "platform/widgets/Workspace.h"
#include "storage/TVKInnerLibraryHelper.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <span>

class QWidget;
class TVKItem;

namespace platform {
struct Error;
}

// Reaches the user's files behind a set of items. Its core is one loop: read the items' bookmark
// data of this installation from bookmarks.sqlite3 (one opening for all), resolve all of it in
// parallel (renewing stale data, and making a bookmark anew from the item's last known path when
// the stored one no longer resolves), start security-scoped access to each file found, hand the
// files to one block, stop the access, and store the renewed or new bookmark data in one
// transaction. Refreshing the items' file-system attributes, opening the files and revealing them
// are built on it.
//
// A one-operation helper, made for one call on the thread that calls it (the main thread, or the
// batch runner's background thread, where it only reads items: the refresh hands its item
// changes back for the main thread). Every call is synchronous.
class TVKInnerLibraryMiscItemWeakHelper final : public TVKInnerLibraryHelper
{
public:
    using Items = std::span<TVKItem *const>;
    // The resolved files, all at once (in no defined order).
    using AllUrlsBlock = std::function<void(const QStringList &urls)>;
    // One item with its resolved file, or a null QString when its file was not found.
    using EachUrlBlock
        = std::function<bool(const QString &url, TVKItem *item, platform::Error *error)>;

    // initWithInnerLibraryViewController: — `appLevelBookmarksUuid` null: this installation's.
    explicit TVKInnerLibraryMiscItemWeakHelper(QObject *innerLibraryViewController,
                                               const QString &appLevelBookmarksUuid = {});
    ~TVKInnerLibraryMiscItemWeakHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryMiscItemWeakHelper)

    // loopThroughItems:blockToCallForAllUrlsAtOnce:blockToCallForEachUrlSeparately:error: —
    // exactly one of the blocks must be given ("only one block expected"). No items: true at once,
    // no block called, no file opened.
    bool loopThroughItems(Items items, const AllUrlsBlock &blockToCallForAllUrlsAtOnce,
                          const EachUrlBlock &blockToCallForEachUrlSeparately,
                          platform::Error *error);

    // Reads each found file's attributes and records the item as existing; an item whose file is
    // not found is recorded as missing. The changes go into `apply` (called by the caller on the
    // main thread, also after a failure: they hold the items handled before it); a null `apply`
    // makes them at once. The item setters mark an item modified only when a value changes.
    bool refreshFileSystemAttributesOfItems(Items items, std::function<void()> *apply,
                                            platform::Error *error);
    // Opens each found file in the application the desktop chose for it (never a shell); items
    // whose file is not found are skipped. The files that nothing opened are named afterwards in
    // one sheet on the library window (filesNotReachedAlert). Main thread.
    bool openItems(Items items, platform::Error *error);
    // Shows all found files in one file manager window, or, without a file manager, opens their
    // folders; the files that nothing showed are named afterwards in one sheet on the library
    // window. Main thread.
    bool showItemsInFinder(Items items, platform::Error *error);

    // The sheet's alert names at most this many files, then how many more.
    static constexpr qsizetype kNamedFilesLimit = 20;
    enum class Reach { Open, Show };
    // The sheet naming the files (at least one) that nothing could open or show, each with why.
    static platform::Alert
    filesNotReachedAlert(const QList<platform::widgets::Workspace::OpenResult> &files, Reach reach);
    // Begins the sheet of filesNotReachedAlert on `window` (the library window: its list's files,
    // or the library folder itself), unless there are no files or no window.
    static void tellFilesNotReached(QWidget *window,
                                    const QList<platform::widgets::Workspace::OpenResult> &files,
                                    Reach reach);

    // Item id -> this installation's bookmark data, for the items that have one; nothing on
    // failure.
    std::optional<QHash<quint64, QByteArray>> bookmarkDatasForItems(Items items,
                                                                    platform::Error *error);

    // The path recovery's place to look for the file of an item recorded as `fileName` in the
    // folder `filePath`: the two joined and standardized; when that lies in a home folder (more
    // than 3 components, the second one the second one of `realHome`) and `realHome` has exactly
    // 3 components, the first three are replaced by those of `realHome`, so that a file recorded
    // under another account's home folder is looked for at the same place in this user's. Null
    // when either part is empty.
    static QString recoveryPath(const QString &filePath, const QString &fileName,
                                const QString &realHome);

    // `given`, or this installation's bookmarks UUID when it is null.
    static QString appLevelBookmarksUuidOr(const QString &given);

    // Tests: the real home folder that the recovery uses (null: the user's).
    static void setRealHomeDirectoryForTesting(const QString &realHome);

private:
    // Begins the sheet of filesNotReachedAlert on the window of `controller`, unless there are no
    // files or the controller has gone meanwhile.
    static void tellFilesNotReached(const QPointer<QObject> &controller,
                                    const QList<platform::widgets::Workspace::OpenResult> &files,
                                    Reach reach);

    QString m_appLevelBookmarksUuid;
};
