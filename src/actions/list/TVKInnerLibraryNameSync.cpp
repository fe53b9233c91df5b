/*
 * Renames items' files to match the items' names and words the alerts before and after. The batch
 * operation works through one slice at a time: it derives a target name, moves the file, makes a
 * bookmark and reads attributes at the new place, then stores the slice's bookmarks together.
 * Changes to the items are not made there but handed back as a closure, which also covers a slice
 * that fails half-way. What goes wrong is collected in a tally shared by the slices, guarded by a
 * lock or atomic counters, and turned into one closing message. The aim throughout is that item,
 * bookmark and file keep naming the same place.
 */
#include "actions/list/TVKInnerLibraryNameSync.h"

#include "companion/StringIllegalCharacters.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/filesystem/FileManagerNewWaySuffix.h"
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/filesystem/StringFilename.h"
#include "storage/filesystem/StringQLMPath.h"
#include "storage/items/TVKItem.h"

#include <cerrno>
#include <utility>

using namespace Qt::StringLiterals;

namespace TVKInnerLibraryNameSync {

AlertTexts syncAlertTexts(const std::vector<std::shared_ptr<TVKItem>> &items)
{
    // Both flags are gathered over all the items, and the search stops once both are set, since
    // further names could not change the text.
    bool tooLong = false;
    bool unsafe = false;
    const QString &unsafeCharacters = StringFilename::unsafeFilenameCharacters();
    for (const std::shared_ptr<TVKItem> &item : items) {
        const QString &name = item->name();
        // The length is counted in UTF-16 units, so a character outside the basic plane counts as
        // two.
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
    // An empty list gets the singular wording, like a list of one.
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

// Shortens a candidate, starting from the first folder, until it covers each folder in turn. For
// "/a/b/c" and "/a/d" it goes from "/a/b/c" to "/a/b" to "/a". The result is null for an empty
// list or when a relative path is met.
QString commonParentFolder(const QStringList &folders)
{
    if (folders.isEmpty()) {
        return {};
    }
    QString common = platform::Paths::standardizedPath(folders.first());
    if (!common.startsWith(u'/')) {
        return {};
    }
    // Once the candidate is "/" it cannot get shorter, so the remaining folders are not looked at.
    for (qsizetype i = 1; i < folders.size() && common != u"/"_s; ++i) {
        const QString folder = platform::Paths::standardizedPath(folders.at(i));
        if (!folder.startsWith(u'/')) {
            return {};
        }
        // The loop relies on the check accepting "/" for an absolute folder, for that is where the
        // shortening ends.
        while (!StringQLMPath::isAccessibleFromPath(folder, common)) {
            const qsizetype slash = common.lastIndexOf(u'/');
            // For "/a" the last slash is at position 0, and cutting there would leave an empty
            // string, so the root is set by hand.
            common = slash <= 0 ? u"/"_s : common.left(slash);
        }
    }
    return common;
}

namespace {

// Nothing but white space and dots: no name of its own (".", "..", a hidden nothing).
bool keepsNothingUsable(const QString &name)
{
    // True for an empty name as well, since no character speaks against it. "..." and " . " give
    // true, ".a" gives false.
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
    // Counted in UTF-8 bytes, as the limit is: "pdf" takes 4 with its dot, no extension takes 0.
    // Room for a suffix is set aside too, because the move may add one when the name is taken.
    const qsizetype extensionBytes = extension.isEmpty() ? 0 : 1 + extension.toUtf8().size();
    // A leading dot would hide the file: file managers leave it out, and a relocation by last
    // known file name never looks at hidden files. "../escape" gives "escape", not "..escape".
    const QString safe = StringFilename::stringByCuttingToUtf8Length(
        StringFilename::stringByRemovingLeadingDots(
            StringFilename::stringByMakingFilenameSafe(name)),
        kMaximumFileNameBytes - kSuffixBytes - extensionBytes);
    // Asked again, because removing leading dots and cutting can leave less than the first check
    // saw.
    if (keepsNothingUsable(safe)) {
        return {};
    }
    // The extension is added after the cut, so a long name loses its own end and not its file
    // type.
    return extension.isEmpty() ? safe : safe + u'.' + extension;
}

QString nameFromFileName(const QString &fileName)
{
    return platform::FileSystem::deletingPathExtension(fileName);
}

void Tally::add(const QString &file, const QString &reason)
{
    // Slices may add entries while others read them, so the list is locked here, and readers get a
    // copy that later additions do not change.
    const std::lock_guard locker(m_lock);
    m_entries.push_back({file, reason});
}

std::vector<Tally::Entry> Tally::entries() const
{
    const std::lock_guard locker(m_lock);
    return m_entries;
}

void Tally::setStoringFailure(const platform::Error &error, quint64 files)
{
    // The error and the count change under one lock. The count adds up over the slices, while the
    // error is that of the latest failure, so the message gives one cause for all of them.
    const std::lock_guard locker(m_lock);
    m_storingError = error;
    m_notStored += files;
}

platform::Error Tally::storingError() const
{
    const std::lock_guard locker(m_lock);
    return m_storingError;
}

quint64 Tally::notStored() const
{
    const std::lock_guard locker(m_lock);
    return m_notStored;
}

std::optional<AlertTexts> keptNamesTexts(const Tally &tally, const QString &libraryName)
{
    const std::vector<Tally::Entry> entries = tally.entries();
    const quint64 notReached = tally.notReached.load();
    const quint64 notStored = tally.notStored();
    // Null tells the caller that there is nothing to report and no alert to show.
    if (entries.empty() && notReached == 0 && notStored == 0) {
        return std::nullopt;
    }
    QStringList paragraphs;
    if (!entries.empty()) {
        QStringList lines;
        // The list stops at the limit, and the line after it tells how many more there are, so a
        // large sync cannot make the alert grow without end.
        for (std::size_t i = 0; i < entries.size() && qsizetype(i) < kNamedFilesLimit; ++i) {
            lines.append(entries[i].file + u": "_s + entries[i].reason);
        }
        if (qsizetype(entries.size()) > kNamedFilesLimit) {
            lines.append(u"and %1 more"_s.arg(qsizetype(entries.size()) - kNamedFilesLimit));
        }
        paragraphs.append(lines.join(u'\n'));
    }
    // These files do bear their new names on disk; what failed is storing their bookmarks. They
    // therefore get a paragraph of their own and do not count as having kept their names.
    if (notStored > 0) {
        const QString cause = ErrorCustom::causeSentence(tally.storingError(), u"library"_s,
                                                         ErrorCustom::Access::Write);
        paragraphs.append(AlertCustom::failureText(
            notStored == 1
                ? u"The new name of 1 renamed file could not be recorded in %1."_s.arg(
                    AlertCustom::theLibrary(libraryName))
                : u"The new names of %1 renamed files could not be recorded in %2."_s.arg(notStored)
                      .arg(AlertCustom::theLibrary(libraryName)),
            cause, u"Tamsel looks for them by their old records until they are recorded again."_s));
    }
    if (notReached > 0) {
        paragraphs.append(
            notReached == 1
                ? u"The sync stopped there: 1 more file was not renamed."_s
                : u"The sync stopped there: %1 more files were not renamed."_s.arg(notReached));
    }
    // Everything that kept its old name: the files listed, less those that now bear the new one
    // all the same, and those the sync did not reach.
    const quint64 kept = tally.failedMoves.load() + tally.unusableNames.load()
        + tally.movedBack.load() + notReached;
    // With 2 failed moves, 1 file moved back and 3 not reached, the count is 6. It is 0 when the
    // only trouble was storing, or a file that could not be moved back and so has its new name.
    QString message;
    if (kept == 0) {
        message = u"Some renamed files could not be recorded"_s;
    } else if (kept == 1) {
        message = u"1 file kept its name"_s;
    } else {
        message = u"%1 files kept their names"_s.arg(kept);
    }
    return AlertTexts{message, paragraphs.join(u"\n\n"_s)};
}

namespace {

// Why a file could not be renamed, as a sentence: a file that is gone, or its folder that refuses
// the new name.
QString moveFailureReason(const platform::Error &error)
{
    // The error code decides whom the sentence blames: a missing entry points to the file,
    // anything else to the folder that has to accept the new name.
    const bool gone = platform::posixCodeOf(error) == ENOENT;
    const QString cause = ErrorCustom::causeSentence(error, gone ? u"file"_s : u"folder"_s,
                                                     ErrorCustom::Access::Write);
    // When no cause can be worded, a general sentence stands in, so that a listed file does not
    // appear without a reason.
    return cause.isEmpty() ? u"It could not be renamed."_s : cause;
}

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
    // A slice in which nothing was renamed counts as stored, without opening the bookmarks file.
    if (itemIds.isEmpty()) {
        return true;
    }
    TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(innerLibraryController);
    if (!bookmarks.openForInsertingNewBookmarksWithError(error)) {
        QLM_ERROR(u"could not open bookmarks file in syncBatchBlock"_s);
        return false;
    }
    // Without a shared UUID helper this is a null string, passed on as it is.
    const QString uuid = TVKAppLevelUuidHelper::sharedInstance()
        ? TVKAppLevelUuidHelper::sharedInstance()->appLevelBookmarksUuid()
        : QString();
    if (!bookmarks.insertNewBookmarkDatas(bookmarkDatas, uuid, itemIds, error)) {
        QLM_ERROR(u"could not insert bookmark data in syncBatchBlock"_s);
        // The file is closed on this path too. The result of that close is not looked at, since
        // the insertion has already failed and its error is the one to report.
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
    // The error stays local and goes to the log, so the caller's error keeps the cause that made
    // moving back necessary.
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
    // No error is asked for, because a failed read has an answer here: the item's last known
    // facts.
    if (const std::optional<TVKFileSystemAttributes> read
        = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(renamed, nullptr)) {
        return *read;
    }
    // Name and extension come from the new path. The folder is the old one, since a rename stays
    // within its folder, and the dates and size are taken as unchanged.
    return TVKFileSystemAttributes(item.lastResolvedFileContentModificationDate(),
                                   item.lastResolvedFileCreationDate(),
                                   platform::FileSystem::pathExtension(renamed),
                                   platform::FileSystem::lastPathComponent(renamed),
                                   item.lastResolvedFilePath(), item.lastResolvedFileSize());
}

} // namespace

TVKBatchOperation syncBatchBlock(QObject *innerLibraryController, std::shared_ptr<Tally> tally)
{
    // The controller is held as a plain pointer and must outlive the operation. The tally is
    // shared, so it lasts as long as a slice or the closing message needs it.
    return [innerLibraryController, tally](std::span<const std::shared_ptr<TVKItem>> slice,
                                           std::function<void()> *apply,
                                           platform::Error *error) -> bool {
        // Shared with the closure that is set up before the loop. The closure therefore sees the
        // entries added later, and it can run after this call has returned.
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
        // Ends a slice early. In a slice of 50 that fails at the 12th item, 38 count as not
        // reached. The files renamed before it have their new names on disk already, so their
        // bookmarks are still stored. A failure of that goes into a separate error and does not
        // cover the one that ended the slice.
        const auto failSlice = [&](std::size_t reached) {
            tally->sliceFailed.store(true);
            tally->notReached.fetch_add(quint64(slice.size() - reached));
            platform::Error storing;
            if (!storeBookmarks(innerLibraryController, bookmarkDatas, itemIds, &storing)) {
                tally->setStoringFailure(storing, quint64(itemIds.size()));
            }
            return false;
        };
        std::size_t reached = 0;
        for (const std::shared_ptr<TVKItem> &item : slice) {
            // Counted before the skips below, so an item that was looked at and left alone does
            // not count as not reached.
            ++reached;
            const QString name = item->name();
            // An item without a name gives nothing to sync; it is passed over without an entry in
            // the tally.
            if (name.isEmpty()) {
                continue;
            }
            const QString folder = item->lastResolvedFilePath();
            const QString source = folder + u'/' + item->lastResolvedFileName();
            const QString target = targetFileName(name, item->lastResolvedFileExtension());
            if (target.isNull()) {
                QLM_WARNING(u"Not renaming file: the name gives no file name: "_s + name);
                // An unusable name is noted and the slice goes on, since it says nothing about the
                // other files.
                tally->unusableNames.fetch_add(1);
                tally->add(
                    source,
                    u"Its item's name %1 gives no file name."_s.arg(AlertCustom::quoted(name)));
                continue;
            }
            // The file already has the wanted name, so it needs neither a move nor a new bookmark.
            if (target == item->lastResolvedFileName()) {
                continue;
            }
            const QString destination = folder + u'/' + target;
            platform::Error moveError;
            // The move may have added a suffix to get past an existing file, so the returned path,
            // not the wanted destination, is used from here on.
            const QString moved = FileManagerNewWaySuffix::newWayMoveFileBySuffixingIfNeededAtUrl(
                source, destination, &moveError);
            if (moved.isEmpty()) {
                QLM_ERROR(u"WARNING: File move failed. From '"_s + source + u"' to '"_s
                          + destination + u"'. Error: "_s + moveError.description());
                // Nothing has changed on disk, so the next item can go ahead. The local error
                // serves the tally and leaves the caller's error untouched.
                tally->failedMoves.fetch_add(1);
                tally->add(source, moveFailureReason(moveError));
                continue;
            }
            // Made after the move, so that the bookmark describes the file under its new name.
            const QByteArray bookmarkData = UrlBookmarkData::bookmarkDataWithError(moved, error);
            std::optional<TVKFileSystemAttributes> attributes;
            // The attributes stay unset here, so the one check below handles both a missing
            // bookmark and unreadable attributes.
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
                const QString cause = error
                    ? ErrorCustom::causeSentence(*error, u"file"_s, ErrorCustom::Access::Read)
                    : QString();
                // Once the file is back under its old name, the unchanged item is right again, so
                // nothing is added to the lists of renamed files.
                if (moveBack(moved, source)) {
                    tally->movedBack.fetch_add(1);
                    tally->add(source,
                               AlertCustom::failureText(
                                   u"Tamsel could not read it under its new name, so it "
                                   u"was put back under its old one."_s,
                                   cause));
                } else {
                    // The file stays under its new name: its item follows it there rather than
                    // name a file that is gone, with the file's bookmark when there is one.
                    tally->notMovedBack.fetch_add(1);
                    tally->add(moved,
                               u"Tamsel could neither read it under its new name nor put it back "
                               u"under its old one; its item now names it under the new one."_s);
                    renamed->push_back({item, attributesOfRenamedFile(*item, moved)});
                    // The attributes may have been what failed, with the bookmark already made;
                    // then it is stored, so that the item can still be resolved.
                    if (!bookmarkData.isNull()) {
                        itemIds.append(item->itemId());
                        bookmarkDatas.append(bookmarkData);
                    }
                }
                // Unlike a failed move, this ends the slice even when the file was put back:
                // further files would be renamed with no certainty that they can be read
                // afterwards.
                return failSlice(reached);
            }
            // The ids and the bookmark data must grow together, since they are matched by position
            // when stored.
            renamed->push_back({item, *attributes});
            itemIds.append(item->itemId());
            bookmarkDatas.append(bookmarkData);
        }
        // If storing fails, the renamed entries stay in place and the closure still updates the
        // items, because the files do have their new names.
        if (!storeBookmarks(innerLibraryController, bookmarkDatas, itemIds, error)) {
            tally->sliceFailed.store(true);
            tally->setStoringFailure(error ? *error : platform::Error(), quint64(itemIds.size()));
            return false;
        }
        return true;
    };
}

} // namespace TVKInnerLibraryNameSync
