/*
 * Answers access questions by combining one process-wide switch, off at start, with what the file
 * system reports for the current user.
 */
#include "platform/Sandbox.h"

#include "platform/Bookmark.h"

#include <QFile>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> g_enforced = false;

} // namespace

bool Sandbox::enforced()
{
    return g_enforced;
}

void Sandbox::setEnforcedForTesting(bool enforced)
{
    g_enforced = enforced;
}

bool Sandbox::fileSystemLetsUserReach(const QString &path)
{
    const QString standardized = Bookmark::standardizedPath(path);
    // A path still relative after standardizing would be resolved against the working directory,
    // so it counts as out of reach.
    if (!standardized.startsWith(u'/')) {
        return false;
    }
    const QByteArray encoded = QFile::encodeName(standardized);
    struct stat st
    {
    };
    if (::stat(encoded.constData(), &st) != 0) {
        return false;
    }
    // A folder needs search permission too, or its entries could be listed but not opened.
    const int mode = S_ISDIR(st.st_mode) ? (R_OK | X_OK) : R_OK;
    return ::access(encoded.constData(), mode) == 0;
}

bool Sandbox::accessWithoutGrant(const QString &path)
{
    return !enforced() && fileSystemLetsUserReach(path);
}

} // namespace platform
