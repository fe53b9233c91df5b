#pragma once

#include <QObject>

class TVKInnerLibraryTypesHelper;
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
    // regular list forgets the ids that it does not find among the items only then: after a
    // failed or cancelled reload the file may hold items that memory lacks, and forgetting them
    // would lose list members at the next save. A controller that never loads (tests) holds what
    // it was given, a complete set.
    virtual bool itemsAreACompleteLoad() const { return true; }
};

#define TVKInnerLibraryControllerInterface_iid                                                     \
    "com.quillmarsh.Tamsel.TVKInnerLibraryControllerInterface/1.1"
Q_DECLARE_INTERFACE(TVKInnerLibraryControllerInterface, TVKInnerLibraryControllerInterface_iid)
