#pragma once

#include "views/list/TVKListNotificationObserver.h"

// Reloads the item list in place when its library's undo manager has undone or redone a step,
// so that every visible cell shows the restored values; the selected rows stay and the rows are
// not read again. The undo managers of other libraries are ignored.
class TVKListUndoNotificationObserver final : public TVKListNotificationObserver
{
public:
    explicit TVKListUndoNotificationObserver(TVKListViewControllerInterface *listViewController);
    ~TVKListUndoNotificationObserver() override;
};
