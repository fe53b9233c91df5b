#pragma once

// Who decides whether the application may quit (the application delegate, TVKAppDelegate).
// Work that moves or writes the user's files holds termination around the work: YES counts up,
// NO counts down, and quitting is allowed again when every holder has released it. Callable
// from any thread.
class TVKAppLevelTerminationHolder
{
public:
    virtual void setDisallowTermination(bool disallow) = 0;

    // The running application's holder (its delegate), or null.
    static TVKAppLevelTerminationHolder *sharedHolder();
    // Tests, which run no application: `holder` answers sharedHolder() while it is set (null
    // restores the application's).
    static void setSharedHolderForTesting(TVKAppLevelTerminationHolder *holder);

protected:
    ~TVKAppLevelTerminationHolder() = default;
};
