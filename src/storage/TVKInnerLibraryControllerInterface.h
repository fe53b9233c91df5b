#pragma once

#include <QObject>

class TVKLibraryWindowControllerInterface;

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
};

#define TVKInnerLibraryControllerInterface_iid                                                     \
    "com.quillmarsh.Tamsel.TVKInnerLibraryControllerInterface/1.0"
Q_DECLARE_INTERFACE(TVKInnerLibraryControllerInterface, TVKInnerLibraryControllerInterface_iid)
