#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// The one UUID parser and the one canonical text form of the program.
//
// A UUID string is exactly 36 characters: 8-4-4-4-12 hexadecimal digits separated by hyphens,
// letters in either case, no braces and no surrounding space. QUuid::fromString alone also
// takes braces and prints lower case, which would let two spellings of one UUID name two
// different attributes, type groups or sidebar items; everything that tests or writes UUID
// strings goes through here instead.
namespace QLMUuid {

// True when `text` has the strict form above.
bool isUuidString(QStringView text);

// The UUID of a strict UUID string; nothing for any other text.
std::optional<QUuid> fromString(QStringView text);

// Upper case, no braces: "0A1B2C3D-4E5F-6789-ABCD-EF0123456789".
QString canonicalString(const QUuid &uuid);

// The canonical text of a strict UUID string (so a lower-case spelling becomes upper case); a
// null QString for any other text.
QString canonicalStringFromString(QStringView text);

// A fresh random UUID in canonical text form.
QString createUuidString();

} // namespace QLMUuid
