#pragma once

// The application's Quick Look panel. The panel itself comes with the previews of the item list;
// until then there is none, so it is never visible, and showing, hiding or closing it does
// nothing (showing logs that there is no panel).
class TVKAppLevelQuickLookHelper final
{
public:
    // The shared instance, made once on first use.
    static TVKAppLevelQuickLookHelper *sharedInstance();

    bool isQuickLookPanelVisible() const;
    void closeQuickLookPanel();
    // Space in the item list: shows the panel when it is hidden, hides it when it is shown.
    void showOrHideQuickLookPanel();

private:
    TVKAppLevelQuickLookHelper() = default;
};
