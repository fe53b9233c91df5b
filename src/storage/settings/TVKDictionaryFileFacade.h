#pragma once

#include "platform/Error.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class TVKLibraryWindowControllerInterface;

// Single keys of one dictionary file inside an open library's folder ("info.plist",
// "preferences.plist"), for the library's window controller and the helpers it serves.
//
// The file's location is asked of the window controller on every access and never kept: the
// controller resolves the library folder anew each time, so reads and writes follow a library
// folder that is moved or renamed while the library is open. The controller is held weakly; once
// it is gone every access fails as when the folder cannot be reached. Nothing is cached: every
// read goes to the file, every write rewrites it (TVKDictionaryFileHelper).
//
// Main thread only.
class TVKDictionaryFileFacade
{
public:
    // `libraryWindowController` is a QObject implementing TVKLibraryWindowControllerInterface
    // (another object is a broken invariant); it may be null, and then nothing is found.
    TVKDictionaryFileFacade(QObject *libraryWindowController, const QString &filename);
    virtual ~TVKDictionaryFileFacade();
    Q_DISABLE_COPY_MOVE(TVKDictionaryFileFacade)

    // The window controller, null once it has been destroyed.
    QObject *libraryWindowController() const { return m_libraryWindowController.data(); }
    const QString &filename() const { return m_filename; }

    // value:forKeyInFile:error: — `*value` receives the value under `key` (invalid when absent).
    // A missing file is created empty. `error` carries the folder's resolution error.
    virtual bool value(QVariant *value, const QString &key, platform::Error *error) const;
    // setValue:forKeyInFile:error:
    virtual bool setValue(const QVariant &value, const QString &key, platform::Error *error) const;

protected:
    // The file's current location, or a null QString ("Unable to obtain file url" logged).
    QString fileUrlWithError(platform::Error *error) const;

private:
    QPointer<QObject> m_libraryWindowController;
    // The controller's facet, found once; used only while m_libraryWindowController lives.
    TVKLibraryWindowControllerInterface *m_libraryWindowControllerInterface;
    QString m_filename;
};
