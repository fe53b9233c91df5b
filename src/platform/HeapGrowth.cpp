/*
 * Adjusts glibc's allocator through mallopt and malloc_trim, with one environment check shared by
 * both setters so that a value given from outside wins.
 */
#include "platform/HeapGrowth.h"

#include <QByteArray>
#include <QList>

#include <malloc.h>

#include <cstdlib>

namespace platform::HeapGrowth {

bool userChooses(QByteArrayView tunables, QByteArrayView name, bool variableSet)
{
    // The variable's presence is enough, even when its value is empty.
    if (variableSet) {
        return true;
    }
    // Tunables are name=value pairs separated by colons.
    const QByteArray prefix = name.toByteArray() + '=';
    const QList<QByteArray> settings = tunables.toByteArray().split(':');
    for (const QByteArray &setting : settings) {
        // The '=' in the prefix keeps a longer name that merely begins with `name` from matching.
        if (setting.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

bool userChoosesTopPad(QByteArrayView tunables, bool topPadVariableSet)
{
    return userChooses(tunables, "glibc.malloc.top_pad", topPadVariableSet);
}

bool growInLargeSteps()
{
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    if (userChoosesTopPad(tunables ? QByteArrayView(tunables) : QByteArrayView(),
                          std::getenv("MALLOC_TOP_PAD_") != nullptr)) {
        return false;
    }
    // mallopt answers 1 on success and 0 on failure, so false can also mean a refusal. Setting
    // M_TOP_PAD also turns off glibc's dynamic mmap threshold.
    return mallopt(M_TOP_PAD, kTopPad) == 1;
}

bool limitArenas()
{
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    if (userChooses(tunables ? QByteArrayView(tunables) : QByteArrayView(),
                    "glibc.malloc.arena_max", std::getenv("MALLOC_ARENA_MAX") != nullptr)) {
        return false;
    }
    return mallopt(M_ARENA_MAX, kArenas) == 1;
}

void returnFreeMemory()
{
    // The 0 asks for no extra padding to be kept at the heap's top.
    malloc_trim(0);
}

} // namespace platform::HeapGrowth
