#pragma once

#include "actions/list/TVKListActionContext.h"
#include "platform/Error.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QObject;
class TVKItem;

// The pieces of the two name syncs that do not need a window: the confirmation's texts, the
// common parent folder that the permission panel offers, the file name an item's name gives, and
// the batch operation that renames the files after the item names.
namespace TVKInnerLibraryNameSync {

// Linux limits one file name to 255 bytes; a renamed file keeps room for its extension and for a
// suffix " %ld" of up to 20 digits that a taken name gets.
inline constexpr qsizetype kMaximumFileNameBytes = 255;
inline constexpr qsizetype kSuffixBytes = 21;

struct AlertTexts
{
    QString messageText;
    QString informativeText;
};

// "Sync name to file name?" (one item) or "Sync names to file names?", and the warning about
// names that will be cut at 100 characters or lose unsafe characters.
AlertTexts syncAlertTexts(const std::vector<TVKItem *> &items);

// The deepest folder that holds every folder of `folders` (standardized, absolute), by whole
// path components: /a/Docs and /a/Docs2 give /a. Null for no folders or a relative one.
QString commonParentFolder(const QStringList &folders);

// The file name that an item named `name` gets for a file with `extension` (empty: none): the name
// made safe and without leading dots (which would hide the file), cut so that it, "." + the
// extension and a suffix fit in 255 bytes. Null when nothing usable is left of the name (only
// white space and dots, or an extension that leaves no room): such a file is not renamed.
QString targetFileName(const QString &name, const QString &extension);

// What a run of syncBatchBlock did not do, over all its slices, with the file and the reason for
// each, for the one sheet that tells the user after the run.
struct Tally
{
    // A file that kept its name, or whose new name its item could not record, and why (a
    // sentence the user can act on).
    struct Entry
    {
        QString file;
        QString reason;
    };

    // Files that could not be moved, and items whose names give no file name.
    std::atomic<quint64> failedMoves{0};
    std::atomic<quint64> unusableNames{0};
    // Renamed files that went back under their old names because their bookmark or attributes
    // could not be had.
    std::atomic<quint64> movedBack{0};
    // Renamed files that had to go back under their old names and could not: their items follow
    // them, without a fresh bookmark when it was the bookmark that failed.
    std::atomic<quint64> notMovedBack{0};
    // A slice failed: its renamed files' bookmarks could not all be stored (`storingError`
    // says why, `notStored` how many), or a renamed file could not be read again.
    std::atomic<bool> sliceFailed{false};

    // What the user is told about after the run, besides a failed slice.
    quint64 failures() const
    {
        return failedMoves.load() + unusableNames.load() + notMovedBack.load();
    }

    // Items of the run that were not looked at: after a failed slice the run stops.
    std::atomic<quint64> notReached{0};

    void add(const QString &file, const QString &reason);
    std::vector<Entry> entries() const;
    void setStoringFailure(const platform::Error &error, quint64 files);
    platform::Error storingError() const;
    quint64 notStored() const;

private:
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
    platform::Error m_storingError;
    quint64 m_notStored = 0;
};

// The batch operation of the name-to-file-name sync for the library of
// `innerLibraryController` (the object storage's helpers locate the library's files through).
// Each item's file is moved, never replacing another, to its target name (or a suffixed one)
// in its folder; the item gets the renamed file's bookmark and attributes in the slice's `apply`.
// When the bookmark or the attributes of a renamed file cannot be had, the file is moved back, the
// bookmarks of the slice's earlier files are stored, and the slice fails; a file that cannot be
// moved back keeps its new name and its item follows it (counted in `notMovedBack`).
TVKBatchOperation syncBatchBlock(QObject *innerLibraryController, std::shared_ptr<Tally> tally);

// The sheet after a run that did not rename every file: how many files kept their names and why,
// naming them (at most kNamedFilesLimit, then how many more), and what could not be recorded in
// the library named `libraryName`. A run that renamed every file it should gives no texts.
inline constexpr qsizetype kNamedFilesLimit = 20;
std::optional<AlertTexts> keptNamesTexts(const Tally &tally, const QString &libraryName);

// The item name that a file name gives: the name without its last extension.
QString nameFromFileName(const QString &fileName);

} // namespace TVKInnerLibraryNameSync
