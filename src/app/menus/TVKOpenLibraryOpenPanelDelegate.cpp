/*
 * Decides which paths the open panel enables and which it accepts as a library. Both answers rest
 * on isLibraryFolder; shouldEnableUrl is wider, so that plain folders can be entered, while
 * validateUrl accepts only a path for which refusalText is empty.
 */
#include "app/menus/TVKOpenLibraryOpenPanelDelegate.h"

#include "platform/FileSystem.h"
#include "platform/widgets/OpenPanel.h"
#include "storage/AlertCustom.h"

using namespace Qt::StringLiterals;

namespace {

QString quotedName(const QString &path)
{
    const QString name = platform::FileSystem::lastPathComponent(path);
    // A path without a last component is quoted whole, so the message still names something.
    return AlertCustom::quoted(name.isEmpty() ? path : name);
}

QString whatALibraryIs()
{
    QStringList endings;
    for (const QString &extension : platform::FileSystem::libraryExtensions()) {
        endings.append(AlertCustom::quoted(u'.' + extension));
    }
    // The last ending is split off to follow "or": endings A, B and C read "A, B or C". The
    // sentence needs at least two extensions, and takeLast() needs a list that is not empty.
    const QString last = endings.takeLast();
    return u"A Tamsel library is a folder whose name ends in "_s + endings.join(u", "_s) + u" or "_s
        + last + u'.';
}

} // namespace

bool TVKOpenLibraryOpenPanelDelegate::isLibraryFolder(const QString &path)
{
    return platform::FileSystem::isDirectory(path)
        && platform::FileSystem::libraryExtensions().contains(
            platform::FileSystem::pathExtension(path));
}

bool TVKOpenLibraryOpenPanelDelegate::shouldEnableUrl(const QString &path)
{
    // A plug-in package is a folder too, but one the panel shows as a file and never enters.
    return isLibraryFolder(path)
        || (platform::FileSystem::isDirectory(path)
            && !platform::FileSystem::hasPackageExtension(path));
}

QString TVKOpenLibraryOpenPanelDelegate::refusalTitle()
{
    return u"Not a library"_s;
}

QString TVKOpenLibraryOpenPanelDelegate::refusalText(const QString &path)
{
    if (isLibraryFolder(path)) {
        return {};
    }
    const QString what = platform::FileSystem::isDirectory(path)
        ? u" is a folder, but not a Tamsel library."_s
        : u" is a file, not a Tamsel library."_s;
    return quotedName(path) + what + u' ' + whatALibraryIs();
}

bool TVKOpenLibraryOpenPanelDelegate::validateUrl(const QString &path, platform::Error *error)
{
    const QString refused = refusalText(path);
    // The error is also written on success, as an empty one, so a stale value does not outlive an
    // accepted path.
    platform::setError(error,
                       refused.isEmpty()
                           ? platform::Error()
                           : platform::widgets::OpenPanel::validateError(refusalTitle(), refused));
    return refused.isEmpty();
}
