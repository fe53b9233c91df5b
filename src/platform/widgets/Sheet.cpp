#include "platform/widgets/Sheet.h"

#include "platform/Log.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace platform::widgets::Sheet {

namespace {

struct Attachment
{
    QPointer<QDialog> dialog;
    std::function<void(int returnCode)> completion;
    QList<QMetaObject::Connection> connections;
};

QHash<const QWidget *, Attachment> &attachments()
{
    static QHash<const QWidget *, Attachment> table;
    return table;
}

// Takes the window's attachment out of the table, so that its completion may begin the next
// sheet, and cuts its connections.
Attachment detach(const QWidget *window)
{
    Attachment attachment = attachments().take(window);
    for (const QMetaObject::Connection &connection : std::as_const(attachment.connections)) {
        QObject::disconnect(connection);
    }
    return attachment;
}

void complete(const QWidget *window, int returnCode)
{
    Attachment attachment = detach(window);
    if (attachment.completion) {
        attachment.completion(returnCode);
    }
}

const QWidget *hostOf(const QWidget *window)
{
    return window ? window->window() : nullptr;
}

} // namespace

void begin(QWidget *window, QDialog *dialog, std::function<void(int returnCode)> completion)
{
    QLM_ASSERT(window && dialog, QStringLiteral("A sheet needs a window and a dialog"));
    QWidget *host = window->window();
    QLM_ASSERT(!hasAttachedSheet(host),
               u"The window \"" + host->windowTitle() + u"\" shows a sheet already");
    if (dialog->parentWidget() != host) {
        dialog->setParent(host, dialog->windowFlags() | Qt::Dialog);
    }
    Attachment attachment;
    attachment.dialog = dialog;
    attachment.completion = std::move(completion);
    attachment.connections.append(QObject::connect(
        dialog, &QDialog::finished, host, [host](int returnCode) { complete(host, returnCode); }));
    // The completion is dropped, not run, when the window or the dialog goes first: the work
    // it would finish belonged to them.
    attachment.connections.append(
        QObject::connect(dialog, &QObject::destroyed, [host] { detach(host); }));
    attachment.connections.append(
        QObject::connect(host, &QObject::destroyed, [host] { detach(host); }));
    attachments().insert(host, std::move(attachment));
    dialog->open();
}

void end(QWidget *window, int returnCode)
{
    const auto found = attachments().constFind(hostOf(window));
    if (found == attachments().constEnd() || !found->dialog) {
        return;
    }
    // Finishing the dialog runs the completion through its finished signal.
    found->dialog->done(returnCode);
}

bool hasAttachedSheet(const QWidget *window)
{
    return attachedSheet(window) != nullptr;
}

QDialog *attachedSheet(const QWidget *window)
{
    const auto found = attachments().constFind(hostOf(window));
    return found == attachments().constEnd() ? nullptr : found->dialog.data();
}

} // namespace platform::widgets::Sheet
