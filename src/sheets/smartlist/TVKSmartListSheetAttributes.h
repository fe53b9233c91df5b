#pragma once

#include "platform/Error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TVKInnerLibraryViewControllerInterface;

// The library's custom attributes as the smart-list sheet read them, once, when it opened: every
// comparison row offers them from here, so that a sheet reads attributes.plist once and a failed
// read is told once. Sorted by name in the program's collation.
struct TVKSmartListSheetAttributes
{
    struct Attribute
    {
        QString uuidString; // canonical
        QString type;
        QString name;
    };

    // attributes.plist could not be read: no attribute is offered, and a condition on one
    // cannot be shown (the sheet keeps OK disabled).
    bool readFailed = false;
    // Why, while readFailed.
    platform::Error readError;
    QList<Attribute> attributes;

    // The attribute of `uuidString` (in either case), or null.
    const Attribute *attributeWithUuidString(const QString &uuidString) const;

    // Reads the attributes of `innerLibraryViewController`'s library; a failure is logged
    // ("Unable to obtain attribute UUIDs, types, and names. Error: %@") and marks the result.
    static TVKSmartListSheetAttributes readForInnerLibraryViewController(
        TVKInnerLibraryViewControllerInterface *innerLibraryViewController);
};
