#include "platform/Updater.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

using platform::Updater;
using Kind = Updater::Result::Kind;
using testsupport::waitUntil;
using namespace Qt::StringLiterals;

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

// A certificate of our own for 127.0.0.1 and localhost, valid from 2000 to 2100, that the tests
// make the process trust; the key exists for these tests only.
const QByteArray TestKey = "-----BEGIN PRIVATE KEY-----\n"
                           "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQge0ylssLoGVAcXOc4\n"
                           "uWzgr4lt1vS+KHZNqfiq2n1WZDahRANCAATuDgLTu6yLud9/WY1sj6CWs7Lf36x/\n"
                           "soFXdB3Nau6Ev0wlwUC8iREyR8TOXUcnSIoyx4pQPLQsMj4f4HBODpZt\n"
                           "-----END PRIVATE KEY-----\n";
const QByteArray TestCertificate
    = "-----BEGIN CERTIFICATE-----\n"
      "MIIBZTCCAQqgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w\n"
      "LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEwMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM\n"
      "CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABO4OAtO7rIu5339Z\n"
      "jWyPoJazst/frH+ygVd0Hc1q7oS/TCXBQLyJETJHxM5dRydIijLHilA8tCwyPh/g\n"
      "cE4Olm2jSzBJMBoGA1UdEQQTMBGHBH8AAAGCCWxvY2FsaG9zdDAMBgNVHRMBAf8E\n"
      "AjAAMB0GA1UdDgQWBBQKxVXutbzjZF5BeZDgzK/V6g5NuTAKBggqhkjOPQQDAgNJ\n"
      "ADBGAiEAuNCZ8TB+Jb3eJKnO+KHhCR8Z//cT7kKjdGGstiVIW/kCIQD39P/HBODe\n"
      "rejG4cFtk5CfJ69ktN5T93Z5rYjd97+jZA==\n"
      "-----END CERTIFICATE-----\n";

// While it lives, the process trusts the test certificate.
class TrustedTestCertificate
{
public:
    TrustedTestCertificate() : m_previous(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_previous;
        trusting.addCaCertificate(QSslCertificate(TestCertificate));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedTestCertificate() { QSslConfiguration::setDefaultConfiguration(m_previous); }
    TrustedTestCertificate(const TrustedTestCertificate &) = delete;
    TrustedTestCertificate &operator=(const TrustedTestCertificate &) = delete;

private:
    QSslConfiguration m_previous;
};

// Enough HTTP/1.1 for the updater, over TLS with the test certificate or in plain text: one
// request per connection, answered from a table by path.
class FeedServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray headers;
        QByteArray body;
    };

    enum class Transport { Https, PlainHttp };

    explicit FeedServer(Transport transport) : m_transport(transport)
    {
        if (transport == Transport::Https) {
            auto *server = new QSslServer;
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(QSslCertificate(TestCertificate));
            configuration.setPrivateKey(QSslKey(TestKey, QSsl::Ec));
            server->setSslConfiguration(configuration);
            m_server.reset(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        m_server->listen(QHostAddress::LocalHost);
        // Emitted once a connection can be taken: for TLS, after the handshake.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(),
                         [this] {
                             while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                                 QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                                  [this, socket] { serve(socket); });
                                 QObject::connect(socket, &QTcpSocket::disconnected, socket,
                                                  &QObject::deleteLater);
                             }
                         });
    }

    QUrl url(const QString &path) const
    {
        const QString scheme
            = m_transport == Transport::Https ? QStringLiteral("https") : QStringLiteral("http");
        return QUrl(scheme + u"://127.0.0.1:" + QString::number(m_server->serverPort()) + path);
    }

    QHash<QByteArray, Answer> answers;
    int requests = 0;

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        ++requests;
        const QByteArray path = request.split(' ').value(1);
        m_requests.remove(socket);
        const Answer answer = answers.value(path, Answer{404, {}, "not here"});
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Whatever\r\n"
                      + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n"
                      + "Connection: close\r\n" + answer.headers + "\r\n" + answer.body);
        socket->disconnectFromHost();
    }

    Transport m_transport;
    std::unique_ptr<QTcpServer> m_server;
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
         QStringLiteral("no https download page")},
        {"a javascript: download page", feedFor("2.0", "javascript:alert(1)"), Kind::Failed,
         QStringLiteral("no https download page")},
        {"a download page without host", feedFor("2.0", "https:///x"), Kind::Failed,
         QStringLiteral("no https download page")},
        // Anybody on the way could send the user to another page.
        {"a plain http download page", feedFor("2.0", "http://quillmarsh.com/tamsel"), Kind::Failed,
         QStringLiteral("no https download page")},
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
    // A plain http feed is refused before anything is asked of the server.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    FeedServer plain(FeedServer::Transport::PlainHttp);
    plain.answers.insert("/feed", {200, {}, feedFor("9.0")});
    const QString plainFeed = plain.url(QStringLiteral("/feed")).toString();
    for (const QString &address :
         {u"ftp://quillmarsh.com/feed.plist"_s, u"https:///feed.plist"_s, QString(), plainFeed}) {
        SCOPED_TRACE(qPrintable(address));
        Updater updater(QUrl(address), QStringLiteral("1.2"));
        const std::optional<Updater::Result> result = check(updater);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->kind, Kind::Failed);
        EXPECT_TRUE(result->errorMessage.contains(u"not supported"))
            << qPrintable(result->errorMessage);
    }
    EXPECT_EQ(plain.requests, 0);
}

TEST(Updater, ReadsFeedsOverHttpsWithinItsBounds)
{
    if (!QSslSocket::supportsSsl()) {
        GTEST_SKIP() << "no TLS backend here";
    }
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    TrustedTestCertificate trusted;
    FeedServer server(FeedServer::Transport::Https);
    FeedServer plain(FeedServer::Transport::PlainHttp);
    plain.answers.insert("/feed", {200, {}, feedFor("9.0")});
    server.answers.insert("/feed", {200, {}, feedFor("9.0")});
    server.answers.insert(
        "/to-https",
        {302, "Location: " + server.url(QStringLiteral("/feed")).toEncoded() + "\r\n", {}});
    server.answers.insert(
        "/to-http",
        {302, "Location: " + plain.url(QStringLiteral("/feed")).toEncoded() + "\r\n", {}});
    server.answers.insert("/big", {200, {}, QByteArray(Updater::MaximumFeedSize + 1, ' ')});

    struct Case
    {
        const char *path;
        Kind kind;
        QString error;
    };
    const Case cases[] = {
        {"/feed", Kind::UpdateAvailable, {}},
        {"/to-https", Kind::UpdateAvailable, {}},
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
    EXPECT_EQ(plain.requests, 0);
}
