#include "controls/LibraryBottomBarArrowButton.h"

#include "platform/Log.h"

LibraryBottomBarArrowButton::LibraryBottomBarArrowButton(QWidget *parent)
    : LibraryBottomBarButton(parent)
{
}

LibraryBottomBarArrowButton::~LibraryBottomBarArrowButton() = default;

QString LibraryBottomBarArrowButton::clickedNotificationName()
{
    return QStringLiteral("com.quillmarsh.Tamsel.LibraryBottomBarArrowButton.clickedNotification");
}

QString LibraryBottomBarArrowButton::clickedNotificationNameOfClass() const
{
    return clickedNotificationName();
}

void LibraryBottomBarArrowButton::setArrowPointsUp(bool arrowPointsUp)
{
    m_arrowPointsUp = arrowPointsUp;
    update();
    setNeedsImageRecalculation(true);
}

LibraryBottomBarButtonImageInfo LibraryBottomBarArrowButton::imageInfo() const
{
    LibraryBottomBarButtonImageInfo info;
    if (m_arrowPointsUp) {
        info.image = imageNamed(QStringLiteral("arrow-up"));
    } else {
        info.image = imageNamed(QStringLiteral("arrow-down"));
        // The downward arrow's optical centre sits higher; one point lower balances it.
        info.offset = QPointF(0, -1);
    }
    qlm_assert(!info.image.isNull(), QStringLiteral("image expected"));
    return info;
}
