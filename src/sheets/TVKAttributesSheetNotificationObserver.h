#pragma once

#include "companion/TVKNotificationObserver.h"

#include <QPointer>
#include <QStringList>

class TVKAttributesSheetWindowController;

// The attributes sheet's notifications: the placeholder's and the attribute rows' plus buttons,
// the rows' minus buttons, the row stack's animation frames and the name fields' text changes,
// each acted on only when it comes from the sheet's own window.
class TVKAttributesSheetNotificationObserver final : public TVKNotificationObserver
{
public:
    // initWithAttributesSheetWindowController:
    explicit TVKAttributesSheetNotificationObserver(
        TVKAttributesSheetWindowController *attributesSheetWindowController);
    ~TVKAttributesSheetNotificationObserver() override;

    // The name of an appended row: "New Attribute" unless a row bears exactly that name, else
    // "New Attribute N" with the first N from 2 on that no row bears (exact comparison).
    static QString newAttributeNameBasedOnCurrentAttributeNames(const QStringList &names);

private:
    QPointer<TVKAttributesSheetWindowController> m_attributesSheetWindowController;
};
