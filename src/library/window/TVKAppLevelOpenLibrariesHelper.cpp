/*
 * Keeps the list of open library window controllers behind one shared object, which is made on
 * first use and deleted by a Qt post routine. The list holds QPointers, so a controller destroyed
 * elsewhere leaves a null entry that the lookups skip. Adding filters out null and duplicates,
 * while removing takes the entry out first and defers the deletion. The index by path is built
 * anew for each call, since a library folder can move while its window is open.
 */
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"

#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

TVKAppLevelOpenLibrariesHelper *g_sharedInstance = nullptr;

} // namespace

TVKAppLevelOpenLibrariesHelper *TVKAppLevelOpenLibrariesHelper::sharedInstance()
{
    if (!g_sharedInstance) {
        if (!QCoreApplication::instance()) {
            QLM_ERROR(u"Unable to allocate singleton object"_s);
            return nullptr;
        }
        g_sharedInstance = new TVKAppLevelOpenLibrariesHelper;
        // The controllers own windows, which must go while the application object exists.
        qAddPostRoutine([] {
            // Post routines run from the QCoreApplication destructor, while the application object
            // can still be reached. Resetting the pointer keeps later callers from getting the
            // deleted object.
            delete g_sharedInstance;
            g_sharedInstance = nullptr;
        });
    }
    return g_sharedInstance;
}

TVKAppLevelOpenLibrariesHelper::TVKAppLevelOpenLibrariesHelper() = default;

TVKAppLevelOpenLibrariesHelper::~TVKAppLevelOpenLibrariesHelper()
{
    // The member is emptied before the first delete, so code that asks the set during a
    // controller's destruction finds it empty instead of changing a list under iteration. The copy
    // holds weak pointers too: a controller that went with an earlier one reads as null, and
    // deleting null does nothing.
    const QList<QPointer<TVKLibraryWindowController>> controllers = m_libraryWindowControllers;
    m_libraryWindowControllers.clear();
    for (const QPointer<TVKLibraryWindowController> &controller : controllers) {
        delete controller.data();
    }
}

QList<TVKLibraryWindowController *>
TVKAppLevelOpenLibrariesHelper::allLibraryWindowControllers() const
{
    QList<TVKLibraryWindowController *> result;
    for (const QPointer<TVKLibraryWindowController> &controller : m_libraryWindowControllers) {
        if (controller) {
            result.append(controller.data());
        }
    }
    return result;
}

void TVKAppLevelOpenLibrariesHelper::addLibraryWindowController(
    TVKLibraryWindowController *controller)
{
    if (controller && !containsLibraryWindowController(controller)) {
        m_libraryWindowControllers.append(controller);
    }
}

void TVKAppLevelOpenLibrariesHelper::addLibraryWindowControllers(
    const QList<TVKLibraryWindowController *> &controllers)
{
    for (TVKLibraryWindowController *controller : controllers) {
        addLibraryWindowController(controller);
    }
}

void TVKAppLevelOpenLibrariesHelper::removeLibraryWindowController(
    TVKLibraryWindowController *controller)
{
    const qsizetype index = m_libraryWindowControllers.indexOf(controller);
    // The null test matters even with an index found: a null argument compares equal to an entry
    // whose controller is already destroyed.
    if (!controller || index < 0) {
        return;
    }
    m_libraryWindowControllers.removeAt(index);
    // Called while its window closes: the controller goes at the next turn of the event loop.
    controller->deleteLater();
}

bool TVKAppLevelOpenLibrariesHelper::containsLibraryWindowController(
    const TVKLibraryWindowController *controller) const
{
    for (const QPointer<TVKLibraryWindowController> &known : m_libraryWindowControllers) {
        if (known && known.data() == controller) {
            return true;
        }
    }
    return false;
}

QHash<QString, TVKLibraryWindowController *>
TVKAppLevelOpenLibrariesHelper::libraryWindowControllersByStandardizedPath(
    const TVKLibraryWindowController *except) const
{
    QHash<QString, TVKLibraryWindowController *> index;
    for (TVKLibraryWindowController *controller : allLibraryWindowControllers()) {
        // Compared before the tracker is asked, so the excluded library costs no lookup and gives
        // no warning.
        if (controller == except) {
            continue;
        }
        TVKFileOrFolderTracker *tracker = controller->libraryFolderTracker();
        QLM_ASSERT(tracker, u"tracker expected"_s);
        platform::Error error;
        const QString url = tracker->currentUrlAfterUpdatingWithError(&error);
        if (url.isEmpty()) {
            QLM_WARNING(u"Unable to obtain library URL of a supposedly open library. Error: "_s
                        + error.description());
            continue;
        }
        // Two controllers whose folders standardize to the same path share one key, and the one
        // added later replaces the earlier.
        index.insert(platform::Paths::standardizedPath(url), controller);
    }
    return index;
}
