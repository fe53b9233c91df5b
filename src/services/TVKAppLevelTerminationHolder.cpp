#include "services/TVKAppLevelTerminationHolder.h"

#include "platform/Application.h"

TVKAppLevelTerminationHolder *TVKAppLevelTerminationHolder::sharedHolder()
{
    platform::Application *application = platform::Application::sharedApplication();
    return application ? dynamic_cast<TVKAppLevelTerminationHolder *>(&application->delegate())
                       : nullptr;
}
