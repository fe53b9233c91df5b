/*
 * Restarts the program once with glibc's huge page tunable set, because glibc reads GLIBC_TUNABLES
 * only at process start. The first pass saves the user's value, sets a marker and executes the
 * program again. The second pass finds the marker, puts the environment back and carries on, so
 * the restart cannot loop.
 */
#include "platform/HugePages.h"

#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace {

constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kHugeTlb[] = "glibc.malloc.hugetlb";
// Set across the restart: that it happened, and the user's own GLIBC_TUNABLES when there was one.
constexpr char kRestarted[] = "TAMSEL_RESTARTED_FOR_HUGE_PAGES";
constexpr char kUserTunables[] = "TAMSEL_USER_GLIBC_TUNABLES";

bool sanitizerBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace

namespace platform::HugePages {

std::optional<QByteArray> tunablesWithHugePages(const QByteArray &current)
{
    const QByteArray name = QByteArray(kHugeTlb) + '=';
    const QByteArray setting = name + '1';
    if (current.isEmpty()) {
        return setting;
    }
    // An entry for this tunable blocks the change whatever its value: "glibc.malloc.hugetlb=0"
    // gives nullopt, while "a=1" becomes "a=1:glibc.malloc.hugetlb=1".
    for (const QByteArray &entry : current.split(':')) {
        if (entry.startsWith(name)) {
            return std::nullopt;
        }
    }
    return current + ':' + setting;
}

bool onlyOnRequest(QByteArrayView enabledSetting)
{
    // The kernel lists every mode and brackets the active one, as in "always [madvise] never", so
    // the brackets must be part of the search.
    return enabledSetting.contains("[madvise]");
}

bool prepareEnvironmentForRestart(QByteArrayView enabledSetting)
{
    if (std::getenv(kRestarted) || !onlyOnRequest(enabledSetting)) {
        return false;
    }
    const char *user = std::getenv(kTunables);
    const std::optional<QByteArray> tunables = tunablesWithHugePages(QByteArray(user));
    if (!tunables) {
        return false;
    }
    // An unset variable is not saved, which lets the restore tell it from an empty one and unset
    // it again.
    if (user) {
        setenv(kUserTunables, user, 1);
    }
    setenv(kRestarted, "1", 1);
    setenv(kTunables, tunables->constData(), 1);
    return true;
}

bool restoreEnvironmentAfterRestart()
{
    if (!std::getenv(kRestarted)) {
        return false;
    }
    if (const char *user = std::getenv(kUserTunables)) {
        setenv(kTunables, user, 1);
    } else {
        unsetenv(kTunables);
    }
    unsetenv(kUserTunables);
    unsetenv(kRestarted);
    return true;
}

void restartWithHugePagesWhereUseful(char **argv)
{
    if (restoreEnvironmentAfterRestart() || sanitizerBuild()) {
        return;
    }
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!setting.open(QIODevice::ReadOnly) || !prepareEnvironmentForRestart(setting.read(256))) {
        return;
    }
    // execv hands on the environment as just changed and returns only on failure.
    execv("/proc/self/exe", argv);
    // Not restarted: the program goes on as it is, with the environment it was given.
    restoreEnvironmentAfterRestart();
}

} // namespace platform::HugePages
