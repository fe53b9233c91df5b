#pragma once

#include "platform/Error.h"
#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "storage/items/TVKSelectedRows.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TVKInnerLibraryItemsHelper;
class TVKInnerLibraryPreferencesHelper;
class TVKInnerLibraryStoredSidebarItemsHelper;
class TVKInnerLibraryTypesHelper;
class TVKItem;
class TVKLibraryWindowControllerWidgetInterface;
class TVKListViewControllerInterface;
class TVKSidebarViewControllerInterface;

namespace platform {
class UndoManager;
}

// What the library window controller asks of its inner library controller: the five questions
// of the opening, the four preparation phases, the close-down, the view that goes into the
// window's content box and the library's undo manager.
//
// The questions answer through `answer` (which must be given) and return whether they could
// answer; the window controller asks them in this order and stops at the first failure or YES.
// The phases run in order after the questions passed and the library was marked open, and
// between the third and the fourth the view goes into the window. A failing step leaves the error
// of its callee in `error`; the window controller reports it.
//
// The views, the editor sheets and the list's actions, which the controller owns or runs, reach
// their library through the rest: its helpers, its child view controllers, the selection, the
// list's refreshes and the window controller. Those answer null, nothing or NO by default, as a
// controller does before the phases made what is asked for.
//
// A QObject, so that the helpers that serve the controller can hold it weakly. Main thread only.
class TVKInnerLibraryViewControllerInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TVKInnerLibraryViewControllerInterface() override;

    virtual bool thisTamselVersionIsProbablyTooOld(bool *answer, platform::Error *error) = 0;
    virtual bool dataVersionNotRecognized(bool *answer, platform::Error *error) = 0;
    virtual bool dataVersionAndDataMismatch(bool *answer, platform::Error *error) = 0;
    virtual bool dataUpdateDueToNewTamselVersionRequired(bool *answer, platform::Error *error) = 0;
    virtual bool preparationCouldTakeSomeTime(bool *answer, quint64 librariesBeingOpened,
                                              platform::Error *error)
        = 0;

    virtual bool performPreliminaryMainThreadPreparationWithError(platform::Error *error) = 0;
    virtual bool performActualPreparationWithError(platform::Error *error) = 0;
    // The actual phase with its reading on worker threads, the window answering meanwhile:
    // `done` runs on the main thread once the phase has ended, with what the phase would answer
    // and its error; it is dropped when the controller goes first. Here: the phase itself, with
    // `done` called at once.
    using PreparationDone = std::function<void(bool prepared, const platform::Error &error)>;
    // By value, as the overrides keep it; this one only calls it.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void performActualPreparationInBackground(PreparationDone done)
    {
        platform::Error error;
        const bool prepared = performActualPreparationWithError(&error);
        done(prepared, error);
    }
    virtual bool performFinalMainThreadPreparationWithError(platform::Error *error) = 0;
    virtual bool performFinalViewReadyMainThreadPreparation() = 0;
    virtual bool performCloseDownWithError(platform::Error *error) = 0;

    // The controller's view: a splitter with the three panes. Owned by the controller, which
    // destroys it with itself wherever it has been put.
    virtual QWidget *view() const = 0;
    // Null until the preliminary phase made it.
    virtual platform::UndoManager *undoManager() const = 0;

    // The Library menu's "New List", "New Smart List…" and "New List Folder"; nothing before the
    // library is loaded.
    virtual void addNewRegularListInSidebar() { }
    virtual void addNewSmartListInSidebar() { }
    virtual void addNewListFolderInSidebar() { }

    // The window controller; null while there is none.
    virtual TVKLibraryWindowControllerWidgetInterface *libraryWindowControllerInterface() const
    {
        return nullptr;
    }

    // The library's helpers; null before the preliminary (items: actual) phase made them.
    virtual TVKInnerLibraryPreferencesHelper *innerLibraryPreferencesHelper() const
    {
        return nullptr;
    }
    virtual TVKInnerLibraryItemsHelper *innerLibraryItemsHelper() const { return nullptr; }
    virtual TVKInnerLibraryStoredSidebarItemsHelper *innerLibraryStoredSidebarItemsHelper() const
    {
        return nullptr;
    }
    virtual TVKInnerLibraryTypesHelper *innerLibraryTypesHelper() const { return nullptr; }
    // The child view controllers; null before the phases made them.
    virtual TVKSidebarViewControllerInterface *sidebarViewController() const { return nullptr; }
    virtual TVKListViewControllerInterface *listViewController() const { return nullptr; }
    // The stored sidebar items' top-level array; null before the first load.
    virtual TVKGeneralSidebarItemProtocol::ChildrenPointer storedSidebarItemsArray() const
    {
        return nullptr;
    }

    // The items selected in the item list, in row order.
    virtual std::vector<std::shared_ptr<TVKItem>> selectedItems() const { return {}; }
    // The same, never null, without a copy: shared by the views while they are refreshed.
    using SharedSelectedItems = std::shared_ptr<const std::vector<std::shared_ptr<TVKItem>>>;
    virtual SharedSelectedItems sharedSelectedItems() const
    {
        return std::make_shared<const std::vector<std::shared_ptr<TVKItem>>>();
    }
    // The selected rows of the list as they stand, read for their items later.
    virtual TVKSelectedRows selectedRows() const { return {}; }
    virtual bool itemDeleteIsAllowedFromCurrentlySelectedSidebarItem() const { return false; }

    // The list refresh for sidebar row `item`; the refresh after an import leaves the existence
    // column as it is.
    enum class ExistenceColumn { Update, Keep };
    virtual void refreshListForSidebarItem(const TVKSidebarItem &item,
                                           ExistenceColumn existenceColumn
                                           = ExistenceColumn::Update)
    {
        Q_UNUSED(item);
        Q_UNUSED(existenceColumn);
    }
    // After the list shows other rows or its selection changed.
    virtual void refreshEverythingThatShowsTheListedItems() { }
    // Replaces the items in memory with those of items.sqlite3.
    virtual bool loadAllItemsFromDiskWithError(platform::Error *error)
    {
        Q_UNUSED(error);
        return false;
    }
    // The library's name as its window shows it, for alerts that name the library; empty while
    // the view is in no window.
    QString libraryName() const;

    // The generic "An error occurred" alert, after a logged failure.
    virtual void genericShouldNotHaveOccurredModalAlert() { }
};
