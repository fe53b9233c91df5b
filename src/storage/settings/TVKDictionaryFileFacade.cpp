/*
 * Reads and writes single keys of one named file by asking the window controller for the file's
 * location and passing it to TVKDictionaryFileHelper. Both accessors go through fileUrlWithError
 * first and stop when it returns an empty location.
 */
#include "storage/settings/TVKDictionaryFileFacade.h"

#include "platform/Log.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/settings/TVKDictionaryFileHelper.h"

using namespace Qt::StringLiterals;

TVKDictionaryFileFacade::TVKDictionaryFileFacade(QObject *libraryWindowController,
                                                 const QString &filename)
    : m_libraryWindowController(libraryWindowController)
    , m_libraryWindowControllerInterface(
          dynamic_cast<TVKLibraryWindowControllerInterface *>(libraryWindowController))
    , m_filename(filename)
{
    // A null controller passes; an object without the interface does not, since its cast gives
    // null.
    QLM_ASSERT(!libraryWindowController || m_libraryWindowControllerInterface,
               u"library window controller expected"_s);
}

TVKDictionaryFileFacade::~TVKDictionaryFileFacade() = default;

QString TVKDictionaryFileFacade::fileUrlWithError(platform::Error *error) const
{
    // The weak pointer must be tested before the interface is used: the interface is a plain
    // pointer that does not turn null when the controller is destroyed.
    const QString url = m_libraryWindowController
        ? m_libraryWindowControllerInterface->urlForFile(m_filename, error)
        : QString();
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain file url"_s);
        return {};
    }
    return url;
}

bool TVKDictionaryFileFacade::value(QVariant *value, const QString &key,
                                    platform::Error *error) const
{
    QLM_ASSERT(value, u"value pointer expected"_s);
    const QString url = fileUrlWithError(error);
    if (url.isEmpty()) {
        return false;
    }
    // The helper's default for a missing file applies, so even a read can create the file.
    return TVKDictionaryFileHelper::value(value, key, url, error);
}

bool TVKDictionaryFileFacade::setValue(const QVariant &value, const QString &key,
                                       platform::Error *error) const
{
    const QString url = fileUrlWithError(error);
    if (url.isEmpty()) {
        return false;
    }
    return TVKDictionaryFileHelper::setValue(value, key, url, error);
}
