// The read group of TVKInnerLibrarySQLiteItemsFileWeakHelper in parts: ranges of rowids read side
// by side, each through a read-only connection, on the threads of the program's pool.

#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

// The names under which SQLite knows a table's rowid; a declared column of one of these names
// takes it over.
const QStringList &rowidNames()
{
    static const QStringList names{u"rowid"_s, u"_rowid_"_s, u"oid"_s};
    return names;
}

} // namespace

// Both callers take nullopt as "do not split" rather than as an error, whatever the reason for it:
// too few parts asked for, a table that cannot be opened, no free rowid name, no rows or too few
// rowids. Otherwise the ranges are closed at both ends, follow one another upwards and together
// run from the smallest rowid to the largest.
std::optional<TVKInnerLibrarySQLiteItemsFileWeakHelper::RowidRanges>
TVKInnerLibrarySQLiteItemsFileWeakHelper::rowidRanges(const QString &url, int parts,
                                                      qint64 minimumRowsPerPart)
{
    if (parts < 2) {
        return std::nullopt;
    }
    // Asked through a connection of its own: a statement that fails closes its connection, and
    // the read group's must stay open for a table that is read row by row.
    const std::unique_ptr<TVKSQLiteFile> probe
        = TVKSQLiteFile::initForReadingExistingSQLiteFileUrl(url, kTableName);
    if (!probe) {
        return std::nullopt;
    }
    TVKSQLiteFile &file = *probe;
    const std::optional<QStringList> columns = file.columnNames();
    if (!columns) {
        return std::nullopt;
    }
    // Takes the first name that no declared column uses, ignoring case as SQLite does: with a
    // column "RowID", the table is read by _rowid_. With all three names taken there is no way
    // left to ask for the rowid.
    const auto free
        = std::find_if(rowidNames().cbegin(), rowidNames().cend(), [&columns](const QString &name) {
              return !columns->contains(name, Qt::CaseInsensitive);
          });
    if (free == rowidNames().cend()) {
        return std::nullopt;
    }
    RowidRanges ranges;
    ranges.rowid = *free;
    const QString &rowid = ranges.rowid;

    // A table without rowids refuses the query; an empty one answers NULL. Each bound has a
    // query of its own: SQLite finds a lone min() or max() of the rowid at one end of the table,
    // but for both in one query it reads every row.
    sqlite3_stmt *bounds = nullptr;
    if (!file.prepareQuery(u"select (select min("_s + rowid + u") from "_s + kTableName
                               + u"), (select max("_s + rowid + u") from "_s + kTableName + u");"_s,
                           &bounds)) {
        QLM_WARNING(u"The items table has no rowids to read it by. Reading it row by row."_s);
        return std::nullopt;
    }
    bool gotRow = false;
    qint64 first = 0;
    qint64 last = 0;
    bool empty = true;
    // `empty` starts as true, so a step that fails or gives no row ends like an empty table,
    // without a split.
    if (file.executeNext(nullptr, &gotRow, nullptr, bounds) && gotRow) {
        const std::optional<qint64> low = file.integerFromColumn(0, bounds);
        const std::optional<qint64> high = file.integerFromColumn(1, bounds);
        empty = !low || !high;
        first = low.value_or(0);
        last = high.value_or(0);
    }
    file.close();
    if (empty) {
        return std::nullopt;
    }
    // The rowids from first to last number last - first + 1, which can be 2^64: counted here
    // less one.
    const quint64 spanLessOne = quint64(last) - quint64(first);
    // At least 1, as it divides below; a negative number would also turn into a huge unsigned one.
    const quint64 minimum = quint64(std::max<qint64>(1, minimumRowsPerPart));
    // How many parts of `minimum` rowids fit, from the count less one. For ten rowids and a
    // minimum of 5, 9 / 5 is 1 and the remainder 4 adds the second part. Rowids are counted, not
    // rows, so with gaps in the table a part can hold fewer rows than the minimum.
    const quint64 fullParts
        = spanLessOne / minimum + (spanLessOne % minimum == minimum - 1 ? 1 : 0);
    const int count = int(std::min<quint64>(quint64(parts), fullParts));
    if (count < 2) {
        return std::nullopt;
    }

    // Part k holds the rowids from first + k * step on; the last one goes up to `last`.
    const quint64 step = spanLessOne / quint64(count);
    for (int k = 0; k < count; ++k) {
        const quint64 start = quint64(first) + quint64(k) * step;
        // One below the next part's start, since `between` includes both ends: a shared bound
        // would have its row read twice.
        const quint64 end = k + 1 == count ? quint64(last) : start + step - 1;
        ranges.ranges.emplace_back(qint64(start), qint64(end));
    }
    return ranges;
}

// Makes a second helper that stands where openReadGroup() leaves this one, but limited to one
// range, so that the usual itemAvailable() and closeAfterGettingAllItems() work on it. The read
// group must be open here, as the columns, the read order and the query are copied from it.
std::unique_ptr<TVKInnerLibrarySQLiteItemsFileWeakHelper>
TVKInnerLibrarySQLiteItemsFileWeakHelper::partReader(const QString &rowid, qint64 first,
                                                     qint64 last) const
{
    auto part = std::make_unique<TVKInnerLibrarySQLiteItemsFileWeakHelper>(nullptr);
    part->m_sqliteFileHandle = TVKSQLiteFile::initForReadingExistingSQLiteFileUrl(
        m_sqliteFileHandle->currentUrl(), kTableName);
    if (!part->m_sqliteFileHandle) {
        QLM_ERROR(u"Unable to open the items file for reading a part."_s);
        return nullptr;
    }
    part->m_attributeUuidStrings = m_attributeUuidStrings;
    part->m_correspondingAttributeTypes = m_correspondingAttributeTypes;
    part->m_keptAttributes = m_keptAttributes;
    part->m_readOrder = m_readOrder;
    // Fresh tables, one per kept attribute, rather than copies of this object's: they fill up
    // during the read, and each part is read on its own thread.
    part->m_sharedAttributeTexts = std::vector<TVKSharedColumnTexts>(m_keptAttributes.size());
    // This can be appended because m_selectQuery ends after the table's name, with no semicolon or
    // where clause. The limit of a group opened after an item id is not in it, so the parts cover
    // the whole table.
    part->m_selectQuery = m_selectQuery + u" where "_s + rowid + u" between ?1 and ?2"_s;
    TVKSQLiteFile &file = *part->m_sqliteFileHandle;
    if (!file.prepareQuery(part->m_selectQuery + u';', &part->m_selectStatement)
        || !file.bindInteger(first, 1, part->m_selectStatement)
        || !file.bindInteger(last, 2, part->m_selectStatement)) {
        QLM_ERROR(u"Unable to prepare reading a part of the items."_s);
        return nullptr;
    }
    return part;
}

// On Read, `items` holds one list per range, in the order of the ranges; on any other result it is
// left as it was. After NotSplit the group's own statement has not been stepped, so the caller can
// still read row by row.
TVKInnerLibrarySQLiteItemsFileWeakHelper::PartsRead
TVKInnerLibrarySQLiteItemsFileWeakHelper::allItemsInParts(int parts, qint64 minimumRowsPerPart,
                                                          std::vector<TVKItemsStore::Items> *items,
                                                          const std::atomic<bool> *cancel)
{
    QLM_ASSERT(items, u"pointer expected"_s);
    if (parts < 2 || !m_sqliteFileHandle || !m_sqliteFileHandle->isOpen() || !m_selectStatement) {
        return PartsRead::NotSplit;
    }
    const std::optional<RowidRanges> ranges
        = rowidRanges(m_sqliteFileHandle->currentUrl(), parts, minimumRowsPerPart);
    if (!ranges) {
        return PartsRead::NotSplit;
    }
    const int count = int(ranges->ranges.size());

    struct Part
    {
        std::unique_ptr<TVKInnerLibrarySQLiteItemsFileWeakHelper> reader;
        TVKItemsStore::Items items;
        // A part counts as failed until its thread has set another result.
        PartsRead result = PartsRead::Failed;
    };
    std::vector<Part> readers(static_cast<size_t>(count));
    // All readers are opened before any thread starts, so a failure here returns with no row read.
    for (int k = 0; k < count; ++k) {
        const auto [start, end] = ranges->ranges[size_t(k)];
        readers[size_t(k)].reader = partReader(ranges->rowid, start, end);
        if (!readers[size_t(k)].reader) {
            return PartsRead::Failed;
        }
    }
    const auto read = [cancel](Part &part) {
        for (;;) {
            // Asked before every row, so a cancelled part stops after the row it is reading.
            if (cancel && cancel->load()) {
                part.result = PartsRead::Cancelled;
                return;
            }
            bool available = false;
            if (!part.reader->itemAvailable(&available, &part.items)) {
                part.result = PartsRead::Failed;
                return;
            }
            if (!available) {
                part.result = PartsRead::Read;
                return;
            }
        }
    };
    // Each call touches only its own Part, which is why no lock is needed. The results are read
    // right below, so this relies on apply() returning after the last call has ended.
    platform::Dispatch::apply(readers.size(), [&](size_t k) { read(readers[k]); });

    PartsRead result = PartsRead::Read;
    for (Part &part : readers) {
        if (part.result != PartsRead::Read) {
            // A failure outweighs a cancellation: Cancelled, Failed, Cancelled gives Failed.
            result = result == PartsRead::Failed ? result : part.result;
        } else if (!part.reader->closeAfterGettingAllItems()) {
            result = PartsRead::Failed;
        }
    }
    if (result == PartsRead::Failed) {
        QLM_ERROR(u"Unable to read the items in parts."_s);
    }
    if (result != PartsRead::Read) {
        return result;
    }
    items->clear();
    for (Part &part : readers) {
        items->push_back(std::move(part.items));
    }
    return PartsRead::Read;
}

// `each` is called from several threads at once, but the calls for one part number come from one
// thread, so a caller can collect per part without a lock. A cancelled read also returns true, as
// readStoredLocations() does, so the caller must look at `cancel` to know whether it has every
// row.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::storedLocationsInParts(
    int parts, const PartLocationBlock &each, const std::atomic<bool> *cancel,
    platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    // The handle is opened only to learn the file's url; every part opens a connection of its own.
    const QString url = m_sqliteFileHandle->currentUrl();
    closeOneShotHandle();
    const std::optional<RowidRanges> ranges = rowidRanges(url, parts, kMinimumRowsPerPart);
    if (!ranges) {
        // Without a split, everything is reported as part 0.
        return storedLocations(
            [&each](quint64 itemId, const QString &folder, const QString &fileName) {
                each(0, itemId, folder, fileName);
            },
            cancel, error);
    }
    const size_t count = ranges->ranges.size();
    std::vector<platform::Error> errors(count);
    // Chars rather than bools: std::vector<bool> packs its elements into shared words, and threads
    // writing neighbouring ones would race.
    std::vector<char> read(count, 0);
    platform::Dispatch::apply(count, [&](size_t k) {
        const std::unique_ptr<TVKSQLiteFile> file
            = TVKSQLiteFile::initForReadingExistingSQLiteFileUrl(url, kTableName);
        sqlite3_stmt *statement = nullptr;
        if (!file
            || !file->prepareQuery(storedLocationsQuery() + u" where "_s + ranges->rowid
                                       + u" between ?1 and ?2;"_s,
                                   &statement)
            || !file->bindInteger(ranges->ranges[k].first, 1, statement)
            || !file->bindInteger(ranges->ranges[k].second, 2, statement)) {
            QLM_ERROR(u"Unable to prepare reading a part of the stored locations."_s);
            // read[k] is still 0, which marks the part as failed.
            return;
        }
        const int part = int(k);
        // A part counts as read only when its statement is finalized and its connection closed as
        // well, in that order.
        read[k]
            = readStoredLocations(
                  *file, statement,
                  [&each, part](quint64 itemId, const QString &folder, const QString &fileName) {
                      each(part, itemId, folder, fileName);
                  },
                  cancel, &errors[k])
            && file->finalizePreparedStatement(statement) && file->close();
    });
    // The error handed on is that of the first failed part in rowid order, whichever failed first
    // in time. Other parts may already have reported their rows to `each` by then.
    for (size_t k = 0; k < count; ++k) {
        if (!read[k]) {
            platform::setError(error, errors[k]);
            QLM_ERROR(u"Unable to read the stored locations in parts."_s);
            return false;
        }
    }
    return true;
}
