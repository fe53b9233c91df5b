#include "app/TVKAppLevelQuickLookHelper.h"

TVKAppLevelQuickLookHelper *TVKAppLevelQuickLookHelper::sharedInstance()
{
    static TVKAppLevelQuickLookHelper instance;
    return &instance;
}

bool TVKAppLevelQuickLookHelper::isQuickLookPanelVisible() const
{
    return false;
}

void TVKAppLevelQuickLookHelper::closeQuickLookPanel() { }
