/*
 * Reads single values from the info file of a library by folder, without a window controller or a
 * facade object. value() builds the file path and does the access, and name() adds the type check
 * on top of it.
 */
#include "storage/settings/TVKLibraryInfoObtainer.h"

#include "platform/Log.h"
#include "storage/settings/TVKDictionaryFileHelper.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"

using namespace Qt::StringLiterals;

bool TVKLibraryInfoObtainer::value(QVariant *value, const QString &key,
                                   const QString &libraryFolderUrl, platform::Error *error)
{
    const QString infoFile = libraryFolderUrl + u'/' + TVKLibraryInfoFileFacade::kInfoFileName;
    // ReadAsAbsent makes a missing file a success with an invalid value, so only other failures
    // reach the log below.
    if (!TVKDictionaryFileHelper::value(value, key, infoFile, error,
                                        TVKDictionaryFileHelper::MissingFile::ReadAsAbsent)) {
        QLM_ERROR(u"Unable to get value from info file: " + infoFile);
        return false;
    }
    return true;
}

bool TVKLibraryInfoObtainer::name(QString *name, const QString &libraryFolderUrl,
                                  platform::Error *error)
{
    QLM_ASSERT(name, u"name pointer expected"_s);
    QVariant stored;
    if (!value(&stored, TVKLibraryInfoFileFacade::kName, libraryFolderUrl, error)) {
        QLM_ERROR(u"Unable to obtain name"_s);
        return false;
    }
    // Follows the same rule as TVKLibraryInfoFileFacade::name(), so a damaged name looks alike in
    // a list and in an open library. The folder is logged because several libraries may be read in
    // turn.
    if (stored.isValid() && stored.typeId() != QMetaType::QString) {
        QLM_WARNING(u"Invalid name in info file of library: " + libraryFolderUrl);
        stored = QVariant();
    }
    *name = stored.isValid() ? stored.toString() : QString();
    return true;
}
