#include "platform/Updater.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

using platform::Updater;
using Kind = Updater::Result::Kind;
using testsupport::waitUntil;

namespace {

QByteArray feed(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
        + body + "\n</plist>\n";
}

QByteArray feedFor(const QByteArray &version,
                   const QByteArray &page = "https://quillmarsh.com/tamsel")
{
    return feed("<dict><key>version</key><string>" + version
                + "</string><key>downloadPage</key><string>" + page
                + "</string><key>notes</key><string>Faster.</string></dict>");
}

QUrl writeFeed(const QString &name, const QByteArray &bytes)
{
    const QString folder = testsupport::processTemporaryFolder() + u"/feeds";
    QDir().mkpath(folder);
    QFile file(folder + u'/' + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return QUrl::fromLocalFile(file.fileName());
}

std::optional<Updater::Result> check(Updater &updater)
{
    std::optional<Updater::Result> result;
    updater.checkForUpdates([&result](const Updater::Result &r) { result = r; });
    if (!waitUntil([&result] { return result.has_value(); }, 10000)) {
        return std::nullopt;
    }
    return result;
}

// Enough HTTP/1.1 for the updater: one request per connection, answered from a table by path.
class FeedServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray headers;
        QByteArray body;
    };

    FeedServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(u"http://127.0.0.1:" + QString::number(m_server.serverPort()) + path);
    }

    QHash<QByteArray, Answer> answers;

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        const QByteArray path = request.split(' ').value(1);
        m_requests.remove(socket);
        const Answer answer = answers.value(path, Answer{404, {}, "not here"});
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Whatever\r\n"
                      + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n"
                      + "Connection: close\r\n" + answer.headers + "\r\n" + answer.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_requests;
};

} // namespace

TEST(Updater, CompareVersionsIsNumericByComponent)
{
    struct Case
    {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {
        {"1.2", "1.2", 0},
        {"1.2", "1.2.0", 0},
        {"1.2.0.0", "1.2", 0},
        {"1.2", "1.10", -1},
        {"1.10", "1.9", 1},
        {"2", "1.99.99", 1},
        {"1.1.1", "1.1", 1},
        {"01.2", "1.2", 0},
        {" 1.2 ", "1.2", 0},
        {"1.2", "", 1},
        {"", "", 0},
        // Beyond 64 bits: compared as digits, not overflowed.
        {"1.99999999999999999999999", "1.99999999999999999999998", 1},
        {"1.2b", "1.2", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const QString a = QString::fromLatin1(c.a);
        const QString b = QString::fromLatin1(c.b);
        EXPECT_EQ(Updater::compareVersions(a, b), c.expected);
        EXPECT_EQ(Updater::compareVersions(b, a), -c.expected);
    }
}

TEST(Updater, ReadsLocalFeeds)
{
    struct Case
    {
        const char *name;
        QByteArray bytes; // null: no file
        Kind kind;
        QString error;
    };
    const Case cases[] = {
        {"newer", feedFor("1.10"), Kind::UpdateAvailable, {}},
        {"same", feedFor("1.2.0"), Kind::UpToDate, {}},
        {"older", feedFor("1.1.9"), Kind::UpToDate, {}},
        {"malformed XML", "<plist><dict><key>version", Kind::Failed,
         QStringLiteral("could not be read")},
        {"an array", feed("<array/>"), Kind::Failed, QStringLiteral("not a dictionary")},
        {"no version", feed("<dict><key>downloadPage</key><string>https://a.b/</string></dict>"),
         Kind::Failed, QStringLiteral("no valid version")},
        {"a version that is not one", feedFor("1.3 beta"), Kind::Failed,
         QStringLiteral("no valid version")},
        {"a numeric version",
         feed("<dict><key>version</key><integer>2</integer>"
              "<key>downloadPage</key><string>https://a.b/</string></dict>"),
         Kind::Failed, QStringLiteral("no valid version")},
        {"a file: download page", feedFor("2.0", "file:///usr/bin/xterm"), Kind::Failed,
         QStringLiteral("no http or https download page")},
        {"a javascript: download page", feedFor("2.0", "javascript:alert(1)"), Kind::Failed,
         QStringLiteral("no http or https download page")},
        {"a download page without host", feedFor("2.0", "https:///x"), Kind::Failed,
         QStringLiteral("no http or https download page")},
        {"missing", {}, Kind::Failed, QStringLiteral("could not be opened")},
        {"larger than allowed",
         feed("<dict><key>notes</key><string>" + QByteArray(Updater::MaximumFeedSize, 'x')
              + "</string></dict>"),
         Kind::Failed, QStringLiteral("larger than 256 KB")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = c.bytes.isNull()
            ? QUrl::fromLocalFile(testsupport::processTemporaryFolder() + u"/no-feed.plist")
            : writeFeed(QStringLiteral("feed.plist"), c.bytes);
        Updater updater(url, QStringLiteral("1.2"));
        const std::optional<Updater::Result> result = check(updater);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->kind, c.kind) << qPrintable(result->errorMessage);
        if (c.kind == Kind::Failed) {
            EXPECT_TRUE(result->errorMessage.contains(c.error)) << qPrintable(result->errorMessage);
        } else {
            EXPECT_EQ(result->downloadPage, QUrl(QStringLiteral("https://quillmarsh.com/tamsel")));
            EXPECT_EQ(result->notes, u"Faster.");
            EXPECT_TRUE(result->errorMessage.isEmpty());
        }
    }
}

TEST(Updater, ChecksAskedForWhileOneRunsShareItsResult)
{
    const QUrl url = writeFeed(QStringLiteral("shared.plist"), feedFor("3.0"));
    Updater updater(url, QStringLiteral("1.2"));
    std::vector<Updater::Result> results;
    updater.checkForUpdates([&](const Updater::Result &r) { results.push_back(r); });
    updater.checkForUpdates([&](const Updater::Result &r) { results.push_back(r); });
    // Never from inside checkForUpdates.
    EXPECT_TRUE(results.empty());
    // Rewritten before the answer: a folded check does not read the feed again.
    writeFeed(QStringLiteral("shared.plist"), feedFor("4.0"));
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[0].latestVersion, u"3.0");
    EXPECT_EQ(results[1].latestVersion, u"3.0");

    // The next check is a new one.
    const std::optional<Updater::Result> next = check(updater);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->latestVersion, u"4.0");
    EXPECT_EQ(results.size(), 2u);
}

TEST(Updater, RefusesAddressesItDoesNotRead)
{
    for (const char *address : {"ftp://quillmarsh.com/feed.plist", "https:///feed.plist", ""}) {
        SCOPED_TRACE(address);
        Updater updater(QUrl(QString::fromLatin1(address)), QStringLiteral("1.2"));
        const std::optional<Updater::Result> result = check(updater);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->kind, Kind::Failed);
        EXPECT_TRUE(result->errorMessage.contains(u"not supported"))
            << qPrintable(result->errorMessage);
    }
}

TEST(Updater, ReadsFeedsOverHttpWithinItsBounds)
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    FeedServer server;
    server.answers.insert("/feed", {200, {}, feedFor("9.0")});
    server.answers.insert(
        "/to-http",
        {302, "Location: " + server.url(QStringLiteral("/feed")).toEncoded() + "\r\n", {}});
    server.answers.insert("/big", {200, {}, QByteArray(Updater::MaximumFeedSize + 1, ' ')});

    struct Case
    {
        const char *path;
        Kind kind;
        QString error;
    };
    const Case cases[] = {
        {"/feed", Kind::UpdateAvailable, {}},
        // Even back to the same server: a redirect leads only to https.
        {"/to-http", Kind::Failed, QStringLiteral("redirects to an address that is not https")},
        {"/big", Kind::Failed, QStringLiteral("larger than 256 KB")},
        {"/missing", Kind::Failed, QStringLiteral("server replied")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Updater updater(server.url(QString::fromLatin1(c.path)), QStringLiteral("1.2"));
        const std::optional<Updater::Result> result = check(updater);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->kind, c.kind) << qPrintable(result->errorMessage);
        EXPECT_TRUE(result->errorMessage.contains(c.error)) << qPrintable(result->errorMessage);
    }
}
