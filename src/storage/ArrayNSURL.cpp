/*
 * Looks up each path on disk at the time of the call and keeps those whose folder flag differs
 * from `files`, so the other functions only choose that flag.
 */
#include "storage/ArrayNSURL.h"

#include "platform/FileSystem.h"

namespace ArrayNSURL {

QStringList fileUrls(const QStringList &urls, bool files)
{
    QStringList result;
    for (const QString &url : urls) {
        const auto facts
            = platform::FileSystem::facts(url, platform::FileSystem::Links::Follow, nullptr);
        // For a folder, true != false keeps it when `files` is false.
        if (facts && facts->isDirectory() != files) {
            result.append(url);
        }
    }
    return result;
}

QStringList fileUrls(const QStringList &urls)
{
    return fileUrls(urls, true);
}

QStringList folderUrls(const QStringList &urls)
{
    return fileUrls(urls, false);
}

bool containsFolderUrl(const QStringList &urls)
{
    return !folderUrls(urls).isEmpty();
}

} // namespace ArrayNSURL
