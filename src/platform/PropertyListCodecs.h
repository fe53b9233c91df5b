#pragma once

// What the XML and the binary codecs of PropertyList share: the checks of values and the messages
// of failures. Not for use outside src/platform/PropertyList*.cpp.

#include "platform/Error.h"

#include <QString>
#include <QStringView>
#include <QVariant>

class QDateTime;

namespace platform::PropertyList::detail {

// Dates, in Qt's numbering of years (no year 0: year -1 is 1 BC), that we read and write.
constexpr int MinimumYear = -9999;
constexpr int MaximumYear = 9999;

Error makeError(ErrorCode code, const QString &message);
QString emptyString();
QString depthMessage();
QString dateRangeMessage();
bool isDateInRange(const QDateTime &date);

// The characters of XML 1.0 ("Char" of its grammar). The others cannot appear in a document even
// as character references, so a string holding one cannot be written.
bool isXmlText(QStringView text, QString *why);

enum class Kind {
    Unsupported,
    Bool,
    Integer,
    Unsigned,
    Real,
    String,
    Data,
    Date,
    Array,
    StringList,
    Dictionary
};

Kind kindOf(const QVariant &value);
QString typeName(const QVariant &value);

// What every writer refuses of a value of `kind` (its kindOf) that holds no others: a type that
// is no property-list type, a date out of range; `why` receives the reason. True for strings and
// containers, whose text and items each writer checks its own way.
bool isWritableScalar(const QVariant &value, Kind kind, QString *why);

} // namespace platform::PropertyList::detail
