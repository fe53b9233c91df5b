#pragma once

#include "platform/Error.h"
#include "storage/bookmarks/TVKBookmarkDataWrapper.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class FilePresenter;
}

// Posted on the default notification centre with the tracker as object and no user info.
// A re-resolution asked for from outside, or caused by a move, succeeded.
inline const QString kTVKFileOrFolderTrackerUrlSuccessfullyUpdatedNotification
    = QStringLiteral("kTVKFileOrFolderTrackerUrlSuccessfullyUpdatedNotification");
// The item was deleted, or a re-resolution failed: the item is lost for this tracker.
inline const QString kTVKFileOrFolderTrackerUrlDeletedOrUpdateFailedNotification
    = QStringLiteral("kTVKFileOrFolderTrackerUrlDeletedOrUpdateFailedNotification");

// Follows one file or folder (a library package, for the library window) through the file system
// while the program runs, by security-scoped bookmark, and keeps security-scoped access to it
// started for as long as it knows where it is. It presents the item to file coordination
// (platform::FilePresenter), which tells it on the main thread when the item moved or was
// deleted.
//
// States: tracking (currentUrl set, access started exactly once, presented) and lost (no
// currentUrl). Lost is final for currentUrlAfterUpdatingWithError() and manuallyUpdateUrl(); the
// owner recovers by making a new tracker.
//
// Thread-safe: the owner calls it from the main thread and from background work (moving a
// library to another volume). Its recursive lock is held for each state change; both
// notifications are posted outside it, so observers may call back in or destroy the tracker.
// The presenter callbacks run on the main thread.
class TVKFileOrFolderTracker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKFileOrFolderTracker)

public:
    using NewDataBlock = TVKBookmarkDataWrapper::NewDataBlock;

    // initWithUrl:error: makes bookmark data for `url` and continues with initWithBookmarkData
    // without a callback. Null when either step fails.
    static std::unique_ptr<TVKFileOrFolderTracker> initWithUrl(const QString &url,
                                                               platform::Error *error);
    // initWithBookmarkData:newDataBlock:error: a tracker that has resolved the data once, holds
    // access and presents the item; null, with the update's error, when the data does not
    // resolve. `newDataBlock` receives the fresh data made at every resolution.
    static std::unique_ptr<TVKFileOrFolderTracker>
    initWithBookmarkData(const QByteArray &bookmarkData, NewDataBlock newDataBlock,
                         platform::Error *error);

    // Stops access to the current URL. It also stops presenting, so that no presenter callback
    // can reach a destroyed tracker; owners still call removeFromFilePresenters() first, as the
    // tracker's protocol asks.
    ~TVKFileOrFolderTracker() override;

    // Re-resolves now and answers the new current URL; null once the item is lost (logged "URL is
    // already nil", error empty) or when the re-resolution fails (with its error).
    QString currentUrlAfterUpdatingWithError(platform::Error *error);
    // Re-resolves now and posts one of the two notifications.
    void manuallyUpdateUrl();
    // The current URL without re-resolving; a lost item is a broken invariant.
    QString currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil() const;
    bool currentUrlIsNil() const;
    // Stops presenting the item to file coordination.
    void removeFromFilePresenters();
    bool isPresented() const;

    // The update step shared by all of the above: stops access, resolves the bookmark, checks the
    // result against `checkUrl` when one is given, starts access. False when it fails (the error
    // stays empty when only the check failed); the item is lost then.
    bool updateCurrentUrlCheckingAgainstUrl(const QString &checkUrl, platform::Error *error);

    // File-presenter role.
    QString presentedItemURL() const;
    void presentedItemDidMoveToURL(const QString &newUrl);
    void accommodatePresentedItemDeletionWithCompletionHandler(
        const std::function<void(const platform::Error *error)> &completionHandler);

    const TVKBookmarkDataWrapper *bookmarkDataWrapper() const
    {
        return m_bookmarkDataWrapper.get();
    }

private:
    TVKFileOrFolderTracker();
    void addToFilePresenters();
    void post(const QString &name);

    mutable QRecursiveMutex m_lock;
    std::unique_ptr<TVKBookmarkDataWrapper> m_bookmarkDataWrapper;
    QString m_currentUrl;
    std::unique_ptr<platform::FilePresenter> m_presenter;
};
