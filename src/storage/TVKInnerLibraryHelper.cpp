/*
 * Walks from a weakly held controller to its window controller and on to the library's folder
 * name, looking each step up afresh on every call, so a null at one step becomes a null or empty
 * answer at the next.
 */
#include "storage/TVKInnerLibraryHelper.h"

#include "platform/Log.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

TVKInnerLibraryHelper::TVKInnerLibraryHelper(QObject *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
{
    QLM_ASSERT(
        !innerLibraryViewController
            || qobject_cast<TVKInnerLibraryControllerInterface *>(innerLibraryViewController),
        u"inner library controller expected"_s);
}

TVKInnerLibraryHelper::~TVKInnerLibraryHelper() = default;

TVKInnerLibraryControllerInterface *TVKInnerLibraryHelper::innerLibraryViewController() const
{
    // A destroyed controller leaves the QPointer null, and qobject_cast of null is null, so
    // neither case needs its own check.
    return qobject_cast<TVKInnerLibraryControllerInterface *>(m_innerLibraryViewController.data());
}

TVKLibraryWindowControllerInterface *TVKInnerLibraryHelper::libraryWindowController() const
{
    TVKInnerLibraryControllerInterface *controller = innerLibraryViewController();
    return controller ? controller->libraryWindowControllerInterface() : nullptr;
}

QString TVKInnerLibraryHelper::libraryNameForAlerts() const
{
    TVKLibraryWindowControllerInterface *windowController = libraryWindowController();
    const QString file = windowController
        ? windowController->urlForFile(TVKLibraryInfoFileFacade::kInfoFileName, nullptr)
        : QString();
    if (file.isEmpty()) {
        return {};
    }
    // The inner call drops the file name, the outer keeps the last folder:
    // "/a/My.Books.lib/info.plist" gives "My.Books.lib".
    const QString folder = QFileInfo(QFileInfo(file).absolutePath()).fileName();
    const qsizetype dot = folder.lastIndexOf(u'.');
    // Cuts at the last dot only, giving "My.Books"; a name with no dot (-1) or only a leading one
    // (0) stays whole, so it never becomes empty here.
    return dot > 0 ? folder.left(dot) : folder;
}
