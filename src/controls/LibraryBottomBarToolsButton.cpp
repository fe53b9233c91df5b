#include "controls/LibraryBottomBarToolsButton.h"

#include "platform/Log.h"

LibraryBottomBarToolsButton::LibraryBottomBarToolsButton(QWidget *parent)
    : LibraryBottomBarButton(parent)
{
}

LibraryBottomBarToolsButton::~LibraryBottomBarToolsButton() = default;

QString LibraryBottomBarToolsButton::clickedNotificationName()
{
    return QStringLiteral("com.quillmarsh.Tamsel.LibraryBottomBarToolsButton.clickedNotification");
}

QString LibraryBottomBarToolsButton::clickedNotificationNameOfClass() const
{
    return clickedNotificationName();
}

LibraryBottomBarButtonImageInfo LibraryBottomBarToolsButton::imageInfo() const
{
    LibraryBottomBarButtonImageInfo info;
    info.image = imageNamed(QStringLiteral("tools.pdf"));
    qlm_assert(!info.image.isNull(), QStringLiteral("image expected"));
    return info;
}
