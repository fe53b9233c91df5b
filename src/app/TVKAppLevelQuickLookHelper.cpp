/*
 * Answers for a panel that does not exist: no method keeps or changes any state, so the calls may
 * come in any order.
 */
#include "app/TVKAppLevelQuickLookHelper.h"

#include "platform/Log.h"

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

void TVKAppLevelQuickLookHelper::showOrHideQuickLookPanel()
{
    qlm_log(QStringLiteral("No Quick Look panel in this build."));
}
