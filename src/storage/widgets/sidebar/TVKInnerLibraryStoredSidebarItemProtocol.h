#pragma once

#include "companion/QLMPropertyListRepresentationProtocol.h"

#include <QString>

// The requests of a stored item's context menu, each posted on the default centre with the item
// (as a const TVKGeneralSidebarItemProtocol *) as object and no user info.
inline const QString kTVKInnerLibraryStoredSidebarItemRequestingNewRegularListCreationNotification
    = QStringLiteral(
        "kTVKInnerLibraryStoredSidebarItemRequestingNewRegularListCreationNotification");
inline const QString kTVKInnerLibraryStoredSidebarItemRequestingNewListFolderCreationNotification
    = QStringLiteral(
        "kTVKInnerLibraryStoredSidebarItemRequestingNewListFolderCreationNotification");
inline const QString kTVKInnerLibraryStoredSidebarItemRequestingNewSmartListCreationNotification
    = QStringLiteral("kTVKInnerLibraryStoredSidebarItemRequestingNewSmartListCreationNotification");
inline const QString kTVKInnerLibrarySmartListItemRequestingEditSmartListNotification
    = QStringLiteral("kTVKInnerLibrarySmartListItemRequestingEditSmartListNotification");
inline const QString kTVKInnerLibraryStoredSidebarItemRequestingRenamingNotification
    = QStringLiteral("kTVKInnerLibraryStoredSidebarItemRequestingRenamingNotification");
inline const QString kTVKInnerLibraryStoredSidebarItemRequestingDeletionNotification
    = QStringLiteral("kTVKInnerLibraryStoredSidebarItemRequestingDeletionNotification");

// What the inner library controller and its observers ask of a stored sidebar item (a regular
// list, a smart list or a list folder), besides its raw property-list form: whether it may go
// without a warning, the warning's texts, and its title. Exactly the three list classes adopt it.
class TVKInnerLibraryStoredSidebarItemProtocol : public QLMPropertyListRepresentationProtocol
{
public:
    ~TVKInnerLibraryStoredSidebarItemProtocol() override;

    virtual bool canDeleteWithoutWarning() const = 0;
    virtual QString deletionWarningTitle() const = 0;
    virtual QString deletionWarningMessage() const = 0;
    virtual QString title() const = 0;
    virtual void setTitle(const QString &title) = 0;
};
