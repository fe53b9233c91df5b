#pragma once

#include <QObject>

#include <functional>
#include <memory>

class TVKCompoundItemFilter;
class TVKInnerLibraryTypesHelper;
class TVKSidebarViewControllerInterface;
class TVKLibraryWindowControllerInterface;

namespace platform {
class UndoManager;
}

// What the per-library helpers of storage ask of the inner library controller of an open
// library. TVKInnerLibraryViewController (a QObject) implements it and names it in Q_INTERFACES;
// the helpers hold the controller as a QPointer<QObject> and find this facet with qobject_cast,
// so that a destroyed controller is seen as gone and storage stays free of widgets.
class TVKInnerLibraryControllerInterface
{
public:
    virtual ~TVKInnerLibraryControllerInterface() = default;

    // The window controller of the library; null while there is none.
    virtual TVKLibraryWindowControllerInterface *libraryWindowControllerInterface() const = 0;

    // The library's undo manager (the items undo helper's); null while there is none. Value
    // changes register their undo steps here.
    virtual platform::UndoManager *undoManager() const = 0;

    // Asks the right pane to show the selected items' attribute values again in its existing
    // fields (its refreshValuesOfExistingTextFields), after item values changed.
    virtual void refreshValuesOfExistingTextFieldsInRightPane() = 0;

    // The generic "An error occurred" alert on the user's road, after a logged failure
    // (AlertCustom::genericShouldNotHaveOccurredModalAlert); runs a nested event loop until the
    // user dismisses it.
    virtual void genericShouldNotHaveOccurredModalAlert() = 0;

    // The library's types helper, whose group tables the smart lists hand to their type filters;
    // null while there is none.
    virtual TVKInnerLibraryTypesHelper *innerLibraryTypesHelper() const { return nullptr; }

    // Whether the items in memory are what the last load read from items.sqlite3 in full. A
    // regular list forgets the ids that it does not find among the items only then: the items
    // helper swaps in complete loads only, so after a failed or cancelled reload memory keeps the
    // previous load while the file may hold items that memory lacks (an import's), and forgetting
    // those would lose list members at the next save. The inner library controller answers
    // whether its last call of loadAllItemsFromDiskWithProgressBlock succeeded (false before the
    // first). A controller that never loads (tests) holds what it was given, a complete set.
    virtual bool itemsAreACompleteLoad() const { return true; }

    // The library window's sidebar, which the stored sidebar items drive (placing new lists,
    // choosing the selection after a deletion); null while there is none. The sidebar is a widget
    // controller: only the widget half of storage (storage/widgets) calls it.
    virtual TVKSidebarViewControllerInterface *sidebarViewController() const { return nullptr; }

    // showSmartListSheetWithCompoundItemFilter:endBlock: — runs the smart-list editor as a sheet
    // of the library window, starting from `compoundItemFilter` (null: a new empty filter), and
    // calls `endBlock` with the edited root filter after OK or with null after Cancel. Without a
    // window to show it on, the editor ends as cancelled at once.
    virtual void showSmartListSheetWithCompoundItemFilter(
        const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter,
        // By value, as the overrides keep it; this one only calls it.
        std::function<void(std::shared_ptr<TVKCompoundItemFilter>)>
            endBlock) // NOLINT(performance-unnecessary-value-param)
    {
        Q_UNUSED(compoundItemFilter);
        if (endBlock) {
            endBlock(nullptr);
        }
    }
    // The same for a smart list that lies inside `listFolders` nested list folders of the
    // sidebar: the editor refuses a tree too deep to be written there and read back whole.
    virtual void showSmartListSheetWithCompoundItemFilterInsideListFolders(
        const std::shared_ptr<TVKCompoundItemFilter> &compoundItemFilter, int listFolders,
        std::function<void(std::shared_ptr<TVKCompoundItemFilter>)> endBlock)
    {
        Q_UNUSED(listFolders);
        showSmartListSheetWithCompoundItemFilter(compoundItemFilter, std::move(endBlock));
    }
};

#define TVKInnerLibraryControllerInterface_iid                                                     \
    "com.quillmarsh.Tamsel.TVKInnerLibraryControllerInterface/1.1"
Q_DECLARE_INTERFACE(TVKInnerLibraryControllerInterface, TVKInnerLibraryControllerInterface_iid)
