#include "actions/list/TVKInnerLibraryNameSync.h"

#include "companion/StringIllegalCharacters.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/filesystem/FileManagerNewWaySuffix.h"
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/filesystem/StringFilename.h"
#include "storage/filesystem/StringQLMPath.h"
#include "storage/items/TVKItem.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace TVKInnerLibraryNameSync {

AlertTexts syncAlertTexts(const std::vector<std::shared_ptr<TVKItem>> &items)
{
    bool tooLong = false;
    bool unsafe = false;
    const QString &unsafeCharacters = StringFilename::unsafeFilenameCharacters();
    for (const std::shared_ptr<TVKItem> &item : items) {
        const QString &name = item->name();
        tooLong = tooLong || name.size() > StringFilename::safeMaximumFilenameLength();
        if (!unsafe) {
            for (const QChar c : name) {
                if (unsafeCharacters.contains(c)) {
                    unsafe = true;
                    break;
                }
            }
        }
        if (tooLong && unsafe) {
            break;
        }
    }
    const bool several = items.size() > 1;
    const QString noun = several ? u"names"_s : u"name"_s;
    QString informative;
    if (tooLong && unsafe) {
        informative = u"Warning: The file %1 will be truncated at 100 characters, and will not "
                      u"include any of the characters /\\?%*:|\"<>\n\nThis operation cannot be "
                      u"undone."_s.arg(noun);
    } else if (tooLong) {
        informative = u"Warning: The file %1 will be truncated at 100 characters.\n\nThis "
                      u"operation cannot be undone."_s.arg(noun);
    } else if (unsafe) {
        informative = u"Warning: The file %1 will not include any of the characters "
                      u"/\\?%*:|\"<>\n\nThis operation cannot be undone."_s.arg(noun);
    } else {
        informative = u"This operation cannot be undone."_s;
    }
    return {several ? u"Sync names to file names?"_s : u"Sync name to file name?"_s, informative};
}

QString commonParentFolder(const QStringList &folders)
{
    if (folders.isEmpty()) {
        return {};
    }
    QString common = platform::Paths::standardizedPath(folders.first());
    if (!common.startsWith(u'/')) {
        return {};
    }
    for (qsizetype i = 1; i < folders.size() && common != u"/"_s; ++i) {
        const QString folder = platform::Paths::standardizedPath(folders.at(i));
        if (!folder.startsWith(u'/')) {
            return {};
        }
        while (!StringQLMPath::isAccessibleFromPath(folder, common)) {
            const qsizetype slash = common.lastIndexOf(u'/');
            common = slash <= 0 ? u"/"_s : common.left(slash);
        }
    }
    return common;
}

namespace {

// Nothing but white space and dots: no name of its own (".", "..", a hidden nothing).
bool keepsNothingUsable(const QString &name)
{
    for (const QChar c : name) {
        if (!c.isSpace() && c != u'.') {
            return false;
        }
    }
    return true;
}

} // namespace

QString targetFileName(const QString &name, const QString &extension)
{
    // What the safe form keeps, before it would put "Untitled" in place of nothing.
    QString kept;
    for (const QChar c : name) {
        if (!StringFilename::unsafeFilenameCharacters().contains(c)) {
            kept.append(c);
        }
    }
    if (keepsNothingUsable(
            StringIllegalCharacters::stringByRemovingIllegalAndNewlineCharacters(kept))) {
        return {};
    }
    const qsizetype extensionBytes = extension.isEmpty() ? 0 : 1 + extension.toUtf8().size();
    // A leading dot would hide the file: file managers leave it out, and a relocation by last
    // known file name never looks at hidden files. "../escape" gives "escape", not "..escape".
    const QString safe = StringFilename::stringByCuttingToUtf8Length(
        StringFilename::stringByRemovingLeadingDots(
            StringFilename::stringByMakingFilenameSafe(name)),
        kMaximumFileNameBytes - kSuffixBytes - extensionBytes);
    if (keepsNothingUsable(safe)) {
        return {};
    }
    return extension.isEmpty() ? safe : safe + u'.' + extension;
}

QString nameFromFileName(const QString &fileName)
{
    return platform::FileSystem::deletingPathExtension(fileName);
}

namespace {

// One renamed file of a slice: the item and what it gets.
struct Renamed
{
    std::shared_ptr<TVKItem> item;
    TVKFileSystemAttributes attributes;
};

// Stores the bookmarks of the renamed files; false (logged) when a step fails.
bool storeBookmarks(QObject *innerLibraryController, const QList<QByteArray> &bookmarkDatas,
                    const QList<quint64> &itemIds, platform::Error *error)
{
    if (itemIds.isEmpty()) {
        return true;
    }
    TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(innerLibraryController);
    if (!bookmarks.openForInsertingNewBookmarksWithError(error)) {
        QLM_ERROR(u"could not open bookmarks file in syncBatchBlock"_s);
        return false;
    }
    const QString uuid = TVKAppLevelUuidHelper::sharedInstance()
        ? TVKAppLevelUuidHelper::sharedInstance()->appLevelBookmarksUuid()
        : QString();
    if (!bookmarks.insertNewBookmarkDatas(bookmarkDatas, uuid, itemIds, error)) {
        QLM_ERROR(u"could not insert bookmark data in syncBatchBlock"_s);
        bookmarks.closeAfterInsertingNewBookmarks();
        return false;
    }
    if (!bookmarks.closeAfterInsertingNewBookmarks()) {
        QLM_ERROR(u"could not close bookmarks file in syncBatchBlock"_s);
        return false;
    }
    return true;
}

// Puts a renamed file back under its old name, so that file and item keep agreeing; false
// (logged) when the file stays where it is.
bool moveBack(const QString &renamed, const QString &original)
{
    platform::Error error;
    if (!platform::FileSystem::moveItem(renamed, original, &error)) {
        QLM_ERROR(u"Unable to move file back from '"_s + renamed + u"' to '"_s + original
                  + u"'. Error: "_s + error.description());
        return false;
    }
    return true;
}

// The facts of a renamed file for its item: read anew, or else the item's last known ones
// under the file's new name.
TVKFileSystemAttributes attributesOfRenamedFile(const TVKItem &item, const QString &renamed)
{
    if (const std::optional<TVKFileSystemAttributes> read
        = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(renamed, nullptr)) {
        return *read;
    }
    return TVKFileSystemAttributes(item.lastResolvedFileContentModificationDate(),
                                   item.lastResolvedFileCreationDate(),
                                   platform::FileSystem::pathExtension(renamed),
                                   platform::FileSystem::lastPathComponent(renamed),
                                   item.lastResolvedFilePath(), item.lastResolvedFileSize());
}

} // namespace

TVKBatchOperation syncBatchBlock(QObject *innerLibraryController, std::shared_ptr<Tally> tally)
{
    return [innerLibraryController, tally](std::span<const std::shared_ptr<TVKItem>> slice,
                                           std::function<void()> *apply,
                                           platform::Error *error) -> bool {
        auto renamed = std::make_shared<std::vector<Renamed>>();
        QList<quint64> itemIds;
        QList<QByteArray> bookmarkDatas;
        // The items change on the main thread, after the slice, also when it fails half-way.
        if (apply) {
            *apply = [renamed] {
                for (const Renamed &entry : *renamed) {
                    entry.item->setFileSystemAttributes(entry.attributes);
                    entry.item->setLastResolvedExistenceStatus(true);
                }
            };
        }
        const auto failSlice = [&] {
            tally->sliceFailed.store(true);
            platform::Error storing;
            storeBookmarks(innerLibraryController, bookmarkDatas, itemIds, &storing);
            return false;
        };
        for (const std::shared_ptr<TVKItem> &item : slice) {
            const QString name = item->name();
            if (name.isEmpty()) {
                continue;
            }
            const QString target = targetFileName(name, item->lastResolvedFileExtension());
            if (target.isNull()) {
                QLM_WARNING(u"Not renaming file: the name gives no file name: "_s + name);
                tally->unusableNames.fetch_add(1);
                continue;
            }
            if (target == item->lastResolvedFileName()) {
                continue;
            }
            const QString folder = item->lastResolvedFilePath();
            const QString source = folder + u'/' + item->lastResolvedFileName();
            const QString destination = folder + u'/' + target;
            platform::Error moveError;
            const QString moved = FileManagerNewWaySuffix::newWayMoveFileBySuffixingIfNeededAtUrl(
                source, destination, &moveError);
            if (moved.isEmpty()) {
                QLM_ERROR(u"WARNING: File move failed. From '"_s + source + u"' to '"_s
                          + destination + u"'. Error: "_s + moveError.description());
                tally->failedMoves.fetch_add(1);
                continue;
            }
            const QByteArray bookmarkData = UrlBookmarkData::bookmarkDataWithError(moved, error);
            std::optional<TVKFileSystemAttributes> attributes;
            if (bookmarkData.isNull()) {
                QLM_ERROR(u"Unable to create bookmark for file: "_s + moved);
            } else {
                attributes
                    = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(moved, error);
                if (!attributes) {
                    QLM_ERROR(u"Unable to obtain its filesystem attributes for file: "_s + moved);
                }
            }
            if (!attributes) {
                if (!moveBack(moved, source)) {
                    // The file stays under its new name: its item follows it there rather than
                    // name a file that is gone, with the file's bookmark when there is one.
                    tally->notMovedBack.fetch_add(1);
                    renamed->push_back({item, attributesOfRenamedFile(*item, moved)});
                    if (!bookmarkData.isNull()) {
                        itemIds.append(item->itemId());
                        bookmarkDatas.append(bookmarkData);
                    }
                }
                return failSlice();
            }
            renamed->push_back({item, *attributes});
            itemIds.append(item->itemId());
            bookmarkDatas.append(bookmarkData);
        }
        if (!storeBookmarks(innerLibraryController, bookmarkDatas, itemIds, error)) {
            tally->sliceFailed.store(true);
            return false;
        }
        return true;
    };
}

} // namespace TVKInnerLibraryNameSync
