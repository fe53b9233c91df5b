#include "platform/widgets/Workspace.h"

#include "platform/Log.h"

#include <QDesktopServices>

namespace platform::widgets::Workspace {

bool openUrl(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty()) {
        QLM_ERROR(u"Unable to open an invalid URL: " + url.toString());
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        QLM_ERROR(u"The desktop could not open URL: " + url.toString(QUrl::FullyEncoded));
        return false;
    }
    return true;
}

} // namespace platform::widgets::Workspace
