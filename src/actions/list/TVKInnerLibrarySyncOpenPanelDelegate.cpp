/*
 * Limits a panel to one folder, compared in standardized form, with the path guarded by a mutex.
 */
#include "actions/list/TVKInnerLibrarySyncOpenPanelDelegate.h"

#include "platform/Paths.h"

QString TVKInnerLibrarySyncOpenPanelDelegate::onlyAllowedPath() const
{
    const QMutexLocker locker(&m_lock);
    return m_onlyAllowedPath;
}

void TVKInnerLibrarySyncOpenPanelDelegate::setOnlyAllowedPath(const QString &onlyAllowedPath)
{
    const QMutexLocker locker(&m_lock);
    m_onlyAllowedPath = onlyAllowedPath;
}

bool TVKInnerLibrarySyncOpenPanelDelegate::shouldEnableUrl(const QString &path) const
{
    // One copy serves both tests below, so a setter running in between cannot mix two values.
    // While no path is set, nothing is enabled.
    const QString allowed = onlyAllowedPath();
    return !allowed.isEmpty() && !path.isEmpty()
        && platform::Paths::standardizedPath(path) == platform::Paths::standardizedPath(allowed);
}

bool TVKInnerLibrarySyncOpenPanelDelegate::validateUrl(const QString &path,
                                                       platform::Error *error) const
{
    Q_UNUSED(error);
    return shouldEnableUrl(path);
}
