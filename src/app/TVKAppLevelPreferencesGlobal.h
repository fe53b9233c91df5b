#pragma once

#include "platform/Error.h"

// The app-wide user default that decides whether the welcome window opens at start-up.
class TVKAppLevelPreferencesGlobal
{
public:
    TVKAppLevelPreferencesGlobal() = delete;

    static inline constexpr const char *kShowWelcomeWindowAtStartupKey
        = "1.0-showWelcomeWindowAtStartup";

    // YES when the default is absent or not a boolean or number, else its value.
    static bool showWelcomeWindowAtStartup();
    // False, with the error, when the settings file cannot be written: the choice then holds
    // for this run only.
    static bool setShowWelcomeWindowAtStartup(bool show, platform::Error *error = nullptr);
};
