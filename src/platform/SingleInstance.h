#pragma once

#include "platform/Error.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace platform {

// One running instance per user and bundle identifier. The first process listens on a local
// socket "<runtime folder>/<bundle identifier>.socket" (owner-only); a later one connects, is
// told the first one's process id, and may hand it file paths to open. Both ends check with
// SO_PEERCRED that the peer runs as the same user; other peers are refused and logged.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role { Primary, Secondary, Failed };

    // `runtimeFolder` empty: $XDG_RUNTIME_DIR, else a private folder in the temporary folder.
    explicit SingleInstance(const QString &bundleIdentifier, const QString &runtimeFolder = {},
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Connects to an instance that runs already, or becomes the primary one. Failed only when
    // neither works (the folder cannot be used); the program then runs on without the rule.
    Role claim(Error *error = nullptr);
    Role role() const { return m_role; }

    // Secondary: the primary's process id.
    qint64 primaryProcessIdentifier() const { return m_primaryPid; }
    // Secondary: hands the absolute paths to the primary and waits for its receipt.
    bool sendOpenFiles(const QStringList &absolutePaths, Error *error = nullptr);

    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // Primary: a later launch asked to open these paths.
    void openFilesRequested(const QStringList &paths);

private:
    void acceptConnections();
    void readRequest(QLocalSocket *socket);

    QString m_socketPath;
    QString m_lockPath;
    Role m_role = Role::Failed;
    qint64 m_primaryPid = 0;
    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLocalSocket> m_client;
};

// The uid of the process at the other end of a connected local socket, or -1.
qint64 peerUserId(qintptr socketDescriptor);

} // namespace platform
