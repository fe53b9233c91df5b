#pragma once

#include "library/window/TVKLibraryHelper.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>

class QAction;
class QLineEdit;
class QToolBar;
class TVKLibrarySearchToolbarItem;

// The library window's toolbar: the Import item at the left, a flexible space and the filter
// field ("Filter") at the right. It enables and disables the items around the opening and
// around sheets, gives the Import item its image for an active or an inactive window, carries out
// the toolbar menu's commands (display mode, hidden, small size), saves each choice at once into
// the library's preferences and turns every edit of the filter field into
// kTVKLibraryToolbarHelperSearchFieldUpdatedNotification.
//
// The toolbar is fixed in place (not movable or floatable). Main thread only.
class TVKLibraryToolbarHelper final : public TVKLibraryHelper
{
public:
    // The toolbar display modes as the library's preferences store them.
    enum DisplayMode : quint64 {
        DisplayModeDefault = 0,
        DisplayModeIconAndLabel = 1,
        DisplayModeIconOnly = 2,
        DisplayModeLabelOnly = 3,
    };
    // The toolbar sizes.
    enum SizeMode : quint64 { SizeModeDefault = 0, SizeModeRegular = 1, SizeModeSmall = 2 };

    static inline const QString kImportToolbarItemIdentifier
        = QStringLiteral("kImportToolbarItemIdentifier");
    static inline const QString kSearchFieldToolbarItemIdentifier
        = QStringLiteral("kSearchFieldToolbarItemIdentifier");
    static inline const QString kFlexibleSpaceItemIdentifier
        = QStringLiteral("NSToolbarFlexibleSpaceItem");

    explicit TVKLibraryToolbarHelper(TVKLibraryWindowController *libraryWindowController);
    ~TVKLibraryToolbarHelper() override;

    // Made with the helper; the window takes it over when the controller installs it.
    QToolBar *toolbar() const;
    bool toolbarIsEnabled() const { return m_toolbarIsEnabled; }
    bool toolbarIsOnInactiveWindow() const { return m_toolbarIsOnInactiveWindow; }
    // The items, in the toolbar's order, by identifier; null for another identifier.
    QAction *itemWithIdentifier(const QString &identifier) const;
    QLineEdit *searchField() const;
    // The filter field's item, or null.
    TVKLibrarySearchToolbarItem *searchItem() const;
    // The image name that the Import item shows now ("Import.icns" or
    // "ImportForInactiveWindow.icns").
    QString importItemImageName() const;

    void updateToolbarForActiveWindow();
    void updateToolbarForInactiveWindow();
    void enableToolbar();
    void disableToolbar();

    // The toolbar menu's commands; each saves its change at once.
    void handleIconAndTextMenuItem();
    void handleIconOnlyMenuItem();
    void handleTextOnlyMenuItem();
    void handleHideToolbarMenuItem();
    void handleUseSmallSizeMenuItem();
    // Find: shows a hidden toolbar (saving that) and puts the focus into the filter field.
    void showToolbarIfHiddenAndBringFocusToSearchField();

    // The Import item's action: the window controller's import.
    void importItem();
    // The filter field's action, with its text.
    void searchFieldItem(const QString &text);

    // Runs `change` so that the window's frame keeps its bottom edge and its height: the content
    // area takes up the toolbar's change of height. A height outside the window's size limits is
    // left to the change.
    void runToolbarChangingCodeMakingSureWindowStaysInPlace(const std::function<void()> &change);

    // The display mode and size of a toolbar; a mode the toolbar cannot show is kept and shown
    // as the default (icon and label).
    static void setDisplayMode(QToolBar *toolbar, quint64 displayMode);
    static quint64 displayMode(const QToolBar *toolbar);
    static void setSizeMode(QToolBar *toolbar, quint64 sizeMode);
    static quint64 sizeMode(const QToolBar *toolbar);

private:
    void makeItems();
    void updateItems();
    void changeDisplayMode(quint64 displayMode);
    void saveToolbarDisplayMode();

    QPointer<QToolBar> m_toolbar;
    QPointer<QAction> m_importItem;
    QPointer<TVKLibrarySearchToolbarItem> m_searchItem;
    bool m_toolbarIsEnabled = false;
    bool m_toolbarIsOnInactiveWindow = false;
};

// Posted by the helper on every edit of the filter field; user info "string": the field's text.
inline const QString kTVKLibraryToolbarHelperSearchFieldUpdatedNotification
    = QStringLiteral("kTVKLibraryToolbarHelperSearchFieldUpdatedNotification");
