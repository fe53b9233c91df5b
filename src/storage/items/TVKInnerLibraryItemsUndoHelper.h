#pragma once

#include "storage/TVKInnerLibraryHelper.h"

#include <memory>

namespace platform {
class UndoManager;
}

// The undo history of one open library: the undo manager that the library window hands to its
// window and that the items helper's value changes register with. Made with the library's other
// helpers and dropped with them; callers empty it before an import and before list actions that
// rewrite items, since those steps would restore values on items that were reloaded.
class TVKInnerLibraryItemsUndoHelper final : public TVKInnerLibraryHelper
{
public:
    explicit TVKInnerLibraryItemsUndoHelper(QObject *innerLibraryViewController);
    ~TVKInnerLibraryItemsUndoHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryItemsUndoHelper)

    // Never null.
    platform::UndoManager *undoManager() const { return m_undoManager.get(); }

private:
    std::unique_ptr<platform::UndoManager> m_undoManager;
};
