/*
 * Fetches an update feed, a property list naming a version and a download page, and reports
 * whether that version is newer than the current one. checkForUpdates() reads the feed from a
 * local file or over https and gives the bytes to resultForFeed(), which validates them and
 * compares the versions. Success and failure alike end in finish(), which hands one result to the
 * waiting callers. The list of waiting completions doubles as the sign that a check is running, so
 * a path that skipped finish() would leave later callers waiting forever.
 */
#include "platform/Updater.h"

#include "platform/BoundedRead.h"
#include "platform/Error.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace platform {

namespace {

// A feed server that stops sending for this long has failed.
constexpr int FeedTimeoutMs = 30000;
constexpr int MaximumRedirects = 5;

const QString VersionKey = QStringLiteral("version");
const QString DownloadPageKey = QStringLiteral("downloadPage");
const QString NotesKey = QStringLiteral("notes");

// Set on a reply just before it is aborted, to carry the reason to the finished handler; the error
// code alone would look like a timeout.
constexpr const char *PropertyRefusedRedirect = "tamselRefusedRedirect";
constexpr const char *PropertyTooLarge = "tamselTooLarge";

QString tooLargeMessage()
{
    return u"The update feed is larger than " + QString::number(Updater::MaximumFeedSize / 1024)
        + u" KB.";
}

// Accepts one to eight components of at most 18 digits each, such as "2.10.3"; "v2.1", "2..1" and
// "2.1b" are refused.
bool isVersionString(const QString &version)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,18}(\\.[0-9]{1,18}){0,7}$"));
    return pattern.match(version).hasMatch();
}

// The leading digits of a version component without leading zeros; "" counts as 0.
QStringView numericPart(QStringView component)
{
    // isDigit() also accepts the digits of other scripts, hence the extra ASCII test. The result
    // is a view into the component, so the caller's string must outlive it.
    qsizetype end = 0;
    while (end < component.size() && component.at(end).isDigit()
           && component.at(end).unicode() < 128) {
        ++end;
    }
    QStringView digits = component.first(end);
    while (!digits.isEmpty() && digits.front() == u'0') {
        digits = digits.sliced(1);
    }
    return digits;
}

Updater::Result failure(const QString &message)
{
    Updater::Result result;
    result.kind = Updater::Result::Kind::Failed;
    result.errorMessage = message;
    return result;
}

} // namespace

bool Updater::isHttpsUrl(const QUrl &url)
{
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty();
}

Updater::Updater(const QUrl &feedUrl, const QString &currentVersion, QObject *parent)
    : QObject(parent), m_feedUrl(feedUrl), m_currentVersion(currentVersion)
{
}

Updater::~Updater() = default;

// A missing component counts as 0, so "1.2" equals "1.2.0". Text after a component's leading
// digits is ignored.
int Updater::compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.trimmed().split(u'.');
    const QStringList right = b.trimmed().split(u'.');
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Compared as decimal strings, so that no component is too long for a number.
        const QStringView x = i < left.size() ? numericPart(left.at(i)) : QStringView();
        const QStringView y = i < right.size() ? numericPart(right.at(i)) : QStringView();
        // With leading zeros gone, the longer number is the larger: in "1.10" against "1.9", "10"
        // beats "9" by length. At equal length, character order is numeric order.
        if (x.size() != y.size()) {
            return x.size() < y.size() ? -1 : 1;
        }
        if (const int order = x.compare(y); order != 0) {
            return order < 0 ? -1 : 1;
        }
    }
    return 0;
}

Updater::Result Updater::resultForFeed(const QByteArray &feed, const QString &currentVersion)
{
    if (feed.size() > MaximumFeedSize) {
        return failure(tooLargeMessage());
    }
    Error error;
    const QVariant value = PropertyList::readXml(feed, &error);
    if (!value.isValid()) {
        return failure(u"The update feed could not be read (" + error.message + u").");
    }
    if (value.typeId() != QMetaType::QVariantMap) {
        return failure(QStringLiteral("The update feed is not a dictionary."));
    }
    const QVariantMap map = value.toMap();

    const QVariant version = map.value(VersionKey);
    // The type is tested besides the text, because toString() would also turn a number into text
    // that fits the pattern.
    if (version.typeId() != QMetaType::QString || !isVersionString(version.toString())) {
        return failure(QStringLiteral("The update feed names no valid version."));
    }
    // Only a web page is ever opened from a feed: never a file: or any other kind of address
    // that the desktop would hand to a program, and never a plain http one, which anybody on the
    // way could change into a page that offers something else.
    const QVariant page = map.value(DownloadPageKey);
    const QUrl pageUrl(page.toString(), QUrl::StrictMode);
    if (page.typeId() != QMetaType::QString || !isHttpsUrl(pageUrl)) {
        return failure(QStringLiteral("The update feed names no https download page."));
    }

    Result result;
    result.latestVersion = version.toString();
    result.downloadPage = pageUrl;
    // Notes are optional: a missing or non-string entry leaves them unset and does not fail the
    // feed.
    if (map.value(NotesKey).typeId() == QMetaType::QString) {
        result.notes = map.value(NotesKey).toString();
    }
    // A current version newer than the feed's also counts as up to date.
    result.kind = compareVersions(result.latestVersion, currentVersion) > 0
        ? Result::Kind::UpdateAvailable
        : Result::Kind::UpToDate;
    return result;
}

void Updater::checkForUpdates(std::function<void(const Result &)> completion)
{
    // Stored even when empty, since the list's size shows whether a check is running. A caller
    // arriving during a check joins it and gets the same result.
    m_completions.push_back(std::move(completion));
    if (m_completions.size() > 1) {
        return;
    }

    const QString scheme = m_feedUrl.scheme();
    if (scheme == u"file") {
        QFile file(m_feedUrl.toLocalFile());
        Result result;
        if (!file.open(QIODevice::ReadOnly)) {
            result = failure(u"The update feed could not be opened (" + file.errorString() + u").");
        } else {
            const QByteArray feed = readAtMost(file, MaximumFeedSize);
            result = feed.size() > MaximumFeedSize ? failure(tooLargeMessage())
                                                   : resultForFeed(feed, m_currentVersion);
        }
        // Always from a later turn of the event loop, as for a feed from the network.
        QTimer::singleShot(0, this, [this, result] { finish(result); });
        return;
    }
    // A feed read over plain http could be changed on the way, and with it the version and the
    // page the user is sent to.
    if (!isHttpsUrl(m_feedUrl)) {
        const Result result
            = failure(u"The update feed address is not supported: " + m_feedUrl.toDisplayString());
        QTimer::singleShot(0, this, [this, result] { finish(result); });
        return;
    }

    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
    }
    QNetworkRequest request(m_feedUrl);
    // Under this policy Qt holds each redirect until redirectAllowed() is emitted, which lets the
    // handler below judge the target first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaximumRedirects);
    request.setTransferTimeout(FeedTimeoutMs);
    QNetworkReply *reply = m_network->get(request);

    // A redirect may lead only to https too.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (isHttpsUrl(target)) {
            Q_EMIT reply->redirectAllowed();
        } else {
            // Set before abort(), which can emit finished() before it returns.
            reply->setProperty(PropertyRefusedRedirect, target.toDisplayString());
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 while the server has not stated a length; the received count then
        // enforces the limit.
        if (received > MaximumFeedSize || total > MaximumFeedSize) {
            reply->setProperty(PropertyTooLarge, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // The two marks are read before the error code, because abort() and the transfer timeout
        // both report OperationCanceledError. Only an unmarked cancellation is reported as a
        // timeout.
        const QVariant refused = reply->property(PropertyRefusedRedirect);
        if (refused.isValid()) {
            finish(failure(u"The update feed redirects to an address that is not https: "
                           + refused.toString()));
            return;
        }
        if (reply->property(PropertyTooLarge).toBool()) {
            finish(failure(tooLargeMessage()));
            return;
        }
        if (reply->error() == QNetworkReply::OperationCanceledError) {
            finish(failure(QStringLiteral("The update server did not answer in time.")));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            finish(failure(reply->errorString()));
            return;
        }
        const QByteArray feed = readAtMost(*reply, MaximumFeedSize);
        finish(feed.size() > MaximumFeedSize ? failure(tooLargeMessage())
                                             : resultForFeed(feed, m_currentVersion));
    });
}

void Updater::finish(const Result &result)
{
    // Taken first: a completion may start the next check.
    const auto completions = std::exchange(m_completions, {});
    for (const auto &completion : completions) {
        if (completion) {
            completion(result);
        }
    }
}

} // namespace platform
