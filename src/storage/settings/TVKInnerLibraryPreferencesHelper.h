#pragma once

#include "platform/Error.h"
#include "storage/TVKInnerLibraryHelper.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class TVKLibraryPreferencesFileFacade;

// The view preferences of one open library, for its inner library controller and the views:
// keys of this installation's inner dictionary in the library's preferences.plist (the keys and
// their absent values are listed at TVKLibraryPreferencesFileFacade). Every call goes through the
// preferences facade of the library's window controller, reached through the inner library
// controller: a setting is taken there at once and written to the file on the settings thread.
//
// A setting that the file does not take (a full or read-only disk) is kept by the facade,
// unsaved: the getters answer it, the next write that succeeds writes it along, and
// saveUnsavedPreferencesWithError writes it when the library closes (and on the close's Try
// Again), so that a window setting is lost only when the user closes without saving.
//
// The typed getters answer "absent" for a key that is not there, and also, with a warning, for a
// stored value of the wrong type; the callers then use their defaults. When the controllers are
// gone every call fails ("Unable to obtain library preferences file facade").
//
// Main thread only.
class TVKInnerLibraryPreferencesHelper final : public TVKInnerLibraryHelper
{
public:
    using TVKInnerLibraryHelper::TVKInnerLibraryHelper;
    ~TVKInnerLibraryPreferencesHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryPreferencesHelper)

    // preference:forKey:error: and setPreference:forKey:error: — any key, any property-list
    // value; `*value` is invalid when the key is absent.
    bool preference(QVariant *value, const QString &key, platform::Error *error) const;
    bool setPreference(const QVariant &value, const QString &key, platform::Error *error) const;

    // Settings that the file refused, kept until a write takes them; the refusal has been told.
    bool hasUnsavedPreferences() const;
    // Waits for the settings being written and writes every unsaved one; false with the error,
    // the ones not written still unsaved.
    bool saveUnsavedPreferencesWithError(platform::Error *error) const;

    // Widths in points: finite and not negative, else absent.
    bool mainSplitViewLeftViewWidth(std::optional<double> *width, platform::Error *error) const;
    bool setMainSplitViewLeftViewWidth(double width, platform::Error *error) const;
    bool mainSplitViewRightViewWidth(std::optional<double> *width, platform::Error *error) const;
    bool setMainSplitViewRightViewWidth(double width, platform::Error *error) const;

    bool mainSplitViewRightViewIsCollapsed(std::optional<bool> *isCollapsed,
                                           platform::Error *error) const;
    bool setMainSplitViewRightViewIsCollapsed(bool isCollapsed, platform::Error *error) const;

    // The UUID strings of the expanded stored sidebar items, in stored order and spelling.
    // Elements that are not UUID strings are dropped with a warning; the rest are kept.
    bool sidebarExpandedItems(std::optional<QStringList> *uuids, platform::Error *error) const;
    bool setSidebarExpandedItems(const QStringList &uuids, platform::Error *error) const;

    // Sidebar item identifier -> column layout, and -> sort order (their formats belong to the
    // item list).
    bool mainTableViewLayouts(std::optional<QVariantMap> *layouts, platform::Error *error) const;
    bool setMainTableViewLayouts(const QVariantMap &layouts, platform::Error *error) const;
    bool mainTableViewSortDescriptorRepresentations(std::optional<QVariantMap> *representations,
                                                    platform::Error *error) const;
    bool setMainTableViewSortDescriptorRepresentations(const QVariantMap &representations,
                                                       platform::Error *error) const;

    // Folder paths; a null QString when absent.
    bool relocateFileOpenPanelDirectoryPath(QString *path, platform::Error *error) const;
    bool setRelocateFileOpenPanelDirectoryPath(const QString &path, platform::Error *error) const;
    bool relocateBasedOnLastKnownFileNameOpenPanelDirectoryPath(QString *path,
                                                                platform::Error *error) const;
    bool setRelocateBasedOnLastKnownFileNameOpenPanelDirectoryPath(const QString &path,
                                                                   platform::Error *error) const;

private:
    const TVKLibraryPreferencesFileFacade *preferencesFileFacade() const;
    bool readRealPreference(std::optional<double> *number, const QString &key,
                            platform::Error *error) const;
    bool readDictionaryPreference(std::optional<QVariantMap> *dictionary, const QString &key,
                                  platform::Error *error) const;
    bool readPathPreference(QString *path, const QString &key, platform::Error *error) const;
};
