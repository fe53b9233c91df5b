#pragma once

// Refuses a second running instance of the program.
class TVKAlreadyRunningHelper
{
public:
    TVKAlreadyRunningHelper() = delete;

    // Returns only when no other instance of this bundle runs; otherwise shows "Tamsel Is
    // Already Running" and asks the application to terminate.
    static void terminateIfTamselIsAlreadyRunning();
};
