#include "storage/bookmarks/TVKFileOrFolderTracker.h"

#include "platform/Bookmark.h"
#include "platform/Dispatch.h"
#include "platform/FilePresenter.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "storage/bookmarks/UrlBookmarkData.h"

#include <QCoreApplication>
#include <QThread>

using platform::Bookmark;

TVKFileOrFolderTracker::TVKFileOrFolderTracker()
{
    // Made on a background thread while a library moves to another volume; its identity and
    // notifications belong with the windows on the main thread.
    if (QCoreApplication *application = QCoreApplication::instance();
        application && thread() != application->thread()) {
        moveToThread(application->thread());
    }
}

std::unique_ptr<TVKFileOrFolderTracker> TVKFileOrFolderTracker::initWithUrl(const QString &url,
                                                                            platform::Error *error)
{
    const QByteArray data = UrlBookmarkData::bookmarkDataWithError(url, error);
    if (data.isNull()) {
        QLM_ERROR(u"Unable to create bookmark data for URL: " + url);
        return nullptr;
    }
    std::unique_ptr<TVKFileOrFolderTracker> tracker = initWithBookmarkData(data, nullptr, error);
    if (!tracker) {
        QLM_ERROR(u"Unable to initialize with bookmark data. URL: " + url);
    }
    return tracker;
}

std::unique_ptr<TVKFileOrFolderTracker>
TVKFileOrFolderTracker::initWithBookmarkData(const QByteArray &bookmarkData,
                                             NewDataBlock newDataBlock, platform::Error *error)
{
    std::unique_ptr<TVKFileOrFolderTracker> tracker(new TVKFileOrFolderTracker);
    tracker->m_bookmarkDataWrapper
        = std::make_unique<TVKBookmarkDataWrapper>(bookmarkData, true, std::move(newDataBlock));
    if (!tracker->updateCurrentUrlCheckingAgainstUrl({}, error)) {
        QLM_ERROR(QStringLiteral("Unable to update current URL"));
        return nullptr;
    }
    tracker->addToFilePresenters();
    return tracker;
}

TVKFileOrFolderTracker::~TVKFileOrFolderTracker()
{
    std::unique_ptr<platform::FilePresenter> presenter;
    {
        QMutexLocker locker(&m_lock);
        presenter = std::move(m_presenter);
    }
    // Outside the lock: off the main thread this waits for a presenter callback that may be
    // waiting for the lock.
    presenter.reset();
    QMutexLocker locker(&m_lock);
    if (!m_currentUrl.isNull()) {
        Bookmark::stopAccessingSecurityScopedResource(m_currentUrl);
        m_currentUrl.clear();
    }
}

bool TVKFileOrFolderTracker::updateCurrentUrlCheckingAgainstUrl(const QString &checkUrl,
                                                                platform::Error *error)
{
    QMutexLocker locker(&m_lock);
    platform::setError(error, {});
    if (!m_currentUrl.isNull()) {
        Bookmark::stopAccessingSecurityScopedResource(m_currentUrl);
        m_currentUrl = QString();
    }
    QLM_ASSERT(m_bookmarkDataWrapper, QStringLiteral("bookmark data wrapper expected"));

    // Where file coordination says the item is: our bookmark search is bounded, the presenter
    // follows the item anywhere on its file system. Only the very item the data names is taken.
    QString candidate = checkUrl;
    if (candidate.isEmpty() && m_presenter) {
        candidate = m_presenter->currentPath();
    }
    platform::Error failure;
    const QString resolvedUrl = m_bookmarkDataWrapper->resolveUrlWithError(&failure, candidate);
    if (resolvedUrl.isNull()) {
        QLM_ERROR(QStringLiteral("Unable to resolve URL from bookmark data"));
        platform::setError(error, failure);
        return false;
    }
    if (!checkUrl.isEmpty()) {
        const QString checkPath = Bookmark::standardizedPath(checkUrl);
        const QString resolvedPath = Bookmark::standardizedPath(resolvedUrl);
        if (checkPath != resolvedPath) {
            QLM_ERROR(u"checkUrl is different from resolvedUrl.\ncheckUrl: " + checkPath
                      + u"\nresolvedUrl: " + resolvedPath);
            return false;
        }
    }
    if (!Bookmark::startAccessingSecurityScopedResource(resolvedUrl)) {
        QLM_ERROR(u"Unable to start accessing security scoped resource for resolvedUrl: "
                  + resolvedUrl);
        return false;
    }
    m_currentUrl = resolvedUrl;
    return true;
}

QString TVKFileOrFolderTracker::currentUrlAfterUpdatingWithError(platform::Error *error)
{
    platform::setError(error, {});
    {
        QMutexLocker locker(&m_lock);
        if (m_currentUrl.isNull()) {
            QLM_ERROR(QStringLiteral("URL is already nil"));
            return {};
        }
    }
    if (!updateCurrentUrlCheckingAgainstUrl({}, error)) {
        QLM_ERROR(QStringLiteral("Unable to update current URL."));
        return {};
    }
    // Present the item again at its new place. A presenter that already presents it there is
    // kept: replacing it would change nothing but drop the events it has not handled yet, and
    // this runs each time the library window locates one of its files.
    bool presentedHere = false;
    {
        QMutexLocker locker(&m_lock);
        presentedHere
            = m_presenter && !m_presenter->isLost() && m_presenter->presentedPath() == m_currentUrl;
    }
    if (!presentedHere) {
        removeFromFilePresenters();
        addToFilePresenters();
    }
    QMutexLocker locker(&m_lock);
    return m_currentUrl;
}

void TVKFileOrFolderTracker::manuallyUpdateUrl()
{
    platform::Error error;
    if (!currentUrlAfterUpdatingWithError(&error).isNull()) {
        post(kTVKFileOrFolderTrackerUrlSuccessfullyUpdatedNotification);
        return;
    }
    QLM_ERROR(u"Unable to update URL. Error: " + error.description());
    post(kTVKFileOrFolderTrackerUrlDeletedOrUpdateFailedNotification);
}

QString TVKFileOrFolderTracker::currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil() const
{
    QMutexLocker locker(&m_lock);
    QLM_ASSERT(!m_currentUrl.isNull(), QStringLiteral("current url expected"));
    return m_currentUrl;
}

bool TVKFileOrFolderTracker::currentUrlIsNil() const
{
    QMutexLocker locker(&m_lock);
    return m_currentUrl.isNull();
}

QString TVKFileOrFolderTracker::presentedItemURL() const
{
    QMutexLocker locker(&m_lock);
    return m_currentUrl;
}

void TVKFileOrFolderTracker::addToFilePresenters()
{
    // Present the item where it was resolved; the presenter is replaced as a whole, outside the
    // lock (see the destructor).
    QString url = presentedItemURL();
    if (url.isNull()) {
        return;
    }
    platform::FilePresenter::Callbacks callbacks;
    callbacks.moved = [this](const QString &newPath) { presentedItemDidMoveToURL(newPath); };
    callbacks.lost = [this] { accommodatePresentedItemDeletionWithCompletionHandler(nullptr); };
    platform::Error error;
    std::unique_ptr<platform::FilePresenter> presenter
        = platform::FilePresenter::present(url, std::move(callbacks), &error);
    if (!presenter) {
        // Moves and deletions then show only at the next re-resolution.
        QLM_ERROR(u"Unable to present the item to file coordination. URL: " + url + u". Error: "
                  + error.description());
        return;
    }
    std::unique_ptr<platform::FilePresenter> previous;
    {
        QMutexLocker locker(&m_lock);
        previous = std::move(m_presenter);
        m_presenter = std::move(presenter);
    }
}

void TVKFileOrFolderTracker::removeFromFilePresenters()
{
    std::unique_ptr<platform::FilePresenter> presenter;
    {
        QMutexLocker locker(&m_lock);
        presenter = std::move(m_presenter);
    }
}

bool TVKFileOrFolderTracker::isPresented() const
{
    QMutexLocker locker(&m_lock);
    return m_presenter != nullptr;
}

void TVKFileOrFolderTracker::presentedItemDidMoveToURL(const QString &newUrl)
{
    platform::Error error;
    if (updateCurrentUrlCheckingAgainstUrl(newUrl, &error)) {
        post(kTVKFileOrFolderTrackerUrlSuccessfullyUpdatedNotification);
        return;
    }
    QLM_ERROR(u"Unable to update current URL. Error: " + error.description());
    post(kTVKFileOrFolderTrackerUrlDeletedOrUpdateFailedNotification);
}

void TVKFileOrFolderTracker::accommodatePresentedItemDeletionWithCompletionHandler(
    const std::function<void(const platform::Error *error)> &completionHandler)
{
    {
        QMutexLocker locker(&m_lock);
        if (!m_currentUrl.isNull()) {
            Bookmark::stopAccessingSecurityScopedResource(m_currentUrl);
            m_currentUrl = QString();
        }
    }
    // Outside the lock: an observer may destroy the tracker (its owner replaces a lost one), and
    // the lock with it. Nothing below touches the tracker.
    post(kTVKFileOrFolderTrackerUrlDeletedOrUpdateFailedNotification);
    if (completionHandler) {
        completionHandler(nullptr);
    }
}

void TVKFileOrFolderTracker::post(const QString &name)
{
    platform::NotificationCenter::defaultCenter()->post(name, static_cast<QObject *>(this));
}
