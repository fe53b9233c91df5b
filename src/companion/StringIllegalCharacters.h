#pragma once

#include <QString>

// The two checks of names that the user types: library names (which become folder names) and
// the titles of lists, smart lists and list folders.
//
// Illegal are the characters that would break a name used as a file name on Linux, or that
// cannot be seen or typed back:
//   - "/" (the path separator) and NUL (which ends a path for the system calls);
//   - ":" : library names become folder names, and a colon in a folder name is taken for a
//     separator in PATH-like lists and by the previous version's platform, which shows it as "/";
//   - the control characters U+0001 to U+001F, U+007F and U+0080 to U+009F, invisible in a
//     title and refused by many tools in file names;
//   - unpaired UTF-16 surrogates, which have no UTF-8 form and so cannot be part of a file name.
// Newlines are the line breaks among them (LF, CR, NEL U+0085) and the Unicode line and paragraph
// separators U+2028 and U+2029; a title is one line.
namespace StringIllegalCharacters {

// True when `string` holds an illegal character or a newline.
bool containsIllegalOrNewline(const QString &string);

// `string` without its illegal characters and newlines (everything else in order).
QString stringByRemovingIllegalAndNewlineCharacters(const QString &string);

} // namespace StringIllegalCharacters
