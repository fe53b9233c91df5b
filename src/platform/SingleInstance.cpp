#include "platform/SingleInstance.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr quint32 Magic = 0x544D534C; // "TMSL"
constexpr quint16 ProtocolVersion = 1;
enum class Kind : quint8 { Hello = 1, HelloReply = 2, Open = 3, OpenReply = 4 };

// A later launch that connects and then says nothing must not hold a descriptor for ever.
constexpr int IdleTimeoutMs = 30000;
// More simultaneous launches than this are not a person double-clicking.
constexpr int MaximumConnections = 16;
constexpr int ConnectTimeoutMs = 2000;
// A claim holds the lock for at most one connect and one hello, a few seconds.
constexpr int LockTimeoutMs = 15000;
// A primary that is quitting waits this long for a claim in progress before it removes its
// socket anyway.
constexpr int CloseLockTimeoutMs = 2000;
// A primary that quits while we talk to it drops the connection; its successor is one of us.
constexpr int ClaimAttempts = 3;
// Paths per message stay under this many bytes of UTF-16, leaving room for the header.
constexpr qint64 BatchBytes = SingleInstance::MaximumMessageSize / 2;

QByteArray encode(Kind kind, const std::function<void(QDataStream &)> &body = {})
{
    QByteArray message(4, '\0');
    {
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << Magic << ProtocolVersion << quint8(kind);
        if (body) {
            body(out);
        }
        qToBigEndian<quint32>(quint32(payload.size()), message.data());
        message += payload;
    }
    return message;
}

struct Message
{
    Kind kind = Kind::Hello;
    qint64 pid = 0;
    quint32 count = 0;
    QStringList paths;
};

bool isAcceptablePath(const QString &path)
{
    return !path.isEmpty() && path.startsWith(u'/')
        && path.size() <= SingleInstance::MaximumPathLength && !path.contains(QChar(u'\0'));
}

// The payload of one message (without its length), or nothing and the reason.
std::optional<Message> decode(const QByteArray &payload, QString *reason)
{
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    quint8 kind = 0;
    in >> magic >> version >> kind;
    if (in.status() != QDataStream::Ok || magic != Magic) {
        *reason = QStringLiteral("not a message of ours");
        return std::nullopt;
    }
    if (version != ProtocolVersion) {
        *reason = u"protocol version " + QString::number(version);
        return std::nullopt;
    }
    Message message;
    message.kind = Kind(kind);
    switch (message.kind) {
    case Kind::Hello:
        break;
    case Kind::HelloReply:
        in >> message.pid;
        if (message.pid <= 0) {
            *reason = QStringLiteral("no process id");
            return std::nullopt;
        }
        break;
    case Kind::OpenReply:
        in >> message.count;
        break;
    case Kind::Open: {
        quint32 count = 0;
        in >> count;
        // QDataStream's own list reader reserves the announced count before reading it; read
        // the paths one by one after checking the count against the limit and the bytes left.
        if (count == 0 || count > quint32(SingleInstance::MaximumPathCount)
            || qint64(count) * 4 > payload.size()) {
            *reason = u"a list of " + QString::number(count) + u" paths";
            return std::nullopt;
        }
        message.paths.reserve(int(count));
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            QString path;
            in >> path;
            if (in.status() == QDataStream::Ok && !isAcceptablePath(path)) {
                *reason = QStringLiteral("a path that is not absolute");
                return std::nullopt;
            }
            message.paths.append(path);
        }
        break;
    }
    default:
        *reason = u"message kind " + QString::number(kind);
        return std::nullopt;
    }
    if (in.status() != QDataStream::Ok) {
        *reason = QStringLiteral("a truncated message");
        return std::nullopt;
    }
    if (!in.atEnd()) {
        *reason = QStringLiteral("bytes after the message");
        return std::nullopt;
    }
    return message;
}

// The length announced at the front of `socket`'s buffer: 0 while fewer than 4 bytes arrived,
// -1 when it is out of bounds.
qint64 announcedLength(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < 4) {
        return 0;
    }
    char header[4];
    if (socket->peek(header, 4) != 4) {
        return 0;
    }
    const quint32 length = qFromBigEndian<quint32>(header);
    if (length == 0 || length > quint32(SingleInstance::MaximumMessageSize)) {
        return -1;
    }
    return length;
}

// Secondary side: waits for one whole message from the primary.
std::optional<Message> readReplyBlocking(QLocalSocket &socket, int timeoutMs, QString *reason)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const qint64 length = announcedLength(&socket);
        if (length < 0) {
            *reason = QStringLiteral("an answer of the wrong size");
            return std::nullopt;
        }
        if (length > 0 && socket.bytesAvailable() >= 4 + length) {
            socket.skip(4);
            return decode(socket.read(length), reason);
        }
        if (deadline.hasExpired()) {
            *reason = QStringLiteral("no answer in time");
            return std::nullopt;
        }
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) {
            // An answer that came just before the close is in the buffer already.
            const qint64 pending = announcedLength(&socket);
            if (pending > 0 && socket.bytesAvailable() >= 4 + pending) {
                continue;
            }
            *reason = socket.state() == QLocalSocket::ConnectedState
                ? QStringLiteral("no answer in time")
                : QStringLiteral("the connection was closed");
            return std::nullopt;
        }
    }
}

bool writeBlocking(QLocalSocket &socket, const QByteArray &message, int timeoutMs)
{
    if (socket.write(message) != message.size()) {
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime()))) {
            return false;
        }
    }
    return true;
}

Error platformError(const QString &message)
{
    return Error{ErrorDomain::Platform, 1, message, {}};
}

// $XDG_RUNTIME_DIR, or a folder of our own in the temporary folder that nobody else can have
// prepared for us: it must be a real folder (not a link), ours, and closed to others.
QString defaultRuntimeFolder(Error *error)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        return runtime;
    }
    const QString folder = QDir::tempPath() + u"/tamsel-runtime-" + QString::number(geteuid());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        setError(error, posixError(errno, u"Could not make the runtime folder " + folder));
        return {};
    }
    struct stat info
    {
    };
    if (::lstat(native.constData(), &info) != 0) {
        setError(error, posixError(errno, u"Could not examine the runtime folder " + folder));
        return {};
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        setError(error,
                 platformError(u"The runtime folder " + folder
                               + u" is not a private folder of this user"));
        return {};
    }
    return folder;
}

// flock() on the lock file, released when it goes out of scope.
class ClaimLock
{
public:
    ClaimLock() = default;
    ~ClaimLock() { release(); }

    void release()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ClaimLock(const ClaimLock &) = delete;
    ClaimLock &operator=(const ClaimLock &) = delete;

    bool acquire(const QString &path, int timeoutMs, Error *error)
    {
        const QByteArray native = QFile::encodeName(path);
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            setError(error, posixError(errno, u"Could not open the lock file " + path));
            return false;
        }
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                return true;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                setError(error, posixError(errno, u"Could not lock " + path));
                break;
            }
            if (deadline.hasExpired()) {
                setError(error, platformError(u"Another launch holds " + path + u" too long"));
                break;
            }
            QThread::msleep(10);
        }
        ::close(m_fd);
        m_fd = -1;
        return false;
    }

private:
    int m_fd = -1;
};

// The process id that a quitting primary wrote at `path`, or 0.
qint64 quittingProcessIdentifier(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    bool ok = false;
    const qint64 pid = file.read(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace

namespace {

std::optional<struct ucred> peerCredentials(qintptr socketDescriptor)
{
    if (socketDescriptor < 0) {
        return std::nullopt;
    }
    struct ucred credentials
    {
    };
    socklen_t size = sizeof(credentials);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof(credentials)) {
        return std::nullopt;
    }
    return credentials;
}

} // namespace

qint64 peerUserId(qintptr socketDescriptor)
{
    const std::optional<struct ucred> credentials = peerCredentials(socketDescriptor);
    return credentials ? qint64(credentials->uid) : -1;
}

qint64 peerProcessIdentifier(qintptr socketDescriptor)
{
    const std::optional<struct ucred> credentials = peerCredentials(socketDescriptor);
    return credentials ? qint64(credentials->pid) : 0;
}

SingleInstance::SingleInstance(const QString &bundleIdentifier, const QString &runtimeFolder,
                               QObject *parent)
    : QObject(parent), m_bundleIdentifier(bundleIdentifier), m_runtimeFolder(runtimeFolder)
{
}

SingleInstance::~SingleInstance()
{
    m_client.reset();
    if (m_server) {
        const auto unmark = qScopeGuard([this] { setQuitting(false); });
        // Closing removes the socket file. Under the lock, so that a launch that found this
        // socket refused cannot listen anew between our close and our removal and lose its
        // file to us. A claim in progress waits on our answer, which cannot come any more, so
        // the wait is short and the removal goes ahead without the lock after it.
        ClaimLock lock;
        lock.acquire(m_lockPath, CloseLockTimeoutMs, nullptr);
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

SingleInstance::Role SingleInstance::claim(Error *error)
{
    if (m_role != Role::Failed) {
        return m_role;
    }
    for (int attempt = 1;; ++attempt) {
        Role role = Role::Failed;
        Error attemptError;
        if (claimOnce(&role, &attemptError) == Attempt::Done || attempt == ClaimAttempts) {
            if (role == Role::Failed) {
                setError(error, attemptError);
            }
            m_role = role;
            return role;
        }
        QThread::msleep(50);
    }
}

SingleInstance::Attempt SingleInstance::claimOnce(Role *role, Error *error)
{
    *role = Role::Failed;
    const QString folder
        = m_runtimeFolder.isEmpty() ? defaultRuntimeFolder(error) : m_runtimeFolder;
    if (folder.isEmpty()) {
        return Attempt::Done;
    }
    if (!QFileInfo(folder).isDir()) {
        setError(error, platformError(u"The runtime folder " + folder + u" does not exist"));
        return Attempt::Done;
    }
    m_socketPath = folder + u'/' + m_bundleIdentifier + u".socket";
    m_lockPath = folder + u'/' + m_bundleIdentifier + u".lock";
    m_quittingPath = folder + u'/' + m_bundleIdentifier + u".quitting";
    if (QFile::encodeName(m_socketPath).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        setError(error, platformError(u"The socket path " + m_socketPath + u" is too long"));
        return Attempt::Done;
    }

    ClaimLock lock;
    if (!lock.acquire(m_lockPath, LockTimeoutMs, error)) {
        return Attempt::Done;
    }

    auto client = std::make_unique<QLocalSocket>();
    client->connectToServer(m_socketPath);
    if (client->waitForConnected(ConnectTimeoutMs)) {
        const qint64 uid = peerUserId(client->socketDescriptor());
        if (uid != qint64(geteuid())) {
            QLM_ERROR(u"Refused the instance listening on " + m_socketPath + u": it runs as user "
                      + QString::number(uid));
            setError(
                error,
                platformError(u"The instance on " + m_socketPath + u" belongs to another user"));
            return Attempt::Done;
        }
        QString reason;
        std::optional<Message> reply;
        if (writeBlocking(*client, encode(Kind::Hello), m_replyTimeout)) {
            reply = readReplyBlocking(*client, m_replyTimeout, &reason);
        } else {
            reason = QStringLiteral("the greeting could not be sent");
        }
        if (reply && reply->kind == Kind::HelloReply) {
            m_primaryPid = reply->pid;
            m_primaryAnswered = true;
            m_client = std::move(client);
            *role = Role::Secondary;
            return Attempt::Done;
        }
        const qint64 quitting = quittingProcessIdentifier(m_quittingPath);
        if (!reply && client->state() == QLocalSocket::ConnectedState && quitting > 0
            && quitting == peerProcessIdentifier(client->socketDescriptor())) {
            // A primary that quits saves its libraries before it ends, and answers nobody
            // meanwhile: it ends, and this launch takes over (or it answers, when a library
            // that could not be saved called the quit off). Without the lock, which the primary
            // takes to remove its socket.
            QLM_INFO(u"The instance listening on " + m_socketPath
                     + u" is quitting. Waiting for it to end.");
            lock.release();
            reply = readReplyBlocking(*client, m_quitWaitTimeout, &reason);
            if (reply && reply->kind == Kind::HelloReply) {
                m_primaryPid = reply->pid;
                m_primaryAnswered = true;
                m_client = std::move(client);
                *role = Role::Secondary;
                return Attempt::Done;
            }
            if (!reply && client->state() != QLocalSocket::ConnectedState) {
                return Attempt::Retry;
            }
        }
        if (!reply && client->state() == QLocalSocket::ConnectedState) {
            // The kernel accepts for a primary whose main thread is busy (a modal alert, a long
            // load), which then answers late or not at all. It runs all the same, and a second
            // full instance beside it would work on the same libraries: this launch is its
            // secondary, and the kernel names the process, so that the user can be told which
            // one to end.
            m_primaryPid = peerProcessIdentifier(client->socketDescriptor());
            QLM_ERROR(u"The instance listening on " + m_socketPath + u" (process "
                      + QString::number(m_primaryPid) + u") did not answer: " + reason
                      + u". Taking it as running.");
            m_primaryAnswered = false;
            m_client = std::move(client);
            *role = Role::Secondary;
            return Attempt::Done;
        }
        if (reply) {
            reason = QStringLiteral("an answer of the wrong kind");
        }
        setError(error, platformError(u"The running instance did not answer: " + reason));
        // A primary that quits while we greet it closes the connection; the next attempt
        // finds its socket refused or gone and takes over.
        return reply ? Attempt::Done : Attempt::Retry;
    }

    const QLocalSocket::LocalSocketError connectError = client->error();
    if (connectError != QLocalSocket::ServerNotFoundError
        && connectError != QLocalSocket::ConnectionRefusedError) {
        // A primary too busy to accept is still a primary: never take its socket away.
        setError(
            error,
            platformError(u"Could not connect to " + m_socketPath + u": " + client->errorString()));
        return Attempt::Done;
    }
    // Nobody listens: the socket, if any, is what a crashed primary left behind.
    QLocalServer::removeServer(m_socketPath);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        setError(
            error,
            platformError(u"Could not listen on " + m_socketPath + u": " + server->errorString()));
        return Attempt::Done;
    }
    m_server = server.release();
    m_server->setParent(this);
    // What a primary that crashed while quitting left behind.
    QFile::remove(m_quittingPath);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    *role = Role::Primary;
    return Attempt::Done;
}

void SingleInstance::setQuitting(bool quitting)
{
    if (m_role != Role::Primary || m_quittingPath.isEmpty()) {
        return;
    }
    if (!quitting) {
        QFile::remove(m_quittingPath);
        return;
    }
    QSaveFile file(m_quittingPath);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QByteArray::number(QCoreApplication::applicationPid())) < 0
        || !file.commit()) {
        QLM_ERROR(u"Could not mark the instance as quitting: " + file.errorString());
    }
}

bool SingleInstance::sendOpenFiles(const QStringList &absolutePaths, Error *error)
{
    if (m_role != Role::Secondary || !m_client
        || m_client->state() != QLocalSocket::ConnectedState) {
        setError(error, platformError(QStringLiteral("No running instance to hand files to")));
        return false;
    }
    for (const QString &path : absolutePaths) {
        if (!isAcceptablePath(path)) {
            setError(error, platformError(u"Not an absolute path: " + path));
            return false;
        }
    }
    qsizetype next = 0;
    while (next < absolutePaths.size()) {
        QStringList batch;
        qint64 bytes = 0;
        while (next < absolutePaths.size() && batch.size() < MaximumPathCount) {
            const qint64 size = 4 + 2 * qint64(absolutePaths.at(next).size());
            if (!batch.isEmpty() && bytes + size > BatchBytes) {
                break;
            }
            batch.append(absolutePaths.at(next++));
            bytes += size;
        }
        const QByteArray message = encode(Kind::Open, [&batch](QDataStream &out) {
            out << quint32(batch.size());
            for (const QString &path : batch) {
                out << path;
            }
        });
        QString reason;
        std::optional<Message> reply;
        if (writeBlocking(*m_client, message, m_replyTimeout)) {
            reply = readReplyBlocking(*m_client, m_replyTimeout, &reason);
            // A primary that was too busy to greet us during the claim answers the greeting
            // first once it gets to us.
            if (reply && reply->kind == Kind::HelloReply && !m_primaryAnswered) {
                m_primaryPid = reply->pid;
                m_primaryAnswered = true;
                reply = readReplyBlocking(*m_client, m_replyTimeout, &reason);
            }
        } else {
            reason = QStringLiteral("the request could not be sent");
        }
        if (reply && (reply->kind != Kind::OpenReply || reply->count != quint32(batch.size()))) {
            reason = QStringLiteral("an answer that does not match the request");
            reply.reset();
        }
        if (!reply) {
            setError(error,
                     platformError(u"The running instance did not take the files: " + reason));
            return false;
        }
    }
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const qint64 uid = peerUserId(socket->socketDescriptor());
        if (uid != qint64(geteuid())) {
            QLM_ERROR(u"Refused a connection to " + m_socketPath + u" from user "
                      + QString::number(uid));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_connectionCount >= MaximumConnections) {
            QLM_ERROR(u"Refused a connection to " + m_socketPath + u": "
                      + QString::number(m_connectionCount) + u" are open already");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connectionCount;
        connect(socket, &QObject::destroyed, this, [this] { --m_connectionCount; });
        // Never buffer more than the largest message and its length.
        socket->setReadBufferSize(MaximumMessageSize + 4);
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(IdleTimeoutMs);
        connect(idle, &QTimer::timeout, socket,
                [this, socket] { dropConnection(socket, QStringLiteral("idle for too long")); });
        idle->start();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
            idle->start();
            readRequest(socket);
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readRequest(socket);
    }
}

void SingleInstance::dropConnection(QLocalSocket *socket, const QString &reason)
{
    QLM_ERROR(u"Dropped a request from a later launch: " + reason);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    for (;;) {
        const qint64 length = announcedLength(socket);
        if (length < 0) {
            dropConnection(socket, QStringLiteral("a message of the wrong size"));
            return;
        }
        if (length == 0 || socket->bytesAvailable() < 4 + length) {
            return;
        }
        socket->skip(4);
        QString reason;
        const std::optional<Message> message = decode(socket->read(length), &reason);
        if (message && message->kind != Kind::Hello && message->kind != Kind::Open) {
            reason = QStringLiteral("an answer where a request belongs");
        }
        if (!message || !reason.isEmpty()) {
            dropConnection(socket, reason);
            return;
        }
        if (message->kind == Kind::Hello) {
            socket->write(encode(Kind::HelloReply, [](QDataStream &out) {
                out << qint64(QCoreApplication::applicationPid());
            }));
            socket->flush();
            continue;
        }
        // Acknowledge first: the secondary waits only a few seconds, and opening the files
        // may show alerts.
        socket->write(encode(Kind::OpenReply, [&message](QDataStream &out) {
            out << quint32(message->paths.size());
        }));
        socket->flush();
        // A handler that runs a nested event loop (an alert) may see the later launch go and
        // its connection deleted.
        const QPointer<QLocalSocket> guard(socket);
        Q_EMIT openFilesRequested(message->paths);
        if (!guard) {
            return;
        }
    }
}

} // namespace platform
