/*
 * Matches items to files of a folder by file name, writes a bookmark row for each match and then
 * hands the item changes to the caller. run() lists the folder, builds an index from names to
 * positions in that list, opens the bookmarks file and goes through the items in batches. For each
 * batch fileFor() chooses the files, insert() commits their bookmarks with one retry, and only
 * then does the `apply` callback get a change to carry out. The index, the open bookmarks helper
 * and the callbacks live in Private, so the index must be built before the first batch and the
 * helper opened before the first insert.
 */
#include "actions/list/TVKRelocationByNameWorker.h"

#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/RefusedLocations.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/filesystem/FileManagerTVKEnumerate.h"
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QPointer>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Seconds. Atomic, so that it can be set on one thread while a worker reads it on another.
std::atomic<double> g_insertRetryDelay{0.1};

using Bookmarks = TVKInnerLibrarySQLiteBookmarksFileWeakHelper;

// One item of a batch and the file it is pointed at.
struct Relocated
{
    // Not owned: the item has to stay alive until the change handed to `apply` has run, which may
    // be after the worker has finished.
    TVKItem *item = nullptr;
    // Read on the worker's thread, so that the change only has to assign them and touches no disk.
    TVKFileSystemAttributes attributes;
};

} // namespace

struct TVKRelocationByNameWorker::Private
{
    // Becomes null by itself when the controller is destroyed. It is read again when insert() has
    // to make a new helper.
    QPointer<QObject> innerLibraryController;
    QString folder;
    std::vector<TVKItem *> items;
    std::shared_ptr<const std::atomic<bool>> canceled;
    Callbacks callbacks;
    QLocale locale;

    // Both hashes below hold positions in this list, so it must not be changed once buildIndex()
    // has run.
    QStringList files;
    // The first file of each name, and the further ones of names found more than once.
    QHash<QString, qsizetype> firstFileByName;
    // Has an entry only for names found at least twice, so a missing entry tells fileFor() that
    // the first file is the only one.
    QHash<QString, QList<qsizetype>> furtherFilesByName;
    // Replaced by insert() when its first try fails, so reach it through this member and keep no
    // pointer to it across an insert.
    std::unique_ptr<Bookmarks> bookmarks;
    QString bookmarksUuid;

    // Without a flag the run can't be canceled.
    bool isCanceled() const { return canceled && canceled->load(std::memory_order_acquire); }
    void showText(const QString &text) const
    {
        if (callbacks.showText) {
            callbacks.showText(text);
        }
    }
    QString formatted(quint64 number) const { return locale.toString(qulonglong(number)); }

    // For /x/a.pdf, /y/a.pdf and /z/b.pdf the first hash gets a.pdf at 0 and b.pdf at 2, and the
    // second gets a.pdf with the list 1.
    void buildIndex()
    {
        firstFileByName.reserve(files.size());
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString &file = files.at(i);
            // A path without a slash gives -1 + 1 = 0 and so is taken whole.
            const QString name = file.mid(file.lastIndexOf(u'/') + 1);
            const auto found = firstFileByName.constFind(name);
            if (found == firstFileByName.cend()) {
                firstFileByName.insert(name, i);
            } else {
                furtherFilesByName[name].append(i);
            }
        }
    }

    // The file for an item of that name: the only one of its name, or among several the one
    // with the item's last known size and modification date. Null when there is none; `ambiguous`
    // tells that there were several and no single match.
    QString fileFor(const TVKItem &item, bool *ambiguous) const
    {
        *ambiguous = false;
        const QString name = item.lastResolvedFileName();
        // An item with no known name is skipped without being counted as ambiguous.
        if (name.trimmed().isEmpty()) {
            return {};
        }
        // Names have to be equal character for character, including case.
        const auto first = firstFileByName.constFind(name);
        if (first == firstFileByName.cend()) {
            return {};
        }
        const auto further = furtherFilesByName.constFind(name);
        if (further == furtherFilesByName.cend()) {
            // A name found once is accepted without comparing size or date, so a file edited since
            // it was last seen is still found.
            return files.at(*first);
        }
        QList<qsizetype> candidates{*first};
        candidates.append(*further);
        QString match;
        for (const qsizetype index : candidates) {
            if (hasLastKnownSizeAndDate(item, files.at(index))) {
                // A second match settles it: two files fit equally well, so neither is chosen and
                // the remaining candidates needn't be read.
                if (!match.isNull()) {
                    *ambiguous = true;
                    return {};
                }
                match = files.at(index);
            }
        }
        *ambiguous = match.isNull();
        // Null here means that no candidate matched, which also counts as ambiguous.
        return match;
    }

    // An item whose size or date isn't known matches nothing, so several files of its name always
    // leave it ambiguous. A candidate whose attributes can't be read just doesn't match, and its
    // error is dropped. Dates 1 ms apart are equal, 2 ms apart are not.
    static bool hasLastKnownSizeAndDate(const TVKItem &item, const QString &file)
    {
        const std::optional<qint64> size = item.lastResolvedFileSize();
        const QDateTime &date = item.lastResolvedFileContentModificationDate();
        if (!size || !date.isValid()) {
            return false;
        }
        const std::optional<TVKFileSystemAttributes> attributes
            = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(file, nullptr);
        // Dates go through the library file as seconds in a double: a millisecond either way is
        // the same moment.
        return attributes && attributes->fileSize() == size
            && attributes->fileContentModificationDate().isValid()
            && std::abs(attributes->fileContentModificationDate().msecsTo(date)) <= 1;
    }

    // `datas` and `itemIds` run in parallel: the bookmark at a position belongs to the item id at
    // the same position. The call blocks its thread for the delay before the second try, and there
    // is no third.
    bool insert(const QList<QByteArray> &datas, const QList<quint64> &itemIds,
                platform::Error &error)
    {
        // Reached by a batch in which nothing was found and by an empty remainder; neither should
        // touch the file.
        if (itemIds.isEmpty()) {
            return true;
        }
        if (bookmarks->insertNewBookmarkDatas(datas, bookmarksUuid, itemIds, &error)) {
            return true;
        }
        // A library folder moved or renamed meanwhile is found by locating the file again.
        std::this_thread::sleep_for(std::chrono::duration<double>(g_insertRetryDelay.load()));
        // Closed by hand first, because make_unique builds the new helper before the assignment
        // destroys the old one.
        bookmarks->closeAfterInsertingNewBookmarks();
        bookmarks = std::make_unique<Bookmarks>(innerLibraryController.data());
        if (!bookmarks->openForInsertingNewBookmarksWithError(&error)) {
            QLM_ERROR(u"could not re-open bookmarks file for relocating based on last known file "
                      u"name. Error: "_s
                      + error.description());
            return false;
        }
        if (!bookmarks->insertNewBookmarkDatas(datas, bookmarksUuid, itemIds, &error)) {
            QLM_ERROR(u"second trial of insert bookmark datas when relocating based on last known "
                      u"file name failed. Error: "_s
                      + error.description());
            return false;
        }
        QLM_INFO(u"Recovery from moved/renamed .tqlib successful."_s);
        return true;
    }
};

TVKRelocationByNameWorker::TVKRelocationByNameWorker(
    QObject *innerLibraryController, QString folder, std::vector<TVKItem *> items,
    std::shared_ptr<const std::atomic<bool>> canceled, Callbacks callbacks)
    : d(std::make_unique<Private>())
{
    d->innerLibraryController = innerLibraryController;
    d->folder = std::move(folder);
    d->items = std::move(items);
    d->canceled = std::move(canceled);
    d->callbacks = std::move(callbacks);
}

TVKRelocationByNameWorker::~TVKRelocationByNameWorker() = default;

void TVKRelocationByNameWorker::setInsertRetryDelayForTesting(double seconds)
{
    g_insertRetryDelay.store(seconds);
}

TVKRelocationByNameWorker::Outcome TVKRelocationByNameWorker::run()
{
    // Reading: a text a few times a second at most, however fast the files come.
    QElapsedTimer sinceText;
    quint64 found = 0;
    // Runs during the enumeration. The count is kept on each call, even when the text is held
    // back, so that the last count can be shown afterwards. The timer is invalid at first, which
    // lets the first text through at once.
    const FileManagerTVKEnumerate::ProgressBlock progress = [&](quint64 count, const QString &) {
        found = count;
        if (!sinceText.isValid() || sinceText.elapsed() >= kReadingTextIntervalMs) {
            sinceText.start();
            d->showText(u"Reading folder… (%1)"_s.arg(d->formatted(count)));
        }
    };
    const QStringList skipFolders = platform::RefusedLocations::systemPrefixes();
    platform::Error error;
    std::optional<QStringList> files = FileManagerTVKEnumerate::allFileUrlsInFolder(
        d->folder, nullptr, &skipFolders, nullptr, {}, progress, d->canceled.get(), &error);
    if (!files) {
        QLM_ERROR(u"Error occurred when reading folder: "_s + d->folder + u"\nError: "_s
                  + error.description());
        m_failure = {Failure::Step::ReadingFolder, d->folder, error};
        return Outcome::Failed;
    }
    // A cancel during the reading ends the run here, before the bookmarks file is opened.
    if (d->isCanceled()) {
        return Outcome::Canceled;
    }
    d->showText(u"Reading folder… (%1)"_s.arg(d->formatted(found)));
    d->files = std::move(*files);
    d->buildIndex();

    // Opened before any item is looked at, so a failure here leaves every item unchanged.
    d->bookmarks = std::make_unique<Bookmarks>(d->innerLibraryController.data());
    if (!d->bookmarks->openForInsertingNewBookmarksWithError(&error)) {
        QLM_ERROR(u"could not open bookmarks file for relocating based on last known file name. "
                  u"Error: "_s
                  + error.description());
        m_failure = {Failure::Step::RecordingInLibrary, {}, error};
        return Outcome::Failed;
    }
    d->bookmarksUuid = TVKAppLevelUuidHelper::sharedInstance()
        ? TVKAppLevelUuidHelper::sharedInstance()->appLevelBookmarksUuid()
        : QString();
    // Closes the file on each return below. It goes through `d` and so closes the helper in use at
    // that time, even one that insert() has put in place of the first.
    struct CloseAtEnd
    {
        Private *d;
        ~CloseAtEnd() { d->bookmarks->closeAfterInsertingNewBookmarks(); }
    } closeAtEnd{d.get()};

    const std::size_t total = d->items.size();
    const QString totalText = d->formatted(total);
    if (total > 0) {
        d->showText(u"Processing items… (0 of %1)"_s.arg(totalText));
    }
    // Answers false when a file could not be read or the insert failed. In the first case the
    // matches before that file are still inserted, counted and applied; in the second none of the
    // batch is.
    const auto runBatch = [&](std::size_t start, std::size_t count) {
        // Shared, because the change handed to `apply` may run after this batch has returned.
        auto relocated = std::make_shared<std::vector<Relocated>>();
        QList<QByteArray> datas;
        QList<quint64> itemIds;
        bool succeeded = true;
        for (std::size_t i = start; i < start + count; ++i) {
            TVKItem *item = d->items[i];
            bool ambiguous = false;
            const QString file = d->fileFor(*item, &ambiguous);
            if (ambiguous) {
                ++m_ambiguous;
                QLM_WARNING(u"Not relocating item "_s + QString::number(item->itemId())
                            + u": several files are named "_s + item->lastResolvedFileName()
                            + u" and not exactly one has its last known size and date."_s);
            }
            // Covers both a name that wasn't found and an ambiguous one.
            if (file.isNull()) {
                continue;
            }
            platform::Error failure;
            const QByteArray data = UrlBookmarkData::bookmarkDataWithError(file, &failure);
            if (data.isNull()) {
                QLM_ERROR(u"Unable to create bookmark data when relocating based on last known "
                          u"file name. File: "_s
                          + file + u"\nError: "_s + failure.description());
                m_failure = {Failure::Step::ReadingFile, file, failure};
                succeeded = false;
                break;
            }
            const std::optional<TVKFileSystemAttributes> attributes
                = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(file, &failure);
            if (!attributes) {
                QLM_ERROR(u"Unable to obtain filesystem attributes when relocating based on last "
                          u"known file name. File: "_s
                          + file + u"\nError: "_s + failure.description());
                m_failure = {Failure::Step::ReadingFile, file, failure};
                succeeded = false;
                break;
            }
            // The three lists grow together, and only after both the bookmark and the attributes
            // were obtained, so their positions stay in step.
            relocated->push_back({item, *attributes});
            datas.append(data);
            itemIds.append(item->itemId());
        }
        // The items found before a file that could not be read are recorded all the same, and
        // an item takes its new file only once its bookmark row is committed: otherwise it would
        // show, and save at the next close, a file that its bookmark does not lead to.
        platform::Error insertError;
        // A failed insert replaces a file failure noted in the loop, so failure() then describes
        // the insert.
        if (!d->insert(datas, itemIds, insertError)) {
            m_failure = {Failure::Step::RecordingInLibrary, {}, insertError};
            return false;
        }
        m_relocated += relocated->size();
        if (!relocated->empty() && d->callbacks.apply) {
            d->callbacks.apply([relocated] {
                for (const Relocated &entry : *relocated) {
                    entry.item->setFileSystemAttributes(entry.attributes);
                    entry.item->setLastResolvedExistenceStatus(true);
                }
            });
        }
        return succeeded;
    };

    // With 120 items there are two full batches, starting at 0 and 50, and a remainder of 20
    // starting at 100. With 100 items the remainder is empty and passes through without an insert.
    const std::size_t fullBatches = total / kBatchSize;
    for (std::size_t i = 0; i < fullBatches; ++i) {
        // Looked at only between batches, so a batch that has begun is finished. Batches already
        // done stay recorded and applied.
        if (d->isCanceled()) {
            return Outcome::Canceled;
        }
        if (!runBatch(i * kBatchSize, kBatchSize)) {
            QLM_ERROR(u"processItems failed"_s);
            return Outcome::Failed;
        }
        d->showText(
            u"Processing items… (%1 of %2)"_s.arg(d->formatted((i + 1) * kBatchSize), totalText));
    }
    if (!runBatch(fullBatches * kBatchSize, total % kBatchSize)) {
        QLM_ERROR(u"processItems failed (remainder)"_s);
        return Outcome::Failed;
    }
    d->showText(u"Processing items… (%1 of %2)"_s.arg(totalText, totalText));
    // Closed explicitly because the guard above can't report a result. A failed close turns the
    // run into Failed, even though the batches were already handed to `apply`.
    if (!d->bookmarks->closeAfterInsertingNewBookmarks()) {
        QLM_ERROR(u"could not close bookmarks file after relocating based on last known file "
                  u"name."_s);
        m_failure = {Failure::Step::RecordingInLibrary, {}, {}};
        return Outcome::Failed;
    }
    return Outcome::Done;
}
