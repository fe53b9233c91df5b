#include "services/TVKAppLevelTerminationHolder.h"

#include "platform/Application.h"

#include <atomic>

namespace {

std::atomic<TVKAppLevelTerminationHolder *> g_holderForTesting{nullptr};

} // namespace

TVKAppLevelTerminationHolder *TVKAppLevelTerminationHolder::sharedHolder()
{
    if (TVKAppLevelTerminationHolder *holder = g_holderForTesting.load()) {
        return holder;
    }
    platform::Application *application = platform::Application::sharedApplication();
    return application ? dynamic_cast<TVKAppLevelTerminationHolder *>(&application->delegate())
                       : nullptr;
}

void TVKAppLevelTerminationHolder::setSharedHolderForTesting(TVKAppLevelTerminationHolder *holder)
{
    g_holderForTesting.store(holder);
}
