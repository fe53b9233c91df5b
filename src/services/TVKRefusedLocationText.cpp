#include "services/TVKRefusedLocationText.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RefusedLocations.h"
#include "platform/widgets/OpenPanel.h"
#include "storage/AlertCustom.h"

#include <QHash>

#include <iterator>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What the user cannot do, with a place for %1.
QString cannot(TVKRefusedLocationText::Use use)
{
    using Use = TVKRefusedLocationText::Use;
    switch (use) {
    case Use::Import:
        return u"You cannot import %1"_s;
    case Use::FolderAccess:
        return u"You cannot grant access to %1"_s;
    case Use::LibraryFolder:
        return u"You cannot keep library folders in %1"_s;
    case Use::Relocation:
        return u"You cannot relocate items to %1"_s;
    }
    return {};
}

using AlertCustom::quoted;

// The refusal of `paths` (at least one), all within the virtual file system `place`.
QString virtualFileSystemText(const QStringList &paths, const QString &place,
                              TVKRefusedLocationText::Use use)
{
    const QString why = u"the running system's views of its devices and processes, which can "
                        u"block or never end when they are read."_s;
    if (paths.size() == 1) {
        const QString &path = paths.constFirst();
        if (path == place) {
            return cannot(use).arg(quoted(path)) + u": its files are "_s + why;
        }
        return cannot(use).arg(quoted(path)) + u": it lies within "_s + place
            + u", whose files are "_s + why;
    }
    QStringList names;
    for (qsizetype i = 0; i < paths.size() && i < TVKRefusedLocationText::kNamedPathsLimit; ++i) {
        names.append(quoted(paths.at(i)));
    }
    QString listed;
    if (paths.size() > TVKRefusedLocationText::kNamedPathsLimit) {
        listed = names.join(u", "_s) + u" and %1 more"_s.arg(paths.size() - names.size());
    } else {
        const QString last = names.takeLast();
        listed = names.join(u", "_s) + u" and "_s + last;
    }
    return cannot(use).arg(listed) + u": they lie within "_s + place + u", whose files are "_s
        + why;
}

} // namespace

QString TVKRefusedLocationText::systemFolderName(int code)
{
    switch (code) {
    case 0:
        return u"System folder"_s;
    case 1:
        return u"Library folder"_s;
    case 2:
        return u"Applications folder"_s;
    case 3:
        return u"Library folder that is in your user’s folder"_s;
    default:
        return {};
    }
}

int TVKRefusedLocationText::systemFolderCode(const QString &locationPath)
{
    // The codes in the order of the system's locations: /System, /Applications, /Library and the
    // real home folder's Library.
    constexpr int kCodes[] = {0, 2, 1, 3};
    const QStringList prefixes = platform::RefusedLocations::systemPrefixes();
    QLM_ASSERT(prefixes.size() == qsizetype(std::size(kCodes)), u"a code per location"_s);
    const qsizetype index = prefixes.indexOf(locationPath);
    return index < 0 ? -1 : kCodes[index];
}

QString TVKRefusedLocationText::systemFolderText(int code, Use use)
{
    const QString name = systemFolderName(code);
    switch (use) {
    case Use::Import:
        return u"You cannot import files within the %1."_s.arg(name);
    case Use::FolderAccess:
        return u"You cannot grant access to folders within the %1."_s.arg(name);
    case Use::LibraryFolder:
        return u"You cannot keep library folders within the %1."_s.arg(name);
    case Use::Relocation:
        return u"You cannot relocate items to files within the %1."_s.arg(name);
    }
    return {};
}

QString TVKRefusedLocationText::text(const QString &path, Use use)
{
    return text(QStringList{path}, use);
}

QString TVKRefusedLocationText::text(const QStringList &paths, Use use)
{
    // The refused paths by the place that refuses them, the places in the order they come.
    QStringList places;
    QHash<QString, QStringList> pathsOfPlace;
    for (const QString &path : paths) {
        const std::optional<platform::RefusedLocations::Location> location
            = platform::RefusedLocations::locationRefusing(path);
        if (!location) {
            continue;
        }
        if (!pathsOfPlace.contains(location->path)) {
            places.append(location->path);
        }
        QStringList &ofPlace = pathsOfPlace[location->path];
        const QString standardized = platform::Paths::standardizedPath(path);
        if (!ofPlace.contains(standardized)) {
            ofPlace.append(standardized);
        }
    }
    QStringList paragraphs;
    for (const QString &place : std::as_const(places)) {
        const int code = systemFolderCode(place);
        paragraphs.append(code >= 0 ? systemFolderText(code, use)
                                    : virtualFileSystemText(pathsOfPlace.value(place), place, use));
    }
    return paragraphs.join(u"\n\n"_s);
}

QString TVKRefusedLocationText::rootText(Use use)
{
    return cannot(use).arg(quoted(u"/"_s)) + u", the folder that holds the whole file system."_s;
}

QString TVKRefusedLocationText::title(Use use)
{
    return use == Use::Import ? u"Invalid files"_s : u"Invalid location"_s;
}

platform::Error TVKRefusedLocationText::refusal(const QString &text, Use use)
{
    return platform::widgets::OpenPanel::validateError(title(use), text);
}

bool TVKRefusedLocationText::validate(const QString &path, Use use, platform::Error *error)
{
    const QString refused = text(path, use);
    platform::setError(error, refused.isEmpty() ? platform::Error() : refusal(refused, use));
    return refused.isEmpty();
}
