#pragma once

#include "controls/LibraryBottomBarButton.h"

// The right-hand bottom-bar button that shows or hides the right pane. It posts its clicks
// under a name of its own.
class LibraryBottomBarToolsButton final : public LibraryBottomBarButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryBottomBarToolsButton)

public:
    explicit LibraryBottomBarToolsButton(QWidget *parent = nullptr);
    ~LibraryBottomBarToolsButton() override;

    // "com.quillmarsh.Tamsel.LibraryBottomBarToolsButton.clickedNotification"
    static QString clickedNotificationName();
    QString clickedNotificationNameOfClass() const override;

    // Image "tools.pdf", no offset.
    LibraryBottomBarButtonImageInfo imageInfo() const override;
};
