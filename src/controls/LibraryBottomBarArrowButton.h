#pragma once

#include "controls/LibraryBottomBarButton.h"

// The right-hand bottom-bar button that collapses or expands the bottom view of the right pane;
// its arrow points up or down accordingly. It posts its clicks under a name of its own.
class LibraryBottomBarArrowButton final : public LibraryBottomBarButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryBottomBarArrowButton)

public:
    explicit LibraryBottomBarArrowButton(QWidget *parent = nullptr);
    ~LibraryBottomBarArrowButton() override;

    // "com.quillmarsh.Tamsel.LibraryBottomBarArrowButton.clickedNotification"
    static QString clickedNotificationName();
    QString clickedNotificationNameOfClass() const override;

    // Initially true. Setting it repaints and rebuilds the image at the next drawing.
    bool arrowPointsUp() const { return m_arrowPointsUp; }
    void setArrowPointsUp(bool arrowPointsUp);

    // Up: image "arrow-up", no offset. Down: image "arrow-down", one point lower.
    LibraryBottomBarButtonImageInfo imageInfo() const override;

private:
    bool m_arrowPointsUp = true;
};
