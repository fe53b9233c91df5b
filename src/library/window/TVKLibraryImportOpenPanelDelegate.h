#pragma once

#include "platform/Error.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The delegate of the library window's Import panel. The system's locations (and the virtual file
// systems, platform::RefusedLocations) are shown disabled and cannot be confirmed: one typed in
// or entered is refused with "Invalid files", which names the place and why; with a set of
// allowed extensions, files and packages of other extensions are shown disabled too (folders
// stay enabled: their files are filtered when they are imported). A selection of more than 500
// items is refused with "Too many files" while the platform has that limit
// (platform::FileChooser::hasSelectionLimits), and the panel shows why.
class TVKLibraryImportOpenPanelDelegate final
{
public:
    // initWithLowercaseAndDecomposedAllowedImportExtensions: — nothing: every type is accepted.
    explicit TVKLibraryImportOpenPanelDelegate(
        std::optional<QSet<QString>> lowercaseAndDecomposedAllowedImportExtensions);
    // A delegate is always made with its extensions.
    TVKLibraryImportOpenPanelDelegate() = delete;

    const std::optional<QSet<QString>> &lowercaseAndDecomposedAllowedImportExtensions() const
    {
        return m_lowercaseAndDecomposedAllowedImportExtensions;
    }

    // panel:shouldEnableURL:
    bool shouldEnableUrl(const QString &path) const;
    // panel:validateURL:error: — `chosenUrls` are all the items the user confirms at once.
    bool validateUrl(const QStringList &chosenUrls, const QString &path,
                     platform::Error *error) const;

private:
    std::optional<QSet<QString>> m_lowercaseAndDecomposedAllowedImportExtensions;
};
