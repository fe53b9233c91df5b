#pragma once

#include "platform/Error.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {

// File coordination, Linux style: tells its owner, on the main thread, that the presented file or
// folder moved (renamed, moved to another folder of its file system, moved into the Trash, or
// one of its enclosing folders was) and where to, or that it was lost (deleted, replaced by
// another item, or its file system went away).
//
// It keeps an O_PATH descriptor on the item, so it follows the item itself rather than its
// path: the new location after a move is read back from /proc/self/fd/N. Events come from
// inotify, read through a QSocketNotifier on the main thread:
// - a watch on the item (IN_MOVE_SELF; IN_ATTRIB, which a file receives when its link count
//   drops; IN_DELETE_SELF and IN_UNMOUNT);
// - a watch on its folder (IN_DELETE, IN_MOVED_FROM and IN_MOVED_TO of the item's name) and
//   IN_MOVE_SELF watches on the folders above, all re-armed after every move.
// The held descriptor keeps the inode alive, so deleting the item sends no IN_DELETE_SELF (and a
// folder no IN_ATTRIB either); deletion is the item's link count dropping to 0, checked with
// fstat on the descriptor after any of these events.
//
// A move across file systems is a copy and a deletion: the presenter reports the item lost.
// While a presenter lives, the file system holding its item cannot be unmounted (the descriptor
// keeps it busy).
//
// Paths are standardized paths. When the presented path runs through a symbolic link, the paths
// reported after a move keep the presented form where the move stayed below the link.
class FilePresenter
{
public:
    struct Callbacks
    {
        // The item is now at `newPath`.
        std::function<void(const QString &newPath)> moved;
        // Reported once; nothing is reported after it.
        std::function<void()> lost;
    };

    // Starts presenting the item at `path`; callable from any thread. The callbacks run on the
    // main thread, never before this returns, and never after the presenter is destroyed (see
    // the destructor). Null, with the error, when the item cannot be opened or watched.
    static std::unique_ptr<FilePresenter> present(const QString &path, Callbacks callbacks,
                                                  Error *error = nullptr);

    // Stops presenting; callable from any thread, and from the presenter's own callbacks. Off the
    // main thread it waits for a callback that is running on the main thread to return, so it
    // must not be called there while holding a lock that the callbacks take.
    ~FilePresenter();
    FilePresenter(const FilePresenter &) = delete;
    FilePresenter &operator=(const FilePresenter &) = delete;

    // Where the item was when it was presented or last reported moved.
    QString presentedPath() const;
    // Where the item is now, read from its descriptor; null once it is deleted. Moves that the
    // main thread has not handled yet already show here.
    QString currentPath() const;
    // True once the loss was reported.
    bool isLost() const;

private:
    struct State;
    explicit FilePresenter(std::shared_ptr<State> state);
    std::shared_ptr<State> d;
};

} // namespace platform
