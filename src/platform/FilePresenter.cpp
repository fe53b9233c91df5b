#include "platform/FilePresenter.h"

#include "platform/Bookmark.h"
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr uint32_t ItemMask = IN_MOVE_SELF | IN_DELETE_SELF | IN_ATTRIB;
constexpr uint32_t FolderMask = IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t AncestorMask = IN_MOVE_SELF | IN_ONLYDIR;
const QString DeletedSuffix = QStringLiteral(" (deleted)");

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

struct FilePresenter::State
{
    // Fixed once presented.
    int inotifyFd = -1;
    int itemWatch = -1;
    Callbacks callbacks;
    // The presented path and the same place as the kernel names it, without the components they
    // share at their end: below a symbolic link they differ only in these prefixes.
    QString presentedPrefix;
    QString realPrefix;

    mutable std::mutex mutex;
    std::condition_variable idle;
    int itemFd = -1; // closed once the item is lost
    bool cancelled = false;
    bool lost = false;
    int delivering = 0;
    QString presentedPath;
    QString realPath;
    std::vector<int> folderWatches;

    // Main thread only.
    QSocketNotifier *notifier = nullptr;

    ~State()
    {
        // Only reached with a notifier when the queued disposal never ran: the application is
        // being torn down and drops its queued work, under the lock that deleteLater() would
        // need. The state cannot be in the notifier's signal here (readEvents() holds it).
        if (notifier) {
            if (QThread::currentThread() == notifier->thread()) {
                delete notifier;
            } else {
                notifier->deleteLater();
            }
        }
        if (itemFd >= 0) {
            ::close(itemFd);
        }
        if (inotifyFd >= 0) {
            ::close(inotifyFd);
        }
    }

    QString descriptorLink() const { return u"/proc/self/fd/" + QString::number(itemFd); }

    // The kernel's path of the item; empty when it cannot be read.
    QString readRealPath() const
    {
        char buffer[PATH_MAX + 32];
        const QByteArray link = QFile::encodeName(descriptorLink());
        const ssize_t size = ::readlink(link.constData(), buffer, sizeof buffer - 1);
        return size > 0 ? QFile::decodeName(QByteArray(buffer, size)) : QString();
    }

    QString toPresented(const QString &real) const
    {
        if (real == realPrefix) {
            return presentedPrefix.isEmpty() ? QStringLiteral("/") : presentedPrefix;
        }
        if (real.startsWith(realPrefix + u'/')) {
            return presentedPrefix + real.mid(realPrefix.size());
        }
        return real;
    }

    // True once the item has no name left: its link count is 0, or, for a file with other hard
    // links, the kernel marks our name deleted and no item of that name is ours.
    bool isDeletedLocked(const QString &real) const
    {
        struct stat st
        {
        };
        if (itemFd < 0 || ::fstat(itemFd, &st) != 0 || st.st_nlink == 0) {
            return true;
        }
        if (!real.endsWith(DeletedSuffix)) {
            return false;
        }
        struct stat named
        {
        };
        const QByteArray name = QFile::encodeName(real);
        return ::stat(name.constData(), &named) != 0 || named.st_dev != st.st_dev
            || named.st_ino != st.st_ino;
    }

    void armFolderWatchesLocked()
    {
        std::vector<int> watches;
        QString folder = parentOf(realPath);
        uint32_t mask = FolderMask;
        for (;;) {
            const int watch
                = ::inotify_add_watch(inotifyFd, QFile::encodeName(folder).constData(), mask);
            if (watch >= 0) {
                watches.push_back(watch);
            }
            if (folder == u"/") {
                break;
            }
            folder = parentOf(folder);
            // The root folder cannot move.
            if (folder == u"/") {
                break;
            }
            mask = AncestorMask;
        }
        for (const int old : folderWatches) {
            if (std::find(watches.begin(), watches.end(), old) == watches.end()) {
                ::inotify_rm_watch(inotifyFd, old);
            }
        }
        folderWatches = std::move(watches);
    }

    void createNotifier(const std::weak_ptr<State> &self)
    {
        {
            std::lock_guard lock(mutex);
            if (cancelled || lost) {
                return;
            }
        }
        notifier = new QSocketNotifier(inotifyFd, QSocketNotifier::Read);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [self] {
            if (const std::shared_ptr<State> state = self.lock()) {
                state->readEvents();
            }
        });
    }

    void disposeNotifier()
    {
        if (notifier) {
            notifier->setEnabled(false);
            // Deleting it from within its own activated() signal is not allowed.
            notifier->deleteLater();
            notifier = nullptr;
        }
    }

    // Main thread: drains the events and reports what they amount to.
    void readEvents()
    {
        bool relevant = false;
        bool unmounted = false;
        alignas(struct inotify_event) char buffer[8192];
        const QString itemName = lastComponent(realPath);
        for (;;) {
            const ssize_t size = ::read(inotifyFd, buffer, sizeof buffer);
            if (size <= 0) {
                break;
            }
            for (ssize_t offset = 0; offset < size;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
                offset += ssize_t(sizeof(struct inotify_event) + event->len);
                const bool named = event->len > 0;
                // The equal branches stand apart for their order.
                // NOLINTNEXTLINE(bugprone-branch-clone)
                if (event->mask & IN_Q_OVERFLOW) {
                    relevant = true;
                } else if (event->wd == itemWatch) {
                    // A watched folder also hears about its children, by name; those are not
                    // about the item.
                    if (event->mask & (IN_UNMOUNT | IN_IGNORED)) {
                        unmounted = true;
                    }
                    relevant = relevant || !named;
                } else if (event->mask & IN_MOVE_SELF) {
                    relevant = true; // a folder above the item moved
                } else if (named && (event->mask & (IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))) {
                    relevant = relevant || QFile::decodeName(QByteArray(event->name)) == itemName;
                }
            }
        }
        if (relevant) {
            update(unmounted);
        }
    }

    void update(bool unmounted)
    {
        std::unique_lock lock(mutex);
        if (cancelled || lost) {
            return;
        }
        const QString real = readRealPath();
        QString movedTo;
        if (unmounted || isDeletedLocked(real)) {
            lost = true;
            ::close(itemFd); // keeps no disk space of a deleted file
            itemFd = -1;
            if (notifier) {
                notifier->setEnabled(false);
            }
        } else if (!real.isEmpty() && real != realPath) {
            realPath = real;
            presentedPath = toPresented(real);
            armFolderWatchesLocked();
            movedTo = presentedPath;
        } else {
            return;
        }
        ++delivering;
        lock.unlock();
        if (movedTo.isNull()) {
            if (callbacks.lost) {
                callbacks.lost();
            }
        } else if (callbacks.moved) {
            callbacks.moved(movedTo);
        }
        lock.lock();
        --delivering;
        idle.notify_all();
    }
};

FilePresenter::FilePresenter(std::shared_ptr<State> state) : d(std::move(state)) { }

std::unique_ptr<FilePresenter> FilePresenter::present(const QString &path, Callbacks callbacks,
                                                      Error *error)
{
    const QString standardized = Bookmark::standardizedPath(path);
    if (!standardized.startsWith(u'/')) {
        setError(error, posixError(EINVAL, u"Not an absolute path: \"" + standardized + u'"'));
        return nullptr;
    }
    auto state = std::make_shared<State>();
    state->callbacks = std::move(callbacks);
    state->itemFd = ::open(QFile::encodeName(standardized).constData(), O_PATH | O_CLOEXEC);
    if (state->itemFd < 0) {
        setError(error, posixError(errno, u"Unable to open \"" + standardized + u'"'));
        return nullptr;
    }
    state->realPath = state->readRealPath();
    if (state->realPath.isEmpty()) {
        setError(error,
                 posixError(errno,
                            QStringLiteral("Unable to read the location of an open "
                                           "item from /proc")));
        return nullptr;
    }
    state->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->inotifyFd < 0) {
        setError(error, posixError(errno, QStringLiteral("Unable to start watching files")));
        return nullptr;
    }
    // Through the descriptor, so that the watch is on the item that was opened even if it moved
    // in between.
    state->itemWatch = ::inotify_add_watch(
        state->inotifyFd, QFile::encodeName(state->descriptorLink()).constData(), ItemMask);
    if (state->itemWatch < 0) {
        setError(error, posixError(errno, u"Unable to watch \"" + standardized + u'"'));
        return nullptr;
    }

    QStringList presented = standardized.split(u'/', Qt::SkipEmptyParts);
    QStringList real = state->realPath.split(u'/', Qt::SkipEmptyParts);
    while (!presented.isEmpty() && !real.isEmpty() && presented.last() == real.last()) {
        presented.removeLast();
        real.removeLast();
    }
    state->presentedPrefix = presented.isEmpty() ? QString() : u'/' + presented.join(u'/');
    state->realPrefix = real.isEmpty() ? QString() : u'/' + real.join(u'/');
    state->presentedPath = standardized;
    {
        std::lock_guard lock(state->mutex);
        state->armFolderWatchesLocked();
    }

    if (Dispatch::isMainThread()) {
        state->createNotifier(state);
    } else {
        Dispatch::mainAsync([weak = std::weak_ptr<State>(state)] {
            if (const std::shared_ptr<State> alive = weak.lock()) {
                alive->createNotifier(alive);
            }
        });
    }
    return std::unique_ptr<FilePresenter>(new FilePresenter(std::move(state)));
}

FilePresenter::~FilePresenter()
{
    std::shared_ptr<State> state = std::move(d);
    const bool onMainThread = Dispatch::isMainThread() || !QCoreApplication::instance();
    {
        std::unique_lock lock(state->mutex);
        state->cancelled = true;
        if (!onMainThread) {
            state->idle.wait(lock, [&] { return state->delivering == 0; });
        }
    }
    if (onMainThread) {
        state->disposeNotifier();
    } else {
        // The notifier belongs to the main thread; the state (and its descriptors) goes with it.
        Dispatch::mainAsync([state] { state->disposeNotifier(); });
    }
}

QString FilePresenter::presentedPath() const
{
    std::lock_guard lock(d->mutex);
    return d->presentedPath;
}

QString FilePresenter::currentPath() const
{
    std::lock_guard lock(d->mutex);
    if (d->lost) {
        return {};
    }
    const QString real = d->readRealPath();
    if (real.isEmpty() || d->isDeletedLocked(real)) {
        return {};
    }
    return d->toPresented(real);
}

bool FilePresenter::isLost() const
{
    std::lock_guard lock(d->mutex);
    return d->lost;
}

} // namespace platform
