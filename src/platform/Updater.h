#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class QNetworkAccessManager;

namespace platform {

// Looks for a newer version of the program. The feed at `feedUrl` (https; file for tests and
// local installations) is an XML property list: a dictionary with "version" (string, as "1.2"
// or "1.2.3") and "downloadPage" (the https address of the page that offers it), optionally
// "notes". Plain http is refused for both, and for redirects: what it carries can be changed on
// the way. The updater reads and compares; it never downloads or runs anything.
class Updater final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Updater)

public:
    struct Result
    {
        enum class Kind { UpToDate, UpdateAvailable, Failed };
        Kind kind = Kind::Failed;
        QString latestVersion;
        QUrl downloadPage;
        QString notes;
        QString errorMessage; // Failed only
    };

    // A feed larger than this is refused.
    static constexpr qint64 MaximumFeedSize = qint64(256) * 1024;

    Updater(const QUrl &feedUrl, const QString &currentVersion, QObject *parent = nullptr);
    ~Updater() override;

    QUrl feedUrl() const { return m_feedUrl; }
    QString currentVersion() const { return m_currentVersion; }

    // Reads the feed and calls `completion` on the main thread; a check asked for while one
    // runs is folded into it.
    void checkForUpdates(std::function<void(const Result &)> completion);

    // Negative, 0 or positive as a is older, the same as or newer than b; numeric components,
    // missing ones count as 0 ("1.2" == "1.2.0" < "1.10").
    static int compareVersions(const QString &a, const QString &b);
    // An https address with a host: the only kind the updater reads from or sends the user to.
    static bool isHttpsUrl(const QUrl &url);
    // The result of a feed's bytes for `currentVersion`.
    static Result resultForFeed(const QByteArray &feed, const QString &currentVersion);

private:
    void finish(const Result &result);

    QUrl m_feedUrl;
    QString m_currentVersion;
    QNetworkAccessManager *m_network = nullptr;
    std::vector<std::function<void(const Result &)>> m_completions;
};

} // namespace platform
