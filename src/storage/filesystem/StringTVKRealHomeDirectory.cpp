/*
 * Both functions return the platform layer's real home folder; the first simply calls the second.
 */
#include "storage/filesystem/StringTVKRealHomeDirectory.h"

#include "platform/Paths.h"

namespace StringTVKRealHomeDirectory {

QString pathOfRealHomeDirectory()
{
    return RealHomeDirectory();
}

QString RealHomeDirectory()
{
    return platform::Paths::realHomeFolder();
}

} // namespace StringTVKRealHomeDirectory
