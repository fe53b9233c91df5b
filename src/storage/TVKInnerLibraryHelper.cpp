#include "storage/TVKInnerLibraryHelper.h"

#include "platform/Log.h"
#include "storage/TVKInnerLibraryControllerInterface.h"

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
    return qobject_cast<TVKInnerLibraryControllerInterface *>(m_innerLibraryViewController.data());
}

TVKLibraryWindowControllerInterface *TVKInnerLibraryHelper::libraryWindowController() const
{
    TVKInnerLibraryControllerInterface *controller = innerLibraryViewController();
    return controller ? controller->libraryWindowControllerInterface() : nullptr;
}
