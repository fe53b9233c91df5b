#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TVKLibraryWindowController;

// The set of open library window controllers. It owns them while their windows are open: a
// controller leaves it when its window closes (the application delegate follows every window
// closing) and is then destroyed with deleteLater, never inside its window's own close. The
// controllers still in the set when the application ends go with the set, while the application
// object exists.
//
// Main thread only.
class TVKAppLevelOpenLibrariesHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAppLevelOpenLibrariesHelper)

public:
    // The shared instance, made on first use; null without an application object.
    static TVKAppLevelOpenLibrariesHelper *sharedInstance();

    // The controllers, in the order they were added.
    QList<TVKLibraryWindowController *> allLibraryWindowControllers() const;
    // Takes ownership; a controller already in the set stays once.
    void addLibraryWindowController(TVKLibraryWindowController *controller);
    void addLibraryWindowControllers(const QList<TVKLibraryWindowController *> &controllers);
    // Releases the controller (deleteLater); one that is not in the set is ignored.
    void removeLibraryWindowController(TVKLibraryWindowController *controller);
    bool containsLibraryWindowController(const TVKLibraryWindowController *controller) const;

    // The open libraries by the standardized path of their folder, each located anew through its
    // tracker. One whose folder cannot be located is left out with the warning "Unable to obtain
    // library URL of a supposedly open library". `except` is left out without being located.
    QHash<QString, TVKLibraryWindowController *>
    libraryWindowControllersByStandardizedPath(const TVKLibraryWindowController *except
                                               = nullptr) const;

private:
    TVKAppLevelOpenLibrariesHelper();
    ~TVKAppLevelOpenLibrariesHelper() override;

    QList<QPointer<TVKLibraryWindowController>> m_libraryWindowControllers;
};
