#include "platform/widgets/Workspace.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <mutex>

namespace platform::widgets::Workspace {

namespace {

std::function<void(const QString &path)> &revealHandler()
{
    static std::function<void(const QString &path)> handler;
    return handler;
}

std::function<void(const QStringList &paths)> &revealPathsHandler()
{
    static std::function<void(const QStringList &paths)> handler;
    return handler;
}

// recycle() runs on background threads too; the handler is read under the lock and called
// outside it.
std::mutex g_recycleHandlerLock;
RecycleHandler &recycleHandler()
{
    static RecycleHandler handler;
    return handler;
}

// Qt 6.4 answers success when it could establish no Trash folder at all (the user's is a file, or
// cannot be made), with a path relative to the working folder, into whose "files" folder it has
// moved the item (and its record into "info"). The item goes back where it was; false then.
bool putBackItemMovedIntoWorkingFolder(const QString &path, const QString &movedTo)
{
    const QDir working = QDir::current();
    const QString moved = working.absoluteFilePath(movedTo);
    if (!QDir().rename(moved, path)) {
        QLM_ERROR(u"Unable to move back from " + moved + u" to " + path);
        return false;
    }
    const QString name = QFileInfo(moved).fileName();
    QFile::remove(working.absoluteFilePath(u"info/" + name + u".trashinfo"));
    // Made for this item only when empty now.
    working.rmdir(QStringLiteral("files"));
    working.rmdir(QStringLiteral("info"));
    return true;
}

} // namespace

bool openUrl(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty()) {
        QLM_ERROR(u"Unable to open an invalid URL: " + url.toString());
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        QLM_ERROR(u"The desktop could not open URL: " + url.toString(QUrl::FullyEncoded));
        return false;
    }
    return true;
}

bool activateFileViewerSelectingPath(const QString &path)
{
    return activateFileViewerSelectingPaths({path});
}

bool activateFileViewerSelectingPaths(const QStringList &paths)
{
    if (paths.isEmpty()) {
        return true;
    }
    if (revealPathsHandler()) {
        revealPathsHandler()(paths);
        return true;
    }
    if (revealHandler()) {
        for (const QString &path : paths) {
            revealHandler()(path);
        }
        return true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QStringList uris;
        uris.reserve(paths.size());
        for (const QString &path : paths) {
            uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << uris << QString();
        // Bounded: a file manager that does not answer must not hold the menu up for long.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return true;
        }
    }
    // Each folder once, in the order of the paths.
    bool opened = true;
    QSet<QString> folders;
    for (const QString &path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder)) {
            folders.insert(folder);
            opened = openUrl(QUrl::fromLocalFile(folder)) && opened;
        }
    }
    return opened;
}

QList<RecycleResult> recycle(const QStringList &paths)
{
    RecycleHandler handler;
    {
        const std::lock_guard<std::mutex> lock(g_recycleHandlerLock);
        handler = recycleHandler();
    }
    if (!handler) {
        return recycleWithTheDesktop(paths);
    }
    // One result per path, in order, whatever the handler answered: an unanswered path was not
    // moved.
    const QList<RecycleResult> answered = handler(paths);
    QList<RecycleResult> results;
    results.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        RecycleResult result;
        if (i < answered.size() && answered.at(i).path == paths.at(i)) {
            result = answered.at(i);
        } else {
            result.path = paths.at(i);
            result.error = QStringLiteral("No answer for this file");
            QLM_ERROR(u"Unable to move to the Trash: " + result.path + u"\nError: " + result.error);
        }
        results.append(result);
    }
    return results;
}

QList<RecycleResult> recycleWithTheDesktop(const QStringList &paths)
{
    QList<RecycleResult> results;
    results.reserve(paths.size());
    for (const QString &path : paths) {
        RecycleResult result;
        result.path = path;
        QFileInfo info(path);
        if (path.isEmpty() || (!info.exists() && !info.isSymLink())) {
            result.error = QStringLiteral("No such file or folder");
        } else {
            QString inTrash;
            if (QFile::moveToTrash(path, &inTrash) && QFileInfo(inTrash).isAbsolute()) {
                result.recycled = true;
                result.pathInTrash = inTrash;
            } else if (!inTrash.isEmpty() && QFileInfo(inTrash).isRelative()) {
                result.error = QStringLiteral("There is no Trash folder to move it to");
                if (!putBackItemMovedIntoWorkingFolder(path, inTrash)) {
                    result.error += u"; it is now at " + QDir::current().absoluteFilePath(inTrash);
                }
            } else {
                result.error = QStringLiteral("The file could not be moved to the Trash");
            }
        }
        if (!result.recycled) {
            QLM_ERROR(u"Unable to move to the Trash: " + path + u"\nError: " + result.error);
        }
        results.append(result);
    }
    return results;
}

bool putBackFromTrash(const RecycleResult &result, QString *error)
{
    QString reason;
    if (!result.recycled || result.pathInTrash.isEmpty() || result.path.isEmpty()) {
        reason = QStringLiteral("The file was not moved to the Trash");
    } else {
        platform::Error moveError;
        if (FileSystem::moveItem(result.pathInTrash, result.path, &moveError)) {
            // <trash>/files/<name> has its record at <trash>/info/<name>.trashinfo.
            const QFileInfo inTrash(result.pathInTrash);
            const QString info
                = inTrash.dir().absoluteFilePath(u"../info/" + inTrash.fileName() + u".trashinfo");
            if (QFileInfo::exists(info) && !QFile::remove(info)) {
                QLM_ERROR(u"Unable to remove the Trash record " + QDir::cleanPath(info));
            }
            return true;
        }
        reason = moveError.description();
    }
    QLM_ERROR(u"Unable to put back from the Trash: " + result.pathInTrash + u" to " + result.path
              + u"\nError: " + reason);
    if (error) {
        *error = reason;
    }
    return false;
}

void setRevealHandlerForTesting(std::function<void(const QString &path)> handler)
{
    revealHandler() = std::move(handler);
}

void setRevealPathsHandlerForTesting(std::function<void(const QStringList &paths)> handler)
{
    revealPathsHandler() = std::move(handler);
}

void setRecycleHandlerForTesting(RecycleHandler handler)
{
    const std::lock_guard<std::mutex> lock(g_recycleHandlerLock);
    recycleHandler() = std::move(handler);
}

} // namespace platform::widgets::Workspace
