#pragma once

#include <QString>

// Whether one path is another or lies inside it, by whole path components.
namespace StringQLMPath {

// True when `path`, standardized, is `otherPath`, standardized, or lies inside it: "/a/b" is
// accessible from "/a" and from "/", "/ab" is not from "/a", "/A" is not from "/a" (exact,
// case-sensitive components).
bool isAccessibleFromPath(const QString &path, const QString &otherPath);

} // namespace StringQLMPath
