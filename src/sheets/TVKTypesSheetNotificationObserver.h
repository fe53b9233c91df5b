#pragma once

#include "companion/TVKNotificationObserver.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class TVKTypesSheetWindowController;

// The file types sheet's notifications: the group rows' plus and minus buttons, the row stack's
// animation frames and edits in the rows' fields, each acted on only for rows and fields inside
// the sheet's own window (several libraries may show the sheet at once).
class TVKTypesSheetNotificationObserver final : public TVKNotificationObserver
{
public:
    explicit TVKTypesSheetNotificationObserver(
        TVKTypesSheetWindowController *typesSheetWindowController);
    ~TVKTypesSheetNotificationObserver() override;

    // The name of an appended group: "New Type Group" when no group bears exactly that name,
    // otherwise "New Type Group 2", "New Type Group 3" and so on, the first that no group bears.
    static QString newTypeGroupNameBasedOnCurrentTypeGroupNames(const QStringList &names);

private:
    QPointer<TVKTypesSheetWindowController> m_typesSheetWindowController;
};
