#pragma once

// The POSIX layer under FileSystem, shared by its files: paths as bytes, errors naming the paths,
// the facts and names of entries relative to open folders, and removing and renaming. Not for use
// outside src/platform/FileSystem*.cpp.

#include "platform/Error.h"
#include "platform/FileSystem.h"

#include <QByteArray>
#include <QString>

#include <unistd.h>
#include <vector>

namespace platform::FileSystemPosix {

FileSystem::TestHooks &hooks();

QString decode(const QByteArray &bytes);
QByteArray encode(const QString &path);
QByteArray joined(const QByteArray &folder, const QByteArray &name);
QString quoted(const QByteArray &path);
Error errorFor(int code, const QString &what, const QByteArray &path);
Error errorFor(int code, const QString &what, const QByteArray &from, const QByteArray &to);

QByteArray parentOf(const QByteArray &path);
QByteArray nameOf(const QByteArray &path);
QByteArray withoutTrailingSlashes(QByteArray path);

// The facts of `name` in the open folder `dirFd`; answers 0 or the errno value.
int factsAt(int dirFd, const char *name, bool followLinks, FileFacts *facts);
int openDirectoryAt(int parentFd, const QByteArray &name, const QByteArray &path, bool followLinks);
// The names in the open folder `fd` (without "." and ".."), sorted; answers 0 or errno.
int readNames(int fd, bool skipHidden, std::vector<QByteArray> *names);
// The text of the symbolic link `name` in `dir` into `text`; 0, or the errno value.
int readLinkAt(int dir, const QByteArray &name, qint64 sizeHint, QByteArray *text);

struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int value) : fd(value) { }
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
};

bool removeAt(int parentFd, const QByteArray &name, const QByteArray &path, Error *error);

// Renames the item at `path` to a short hidden name in its own folder (`*aside`) and removes it
// there. `prefix` starts the hidden name. With `honoursCrossingHook` the rename fails as between
// file systems while the test hooks ask for that.
enum class RemovalAside { Removed, NotSetAside, LeftOver };
RemovalAside removeSettingAsideFirst(const QByteArray &path, const QByteArray &prefix,
                                     bool honoursCrossingHook, QByteArray *aside, Error *error);

// Renames within one file system without replacing what is at `to`: RENAME_NOREPLACE, or a claim
// of the new name where the file system refuses the flag. An item on another file system fails
// with EXDEV.
bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to, Error *error);

} // namespace platform::FileSystemPosix
