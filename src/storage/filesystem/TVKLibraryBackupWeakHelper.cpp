#include "storage/filesystem/TVKLibraryBackupWeakHelper.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/filesystem/FileManagerNewWaySuffix.h"

#include <QFile>
#include <QTimeZone>

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kBackupsFolderName = u"backups"_s;
// The files copied into a backup, in this order. bookmarks.sqlite3 is left out: its bookmarks
// belong to the installations that made them and are rebuilt from the items; types.plist and
// folders.plist are small settings the attributes sheet never touches.
const QStringList kBackedUpFileNames = {u"info.plist"_s, u"items.sqlite3"_s, u"preferences.plist"_s,
                                        u"attributes.plist"_s, u"sidebar-items.plist"_s};
// A backup is old once its folder was made more than 30 days ago; old ones are pruned only
// while at least six young ones remain, so that a library left alone keeps its last backups.
constexpr qint64 kOldBackupAgeInSeconds = 2592000;
constexpr int kYoungBackupsBeforePruning = 6;
// The date part of a backup folder's name, in UTC ("_GMT" follows it).
const QString kDateFormat = u"yyyy-MM-dd_HH-mm-ss"_s;
const QString kZoneSuffix = u"_GMT"_s;
// Backup folders are made with the library's own permissions rule.
constexpr quint32 kFolderMode = 0755;

std::function<QDateTime()> &currentDateTimeSeam()
{
    static std::function<QDateTime()> seam;
    return seam;
}

std::function<std::optional<QDateTime>(const QString &)> &creationDateSeam()
{
    static std::function<std::optional<QDateTime>(const QString &)> seam;
    return seam;
}

QDateTime now()
{
    return currentDateTimeSeam() ? currentDateTimeSeam()().toUTC()
                                 : QDateTime::currentDateTimeUtc();
}

platform::Error backupError(const QString &message)
{
    return {platform::ErrorDomain::Platform, 0, message, {}};
}

// The date at the start of a backup folder's name ("2015-06-30_14-05-09_GMT-..."), or null.
QDateTime dateFromBackupName(const QString &name)
{
    const qsizetype length = kDateFormat.size() + kZoneSuffix.size();
    if (name.size() < length || name.mid(kDateFormat.size(), kZoneSuffix.size()) != kZoneSuffix) {
        return {};
    }
    QDateTime date = QDateTime::fromString(name.left(kDateFormat.size()), kDateFormat);
    if (!date.isValid()) {
        return {};
    }
    date.setTimeZone(QTimeZone::utc());
    return date;
}

} // namespace

std::optional<QString>
TVKLibraryBackupWeakHelper::backupsFolderCreatingItIfItDoesNotExistWithError(platform::Error *error)
{
    platform::setError(error, {});
    TVKLibraryWindowControllerInterface *controller = m_libraryWindowController;
    const QString folder
        = controller ? controller->urlForFile(kBackupsFolderName, error) : QString();
    if (folder.isEmpty()) {
        QLM_ERROR(u"Unable to obtain backups folder URL."_s);
        return std::nullopt;
    }
    // lstat's view: the library package is outside input, and pruning removes entries of this
    // folder, so a symbolic link here (to any folder on disk) is refused rather than followed.
    platform::Error factsError;
    const std::optional<platform::FileFacts> facts
        = platform::FileSystem::facts(folder, platform::FileSystem::Links::DontFollow, &factsError);
    if (facts) {
        if (facts->isDirectory()) {
            return folder;
        }
        if (facts->isSymbolicLink()) {
            QLM_WARNING(u"backups folder is a symbolic link, refused: "_s + folder);
            platform::setError(error, backupError(u"backups folder is a symbolic link"_s));
            return std::nullopt;
        }
        QLM_ERROR(u"backups folder is a file!"_s);
        platform::setError(error, backupError(u"backups folder is a file!"_s));
        return std::nullopt;
    }
    if (!(factsError.domain == platform::ErrorDomain::Posix && factsError.code == ENOENT)) {
        QLM_ERROR(u"Unable to create backups directory."_s);
        platform::setError(error, factsError);
        return std::nullopt;
    }
    if (!platform::FileSystem::createDirectory(folder, false, kFolderMode, error)) {
        QLM_ERROR(u"Unable to create backups directory."_s);
        return std::nullopt;
    }
    return folder;
}

bool TVKLibraryBackupWeakHelper::performBackupWithWhenString(const QString &whenString,
                                                             platform::Error *error)
{
    QLM_ASSERT(!whenString.isEmpty(), u"whenString expected"_s);
    const std::optional<QString> backups = backupsFolderCreatingItIfItDoesNotExistWithError(error);
    if (!backups) {
        QLM_ERROR(u"Unable to obtain backups folder"_s);
        return false;
    }
    const QString baseName = dateString() + u'-' + whenString;
    QString backup;
    // A name found free can be taken by another process before the folder is made (mkdir fails
    // with EEXIST then): the next free one is tried, a few times. The folder must be made here,
    // never an existing one reused, so the platform's "an existing folder is fine" is not used.
    for (int attempt = 0;; ++attempt) {
        backup = *backups + u'/'
            + FileManagerNewWaySuffix::newWayFilenameBySuffixingIfNeededAtDirectory(*backups,
                                                                                    baseName);
        if (::mkdir(QFile::encodeName(backup).constData(), kFolderMode) == 0) {
            break;
        }
        const int code = errno;
        if (code != EEXIST || attempt == 3) {
            QLM_ERROR(u"Unable to create directory: "_s + backup);
            platform::setError(error, platform::posixError(code, backup));
            return false;
        }
    }
    const QString libraryFolder = backups->left(backups->size() - kBackupsFolderName.size() - 1);
    for (const QString &name : kBackedUpFileNames) {
        const QString source = libraryFolder + u'/' + name;
        const QString destination = backup + u'/' + name;
        const std::optional<platform::FileFacts> facts
            = platform::FileSystem::facts(source, platform::FileSystem::Links::DontFollow, nullptr);
        if (!facts || facts->isDirectory()) {
            continue;
        }
        if (!platform::FileSystem::copyItem(source, destination, error)) {
            QLM_ERROR(u"Unable to copy file from '"_s + source + u"' to '"_s + destination
                      + u"'"_s);
            // A backup that lacks files restores nothing whole: it goes, rather than stay among
            // the good ones looking like one (the folder was made above, so all in it is ours).
            if (platform::Error removal; !platform::FileSystem::removeItem(backup, &removal)) {
                QLM_ERROR(u"Unable to remove the failed backup: "_s + backup + u"\nError: "_s
                          + removal.description());
            }
            return false;
        }
    }
    return true;
}

bool TVKLibraryBackupWeakHelper::deleteOldBackupsWithError(platform::Error *error)
{
    const std::optional<QString> backups = backupsFolderCreatingItIfItDoesNotExistWithError(error);
    if (!backups) {
        QLM_ERROR(u"Unable to obtain backups folder."_s);
        return false;
    }
    const std::optional<QStringList> names
        = platform::FileSystem::contentsOfDirectory(*backups, error);
    if (!names) {
        QLM_ERROR(u"Unable to obtain subitems."_s);
        return false;
    }
    const QDateTime limit = now().addSecs(-kOldBackupAgeInSeconds);
    QStringList old;
    int young = 0;
    for (const QString &name : *names) {
        if (platform::FileSystem::isHiddenName(name)) {
            continue;
        }
        const QString path = *backups + u'/' + name;
        QDateTime created;
        if (creationDateSeam()) {
            created = creationDateSeam()(path).value_or(QDateTime());
        } else {
            const std::optional<platform::FileFacts> facts
                = platform::FileSystem::facts(path, platform::FileSystem::Links::DontFollow, error);
            if (!facts) {
                QLM_ERROR(u"Unable to get creation date for folder: "_s + path);
                return false;
            }
            created = facts->birthDate;
        }
        // Without a birth time (file systems that keep none) the folder's name tells when it was
        // made; a folder named otherwise counts as young and is never removed.
        if (!created.isValid()) {
            created = dateFromBackupName(name);
        }
        if (created.isValid() && created < limit) {
            old.append(path);
        } else {
            ++young;
        }
    }
    if (young < kYoungBackupsBeforePruning) {
        return true;
    }
    for (const QString &path : std::as_const(old)) {
        // Removes links as links, never what they point to.
        if (!platform::FileSystem::removeItem(path, error)) {
            QLM_ERROR(u"Unable to remove folder: "_s + path);
            return false;
        }
    }
    return true;
}

QString TVKLibraryBackupWeakHelper::dateString() const
{
    return now().toString(kDateFormat) + kZoneSuffix;
}

void TVKLibraryBackupWeakHelper::setCurrentDateTimeForTesting(std::function<QDateTime()> now)
{
    currentDateTimeSeam() = std::move(now);
}

void TVKLibraryBackupWeakHelper::setCreationDateForTesting(
    std::function<std::optional<QDateTime>(const QString &)> creationDate)
{
    creationDateSeam() = std::move(creationDate);
}
