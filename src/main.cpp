#include "app/TVKMainInterface.h"
#include "platform/widgets/ApplicationMain.h"

int main(int argc, char **argv)
{
    return platform::widgets::applicationMain(argc, argv, &TVKMainInterface::load);
}
