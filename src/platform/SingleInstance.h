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
//
// Claims are serialized through an flock()ed "<bundle identifier>.lock" beside the socket, so
// that two launches at the same moment cannot both become the primary, and a socket left by a
// crashed primary (connection refused) is replaced.
//
// The protocol: each message is a big-endian quint32 length followed by that many bytes of
// QDataStream (Qt 6.4): quint32 magic "TMSL", quint16 version (1), quint8 kind, then the body:
//   1 hello        (none)                          answered by 2
//   2 hello reply  qint64 the primary's pid
//   3 open         quint32 count, count QStrings   absolute paths; answered by 4
//   4 open reply   quint32 the number of paths received
// A message larger than MaximumMessageSize, with more than MaximumPathCount paths, a path that
// is not absolute, trailing bytes or any other fault is dropped with the connection and logged.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role { Primary, Secondary, Failed };

    static constexpr qint64 MaximumMessageSize = qint64(1024) * 1024;
    // A primary under load (a long load, a modal alert) answers within a few seconds.
    static constexpr int DefaultReplyTimeoutMs = 5000;
    static constexpr int MaximumPathCount = 4096;
    // PATH_MAX: no path the file system can open is longer.
    static constexpr int MaximumPathLength = 4096;

    // `runtimeFolder` empty: $XDG_RUNTIME_DIR, else a private folder in the temporary folder.
    explicit SingleInstance(const QString &bundleIdentifier, const QString &runtimeFolder = {},
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Connects to an instance that runs already, or becomes the primary one. A peer of this
    // user that keeps the connection but does not answer the greeting in time (its main thread
    // is busy or stuck) runs all the same: Secondary, not answering, with the process id that the
    // kernel gives for the peer (SO_PEERCRED). Failed only when neither works (the folder or the
    // socket cannot be used, the peer is another user or answers with something else than a
    // greeting, it closes on every attempt); the program then runs on without the rule.
    Role claim(Error *error = nullptr);
    Role role() const { return m_role; }

    // Secondary: the primary's process id, as its greeting tells it, or as the kernel gives it
    // for the peer while it has not answered; 0 when neither is known.
    qint64 primaryProcessIdentifier() const { return m_primaryPid; }
    // Secondary: whether the primary answered the greeting (during the claim, or late, before the
    // receipt of files).
    bool primaryAnswered() const { return m_primaryAnswered; }
    // Secondary: hands the absolute paths to the primary and waits for its receipt (at most the
    // reply timeout per message; long lists go in several messages). A greeting answered late
    // comes first and is taken on the way.
    bool sendOpenFiles(const QStringList &absolutePaths, Error *error = nullptr);

    QString socketPath() const { return m_socketPath; }

    // Primary: whether this instance is quitting. A quit saves the open libraries on the main
    // thread, which answers no later launch meanwhile; marked so (a file
    // "<bundle identifier>.quitting" beside the socket, holding our process id), a later launch
    // waits for this one to end and takes over instead of taking it as stuck. Cleared when the
    // quit is called off, and when the instance goes.
    void setQuitting(bool quitting);
    // How long a later launch waits for a quitting primary to end; tests shorten it.
    void setQuitWaitTimeout(int milliseconds) { m_quitWaitTimeout = milliseconds; }

    // How long a secondary waits for each answer of the primary; tests shorten it.
    void setReplyTimeout(int milliseconds) { m_replyTimeout = milliseconds; }

Q_SIGNALS:
    // Primary: a later launch asked to open these paths (already acknowledged).
    void openFilesRequested(const QStringList &paths);

private:
    enum class Attempt { Done, Retry };
    Attempt claimOnce(Role *role, Error *error);
    void acceptConnections();
    void readRequest(QLocalSocket *socket);
    void dropConnection(QLocalSocket *socket, const QString &reason);

    QString m_bundleIdentifier;
    QString m_runtimeFolder;
    QString m_socketPath;
    QString m_lockPath;
    Role m_role = Role::Failed;
    qint64 m_primaryPid = 0;
    bool m_primaryAnswered = false;
    int m_replyTimeout = DefaultReplyTimeoutMs;
    // A save of a change to each of 1,000,000 items takes 13 s; a quit that takes longer than
    // this is stuck, and the later launch says so.
    int m_quitWaitTimeout = 120000;
    QString m_quittingPath;
    int m_connectionCount = 0;
    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLocalSocket> m_client;
};

// The uid of the process at the other end of a connected local socket, or -1.
qint64 peerUserId(qintptr socketDescriptor);
// The process id of the process at the other end of a connected local socket (for a client, the
// process that listens), or 0.
qint64 peerProcessIdentifier(qintptr socketDescriptor);

} // namespace platform
