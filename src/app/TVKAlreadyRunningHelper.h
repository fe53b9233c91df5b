#pragma once

#include <QString>

// Refuses a second running instance of the program.
class TVKAlreadyRunningHelper
{
public:
    TVKAlreadyRunningHelper() = delete;

    // Returns only when no other instance of this bundle runs; otherwise shows "Tamsel Is
    // Already Running" and asks the application to terminate (exit code 0). An instance that
    // does not answer (it took the connection, but not its greeting or not the files of this
    // launch: its main thread is stuck) is named with its process id, and the exit code is 1,
    // for nothing that was asked could be done.
    static void terminateIfTamselIsAlreadyRunning();
    // The informative text for that instance; `processIdentifier` 0 when unknown, `withFiles`
    // when this launch named files to open.
    static QString informativeTextForInstanceThatDoesNotAnswer(qint64 processIdentifier,
                                                               bool withFiles);
};
