#include "services/TVKAppLevelSandboxPathsHelper.h"

#include "platform/Paths.h"
#include "platform/Sandbox.h"

TVKAppLevelSandboxPathsHelper *TVKAppLevelSandboxPathsHelper::sharedInstance()
{
    // Made once, even when the first questions come from several threads at once.
    static TVKAppLevelSandboxPathsHelper *instance = new TVKAppLevelSandboxPathsHelper;
    return instance;
}

void TVKAppLevelSandboxPathsHelper::addSandboxPath(const QString &path)
{
    const QMutexLocker locker(&m_lock);
    m_sandboxPaths.insert(platform::Paths::standardizedPath(path));
}

bool TVKAppLevelSandboxPathsHelper::weHaveSandboxAccessToPath(const QString &path)
{
    {
        const QMutexLocker locker(&m_lock);
        if (pathLiesAtOrBelowOneOf(platform::Paths::standardizedPath(path), m_sandboxPaths)) {
            return true;
        }
    }
    return platform::Sandbox::accessWithoutGrant(path);
}

void TVKAppLevelSandboxPathsHelper::removeAllPathsForTesting()
{
    const QMutexLocker locker(&m_lock);
    m_sandboxPaths.clear();
}

bool TVKAppLevelSandboxPathsHelper::pathLiesAtOrBelowOneOf(const QString &path,
                                                           const QSet<QString> &folders)
{
    if (folders.isEmpty() || !path.startsWith(u'/')) {
        return false;
    }
    // Walks up the path's own folders: a few set look-ups per question, however many folders
    // are granted, since the item loops ask once per item.
    QString candidate = path;
    while (true) {
        if (folders.contains(candidate)) {
            return true;
        }
        if (candidate == u"/") {
            return false;
        }
        const qsizetype slash = candidate.lastIndexOf(u'/');
        candidate.truncate(slash == 0 ? 1 : slash);
    }
}
