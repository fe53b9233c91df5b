#pragma once

// The application's Quick Look panel. The panel itself comes with the previews of the item list;
// until then there is none, so it is never visible and closing it does nothing.
class TVKAppLevelQuickLookHelper final
{
public:
    // The shared instance, made once on first use.
    static TVKAppLevelQuickLookHelper *sharedInstance();

    bool isQuickLookPanelVisible() const;
    void closeQuickLookPanel();

private:
    TVKAppLevelQuickLookHelper() = default;
};
