#pragma once

#include <QObject>
#include <QPointer>

class TVKInnerLibraryControllerInterface;
class TVKLibraryWindowControllerInterface;

// The base of every helper that acts for one open library: it holds the library's inner library
// controller weakly and nothing else. A helper never keeps its controller alive; the controller
// (or its window controller) owns the long-lived helpers, and one-operation helpers live for one
// operation group.
//
// The controller is a QObject implementing TVKInnerLibraryControllerInterface. Once it is
// destroyed the accessors answer null: helpers whose operation cannot go on without it assert
// that it is there (QLM_ASSERT), those that merely need a file location fail as when the
// location cannot be found.
//
// The reference is read on the helper's own thread while the controller lives on the main
// thread; the callers keep the controller alive for as long as background work of theirs runs
// (the import waits for its worker before the library may close).
class TVKInnerLibraryHelper
{
public:
    // `innerLibraryViewController` may be null (a helper made for no library finds nothing);
    // an object that does not implement the interface is a broken invariant.
    explicit TVKInnerLibraryHelper(QObject *innerLibraryViewController);
    virtual ~TVKInnerLibraryHelper();
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryHelper)

protected:
    // The controller, or null once it has been destroyed.
    TVKInnerLibraryControllerInterface *innerLibraryViewController() const;
    // The controller's window controller; null when either is gone.
    TVKLibraryWindowControllerInterface *libraryWindowController() const;
    // The library's folder name without its extension, which alerts use to name the library;
    // empty while the folder cannot be found.
    QString libraryNameForAlerts() const;

    QPointer<QObject> m_innerLibraryViewController;
};
