#pragma once

#include "storage/settings/TVKInnerDictionaryFileFacade.h"

#include <QRectF>

#include <optional>

// A library's "preferences.plist": the top level maps an installation's preferences UUID (the
// content of its app-level file "preferences-uuid") to that installation's inner dictionary, so
// that every installation opening the library keeps its own window and view state. This facade
// reads and writes this installation's inner dictionary; the window controller makes it with the
// UUID it got from TVKAppLevelUuidHelper.
//
// Keys of an inner dictionary, their stored types and what their readers take when a key is
// absent (the readers apply these, through the kAbsent constants below; the facade answers
// "absent"):
//   "mainWindowFrame": rectangle text (RectStringCodec); a content of 801 x 460, centred
//   "mainToolbarDisplayMode": integer, the toolbar's display mode; 1 (icon and label)
//   "mainToolbarIsHidden": integer 0 or 1; 0 (shown)
//   "mainToolbarUsesSmallSize": integer 0 or 1; 0 (regular size)
//   "mainSplitViewLeftViewWidth": real, points; 180
//   "mainSplitViewRightViewWidth": real, points; 180
//   "mainSplitViewRightViewIsCollapsed": boolean; true (collapsed)
//   "sidebarExpandedItems": array of the UUID strings of stored sidebar items; none expanded
//   "mainTableViewLayouts": dictionary, sidebar item identifier -> column layout; a default
//       layout for each item
//   "mainTableViewSortDescriptorRepresentations": dictionary, sidebar item identifier -> sort
//       order; the default order
//   "relocateFileOpenPanelDirectoryPath": string, a folder path; the panel's own folder
//   "relocateBasedOnLastKnownFileNameOpenPanelDirectoryPath": the same
//   "rightPaneBottomViewIsCollapsed": boolean; false (shown)
//
// The typed readers here and in TVKInnerLibraryPreferencesHelper treat a stored value of the
// wrong type as damaged: they log a warning and answer "absent", so the default is used and the
// library still opens; the next write of the key replaces it.
//
// The file holds only window and view settings: one that cannot be read at all (empty, damaged)
// keeps no library from opening. The defaults stand in for it (UnreadableFile::StandIn), the file
// is kept as it is until a setting changes, and fileCouldNotBeRead() tells the window to say so.
class TVKLibraryPreferencesFileFacade final : public TVKInnerDictionaryFileFacade
{
public:
    static inline const QString kPreferencesFileName = QStringLiteral("preferences.plist");

    static inline const QString kMainWindowFrame = QStringLiteral("mainWindowFrame");
    static inline const QString kMainToolbarDisplayMode = QStringLiteral("mainToolbarDisplayMode");
    static inline const QString kMainToolbarIsHidden = QStringLiteral("mainToolbarIsHidden");
    static inline const QString kMainToolbarUsesSmallSize
        = QStringLiteral("mainToolbarUsesSmallSize");
    static inline const QString kMainSplitViewLeftViewWidth
        = QStringLiteral("mainSplitViewLeftViewWidth");
    static inline const QString kMainSplitViewRightViewWidth
        = QStringLiteral("mainSplitViewRightViewWidth");
    static inline const QString kMainSplitViewRightViewIsCollapsed
        = QStringLiteral("mainSplitViewRightViewIsCollapsed");
    static inline const QString kSidebarExpandedItems = QStringLiteral("sidebarExpandedItems");
    static inline const QString kMainTableViewLayouts = QStringLiteral("mainTableViewLayouts");
    static inline const QString kMainTableViewSortDescriptorRepresentations
        = QStringLiteral("mainTableViewSortDescriptorRepresentations");
    static inline const QString kRelocateFileOpenPanelDirectoryPath
        = QStringLiteral("relocateFileOpenPanelDirectoryPath");
    static inline const QString kRelocateBasedOnLastKnownFileNameOpenPanelDirectoryPath
        = QStringLiteral("relocateBasedOnLastKnownFileNameOpenPanelDirectoryPath");
    static inline const QString kRightPaneBottomViewIsCollapsed
        = QStringLiteral("rightPaneBottomViewIsCollapsed");

    // What the readers take for absent keys.
    static constexpr double kAbsentMainWindowContentWidth = 801;
    static constexpr double kAbsentMainWindowContentHeight = 460;
    static constexpr quint64 kAbsentMainToolbarDisplayMode = 1;
    static constexpr bool kAbsentMainToolbarIsHidden = false;
    static constexpr bool kAbsentMainToolbarUsesSmallSize = false;
    static constexpr double kAbsentMainSplitViewLeftViewWidth = 180;
    static constexpr double kAbsentMainSplitViewRightViewWidth = 180;
    static constexpr bool kAbsentMainSplitViewRightViewIsCollapsed = true;
    static constexpr bool kAbsentRightPaneBottomViewIsCollapsed = false;

    // The largest coordinate or size of a stored window frame that is accepted. Window geometry
    // is in integers here and Qt caps a widget's size at QWIDGETSIZE_MAX (2^24 - 1); a larger
    // stored number would overflow the conversion to the window's integer geometry.
    static constexpr double kMaximumWindowFrameValue = 16777215;

    TVKLibraryPreferencesFileFacade(QObject *libraryWindowController,
                                    const QString &appLevelPreferencesUuid);
    ~TVKLibraryPreferencesFileFacade() override;
    Q_DISABLE_COPY_MOVE(TVKLibraryPreferencesFileFacade)

    // Nothing when absent. A value that is not a string, does not parse as a rectangle, has a
    // width or height that is not positive, or exceeds kMaximumWindowFrameValue, reads as absent
    // with the warning "Invalid window frame read.", so that the window opens with the default
    // frame rather than not at all.
    bool mainWindowFrame(std::optional<QRectF> *frame, platform::Error *error) const;
    bool setMainWindowFrame(const QRectF &frame, platform::Error *error) const;

    // Non-negative integers (a real with an integral value counts as one); anything else reads as
    // absent (warning).
    bool mainToolbarDisplayMode(std::optional<quint64> *displayMode, platform::Error *error) const;
    bool setMainToolbarDisplayMode(quint64 displayMode, platform::Error *error) const;

    // Stored as the integers 0 and 1. A boolean or any number reads as a flag (non-zero: set);
    // another type reads as absent (warning).
    bool mainToolbarIsHidden(std::optional<bool> *isHidden, platform::Error *error) const;
    bool setMainToolbarIsHidden(bool isHidden, platform::Error *error) const;
    bool mainToolbarUsesSmallSize(std::optional<bool> *usesSmallSize, platform::Error *error) const;
    bool setMainToolbarUsesSmallSize(bool usesSmallSize, platform::Error *error) const;

    // Stored as a boolean; read like the toolbar flags.
    bool rightPaneBottomViewIsCollapsed(std::optional<bool> *isCollapsed,
                                        platform::Error *error) const;
    bool setRightPaneBottomViewIsCollapsed(bool isCollapsed, platform::Error *error) const;

    // The readings of stored values that the typed accessors share; each logs its warning for a
    // damaged value. `key` only names the value in the warning.
    static std::optional<bool> flagFromStoredValue(const QVariant &stored, const QString &key);
    static std::optional<quint64> unsignedIntegerFromStoredValue(const QVariant &stored,
                                                                 const QString &key);
    static std::optional<double> nonNegativeRealFromStoredValue(const QVariant &stored,
                                                                const QString &key);

private:
    bool readFlag(std::optional<bool> *flag, const QString &key, platform::Error *error) const;
};

// What TVKInnerLibraryPreferencesHelper asks of the library window controller besides the
// location of files: the controller's preferences facade, the one that knows this installation's
// preferences UUID. TVKLibraryWindowController implements it next to
// TVKLibraryWindowControllerInterface.
class TVKLibraryPreferencesFileFacadeProvider
{
public:
    virtual ~TVKLibraryPreferencesFileFacadeProvider() = default;

    // Null while the controller has none.
    virtual const TVKLibraryPreferencesFileFacade *libraryPreferencesFileFacade() const = 0;
};
