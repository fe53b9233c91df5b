/*
 * Decides for an import panel which entries can be picked and whether a confirmed selection is
 * accepted. Enabling looks at one path at a time, first at its location and then at its extension;
 * validation repeats the location test, since a path can also be typed, and adds the limit on the
 * size of the selection. Extensions are not tested again on confirmation.
 */
#include "library/window/TVKLibraryImportOpenPanelDelegate.h"

#include "platform/FileChooser.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/RefusedLocations.h"
#include "platform/widgets/OpenPanel.h"
#include "services/TVKAppLevelOpenDialogCount.h"
#include "services/TVKRefusedLocationText.h"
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
    // No set accepts every type, whereas an empty set disables all files and packages. The two
    // must not be mixed up.
    if (!m_lowercaseAndDecomposedAllowedImportExtensions) {
        return true;
    }
    platform::Error error;
    // Links are followed, so a link to a folder is judged as a folder and stays enabled.
    const std::optional<platform::FileFacts> facts
        = platform::FileSystem::facts(path, platform::FileSystem::Links::Follow, &error);
    if (!facts) {
        QLM_ERROR(u"Unable to get 'is file' resource value for: "_s + path + u"\nError: "_s
                  + error.description());
        return false;
    }
    const bool isPackage = platform::FileSystem::isPackage(path);
    // A package is a folder that counts as one item, so its extension is tested like a file's. The
    // allowed set must already be lowercase and decomposed, because here the path's extension
    // alone is converted.
    if (facts->isRegular() || isPackage) {
        return m_lowercaseAndDecomposedAllowedImportExtensions->contains(
            FileManagerTVKEnumerate::lowercaseAndDecomposedExtension(
                platform::FileSystem::pathExtension(path)));
    }
    return true;
}

bool TVKLibraryImportOpenPanelDelegate::validateUrl(const QStringList &chosenUrls,
                                                    const QString &path,
                                                    platform::Error *error) const
{
    // Clears what the caller's error held before, so success does not leave an old error behind.
    platform::setError(error, {});
    if (!TVKRefusedLocationText::validate(path, TVKRefusedLocationText::Use::Import, error)) {
        return false;
    }
    // The whole selection is counted, whichever path is being validated. The comparison is strict:
    // exactly the maximum passes, one more is refused.
    if (platform::FileChooser::hasSelectionLimits()
        && quint64(chosenUrls.size()) > TVKAppLevelOpenDialogCount::kMaximumFilesInOneSelection) {
        platform::setError(error,
                           platform::widgets::OpenPanel::validateError(
                               TVKAppLevelOpenDialogCount::fiveHundredTitle(),
                               TVKAppLevelOpenDialogCount::fiveHundredMessage()));
        return false;
    }
    return true;
}
