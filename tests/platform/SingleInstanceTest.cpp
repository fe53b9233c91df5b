/*
 * Drives SingleInstance from both ends of its local socket: as a primary met by hand-made clients,
 * and as a later launch met by hand-made primaries. The wire helpers build length-prefixed
 * messages; RawClient sends them and decodes the answers, while FakePrimary serves them from a
 * thread of its own because claim() returns its role synchronously. A SingleInstance that is
 * primary mostly shares the test's thread and answers while events are processed there, so the
 * waits go through waitUntil. The ForeignUser tests at the end fork a child that changes user, and
 * are skipped without root.
 */
#include "platform/SingleInstance.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::SingleInstance;
using testsupport::waitUntil;
using Role = SingleInstance::Role;

namespace {

// The wire form written out independently of the implementation, so that a change to the
// protocol shows here.
constexpr quint32 Magic = 0x544D534C;
// Unscoped with a quint8 base, so that the values go straight into payload() and compare directly
// with the kind byte read back.
enum Kind : quint8 { Hello = 1, HelloReply = 2, Open = 3, OpenReply = 4 };

// Writes the header as 4 bytes of magic, 2 of version and 1 of kind, then whatever `body` streams.
// A bare Hello is therefore 7 bytes. The defaults give a valid header; the malformed cases
// override magic or version. The length prefix is left to frame(), so that a test can damage the
// content and still send a matching length.
QByteArray payload(quint8 kind, const std::function<void(QDataStream &)> &body = {},
                   quint32 magic = Magic, quint16 version = 1)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pins the encoding of the strings whatever Qt the test is built with; decodeReply() sets the
    // same version.
    out.setVersion(QDataStream::Qt_6_4);
    out << magic << version << kind;
    if (body) {
        body(out);
    }
    return bytes;
}

// The big-endian prefix counts the body without its own four bytes: a 7-byte Hello goes out as 00
// 00 00 07 and then 7 bytes, 11 in all.
QByteArray frame(const QByteArray &body)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), bytes.data());
    return bytes + body;
}

// The body after the header is a quint32 count and then the paths, which QDataStream writes as a
// quint32 byte length and UTF-16 text. For the one path "/x" that makes 7 + 4 + 4 + 4 = 19 bytes,
// 23 with the prefix.
QByteArray openRequest(const QStringList &paths)
{
    return frame(payload(Open, [&paths](QDataStream &out) {
        out << quint32(paths.size());
        for (const QString &path : paths) {
            out << path;
        }
    }));
}

// Holds either kind of answer; the field that the received kind does not carry stays zero.
struct Reply
{
    quint32 magic = 0;
    quint16 version = 0;
    quint8 kind = 0;
    qint64 pid = 0;
    quint32 count = 0;
};

// Takes a body without its length prefix. Kinds other than HelloReply are read as carrying a
// count. The stream's status is not reported, and fields missing from a short body come out as
// zero, so callers compare the fields they rely on.
Reply decodeReply(const QByteArray &body)
{
    Reply reply;
    QDataStream in(body);
    in.setVersion(QDataStream::Qt_6_4);
    in >> reply.magic >> reply.version >> reply.kind;
    if (reply.kind == HelloReply) {
        in >> reply.pid;
    } else {
        in >> reply.count;
    }
    return reply;
}

// A folder of this test's own for sockets, so that tests never see each other's.
QString freshFolder(const QString &name)
{
    const QString folder = testsupport::processTemporaryFolder() + u"/instances/" + name;
    // Tests that loop over cases ask for the same name again; without the removal a case would
    // find the socket or file that the one before it left.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// A connection made by hand, as a later launch or a stranger would.
class RawClient
{
public:
    // Blocks for up to two seconds, yet works in the same thread as the primary: the kernel
    // completes a connection to a listening Unix socket before the listener accepts it.
    explicit RawClient(const QString &path)
    {
        m_socket.connectToServer(path);
        m_connected = m_socket.waitForConnected(2000);
    }

    bool isConnected() const { return m_connected; }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        // Hands the bytes to the kernel now instead of at the next turn of the event loop, so that
        // a message sent in two pieces really leaves in two.
        m_socket.flush();
    }

    // Waits for one whole frame and decodes it. The result is empty when the wait runs out or the
    // connection ends before the frame is complete. Bytes beyond that frame stay in the socket for
    // the next call.
    std::optional<Reply> reply()
    {
        const auto complete = [this] {
            if (m_socket.bytesAvailable() < 4) {
                return false;
            }
            char header[4];
            // Peeked, not read: the check runs again and again until the body is there, and the
            // header must still be in place for it and for the read at the end.
            m_socket.peek(header, 4);
            return m_socket.bytesAvailable() >= 4 + qFromBigEndian<quint32>(header);
        };
        // The wait may also end because the primary closed. Completeness is tested once more
        // afterwards, since a full answer that arrived before the close still counts.
        if (!waitUntil(
                [&] { return complete() || m_socket.state() != QLocalSocket::ConnectedState; })
            || !complete()) {
            return std::nullopt;
        }
        char header[4];
        m_socket.read(header, 4);
        return decodeReply(m_socket.read(qFromBigEndian<quint32>(header)));
    }

    // A socket that never connected is in this state too, so a caller first asserts isConnected();
    // otherwise the wait would succeed with nothing dropped.
    bool waitUntilDropped()
    {
        return waitUntil([this] { return m_socket.state() == QLocalSocket::UnconnectedState; });
    }

private:
    QLocalSocket m_socket;
    bool m_connected = false;
};

// A socket file that nobody listens on, as a crashed primary leaves it.
void makeStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // An ASSERT in a helper returns from the helper and not from the test, and needs a void return
    // type.
    ASSERT_GE(fd, 0);
    // Zero-initialised, so that a path shorter than sun_path is followed by its terminating NUL.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // bind() creates the file and close() does not unlink it. With no descriptor listening behind
    // it, a later connect() to the path is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo(path).exists());
}

// A primary played by hand on a thread, to see what a secondary does with odd answers. Each
// accepted connection goes through `serve` with the descriptor.
class FakePrimary
{
public:
    // Binds and listens before the thread starts, so once isReady() is true a claim can connect
    // even if accept() has not been reached yet. Connections are served one after another; when
    // `serve` returns, its connection is closed.
    FakePrimary(const QString &path, std::function<void(int fd)> serve)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        // The order matters: listen() is tried when bind() succeeded. If either fails, accept()
        // fails at once and the thread ends by itself, leaving the destructor a thread to join.
        m_ready = ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
            && ::listen(m_listener, 4) == 0;
        m_thread = std::thread([this, serve = std::move(serve)] {
            for (;;) {
                // Blocks until a connection comes. The destructor's shutdown() of the listener
                // makes it return an error, which is how the loop ends.
                const int fd = ::accept(m_listener, nullptr, nullptr);
                if (fd < 0) {
                    return;
                }
                {
                    std::lock_guard lock(m_mutex);
                    // Published so that the destructor can shut down a connection on which `serve`
                    // is still blocked in a read.
                    m_connection = fd;
                }
                // Runs without the mutex; held here, it would keep the destructor from reaching
                // the connection, and the join would wait for a `serve` that nothing wakes.
                serve(fd);
                // Closing and resetting happen under one lock. Between the two, the descriptor
                // number could be reused, and the destructor would shut down something unrelated.
                std::lock_guard lock(m_mutex);
                ::close(fd);
                m_connection = -1;
            }
        });
    }

    // Shuts the listener first so that accept() gives up, then the current connection so that a
    // blocked read sees its end, and then joins. The listener is closed after the join, because
    // the thread uses its number until then.
    ~FakePrimary()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        {
            std::lock_guard lock(m_mutex);
            if (m_connection >= 0) {
                ::shutdown(m_connection, SHUT_RDWR);
            }
        }
        m_thread.join();
        ::close(m_listener);
    }

    bool isReady() const { return m_ready; }

    // One whole message from `fd`, or nothing when the peer closed.
    static std::optional<QByteArray> readMessage(int fd)
    {
        char header[4];
        if (!readAll(fd, header, 4)) {
            return std::nullopt;
        }
        QByteArray body(qsizetype(qFromBigEndian<quint32>(header)), '\0');
        // The limit applies to the body, without the four-byte prefix. A longer announcement is
        // treated like a closed peer, which ends the serving loops built on this.
        if (body.size() > SingleInstance::MaximumMessageSize
            || !readAll(fd, body.data(), body.size())) {
            return std::nullopt;
        }
        return body;
    }

    static void write(int fd, const QByteArray &bytes)
    {
        [[maybe_unused]] const ssize_t written
            = ::write(fd, bytes.constData(), size_t(bytes.size()));
    }

private:
    // A read on a stream may deliver fewer bytes than asked for, so it repeats until `size` is
    // used up. Zero (the peer closed) and an error both give false; a size of zero succeeds
    // without reading.
    static bool readAll(int fd, char *data, qsizetype size)
    {
        while (size > 0) {
            const ssize_t got = ::read(fd, data, size_t(size));
            if (got <= 0) {
                return false;
            }
            data += got;
            size -= got;
        }
        return true;
    }

    int m_listener = -1;
    // The connection being served, or -1 between connections. Shared by the thread and the
    // destructor, under m_mutex.
    int m_connection = -1;
    // Settled before the thread starts and not written afterwards, so it is read without the
    // mutex.
    bool m_ready = false;
    std::mutex m_mutex;
    std::thread m_thread;
};

// The pid must go out as a qint64, 8 bytes, as Reply reads it; the body is then 7 + 8 = 15 bytes.
QByteArray helloReply(qint64 pid)
{
    return frame(payload(HelloReply, [pid](QDataStream &out) { out << pid; }));
}

} // namespace

TEST(SingleInstance, FirstClaimListensOnAnOwnerOnlySocket)
{
    const QString folder = freshFolder(QStringLiteral("first"));
    SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), folder);
    platform::Error error;
    ASSERT_EQ(instance.claim(&error), Role::Primary) << qPrintable(error.description());
    EXPECT_EQ(instance.role(), Role::Primary);
    EXPECT_EQ(instance.socketPath(), folder + u"/com.quillmarsh.Test.socket");

    // The struct keyword is needed because the function stat() hides the type of the same name.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(instance.socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Tests the six bits of group and others and leaves the owner's open: 0600 & 077 and 0700 &
    // 077 are both 0, while 0640 & 077 gives 040 and fails.
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
}

TEST(SingleInstance, PrimaryRemovesItsSocketWhenItGoes)
{
    const QString folder = freshFolder(QStringLiteral("removes"));
    QString path;
    {
        SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), folder);
        ASSERT_EQ(instance.claim(), Role::Primary);
        // Copied out, because the instance is gone by the time the path is looked at.
        path = instance.socketPath();
        ASSERT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(SingleInstance, WhatACrashedPrimaryLeftDoesNotBlockTheNextOne)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &path)> leave;
    };
    // Both leftovers occupy the very path the claim needs, and bind() refuses a path that exists,
    // whatever kind of file is there.
    const Case cases[] = {
        {"a socket nobody listens on", [](const QString &path) { makeStaleSocket(path); }},
        {"a plain file",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = freshFolder(QStringLiteral("stale"));
        c.leave(folder + u"/com.quillmarsh.Test.socket");
        SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), folder);
        platform::Error error;
        ASSERT_EQ(instance.claim(&error), Role::Primary) << qPrintable(error.description());
        // The role alone would not show that the path now leads to the new listener. A greeting
        // that comes back with this process's pid does, since the instance runs here.
        RawClient client(instance.socketPath());
        ASSERT_TRUE(client.isConnected());
        client.send(frame(payload(Hello)));
        const std::optional<Reply> reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->pid, QCoreApplication::applicationPid());
    }
}

TEST(SingleInstance, ClaimFailsWhereNoSocketCanBeMade)
{
    // 120 characters alone exceed sun_path (108 bytes on Linux) wherever the temporary folder
    // lies, yet stay below the usual 255-byte limit for a file name, so the folder itself can be
    // made.
    const QString longName(120, u'x');
    struct Case
    {
        const char *name;
        QString folder;
        QString expected;
    };
    const Case cases[] = {
        {"missing folder", testsupport::processTemporaryFolder() + u"/no/such/folder",
         QStringLiteral("does not exist")},
        {"path beyond sun_path", freshFolder(longName), QStringLiteral("too long")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), c.folder);
        platform::Error error;
        EXPECT_EQ(instance.claim(&error), Role::Failed);
        EXPECT_TRUE(error.message.contains(c.expected)) << qPrintable(error.message);
    }
}

TEST(SingleInstance, WithoutRuntimeFolderUsesAPrivateFolderOfTheUser)
{
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Optional, so that the restore can tell an unset TMPDIR from one that was set and unset it
    // again.
    const std::optional<QByteArray> savedTemporary
        = qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    const QString temporary = freshFolder(QStringLiteral("tmp"));
    qunsetenv("XDG_RUNTIME_DIR");
    // Points the fallback at the test's own folder, so that the expected path is known and the
    // user's real one is not touched.
    qputenv("TMPDIR", QFile::encodeName(temporary));
    // Runs on every way out, a failed ASSERT included; without it the tests that follow in this
    // process would inherit the changed environment.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        if (savedTemporary) {
            qputenv("TMPDIR", *savedTemporary);
        } else {
            qunsetenv("TMPDIR");
        }
    });
    const QString expected = temporary + u"/tamsel-runtime-" + QString::number(geteuid());

    {
        // Lives in a scope of its own: it must be gone before the second claim, which is to meet
        // the folder this one made and not a running primary.
        SingleInstance instance(QStringLiteral("com.quillmarsh.Test"));
        ASSERT_EQ(instance.claim(), Role::Primary);
        EXPECT_EQ(instance.socketPath(), expected + u"/com.quillmarsh.Test.socket");
        struct stat info
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &info), 0);
        // The mask strips the file type bits; the remaining mode must be exactly 0700, no looser
        // and no tighter.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    // Somebody else may have made the folder first: open to others, it is not used.
    ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0755), 0);
    SingleInstance instance(QStringLiteral("com.quillmarsh.Test"));
    platform::Error error;
    EXPECT_EQ(instance.claim(&error), Role::Failed);
    EXPECT_TRUE(error.message.contains(u"not a private folder")) << qPrintable(error.message);
}

TEST(SingleInstance, PrimaryAnswersHelloAndAcknowledgesFilesBeforeAnnouncingThem)
{
    const QString folder = freshFolder(QStringLiteral("protocol"));
    SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), folder);
    ASSERT_EQ(instance.claim(), Role::Primary);
    // Attached before the client sends anything, so no announcement can slip past it.
    QSignalSpy requests(&instance, &SingleInstance::openFilesRequested);

    RawClient client(instance.socketPath());
    ASSERT_TRUE(client.isConnected());
    client.send(frame(payload(Hello)));
    std::optional<Reply> reply = client.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->magic, Magic);
    EXPECT_EQ(reply->version, 1);
    EXPECT_EQ(reply->kind, HelloReply);
    EXPECT_EQ(reply->pid, QCoreApplication::applicationPid());

    // Two requests on one connection, the second sent in two pieces.
    const QStringList first{QStringLiteral("/tmp/a b.tamsellibrary"), QStringLiteral("/tmp/é")};
    client.send(openRequest(first));
    reply = client.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, OpenReply);
    EXPECT_EQ(reply->count, 2u);
    // There is no extra wait: the signal has to be out by the time the client has read the
    // acknowledgement.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).at(0).toStringList(), first);

    const QByteArray second = openRequest({QStringLiteral("/x")});
    // Seven bytes are the whole length prefix and the first three of the magic; the other 16 of
    // the 23 follow below.
    client.send(second.left(7));
    // Gives the primary the chance to read the first piece by itself, so that it has to keep it
    // until the rest arrives.
    QCoreApplication::processEvents();
    client.send(second.mid(7));
    reply = client.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->count, 1u);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(1).at(0).toStringList(), QStringList{QStringLiteral("/x")});
}

TEST(SingleInstance, MalformedRequestsAreDroppedWithTheConnection)
{
    const QString folder = freshFolder(QStringLiteral("malformed"));
    SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), folder);
    ASSERT_EQ(instance.claim(), Role::Primary);
    QSignalSpy requests(&instance, &SingleInstance::openFilesRequested);

    QByteArray oversized(4, '\0');
    // A prefix with no body behind it: the length alone must be enough to drop the connection,
    // without waiting for bytes that do not come.
    qToBigEndian<quint32>(quint32(SingleInstance::MaximumMessageSize + 1), oversized.data());
    const QByteArray hello = payload(Hello);
    // Takes the count apart from the list, so that the two can disagree; openRequest() derives one
    // from the other.
    const auto openWith = [](quint32 count, const QStringList &paths) {
        return frame(payload(Open, [&](QDataStream &out) {
            out << count;
            for (const QString &path : paths) {
                out << path;
            }
        }));
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // Several cases sit right at an edge. The overlong path is a slash plus MaximumPathLength
    // letters, one too many. The truncated header keeps 6 of the 7 bytes and loses its kind, while
    // its prefix correctly says 6, so the fault is in the content and not in the framing.
    const Case cases[] = {
        {"length beyond the limit", oversized},
        {"length zero", QByteArray(4, '\0')},
        {"another program's message", frame(payload(Hello, {}, 0x12345678))},
        {"a later protocol version", frame(payload(Hello, {}, Magic, 2))},
        {"an unknown kind", frame(payload(9))},
        {"an answer sent as a request", helloReply(1)},
        {"a relative path", openRequest({QStringLiteral("relative/file")})},
        {"an empty path", openRequest({QString()})},
        {"an overlong path",
         openRequest({u'/' + QString(SingleInstance::MaximumPathLength, u'a')})},
        {"an empty list", openWith(0, {})},
        {"more paths than allowed", openWith(SingleInstance::MaximumPathCount + 1, {})},
        {"a count beyond the bytes sent", openWith(1000, {QStringLiteral("/a")})},
        {"a string of odd length",
         frame(payload(Open,
                       [](QDataStream &out) {
                           // One path is announced, with a string length of 3 bytes, which cannot
                           // be whole UTF-16 units of two bytes; writeRawData() then adds the
                           // bytes without a length of its own.
                           out << quint32(1) << quint32(3);
                           out.writeRawData("abc", 3);
                       }))},
        {"a truncated header", frame(hello.left(hello.size() - 1))},
        {"bytes after the message", frame(hello + 'x')},
    };
    // The cases share one primary but have their own connection and log capture, so a message
    // logged for one case cannot satisfy the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        RawClient client(instance.socketPath());
        ASSERT_TRUE(client.isConnected());
        client.send(c.bytes);
        EXPECT_TRUE(client.waitUntilDropped());
        EXPECT_TRUE(log.contains(QStringLiteral("Dropped a request from a later launch")));
    }
    // Checked after the loop, this covers all cases at once: none of them may have announced
    // files.
    EXPECT_EQ(requests.size(), 0);

    // The primary goes on serving well-formed launches.
    RawClient client(instance.socketPath());
    client.send(frame(hello));
    EXPECT_TRUE(client.reply());
}

TEST(SingleInstance, PeerUserIdReadsTheKernelsCredentials)
{
    // Both ends were made by this process, so the kernel names its effective user for either one.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(platform::peerUserId(pair[0]), qint64(geteuid()));
    EXPECT_EQ(platform::peerUserId(pair[1]), qint64(geteuid()));
    ::close(pair[0]);
    ::close(pair[1]);

    // A valid descriptor that is not a socket has no peer credentials, and -1 is no descriptor at
    // all; both must give -1. As the result is compared as a qint64, -1 lies outside the range of
    // a 32-bit user id.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(platform::peerUserId(pipeEnds[0]), -1);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    EXPECT_EQ(platform::peerUserId(-1), -1);
}

TEST(SingleInstance, SecondaryLearnsThePrimarysPidAndSplitsLongLists)
{
    const QString folder = freshFolder(QStringLiteral("secondary"));
    std::mutex mutex;
    std::vector<QStringList> received;
    std::vector<qsizetype> sizes;
    // Declared after the mutex and the vectors that its function captures by reference: it is
    // destroyed first, and its destructor joins the thread while they still exist.
    FakePrimary primary(folder + u"/com.quillmarsh.Test.socket", [&](int fd) {
        // Goes on until the secondary closes the connection, so the greeting and all batches are
        // expected on one connection.
        while (const std::optional<QByteArray> body = FakePrimary::readMessage(fd)) {
            QDataStream in(*body);
            quint32 magic = 0;
            quint16 version = 0;
            quint8 kind = 0;
            in >> magic >> version >> kind;
            if (kind == Hello) {
                // A made-up pid, so that the claim is seen to report what the greeting says and
                // not the listener the kernel would name.
                FakePrimary::write(fd, helloReply(4242));
                continue;
            }
            quint32 count = 0;
            in >> count;
            QStringList paths;
            for (quint32 i = 0; i < count; ++i) {
                QString path;
                in >> path;
                paths.append(path);
            }
            {
                std::lock_guard lock(mutex);
                received.push_back(paths);
                // The body size without the prefix, the same measure that MaximumMessageSize
                // limits.
                sizes.push_back(body->size());
            }
            // Echoes the count of this batch; an acknowledgement with another count makes the
            // sender fail, as a case in the next test shows.
            FakePrimary::write(
                fd, frame(payload(OpenReply, [count](QDataStream &out) { out << count; })));
        }
    });
    ASSERT_TRUE(primary.isReady());

    SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), folder);
    ASSERT_EQ(instance.claim(), Role::Secondary);
    EXPECT_EQ(instance.primaryProcessIdentifier(), 4242);

    // More paths than one message may carry, and long ones, so that both limits split.
    QStringList paths;
    // The 500 extra paths break the count limit, and every seventh path is long to press on the
    // size limit. Encoded, number 1 takes 4 + 2 * 20 = 44 bytes, number 7 takes 4 + 2 * 410 = 824.
    for (int i = 0; i < SingleInstance::MaximumPathCount + 500; ++i) {
        paths.append(u"/library/" + QString::number(i) + QString(i % 7 == 0 ? 400 : 10, u'x'));
    }
    platform::Error error;
    ASSERT_TRUE(instance.sendOpenFiles(paths, &error)) << qPrintable(error.description());

    // The serving thread is still alive and waiting for more, so the vectors are read under the
    // mutex.
    std::lock_guard lock(mutex);
    ASSERT_GT(received.size(), 1u);
    QStringList joined;
    for (size_t i = 0; i < received.size(); ++i) {
        EXPECT_LE(received[i].size(), SingleInstance::MaximumPathCount);
        EXPECT_LE(sizes[i], SingleInstance::MaximumMessageSize);
        joined += received[i];
    }
    // Joined in order of arrival, the batches must give the list exactly: nothing lost, repeated
    // or moved where it was split.
    EXPECT_EQ(joined, paths);

    // The error must speak of the path, although the primary is still there to take a request.
    EXPECT_FALSE(instance.sendOpenFiles({QStringLiteral("relative")}, &error));
    EXPECT_TRUE(error.message.contains(u"Not an absolute path")) << qPrintable(error.message);
}

TEST(SingleInstance, SecondaryFailsOnAPrimaryThatDoesNotAnswerAsItShould)
{
    // The claim's expected role and pid, then whether sending two files succeeds and which pid is
    // known afterwards. For Role::Failed the last fields are not looked at, because the loop moves
    // on after the message.
    struct Case
    {
        const char *name;
        std::function<void(int fd)> serve;
        Role role;
        qint64 pidAfterClaim;
        bool filesSent;
        qint64 pidAfterFiles;
    };
    // Outlives the table below, whose function holds it by reference.
    const QByteArray twoFilesTaken
        = frame(payload(OpenReply, [](QDataStream &out) { out << quint32(2); }));
    // The fake primary listens in this process: the kernel names this process.
    const qint64 kernels = QCoreApplication::applicationPid();
    const Case cases[] = {
        // Still connected: a primary whose main thread is busy; it runs, named by the kernel.
        {"silent on hello",
         [](int fd) {
             // Takes the greeting and leaves it unanswered, so the claim has to run into its
             // timeout.
             FakePrimary::readMessage(fd);
             FakePrimary::readMessage(fd); // the files, then it closes
         },
         Role::Secondary, kernels, false, kernels},
        {"greets late, once the files came",
         [&twoFilesTaken](int fd) {
             // The second read returns when the files come, which is after the claim has given up
             // waiting. The late greeting must then be accepted ahead of the acknowledgement, and
             // its 77 replaces the pid from the kernel.
             FakePrimary::readMessage(fd);
             FakePrimary::readMessage(fd);
             FakePrimary::write(fd, helloReply(77));
             FakePrimary::write(fd, twoFilesTaken);
             // Holds the connection open until the secondary goes, so that the outcome rests on
             // the messages and not on an early close.
             FakePrimary::readMessage(fd);
         },
         Role::Secondary, kernels, true, 77},
        {"hello answered with the wrong kind",
         [](int fd) {
             // A wrong answer is judged differently from silence: the claim fails here, whereas a
             // silent listener counts as a running primary.
             FakePrimary::readMessage(fd);
             FakePrimary::write(
                 fd, frame(payload(OpenReply, [](QDataStream &out) { out << quint32(0); })));
         },
         Role::Failed, 0, false, 0},
        {"closes instead of acknowledging",
         [](int fd) {
             FakePrimary::readMessage(fd);
             FakePrimary::write(fd, helloReply(77));
             FakePrimary::readMessage(fd);
         },
         Role::Secondary, 77, false, 77},
        {"acknowledges fewer files than sent",
         [](int fd) {
             FakePrimary::readMessage(fd);
             FakePrimary::write(fd, helloReply(77));
             FakePrimary::readMessage(fd);
             // One file acknowledged for two sent: the counts differ, so the sending fails as a
             // whole.
             FakePrimary::write(
                 fd, frame(payload(OpenReply, [](QDataStream &out) { out << quint32(1); })));
             FakePrimary::readMessage(fd);
         },
         Role::Secondary, 77, false, 77},
        {"greets a second time instead of acknowledging",
         [](int fd) {
             FakePrimary::readMessage(fd);
             FakePrimary::write(fd, helloReply(77));
             FakePrimary::readMessage(fd);
             FakePrimary::write(fd, helloReply(77));
             FakePrimary::readMessage(fd);
         },
         Role::Secondary, 77, false, 77},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = freshFolder(QStringLiteral("odd"));
        // Made before the instance and so destroyed after it: the secondary's end is closed first,
        // which lets a final readMessage() return.
        FakePrimary primary(folder + u"/com.quillmarsh.Test.socket", c.serve);
        ASSERT_TRUE(primary.isReady());
        SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), folder);
        // Keeps the silent cases short, as they wait for the whole timeout.
        instance.setReplyTimeout(300);
        platform::Error error;
        ASSERT_EQ(instance.claim(&error), c.role) << qPrintable(error.description());
        if (c.role == Role::Failed) {
            EXPECT_TRUE(error.message.contains(u"did not answer")) << qPrintable(error.message);
            continue;
        }
        EXPECT_EQ(instance.primaryProcessIdentifier(), c.pidAfterClaim);
        EXPECT_EQ(instance.sendOpenFiles({QStringLiteral("/a"), QStringLiteral("/b")}, &error),
                  c.filesSent);
        if (!c.filesSent) {
            EXPECT_TRUE(error.message.contains(u"did not take the files"))
                << qPrintable(error.message);
        }
        EXPECT_EQ(instance.primaryProcessIdentifier(), c.pidAfterFiles);
        // True where the pid came from a greeting (77) and false where the kernel supplied it. A
        // greeting that arrives late, with the files, counts as an answer too.
        EXPECT_EQ(instance.primaryAnswered(), c.pidAfterFiles != kernels);
    }
}

// The kernel accepts the connection for a primary whose main thread is busy (a long load, a
// modal alert) and that therefore answers nothing: it runs all the same, and the later launch
// must not become a second full instance beside it.
TEST(SingleInstance, APeerTooBusyToAnswerCountsAsRunning)
{
    const QString folder = freshFolder(QStringLiteral("busy"));
    const QString path = folder + u"/com.quillmarsh.Test.socket";
    // A bare server listens but has nothing that reads or replies, so connections succeed and stay
    // silent.
    QLocalServer busy;
    ASSERT_TRUE(busy.listen(path)) << qPrintable(busy.errorString());

    testsupport::LogCapture log;
    SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), folder);
    instance.setReplyTimeout(200);
    platform::Error error;
    EXPECT_EQ(instance.claim(&error), Role::Secondary) << qPrintable(error.description());
    EXPECT_FALSE(instance.primaryAnswered());
    const qint64 listening = QCoreApplication::applicationPid();
    EXPECT_EQ(instance.primaryProcessIdentifier(), listening) << "named by the kernel";
    EXPECT_TRUE(log.contains(u"The instance listening on " + path + u" (process "
                             + QString::number(listening)
                             + u") did not answer: no answer in time. Taking it as running."))
        << qPrintable(log.lines().join(u'\n'));
    EXPECT_TRUE(QFileInfo::exists(path)) << "its socket is left alone";

    EXPECT_FALSE(instance.sendOpenFiles({QStringLiteral("/a")}, &error));
    EXPECT_TRUE(error.message.contains(u"did not take the files")) << qPrintable(error.message);
}

// A primary that quits saves its libraries on its main thread (13 s after a change to each of a
// million items) and answers nobody meanwhile: a launch then waits, and takes over once it has
// ended, or is answered when the quit is called off (a library that could not be saved). Told
// as one that does not answer, the user would end it in the middle of its save.
TEST(SingleInstance, ALaunchWaitsForAQuittingPrimary)
{
    struct Case
    {
        const char *name;
        bool quitEnds;
        Role role;
    };
    const Case cases[] = {
        {"the quit ends", true, Role::Primary},
        {"the quit is called off", false, Role::Secondary},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = freshFolder(QStringLiteral("quitting"));
        // Held by pointer, so that the case can end the primary in the middle of the launch's
        // wait.
        auto primary
            = std::make_unique<SingleInstance>(QStringLiteral("com.quillmarsh.Test"), folder);
        ASSERT_EQ(primary->claim(), Role::Primary);
        // Set before the later launch starts: from here on this thread runs no event loop, so the
        // launch cannot learn of the quit through an answer.
        primary->setQuitting(true);

        testsupport::LogCapture log;
        // Set last by the launch, after role and answered; those two are plain variables and are
        // read here once done has been seen true.
        std::atomic<bool> done = false;
        Role role = Role::Failed;
        bool answered = false;
        // The later launch, while this thread stays away from its event loop as a quit does.
        std::unique_ptr<QThread> later(QThread::create([&] {
            // Created in the thread that uses it, since Qt's sockets belong to the thread they are
            // made in.
            SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), folder);
            instance.setReplyTimeout(200);
            // Longer than the 10 seconds of polling below, so the launch does not give up while
            // the test still looks for its message.
            instance.setQuitWaitTimeout(20000);
            role = instance.claim();
            answered = instance.primaryAnswered();
            done = true;
        }));
        later->start();
        // Declared after the thread object and the variables it writes, so on every way out it
        // waits for the thread before any of them is destroyed.
        const auto joined = qScopeGuard([&later] { later->wait(); });
        const QDeadlineTimer deadline(10000);
        while (!log.contains(QStringLiteral("is quitting. Waiting for it to end.")) && !done
               && !deadline.hasExpired()) {
            // Sleeps instead of using waitUntil: processing events here would let the primary
            // answer and undo the situation under test.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(done) << "the launch waits";
        if (c.quitEnds) {
            primary.reset();
        } else {
            primary->setQuitting(false);
        }
        // Now events are processed again, which the primary needs to answer once its quit is
        // called off.
        EXPECT_TRUE(waitUntil([&] { return done.load(); }, 15000));
        EXPECT_EQ(role, c.role);
        // After a quit that ended there was nobody left to answer, and the launch is the primary
        // itself.
        EXPECT_EQ(answered, !c.quitEnds);
    }
}

// Opening the files may show an alert, whose nested event loop can see the later launch go and
// its connection deleted; the primary must then leave that connection alone.
TEST(SingleInstance, AHandlerMayRunANestedLoopThatLosesTheConnection)
{
    const QString folder = freshFolder(QStringLiteral("nested"));
    SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), folder);
    ASSERT_EQ(instance.claim(), Role::Primary);

    // A plain socket instead of a RawClient, because the handler must be able to abort it.
    QLocalSocket client;
    client.connectToServer(instance.socketPath());
    ASSERT_TRUE(client.waitForConnected(2000));
    int handled = 0;
    bool connectionDeleted = false;
    QObject::connect(&instance, &SingleInstance::openFilesRequested, &instance,
                     [&](const QStringList &) {
                         ++handled;
                         // The primary's ends of its connections, found as children of the
                         // instance. A QPointer turns null when its object is deleted, so the poll
                         // can watch them without touching a dead one.
                         QList<QPointer<QLocalSocket>> connections;
                         for (QLocalSocket *socket : instance.findChildren<QLocalSocket *>()) {
                             connections.append(socket);
                         }
                         // Drops the client while its request is still being handled; the nested
                         // loop below then delivers the disconnection to the primary.
                         client.abort();
                         QEventLoop loop;
                         QTimer poll;
                         poll.callOnTimeout(&loop, [&] {
                             if (std::all_of(connections.cbegin(), connections.cend(),
                                             [](const auto &socket) { return socket.isNull(); })) {
                                 connectionDeleted = true;
                                 loop.quit();
                             }
                         });
                         poll.start(5);
                         // Ends the nested loop if the connection is not deleted within five
                         // seconds: connectionDeleted then stays false and the test fails instead
                         // of hanging.
                         QTimer::singleShot(5000, &loop, &QEventLoop::quit);
                         loop.exec();
                     });
    client.write(openRequest({QStringLiteral("/a")}));
    client.flush();
    ASSERT_TRUE(waitUntil([&] { return handled > 0; }));
    EXPECT_TRUE(connectionDeleted);
    EXPECT_EQ(handled, 1);

    // The primary goes on serving later launches.
    RawClient next(instance.socketPath());
    next.send(frame(payload(Hello)));
    EXPECT_TRUE(next.reply());
}

// The kernel's credentials can be tested against a real stranger only with the power to become
// one: CI runs as root.
class ForeignUser : public ::testing::Test
{
protected:
    // The expected log messages below spell out the same number, so the two must change together.
    static constexpr uid_t Nobody = 65534;

    void SetUp() override
    {
        // Skipping in SetUp() keeps the test body from running, but TearDown() still runs, with
        // m_folder empty.
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to run a process as another user";
        }
        // Outside the test's private folder, which the other user cannot enter.
        char pattern[] = "/tmp/tamsel-foreign-XXXXXX";
        // Replaces the X characters of `pattern` in place and creates the folder for its owner
        // alone; the chmod below opens it so that the other user can reach and create sockets
        // there.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = QString::fromLocal8Bit(pattern);
        ASSERT_EQ(::chmod(pattern, 0777), 0);
    }

    void TearDown() override
    {
        // Empty after a skipped SetUp(). QDir takes an empty path as the current folder, which
        // must not be removed.
        if (!m_folder.isEmpty()) {
            QDir(m_folder).removeRecursively();
        }
    }

    // Waits for the child while the event loop runs, so that our end can answer it.
    static int waitForChild(pid_t child)
    {
        // Returns the child's exit code, or -1 if it was killed by a signal or did not end in
        // time. The tests' children use 0 for success and 10 and up for the step that failed.
        int status = -1;
        // WNOHANG makes this a poll that returns at once; a blocking waitpid() would stop the
        // events that the child may be waiting on.
        const bool ended = waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; });
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static sockaddr_un addressOf(const QString &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        return address;
    }

    QString m_folder;
};

TEST_F(ForeignUser, PrimaryRefusesAConnectionFromAnotherUser)
{
    SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), m_folder);
    ASSERT_EQ(instance.claim(), Role::Primary);
    // Opened up on purpose: the owner-only mode alone keeps strangers out in real use.
    ASSERT_EQ(::chmod(QFile::encodeName(instance.socketPath()).constData(), 0777), 0);
    QSignalSpy requests(&instance, &SingleInstance::openFilesRequested);
    testsupport::LogCapture log;

    // The address and request are built before the fork, because encoding a path and filling a
    // QByteArray allocate memory, which the child must not do.
    const sockaddr_un address = addressOf(instance.socketPath());
    // Greeting and files go out together, so the files are already on their way when the primary
    // decides about the peer.
    const QByteArray request = frame(payload(Hello)) + openRequest({QStringLiteral("/etc/x")});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child gives up its group before its user: once setuid() has dropped root, setgid() would
    // be refused.
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            ::_exit(10);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
            ::_exit(11);
        }
        // The primary may have closed already; that is the refusal too.
        if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) < 0
            && errno != EPIPE && errno != ECONNRESET) {
            ::_exit(12);
        }
        // The read blocks until the primary acts. An end of stream or an error means refusal and
        // exit code 0; a single byte received would be an answer and gives 13.
        char byte;
        // Closed without an answer, as it must be.
        ::_exit(::read(fd, &byte, 1) <= 0 ? 0 : 13);
    }
    EXPECT_EQ(waitForChild(child), 0);
    EXPECT_EQ(requests.size(), 0);
    EXPECT_TRUE(
        log.contains(u"Refused a connection to " + instance.socketPath() + u" from user 65534"));
}

TEST_F(ForeignUser, SecondaryRefusesAPrimaryOfAnotherUser)
{
    const QString path = m_folder + u"/com.quillmarsh.Test.socket";
    const sockaddr_un address = addressOf(path);
    // `ready` tells the parent that the child is listening; `release` keeps the child, and with it
    // the listener, alive until the parent closes its end.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        // Dropped before the socket is bound and listening, so that both the file and the
        // credentials the kernel reports for the listener are the other user's.
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            ::_exit(10);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
            || ::chmod(address.sun_path, 0777) != 0 || ::listen(fd, 4) != 0) {
            ::_exit(11);
        }
        const char byte = 1;
        [[maybe_unused]] ssize_t io = ::write(ready[1], &byte, 1);
        char ignored;
        // Returns with 0 when the last write end is closed, which also happens if the parent dies,
        // so the child does not linger.
        io = ::read(release[0], &ignored, 1); // until the test is done
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte = 0;
    // The parent has closed its own write end: if the child exits early, this returns 0 and the
    // test fails instead of waiting forever.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    testsupport::LogCapture log;
    SingleInstance instance(QStringLiteral("com.quillmarsh.Test"), m_folder);
    platform::Error error;
    EXPECT_EQ(instance.claim(&error), Role::Failed);
    EXPECT_TRUE(error.message.contains(u"belongs to another user")) << qPrintable(error.message);
    EXPECT_TRUE(
        log.contains(u"Refused the instance listening on " + path + u": it runs as user 65534"));
    // The stranger's socket is left alone, and nothing is sent to it.
    EXPECT_TRUE(QFileInfo::exists(path));

    ::close(release[1]);
    // Closing `release` has ended the child's wait; exit code 0 confirms that it got through its
    // setup and was not stopped by a signal.
    EXPECT_EQ(waitForChild(child), 0);
}
