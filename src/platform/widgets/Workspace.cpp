#include "platform/widgets/Workspace.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform::widgets::Workspace {

namespace {

std::function<void(const QString &path)> &revealHandler()
{
    static std::function<void(const QString &path)> handler;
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
    if (revealHandler()) {
        revealHandler()(path);
        return true;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
        // Bounded: a file manager that does not answer must not hold the menu up for long.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return true;
        }
    }
    return openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QList<RecycleResult> recycle(const QStringList &paths)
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

void setRevealHandlerForTesting(std::function<void(const QString &path)> handler)
{
    revealHandler() = std::move(handler);
}

} // namespace platform::widgets::Workspace
