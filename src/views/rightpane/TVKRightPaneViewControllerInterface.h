#pragma once

#include <QObject>

class QWidget;

// What the inner library controller and its observers ask of a library window's right pane: its
// view, and showing the selected items again after the list or the selection changed. Main thread
// only.
class TVKRightPaneViewControllerInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TVKRightPaneViewControllerInterface() override;

    // The view that goes into the inner library controller's right box.
    virtual QWidget *view() const = 0;
    // The file-system inspector shows the selected items' names, sizes, paths and dates.
    virtual void updateFileSystemPaneBasedOnCurrentlySelectedItems() = 0;
    // The attributes inspector shows the selected items' values again in its existing fields.
    virtual void refreshValuesOfExistingTextFields() = 0;
    // The attributes inspector rebuilds its rows from the library's attributes (after the list
    // of attributes changed), then shows the values.
    virtual void refreshEntireAttributesPane() = 0;
    // Ends the edits of the attributes inspector's fields, committing what the user typed (a
    // closing window or a quit must not lose it).
    virtual void commitEditing() = 0;
};
