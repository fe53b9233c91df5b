#pragma once

#include "platform/Error.h"

#include <QObject>

class QWidget;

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
};
