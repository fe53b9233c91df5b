#include "platform/widgets/Sheet.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/MainMenu.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace platform::widgets::Sheet {

const QString kWindowWillBeginSheetNotification
    = QStringLiteral("NSWindowWillBeginSheetNotification");
const QString kWindowDidEndSheetNotification = QStringLiteral("NSWindowDidEndSheetNotification");

namespace {

void postForWindow(const QString &name, QWidget *host)
{
    NotificationCenter::defaultCenter()->post(name, static_cast<QObject *>(host));
}

struct Attachment
{
    QPointer<QDialog> dialog;
    std::function<void(int returnCode)> completion;
    QList<QMetaObject::Connection> connections;
};

struct Queued
{
    // For finding the entry when the dialog is destroyed; never used as a pointer.
    const QDialog *key = nullptr;
    QPointer<QDialog> dialog;
    std::function<void(int returnCode)> completion;
    QList<QMetaObject::Connection> connections;
};

void disconnectAll(const QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &connection : connections) {
        QObject::disconnect(connection);
    }
}

QHash<const QWidget *, Attachment> &attachments()
{
    static QHash<const QWidget *, Attachment> table;
    return table;
}

QHash<const QWidget *, QList<Queued>> &queues()
{
    static QHash<const QWidget *, QList<Queued>> table;
    return table;
}

// Takes the window's attachment out of the table, so that its completion may begin the next
// sheet, and cuts its connections.
Attachment detach(const QWidget *window)
{
    Attachment attachment = attachments().take(window);
    disconnectAll(attachment.connections);
    return attachment;
}

// Takes the queued entry of `dialog` out of the window's queue (the queue goes when it is left
// empty), and cuts its connections.
std::optional<Queued> takeQueued(const QWidget *host, const QDialog *dialog)
{
    const auto found = queues().find(host);
    if (found == queues().end()) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < found->size(); ++i) {
        if (found->at(i).key == dialog) {
            Queued taken = found->takeAt(i);
            if (found->isEmpty()) {
                queues().erase(found);
            }
            disconnectAll(taken.connections);
            return taken;
        }
    }
    return std::nullopt;
}

// Drops the window's queue: its completions are destroyed unrun.
void dropQueue(const QWidget *host)
{
    const QList<Queued> dropped = queues().take(host);
    for (const Queued &queued : dropped) {
        disconnectAll(queued.connections);
    }
}

void attach(QWidget *host, QDialog *dialog, std::function<void(int returnCode)> completion);

// Begins the first queued sheet that still exists, unless the window shows one again (a
// completion may have begun the next sheet itself).
void beginNextQueued(QWidget *host)
{
    if (!queues().contains(host)) {
        return;
    }
    // A window that was closed meanwhile shows no more sheets.
    if (!host->isVisible()) {
        dropQueue(host);
        return;
    }
    // Looked up anew each time: the observers of a sheet's beginning may queue sheets elsewhere.
    while (!attachments().contains(host)) {
        const auto found = queues().find(host);
        if (found == queues().end()) {
            return;
        }
        if (found->isEmpty()) {
            queues().erase(found);
            return;
        }
        std::optional<Queued> next = takeQueued(host, found->first().key);
        if (next && next->dialog) {
            attach(host, next->dialog, std::move(next->completion));
        }
    }
}

// At a later turn: the work that ended the sheet (closing the window, say) comes first.
void scheduleNextQueued(QWidget *host)
{
    if (!queues().contains(host)) {
        return;
    }
    const QPointer<QWidget> guard(host);
    QTimer::singleShot(0, qApp, [guard] {
        if (guard) {
            beginNextQueued(guard);
        }
    });
}

void complete(QWidget *host, int returnCode)
{
    Attachment attachment = detach(host);
    // Told before the completion, which may begin the next sheet itself.
    postForWindow(kWindowDidEndSheetNotification, host);
    if (attachment.completion) {
        attachment.completion(returnCode);
    }
    scheduleNextQueued(host);
}

const QWidget *hostOf(const QWidget *window)
{
    return window ? window->window() : nullptr;
}

void adopt(QWidget *host, QDialog *dialog)
{
    if (dialog->parentWidget() != host) {
        dialog->setParent(host, dialog->windowFlags() | Qt::Dialog);
    }
}

void attach(QWidget *host, QDialog *dialog, std::function<void(int returnCode)> completion)
{
    adopt(host, dialog);
    Attachment attachment;
    attachment.dialog = dialog;
    attachment.completion = std::move(completion);
    attachment.connections.append(QObject::connect(
        dialog, &QDialog::finished, host, [host](int returnCode) { complete(host, returnCode); }));
    // The completion is dropped, not run, when the window or the dialog goes first: the work
    // it would finish belonged to them. Dropped, it is destroyed at once with what it holds.
    attachment.connections.append(QObject::connect(dialog, &QObject::destroyed, host, [host] {
        detach(host);
        postForWindow(kWindowDidEndSheetNotification, host);
        scheduleNextQueued(host);
    }));
    attachment.connections.append(
        QObject::connect(host, &QObject::destroyed, [host] { detach(host); }));
    attachments().insert(host, attachment);
    postForWindow(kWindowWillBeginSheetNotification, host);
    dialog->addActions(MainMenu::sharedMenu()->itemsReachableFromSheets());
    dialog->open();
}

} // namespace

void begin(QWidget *window, QDialog *dialog, std::function<void(int returnCode)> completion)
{
    QLM_ASSERT(window && dialog, QStringLiteral("A sheet needs a window and a dialog"));
    QWidget *host = window->window();
    if (!hasAttachedSheet(host) && !queues().contains(host)) {
        attach(host, dialog, std::move(completion));
        return;
    }
    adopt(host, dialog);
    dialog->hide();
    if (!queues().contains(host)) {
        QObject::connect(host, &QObject::destroyed, [host] { dropQueue(host); });
    }
    Queued queued{dialog, dialog, std::move(completion), {}};
    // Finished before its turn (its work ended it): it is not shown, its completion runs now.
    queued.connections.append(
        QObject::connect(dialog, &QDialog::finished, host, [host, dialog](int returnCode) {
            if (std::optional<Queued> taken = takeQueued(host, dialog);
                taken && taken->completion) {
                taken->completion(returnCode);
            }
        }));
    // Destroyed before its turn: its completion goes now, not when the turn would come.
    queued.connections.append(QObject::connect(dialog, &QObject::destroyed, host,
                                               [host, dialog] { takeQueued(host, dialog); }));
    queues()[host].append(std::move(queued));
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

int queuedSheetCount(const QWidget *window)
{
    const auto found = queues().constFind(hostOf(window));
    if (found == queues().constEnd()) {
        return 0;
    }
    int count = 0;
    for (const Queued &queued : *found) {
        count += queued.dialog ? 1 : 0;
    }
    return count;
}

} // namespace platform::widgets::Sheet
