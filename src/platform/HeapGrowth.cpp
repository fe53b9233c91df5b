#include "platform/HeapGrowth.h"

#include <QByteArray>
#include <QList>

#include <malloc.h>

#include <cstdlib>

namespace platform::HeapGrowth {

bool userChoosesTopPad(QByteArrayView tunables, bool topPadVariableSet)
{
    if (topPadVariableSet) {
        return true;
    }
    // Tunables are name=value pairs separated by colons.
    const QList<QByteArray> settings = tunables.toByteArray().split(':');
    for (const QByteArray &setting : settings) {
        if (setting.startsWith("glibc.malloc.top_pad=")) {
            return true;
        }
    }
    return false;
}

bool growInLargeSteps()
{
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    if (userChoosesTopPad(tunables ? QByteArrayView(tunables) : QByteArrayView(),
                          std::getenv("MALLOC_TOP_PAD_") != nullptr)) {
        return false;
    }
    return mallopt(M_TOP_PAD, kTopPad) == 1;
}

void returnFreeMemory()
{
    malloc_trim(0);
}

} // namespace platform::HeapGrowth
