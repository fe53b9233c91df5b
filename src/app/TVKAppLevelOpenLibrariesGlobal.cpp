#include "app/TVKAppLevelOpenLibrariesGlobal.h"

#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "storage/AlertCustom.h"
#include "storage/TVKLibraryDamagedFiles.h"

#include <QPointer>

using namespace Qt::StringLiterals;

void TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls(const QStringList &urls)
{
    TVKAppLevelOpenLibrariesHelper *openSet = TVKAppLevelOpenLibrariesHelper::sharedInstance();
    if (!openSet) {
        return;
    }
    // Taken once, before the request: libraries opened by this request are not in it, so a path
    // named twice opens one window only through the check below.
    const QHash<QString, TVKLibraryWindowController *> open
        = openSet->libraryWindowControllersByStandardizedPath();

    QList<TVKLibraryWindowController *> toShow;
    QHash<QString, TVKLibraryWindowController *> openedNow;
    int failures = 0;
    int failuresTold = 0;
    // The failures no alert has named yet: the library and why.
    QStringList untold;
    for (const QString &url : urls) {
        const QString path = platform::Paths::standardizedPath(url);
        if (TVKLibraryWindowController *controller = open.value(path, openedNow.value(path))) {
            if (!toShow.contains(controller)) {
                toShow.append(controller);
            }
            continue;
        }
        if (!platform::FileSystem::libraryExtensions().contains(
                platform::FileSystem::pathExtension(path))) {
            QLM_WARNING(u"Invalid extension for file: "_s + path);
            ++failures;
            untold.append(path + u": "_s
                          + u"It is not a library: the name of a library ends in %1."_s.arg(
                              AlertCustom::quoted(
                                  u'.' + platform::FileSystem::libraryExtensions().value(0))));
            continue;
        }
        // A library that must be refused (a damaged file, a link or a pipe in a file's place, a
        // disk that cannot be written) is refused by the controller's first look, before it reads
        // or writes anything, with the refusal in the error.
        platform::Error error;
        std::unique_ptr<TVKLibraryWindowController> controller
            = TVKLibraryWindowController::initWithLibraryFolderUrl(path, false,
                                                                   quint64(urls.size()), &error);
        if (!controller) {
            QLM_WARNING(u"Unable to open library at URL: "_s + path + u"\nError:"_s
                        + error.description());
            ++failures;
            // A file that the look found sound but that failed its reading (it was damaged
            // meanwhile) is named as the look would.
            TVKLibraryDamagedFiles::Refusal refusal = TVKLibraryDamagedFiles::refusalOfError(error);
            if (!refusal) {
                refusal = TVKLibraryDamagedFiles::refusalOfLibrary(
                    path, TVKLibraryDamagedFiles::Look::Thorough);
            }
            if (refusal) {
                TVKLibraryDamagedFiles::runLibraryNotOpenedModalAlert(path, refusal);
                ++failuresTold;
            } else {
                const QString cause
                    = ErrorCustom::causeSentence(error, u"library"_s, ErrorCustom::Access::Read);
                untold.append(path + u": "_s
                              + (cause.isEmpty() ? u"Tamsel could not read it."_s : cause));
            }
            continue;
        }
        openedNow.insert(path, controller.get());
        toShow.append(controller.release());
    }

    if (!urls.isEmpty() && failures == urls.size() && failuresTold < failures) {
        AlertCustom::modalAlertWithMessage(untold.size() == 1
                                               ? u"The library could not be opened."_s
                                               : u"The libraries could not be opened."_s,
                                           untold.join(u'\n'));
    }

    QList<QPointer<TVKLibraryWindowController>> guarded;
    for (TVKLibraryWindowController *controller : std::as_const(toShow)) {
        guarded.append(controller);
    }
    platform::Dispatch::mainAsync(openSet, [guarded] {
        for (const QPointer<TVKLibraryWindowController> &controller : guarded) {
            if (controller) {
                controller->showWindow();
            }
        }
    });
    openSet->addLibraryWindowControllers(toShow);
}
