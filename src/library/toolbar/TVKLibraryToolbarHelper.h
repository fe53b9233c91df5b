#pragma once

#include "library/window/TVKLibraryHelper.h"

#include <QPointer>
#include <QtGlobal>

class QToolBar;

// The library window's toolbar. For now it is an empty toolbar whose state (display mode,
// visibility, size) the window controller restores from the library's preferences; the items,
// the filter field and the calls that follow the window's state come with the toolbar itself, and
// the calls below do nothing until then.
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

    explicit TVKLibraryToolbarHelper(TVKLibraryWindowController *libraryWindowController);
    ~TVKLibraryToolbarHelper() override;

    // Made with the helper; the window takes it over when the controller installs it.
    QToolBar *toolbar() const;

    void updateToolbarForActiveWindow();
    void updateToolbarForInactiveWindow();
    void enableToolbar();
    void disableToolbar();

    // The display mode and size of a toolbar; a mode the toolbar cannot show is kept and shown
    // as the default (icon and label).
    static void setDisplayMode(QToolBar *toolbar, quint64 displayMode);
    static quint64 displayMode(const QToolBar *toolbar);
    static void setSizeMode(QToolBar *toolbar, quint64 sizeMode);
    static quint64 sizeMode(const QToolBar *toolbar);

private:
    QPointer<QToolBar> m_toolbar;
};
