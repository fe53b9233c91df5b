/*
 * Adjusts the process's memory behaviour before the application starts, then runs it and returns
 * its result as the exit code.
 */
#include "app/TVKMainInterface.h"
#include "platform/HeapGrowth.h"
#include "platform/HugePages.h"
#include "platform/widgets/ApplicationMain.h"

int main(int argc, char **argv)
{
    platform::HugePages::restartWithHugePagesWhereUseful(argv);
    platform::HeapGrowth::growInLargeSteps();
    platform::HeapGrowth::limitArenas();
    return platform::widgets::applicationMain(argc, argv, &TVKMainInterface::load);
}
