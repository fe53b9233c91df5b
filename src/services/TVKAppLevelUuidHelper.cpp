#include "services/TVKAppLevelUuidHelper.h"

#include "companion/QLMUuid.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

const QString kPreferencesUuidFileName = QStringLiteral("preferences-uuid");
const QString kBookmarksUuidFileName = QStringLiteral("bookmarks-uuid");

// The bookmark rows of an identity of 3 characters or fewer cannot be written (the bookmarks
// database refuses such an identity as a broken invariant), so such an identity can hold
// nothing yet and is replaced with a new one rather than ending the program at the first
// import.
constexpr qsizetype kMinimumUsableBookmarksUuidLength = 4;

bool writeNewUuid(const QString &path, QString *uuid)
{
    *uuid = QLMUuid::createUuidString();
    if (uuid->isEmpty()) {
        QLM_ERROR(QStringLiteral("Unable to create a uuid string."));
        return false;
    }
    platform::Error error;
    if (!platform::PropertyList::writeDataAtomically(path, uuid->toUtf8(), &error)) {
        QLM_ERROR(QStringLiteral("Unable to write uuid to file. Uuid: %1\nFile: %2\nError: %3")
                      .arg(*uuid, path, error.description()));
        return false;
    }
    return true;
}

} // namespace

TVKAppLevelUuidHelper::TVKAppLevelUuidHelper(QString preferencesUuid, QString bookmarksUuid)
    : m_preferencesUuid(std::move(preferencesUuid)), m_bookmarksUuid(std::move(bookmarksUuid))
{
}

TVKAppLevelUuidHelper *TVKAppLevelUuidHelper::sharedInstance()
{
    static std::once_flag once;
    static TVKAppLevelUuidHelper *instance = nullptr;
    std::call_once(once, [] {
        platform::Error error;
        const QString folder
            = FileManagerAppSupportFolder::appSupportAppLevelFolderWithError(&error);
        if (folder.isEmpty()) {
            QLM_ERROR(QStringLiteral("Unable to get app level folder. Error: %1")
                          .arg(error.description()));
            return;
        }
        instance = makeForAppLevelFolder(folder);
    });
    return instance;
}

TVKAppLevelUuidHelper *TVKAppLevelUuidHelper::makeForAppLevelFolder(const QString &appLevelFolder)
{
    const QDir folder(appLevelFolder);
    const QString preferencesUuid = uuidFromFile(folder.filePath(kPreferencesUuidFileName));
    if (preferencesUuid.isNull()) {
        QLM_ERROR(QStringLiteral("Unable to obtain preferences uuid"));
        return nullptr;
    }
    const QString bookmarksPath = folder.filePath(kBookmarksUuidFileName);
    QString bookmarksUuid = uuidFromFile(bookmarksPath);
    if (!bookmarksUuid.isNull() && bookmarksUuid.size() < kMinimumUsableBookmarksUuidLength) {
        QLM_WARNING(QStringLiteral("The bookmarks uuid '%1' is too short to be used. Replacing it.")
                        .arg(bookmarksUuid));
        if (!writeNewUuid(bookmarksPath, &bookmarksUuid)) {
            bookmarksUuid = QString();
        }
    }
    if (bookmarksUuid.isNull()) {
        QLM_ERROR(QStringLiteral("Unable to obtain bookmarks uuid"));
        return nullptr;
    }
    return new TVKAppLevelUuidHelper(preferencesUuid, bookmarksUuid);
}

QString TVKAppLevelUuidHelper::uuidFromFile(const QString &path)
{
    // lstat semantics: a dangling link counts as an existing file, never silently replaced.
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QLM_ERROR(QStringLiteral("Unable to read uuid from file. File: %1\nError: %2")
                          .arg(path, file.errorString()));
            return QString();
        }
        // An identity file holds 36 characters; more than a few kilobytes is not one.
        const QByteArray bytes = file.read(4096);
        const QString content = QString::fromUtf8(bytes);
        if (content.size() <= 2) {
            QLM_ERROR(QStringLiteral("The uuid that was read from file was invalid. File: "
                                     "%1\nRead uuid: '%2'")
                          .arg(path, content));
            return QString();
        }
        return content;
    }
    QString uuid;
    if (!writeNewUuid(path, &uuid)) {
        return QString();
    }
    return uuid;
}

QString TVKAppLevelUuidHelper::appLevelPreferencesUuid() const
{
    QLM_ASSERT(m_preferencesUuid.size() > 2, QStringLiteral("fail"));
    return m_preferencesUuid;
}

QString TVKAppLevelUuidHelper::appLevelBookmarksUuid() const
{
    QLM_ASSERT(m_bookmarksUuid.size() > 2, QStringLiteral("fail"));
    return m_bookmarksUuid;
}
