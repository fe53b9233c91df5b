/*
 * Brings the widget program up and takes it down again. applicationMain builds the QApplication
 * first, puts a widget alert presenter in place for its own duration, asks the caller for the
 * delegate, and hands both to Application::run with the files from the command line. Teardown runs
 * the other way: the delegate goes first, then the earlier presenter comes back, then the
 * QApplication ends. A session's end reaches the shared Application through connectSessionEnd.
 */
#include "platform/widgets/ApplicationMain.h"

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/widgets/WidgetAlertPresenter.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QSessionManager>
#include <QUrl>
#include <QWidget>

namespace platform::widgets {

// With the folder /home/u, the arguments -v a.txt -- -b give /home/u/a.txt and /home/u/-b: the
// first "--" is dropped and ends the options, and a second one would count as a file name.
QStringList fileArguments(const QStringList &arguments, const QString &currentFolder)
{
    const QDir folder(currentFolder);
    QStringList files;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
            continue;
        }
        // An empty argument is dropped even after "--", since it would otherwise resolve to the
        // current folder itself.
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith(u'-'))) {
            continue;
        }
        QString path = argument;
        if (argument.startsWith(u"file:")) {
            // A URL naming another host would become a "//host/path" path: not ours to open.
            const QUrl url(argument);
            if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == u"localhost")) {
                continue;
            }
            path = url.toLocalFile();
        }
        files.append(QDir::cleanPath(folder.absoluteFilePath(path)));
    }
    return files;
}

QMetaObject::Connection connectSessionEnd(QGuiApplication &app)
{
    return QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                            [](QSessionManager &manager) {
                                Application *application = Application::sharedApplication();
                                if (!application) {
                                    return;
                                }
                                application->requestTermination();
                                // The answer is read right after the request: a termination that
                                // has not begun by now counts as refused, and the logout is
                                // cancelled.
                                if (!application->isTerminating()) {
                                    manager.cancel();
                                }
                            });
}

int applicationMain(int argc, char **argv,
                    const std::function<std::unique_ptr<ApplicationDelegate>()> &loadMainInterface)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamsel"));
    QApplication::setOrganizationName(QStringLiteral("Quillmarsh"));
    // Closing the last window shows the welcome window; only the delegate's decision quits.
    QApplication::setQuitOnLastWindowClosed(false);

    WidgetAlertPresenter presenter;
    AlertPresenter *previousPresenter = Alerts::presenter();
    Alerts::setPresenter(&presenter);
    // Declared after the presenter, so it runs before the presenter is destroyed, on the early
    // return below as well; Alerts is not left pointing at a dead object.
    const auto restorePresenter
        = qScopeGuard([previousPresenter] { Alerts::setPresenter(previousPresenter); });

    std::unique_ptr<ApplicationDelegate> delegate = loadMainInterface();
    if (!delegate) {
        QLM_ERROR(QStringLiteral("The main interface could not be loaded"));
        return 1;
    }

    connectSessionEnd(app);

    const QStringList files = fileArguments(QApplication::arguments().mid(1), QDir::currentPath());
    const int exitCode
        = Application::run(app, *delegate, files, Bundle::mainBundle()->bundleIdentifier());
    // The delegate's windows and controllers go while the QApplication still exists.
    delegate.reset();
    return exitCode;
}

void activateIgnoringOtherApps()
{
    QWidget *window = QApplication::activeWindow();
    if (!window) {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *candidate : windows) {
            // Popups and tooltips are top-level widgets too, and raising one would not bring a
            // real window forward.
            if (candidate->isVisible() && candidate->windowType() != Qt::Popup
                && candidate->windowType() != Qt::ToolTip) {
                window = candidate;
                break;
            }
        }
    }
    if (window) {
        window->raise();
        window->activateWindow();
    }
}

} // namespace platform::widgets
