#include "library/window/TVKLibraryImportOpenPanelDelegate.h"

#include "actions/TVKInnerLibraryImportFilesHelper.h"
#include "actions/TVKInnerLibraryImportProgressWindowController.h"
#include "platform/FileChooser.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RefusedLocations.h"
#include "platform/widgets/OpenPanel.h"
#include "services/TVKAppLevelOpenDialogCount.h"
#include "storage/filesystem/FileManagerTVKEnumerate.h"

using namespace Qt::StringLiterals;

TVKLibraryImportOpenPanelDelegate::TVKLibraryImportOpenPanelDelegate(
    std::optional<QSet<QString>> lowercaseAndDecomposedAllowedImportExtensions)
    : m_lowercaseAndDecomposedAllowedImportExtensions(
        std::move(lowercaseAndDecomposedAllowedImportExtensions))
{
}

bool TVKLibraryImportOpenPanelDelegate::shouldEnableUrl(const QString &path) const
{
    if (platform::RefusedLocations::isRefused(path)) {
        return false;
    }
    if (!m_lowercaseAndDecomposedAllowedImportExtensions) {
        return true;
    }
    platform::Error error;
    const std::optional<platform::FileFacts> facts
        = platform::FileSystem::facts(path, platform::FileSystem::Links::Follow, &error);
    if (!facts) {
        QLM_ERROR(u"Unable to get 'is file' resource value for: "_s + path + u"\nError: "_s
                  + error.description());
        return false;
    }
    const bool isPackage = platform::FileSystem::isPackage(path);
    if (facts->isRegular() || isPackage) {
        return m_lowercaseAndDecomposedAllowedImportExtensions->contains(
            FileManagerTVKEnumerate::lowercaseAndDecomposedExtension(
                platform::FileSystem::pathExtension(path)));
    }
    return true;
}

QString TVKLibraryImportOpenPanelDelegate::refusedLocationText(const QString &path)
{
    const std::optional<platform::RefusedLocations::Location> location
        = platform::RefusedLocations::locationRefusing(path);
    if (!location) {
        return {};
    }
    // The system's folders by the names that the import's own refusal gives them.
    const int code = TVKInnerLibraryImportProgressWindowController::forbiddenFolderCodeOfPath(
        location->path, TVKInnerLibraryImportProgressWindowController::forbiddenFolders());
    if (code >= 0) {
        return TVKInnerLibraryImportFilesHelper::forbiddenFolderText(code);
    }
    return u"You cannot import \u201C%1\u201D: it lies within %2, whose files are the running "
           u"system's views of its devices and processes, which can block or never end when "
           u"they are read."_s.arg(platform::Paths::standardizedPath(path), location->path);
}

bool TVKLibraryImportOpenPanelDelegate::validateUrl(const QStringList &chosenUrls,
                                                    const QString &path,
                                                    platform::Error *error) const
{
    platform::setError(error, {});
    if (const QString refused = refusedLocationText(path); !refused.isEmpty()) {
        // The panel shows it: a place that is refused without a word looks like a panel that
        // does not work.
        platform::Error invalid;
        invalid.code = 0;
        invalid.message = u"Invalid files"_s;
        invalid.userInfo.insert(platform::widgets::OpenPanel::kRecoverySuggestionKey, refused);
        platform::setError(error, invalid);
        return false;
    }
    if (platform::FileChooser::hasSelectionLimits()
        && quint64(chosenUrls.size()) > TVKAppLevelOpenDialogCount::kMaximumFilesInOneSelection) {
        // The empty domain and code 0, as the panel's own refusals.
        platform::Error tooMany;
        tooMany.code = 0;
        tooMany.message = TVKAppLevelOpenDialogCount::fiveHundredTitle();
        tooMany.userInfo.insert(platform::widgets::OpenPanel::kRecoverySuggestionKey,
                                TVKAppLevelOpenDialogCount::fiveHundredMessage());
        platform::setError(error, tooMany);
        return false;
    }
    return true;
}
