#pragma once

#include <QString>

// Turning any text into a name that can be used for a file or folder.
namespace StringFilename {

// The ten characters that never go into a file name made from a title:
// / \ ? % * : | " < >
const QString &unsafeFilenameCharacters();

// Names are cut to this many UTF-16 units (100).
qsizetype safeMaximumFilenameLength();

// Linux limits one file name to 255 bytes (NAME_MAX). A safe name is kept to 220 bytes of
// UTF-8, so that the callers can still add a suffix " %ld" (a blank and up to 20 digits) and
// the longest extension they add, ".tamselLibrary" (14 bytes): 220 + 21 + 14 = 255.
qsizetype safeMaximumFilenameByteLength();

// `string` without the unsafe characters and without the companion framework's illegal and
// newline characters, cut to the last whole character within 100 UTF-16 units and 220 bytes.
// Never empty, "." or "..": when that is all that is left, the name is "Untitled".
QString stringByMakingFilenameSafe(const QString &string);

// `string` cut to the last whole character within `maximumBytes` bytes of UTF-8 (empty for a
// limit below one character).
QString stringByCuttingToUtf8Length(const QString &string, qsizetype maximumBytes);

// `string` without the dots it starts with: a name that starts with a dot is hidden by file
// managers and by the folder walks that look for a file by its name.
QString stringByRemovingLeadingDots(const QString &string);

} // namespace StringFilename
