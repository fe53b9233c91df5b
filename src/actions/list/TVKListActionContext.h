#pragma once

#include "storage/items/TVKSelectedRows.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TVKInnerLibraryViewControllerInterface;
class TVKItem;

namespace platform {
struct Error;
}

// One slice of a batch run. It reads what it needs on the runner's thread (the main thread for
// small runs, a background thread above the run's threshold) and leaves the changes it makes to
// items in `apply`, which the runner calls on the main thread, in slice order, before the next
// slice's texts are shown. A slice that fails returns false with `error` filled in; later slices
// do not run, while the `apply` of the slices already done has run or still runs.
// The items are the library's own, held by its items store for the whole run (see
// TVKInnerLibraryItemsHelper::changeableItems).
using TVKBatchOperation = std::function<bool(std::span<TVKItem *const> slice,
                                             std::function<void()> *apply, platform::Error *error)>;

// What the actions on the list's selected items need of the library they run in. The library's
// list notification observer implements it; tests of an action give it a fake.
class TVKListActionContext
{
public:
    virtual ~TVKListActionContext() = default;

    // The items shown in the list's selected rows, in row order, to change: the list's reading
    // of items has been finished first. They stay valid while no item is removed or added.
    virtual std::vector<TVKItem *> selectedListItems() const = 0;
    // How many there are, without gathering them (a question needs no more).
    virtual std::size_t selectedListItemCount() const { return selectedListItems().size(); }
    // The selected rows as they stand, read for their items later (once a question about them
    // is answered, whatever the list shows by then).
    virtual TVKSelectedRows selectedListRows() const = 0;

    // Runs a change of items on the main thread for work that keeps the selected items over
    // several turns (see TVKInnerLibraryItemsHelper::itemChanger); ask for it before the work
    // starts and keep it until the work ends.
    using ItemChanger = std::function<void(const std::function<void()> &change)>;
    virtual ItemChanger itemChanger() const
    {
        return [](const std::function<void()> &change) { change(); };
    }

    // Brings the list and the panes up to date after item values changed.
    virtual void refreshViewsAfterItemChanges() = 0;

    // Reads the selected items' file-system attributes anew (in batches, behind a progress sheet
    // for a large selection), then calls `completion` on the main thread.
    virtual void
    refreshFileSystemAttributesOfSelectedItemsWithCompletion(std::function<void()> completion)
        = 0;

    // Runs `operation` over `items` in slices of `batchSize`: on the main thread at once for up
    // to `sheetThreshold` items, otherwise on a background thread behind a progress sheet titled
    // `title` (without Cancel). `completion` (may be empty) runs on the main thread at the end,
    // also after a failed slice; it does not run when the list's window is missing or already
    // shows a sheet.
    virtual void runBatchesOverItems(std::vector<TVKItem *> items, TVKBatchOperation operation,
                                     std::size_t batchSize, std::size_t sheetThreshold,
                                     const QString &title, std::function<void()> completion)
        = 0;

    // The controller of the library the actions run in; null once it is gone.
    virtual TVKInnerLibraryViewControllerInterface *innerLibraryViewController() const = 0;
};
