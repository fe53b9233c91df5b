#pragma once

#include "platform/Error.h"
#include "views/rightpane/TVKRightPaneHelper.h"

#include <QVariant>

class TVKLibraryPreferencesFileFacade;

// Reads and writes the right pane's collapsed flag, "rightPaneBottomViewIsCollapsed" of this
// installation's inner dictionary in the library's preferences.plist, through the library window
// controller's preferences facade (right pane controller, inner library controller, window
// controller). Without any of them both operations fail with a logged error.
class TVKRightPanePreferencesHelper final : public TVKRightPaneHelper
{
public:
    using TVKRightPaneHelper::TVKRightPaneHelper;
    ~TVKRightPanePreferencesHelper() override;

    // The stored flag: true only for a stored value that reads as a set flag; an absent key or a
    // damaged value (warned by the facade) reads as false, expanded.
    bool rightPaneBottomViewIsCollapsed(bool *isCollapsed, platform::Error *error) const;
    bool setRightPaneBottomViewIsCollapsed(bool isCollapsed, platform::Error *error) const;

    bool preference(QVariant *value, const QString &forKey, platform::Error *error) const;
    bool setPreference(const QVariant &value, const QString &forKey, platform::Error *error) const;

private:
    const TVKLibraryPreferencesFileFacade *facade(platform::Error *error) const;
};
