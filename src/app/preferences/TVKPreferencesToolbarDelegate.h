#pragma once

#include <QStringList>

class QToolBar;

// A toolbar delegate for toolbars whose every item selects a pane: all items are selectable, so
// each can show as the selected one.
class TVKPreferencesToolbarDelegate final
{
public:
    // The identifiers (the actions' object names) of all items of `toolbar`, in their order.
    static QStringList toolbarSelectableItemIdentifiers(const QToolBar *toolbar);
};
