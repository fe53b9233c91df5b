#pragma once

#include <QString>

// Refuses a second running instance of the program.
class TVKAlreadyRunningHelper
{
public:
    TVKAlreadyRunningHelper() = delete;

    // Returns only when no other instance of this bundle runs; otherwise shows "Tamsel Is
    // Already Running" and asks the application to terminate (exit code 0). An instance that
    // did not take the files of this launch (it does not answer) is named with its process id
    // where it told it, and the exit code is 1, for the files were not opened.
    static void terminateIfTamselIsAlreadyRunning();
    // The informative text for that instance; `processIdentifier` 0 when unknown.
    static QString informativeTextForInstanceThatDoesNotAnswer(qint64 processIdentifier);
};
