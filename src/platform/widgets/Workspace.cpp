#include "platform/widgets/Workspace.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>

namespace platform::widgets::Workspace {

namespace {

std::function<void(const QString &path)> &revealHandler()
{
    static std::function<void(const QString &path)> handler;
    return handler;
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
            if (QFile::moveToTrash(path, &inTrash)) {
                result.recycled = true;
                result.pathInTrash = inTrash;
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
