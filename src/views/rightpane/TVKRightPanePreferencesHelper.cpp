/*
 * Looks up the library's preferences facade afresh for each call and forwards the read or write to
 * it. Each public method first checks what facade() returned; on null the error has already been
 * reported there, and the method just returns false. Success is the bool result, while values and
 * errors come back through the pointer parameters.
 */
#include "views/rightpane/TVKRightPanePreferencesHelper.h"

#include "platform/Log.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/TVKLibraryWindowControllerWidgetInterface.h"
#include "views/rightpane/TVKRightPaneViewController.h"

using namespace Qt::StringLiterals;

TVKRightPanePreferencesHelper::~TVKRightPanePreferencesHelper() = default;

const TVKLibraryPreferencesFileFacade *
TVKRightPanePreferencesHelper::facade(platform::Error *error) const
{
    // Each step passes a null on to the next, so one test at the end covers a break anywhere in
    // the chain.
    const TVKRightPaneViewController *rightPane = rightPaneViewController();
    const TVKInnerLibraryViewControllerInterface *inner
        = rightPane ? rightPane->innerLibraryViewController() : nullptr;
    const TVKLibraryWindowControllerWidgetInterface *window
        = inner ? inner->libraryWindowControllerInterface() : nullptr;
    const TVKLibraryPreferencesFileFacade *facade
        = window ? window->libraryPreferencesFileFacade() : nullptr;
    if (!facade) {
        platform::Error missing{platform::ErrorDomain::Platform,
                                0,
                                u"The library's preferences are not available."_s,
                                {}};
        platform::setError(error, missing);
    }
    return facade;
}

bool TVKRightPanePreferencesHelper::rightPaneBottomViewIsCollapsed(bool *isCollapsed,
                                                                   platform::Error *error) const
{
    const TVKLibraryPreferencesFileFacade *preferences = facade(error);
    // Still empty after a successful read means that no flag was stored; the facade's default then
    // takes its place and the call succeeds.
    std::optional<bool> flag;
    if (!preferences || !preferences->rightPaneBottomViewIsCollapsed(&flag, error)) {
        return false;
    }
    // A caller may pass null to learn only whether the read works. On failure the caller's
    // variable is left as it was.
    if (isCollapsed) {
        *isCollapsed
            = flag.value_or(TVKLibraryPreferencesFileFacade::kAbsentRightPaneBottomViewIsCollapsed);
    }
    return true;
}

bool TVKRightPanePreferencesHelper::setRightPaneBottomViewIsCollapsed(bool isCollapsed,
                                                                      platform::Error *error) const
{
    const TVKLibraryPreferencesFileFacade *preferences = facade(error);
    // The && stops at a null facade, so the error set by facade() is the one the caller sees.
    return preferences && preferences->setRightPaneBottomViewIsCollapsed(isCollapsed, error);
}

bool TVKRightPanePreferencesHelper::preference(QVariant *value, const QString &forKey,
                                               platform::Error *error) const
{
    const TVKLibraryPreferencesFileFacade *preferences = facade(error);
    return preferences && preferences->value(value, forKey, error);
}

bool TVKRightPanePreferencesHelper::setPreference(const QVariant &value, const QString &forKey,
                                                  platform::Error *error) const
{
    const TVKLibraryPreferencesFileFacade *preferences = facade(error);
    return preferences && preferences->setValue(value, forKey, error);
}
