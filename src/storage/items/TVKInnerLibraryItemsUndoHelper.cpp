/*
 * Makes the undo manager with the helper and frees it here, where its type is more than a
 * declaration.
 */
#include "storage/items/TVKInnerLibraryItemsUndoHelper.h"

#include "platform/UndoManager.h"

TVKInnerLibraryItemsUndoHelper::TVKInnerLibraryItemsUndoHelper(QObject *innerLibraryViewController)
    : TVKInnerLibraryHelper(innerLibraryViewController)
    , m_undoManager(std::make_unique<platform::UndoManager>())
{
}

TVKInnerLibraryItemsUndoHelper::~TVKInnerLibraryItemsUndoHelper() = default;
