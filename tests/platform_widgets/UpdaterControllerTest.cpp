/*
 * Runs update checks against small feeds in local files and judges them by the alert shown, the
 * pages opened in the browser and the checkFinished signal. The alert presenter has to be in place
 * before a check starts, because the answer it gives decides whether the download page opens. The
 * shared updater is only inspected; no check is started on it.
 */
#include "platform/widgets/UpdaterController.h"

#include "platform/Updater.h"
#include "platform/widgets/WidgetAlertPresenter.h"
#include "support/TestSupport.h"
#include "support/UrlRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

using platform::widgets::UpdaterController;
using testsupport::RecordingAlertPresenter;
using testsupport::UrlRecorder;

namespace {

// A feed of its own for each version, so that cases never read each other's.
QUrl writeFeed(const QByteArray &version)
{
    // The file is named after the version, so asking for the same version again rewrites it with
    // the same content.
    const QString folder = testsupport::processTemporaryFolder() + u"/feeds";
    QDir().mkpath(folder);
    QFile file(folder + u"/feed-" + QString::fromLatin1(version) + u".plist");
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>version</key><string>"
               + version
               + "</string><key>downloadPage</key>"
                 "<string>https://quillmarsh.com/tamsel/download</string></dict></plist>\n");
    // The file is closed when it goes out of scope here, which flushes the buffered text before
    // the caller can read the feed.
    return QUrl::fromLocalFile(file.fileName());
}

bool checkAndWait(UpdaterController &controller)
{
    QSignalSpy finished(&controller, &UpdaterController::checkFinished);
    controller.checkForUpdates();
    // Counts only a signal that arrives while waiting: a check that finished inside
    // checkForUpdates would give false after five seconds.
    return finished.wait(5000);
}

} // namespace

TEST(UpdaterController, ReportsEachOutcomeInItsAlert)
{
    struct Case
    {
        const char *name;
        QUrl feed;
        QString messageText;
        QString informativeText;
        QStringList buttons;
    };
    // Every case runs as version 1.1, so feed 1.1 is up to date and 1.2 is newer. The failure case
    // names a file that is never written.
    const Case cases[] = {
        {"up to date",
         writeFeed("1.1"),
         QStringLiteral("You're up to date!"),
         QStringLiteral("Tamsel 1.1 is currently the newest version available."),
         {QStringLiteral("OK")}},
        {"newer",
         writeFeed("1.2"),
         QStringLiteral("A new version of Tamsel is available!"),
         QStringLiteral("Tamsel 1.2 is now available—you have 1.1. Would you like to open the "
                        "download page?"),
         {QStringLiteral("Open Download Page"), QStringLiteral("Later")}},
        {"failure",
         QUrl::fromLocalFile(testsupport::processTemporaryFolder() + u"/feeds/none.plist"),
         QStringLiteral("Update Error!"),
         QStringLiteral("An error occurred while checking for updates: The update feed could "
                        "not be opened (No such file or directory)."),
         {QStringLiteral("OK")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so the count of one alert below covers this check alone.
        RecordingAlertPresenter presenter;
        // The second button is "Later" in the newer case; the other two alerts have only OK.
        presenter.answers = {platform::AlertSecondButtonReturn};
        UrlRecorder browser;
        UpdaterController controller(c.feed, QStringLiteral("1.1"));
        ASSERT_TRUE(checkAndWait(controller));
        ASSERT_EQ(presenter.alerts.size(), 1u);
        EXPECT_EQ(presenter.alerts[0].messageText, c.messageText);
        EXPECT_EQ(presenter.alerts[0].informativeText, c.informativeText);
        EXPECT_EQ(presenter.alerts[0].buttonTitles, c.buttons);
        EXPECT_FALSE(presenter.shownAsSheet[0]);
        // "Later" opens nothing.
        EXPECT_TRUE(browser.opened.isEmpty());
        EXPECT_FALSE(controller.isChecking());
    }
}

TEST(UpdaterController, OpenDownloadPageOpensTheFeedsPageInTheBrowser)
{
    RecordingAlertPresenter presenter;
    // The first button is "Open Download Page", offered because 7.0 is newer than 1.1.
    presenter.answers = {platform::AlertFirstButtonReturn};
    UrlRecorder browser;
    UpdaterController controller(writeFeed("7.0"), QStringLiteral("1.1"));
    ASSERT_TRUE(checkAndWait(controller));
    EXPECT_EQ(browser.opened,
              QList<QUrl>{QUrl(QStringLiteral("https://quillmarsh.com/tamsel/download"))});
}

// The question is shown by the real presenter and ends without a click, as when the program or
// the session ends while it shows: the download page is not opened for a user who never chose.
TEST(UpdaterController, AQuestionEndedWithoutAClickOpensNothing)
{
    platform::widgets::WidgetAlertPresenter presenter;
    platform::Alerts::setPresenter(&presenter);
    // Declared after the presenter, so it runs before the presenter is destroyed, also when an
    // ASSERT leaves the test early. Otherwise the alerts would keep a dangling pointer.
    const auto restore = qScopeGuard([] { platform::Alerts::setPresenter(nullptr); });
    UrlRecorder browser;
    UpdaterController controller(writeFeed("7.1"), QStringLiteral("1.1"));
    QString shownMessage;
    QTimer poll;
    // The box appears while checkAndWait is still waiting, so only a timer running in the event
    // loop can reach it.
    QObject::connect(&poll, &QTimer::timeout, [&poll, &shownMessage] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
                // Stopped before the box is hidden, so the timer does not act again while the
                // check finishes.
                poll.stop();
                shownMessage = box->text();
                // Hiding ends the question with no button clicked, unlike a press of "Later".
                box->hide();
                return;
            }
        }
    });
    poll.start(5);
    ASSERT_TRUE(checkAndWait(controller));
    EXPECT_EQ(shownMessage, u"A new version of Tamsel is available!");
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST(UpdaterController, ACheckAskedForWhileOneRunsIsIgnored)
{
    RecordingAlertPresenter presenter;
    UpdaterController controller(writeFeed("1.1"), QStringLiteral("1.1"));
    QSignalSpy finished(&controller, &UpdaterController::checkFinished);
    controller.checkForUpdates();
    EXPECT_TRUE(controller.isChecking());
    // Asked for while isChecking is true, so it must neither start a second check nor be queued.
    controller.checkForUpdates();
    ASSERT_TRUE(finished.wait(5000));
    // Another 100 ms with no signal shows that the second request was not merely delayed.
    EXPECT_FALSE(finished.wait(100));
    EXPECT_EQ(presenter.alerts.size(), 1u);

    // Once reported, the next one runs.
    ASSERT_TRUE(checkAndWait(controller));
    EXPECT_EQ(presenter.alerts.size(), 2u);
}

TEST(UpdaterController, SharedUpdaterChecksTheBundlesFeedForItsVersion)
{
    UpdaterController *shared = UpdaterController::sharedUpdater();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, UpdaterController::sharedUpdater());
    // Only the scheme and a non-empty version are checked, so the feed address and version can
    // change without touching this test.
    EXPECT_EQ(shared->updater()->feedUrl().scheme(), u"https");
    EXPECT_FALSE(shared->updater()->currentVersion().isEmpty());
}
