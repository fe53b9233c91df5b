#pragma once

#include "platform/Error.h"
#include "storage/items/TVKItem.h"

#include <QString>
#include <QStringList>

class QObject;

// What the source files of TVKInnerLibraryItemsHelper share (loading and saving, sorting, the
// shown list and its work in the background, the undoable changes); private to them.
namespace TVKInnerLibraryItemsHelperInternals {

// The attributes of attributes.plist as the items file and the search take them.
struct Attributes
{
    QStringList uuidStrings;
    QStringList types;
    QStringList names;
};

// Reads the attributes' UUID strings (canonical form) and type identifiers from attributes.plist,
// and their names when `withNames`; false with `error` set when the file cannot be read.
bool readAttributes(QObject *controller, Attributes *attributes, bool withNames,
                    platform::Error *error);

// The error's description for a log line; "(null)" for no error.
QString errorText(const platform::Error &error);

} // namespace TVKInnerLibraryItemsHelperInternals
