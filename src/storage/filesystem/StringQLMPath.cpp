#include "storage/filesystem/StringQLMPath.h"

#include "platform/Paths.h"

#include <QStringList>

namespace StringQLMPath {

namespace {

// The components of a standardized path; an absolute path starts with the component "/".
QStringList components(const QString &path)
{
    QStringList result;
    if (path.startsWith(u'/')) {
        result.append(QStringLiteral("/"));
    }
    result.append(path.split(u'/', Qt::SkipEmptyParts));
    return result;
}

} // namespace

bool isAccessibleFromPath(const QString &path, const QString &otherPath)
{
    QStringList receiver = components(platform::Paths::standardizedPath(path));
    const QStringList other = components(platform::Paths::standardizedPath(otherPath));
    while (receiver.size() > other.size()) {
        receiver.removeLast();
    }
    return receiver == other;
}

} // namespace StringQLMPath
