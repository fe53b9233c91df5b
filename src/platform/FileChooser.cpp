/*
 * Keeps one process-wide atomic flag, false at start, so that threads may read it while another
 * sets it.
 */
#include "platform/FileChooser.h"

#include <atomic>

namespace platform::FileChooser {

namespace {

std::atomic<bool> g_hasSelectionLimits{false};

} // namespace

bool hasSelectionLimits()
{
    return g_hasSelectionLimits.load();
}

void setHasSelectionLimitsForTesting(bool on)
{
    g_hasSelectionLimits.store(on);
}

} // namespace platform::FileChooser
