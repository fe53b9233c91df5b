#include "views/list/TVKListWidestTextSearch.h"

#include "platform/Dispatch.h"
#include "views/list/TVKListCellsDelegate.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>
#include <QTime>

#include <atomic>
#include <bit>
#include <cmath>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using Kind = TVKListCellsDelegate::ColumnTexts::Kind;

namespace {

constexpr qint64 kMsecsPerHour = 3600000;
constexpr qint64 kMsecsPerDay = 86400000;
// The Julian day of 1 January 1970, the day 0 of the epoch.
constexpr qint64 kEpochJulianDay = 2440588;
// Rows read between two looks at the clock.
constexpr int kRowsPerClockCheck = 256;
// Rows measured between two looks at the cancel flag.
constexpr size_t kRowsPerCancelCheck = 4096;
// Texts measured by one thread at a time.
constexpr size_t kTextsPerPiece = 2048;
// Widths that differ by less than this are equal: the advances are fixed-point numbers of 1/64
// of a pixel, summed in another order.
constexpr double kSameWidth = 1.0 / 256;
// An hour whose local offset changes within it (a daylight-saving change).
constexpr qint64 kMixedOffset = std::numeric_limits<qint64>::min();

qint64 floorDivision(qint64 dividend, qint64 divisor)
{
    const qint64 quotient = dividend / divisor;
    return quotient - ((dividend % divisor != 0) && ((dividend < 0) != (divisor < 0)) ? 1 : 0);
}

// The widest text so far; the first of equally wide ones stays.
struct Best
{
    double width = -1;
    QString text;

    void consider(double candidate, const QString &candidateText)
    {
        if (candidate > width) {
            width = candidate;
            text = candidateText;
        }
    }
    void consider(const Best &other) { consider(other.width, other.text); }
};

// A copy of `font` with private data of its own. Qt keeps a font's engine in its private data,
// for one thread at a time and under one lock for all fonts: threads measuring with copies that
// share it would take turns and load the engine again at each turn. The style name is set to
// another and back, which gives the same font.
QFont fontOfItsOwn(const QFont &font)
{
    QFont own = font;
    const QString styleName = font.styleName();
    own.setStyleName(styleName + u'\x1');
    own.setStyleName(styleName);
    return own;
}

// Text widths as the style sizes the text of an item view's cell (QCommonStyle): the widest line
// of the text laid out without a width limit, in fractions of a pixel. One per thread.
class TextWidths
{
public:
    explicit TextWidths(const QFont &font) : m_font(fontOfItsOwn(font))
    {
        m_option.setWrapMode(QTextOption::WordWrap);
    }

    double operator()(const QString &text) const
    {
        QTextLayout layout(text, m_font);
        layout.setTextOption(m_option);
        layout.beginLayout();
        double widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The style's limit (QFIXED_MAX).
            line.setLineWidth(std::numeric_limits<int>::max() / 256);
            widest = std::max(widest, double(line.naturalTextWidth()));
        }
        layout.endLayout();
        return widest;
    }

private:
    QFont m_font;
    QTextOption m_option;
};

// How many pieces of at most kTextsPerPiece texts `count` texts make.
size_t piecesOf(size_t count)
{
    return (count + kTextsPerPiece - 1) / kTextsPerPiece;
}

// Runs `units` units of work on several threads, one processor left to the main thread, which
// keeps answering the window's events meanwhile. Each thread makes a worker of its own with
// `makeWorker()` (text widths with a font of its own, say), then hands it the numbers of the
// units that are left, one at a time, until none is.
template<typename MakeWorker>
void inParallel(size_t units, const MakeWorker &makeWorker)
{
    const size_t lanes = std::min(units, size_t(std::max(1, QThread::idealThreadCount() - 1)));
    std::atomic<size_t> next{0};
    platform::Dispatch::apply(lanes, [&](size_t) {
        auto worker = makeWorker();
        for (size_t unit = next.fetch_add(1); unit < units; unit = next.fetch_add(1)) {
            worker(unit);
        }
    });
}

// Runs `piece(index, first, last, widths)` over [0, count) in pieces of kTextsPerPiece on
// several threads, each thread with text widths of its own.
template<typename Piece>
void inPieces(size_t count, const QFont &font, const Piece &piece)
{
    inParallel(piecesOf(count), [&] {
        return [&piece, count, widths = TextWidths(font)](size_t index) {
            piece(index, index * kTextsPerPiece, std::min(count, (index + 1) * kTextsPerPiece),
                  widths);
        };
    });
}

// A raw value as a key, so that equal values are written once: texts by their characters,
// numbers and dates by their bits. Values of other kinds have no key and are written each time.
struct RawKey
{
    int type = 0;
    qint64 bits = 0;
    QString text;

    bool operator==(const RawKey &other) const = default;
};

size_t qHash(const RawKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.type, key.bits, key.text);
}

std::optional<RawKey> rawKeyOf(const QVariant &value)
{
    const int type = value.typeId();
    switch (type) {
    case QMetaType::UnknownType:
        return RawKey{};
    case QMetaType::QString:
        return RawKey{type, 0, value.toString()};
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return RawKey{type, value.toLongLong(), {}};
    case QMetaType::ULongLong:
        return RawKey{type, qint64(value.toULongLong()), {}};
    case QMetaType::Double:
        return RawKey{type, std::bit_cast<qint64>(value.toDouble()), {}};
    case QMetaType::QDateTime: {
        // The same moment in another time spec may be written otherwise.
        const QDateTime dateTime = value.toDateTime();
        return RawKey{type * 16 + int(dateTime.timeSpec()),
                      dateTime.isValid() ? dateTime.toMSecsSinceEpoch() : 0,
                      {}};
    }
    default:
        return std::nullopt;
    }
}

QDateTime utcDateTime(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// The local offset at `msecs` in milliseconds, as QDateTime::toLocalTime() applies it.
qint64 localOffsetAt(qint64 msecs)
{
    return qint64(QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc()) * 1000;
}

// The first character of `text` and its last one (a surrogate pair is one character).
QString firstCharacter(const QString &text)
{
    return text.left(text.size() > 1 && text.at(0).isHighSurrogate() ? 2 : 1);
}

QString lastCharacter(const QString &text)
{
    return text.right(text.size() > 1 && text.back().isLowSurrogate() ? 2 : 1);
}

// What kerning adds between `left` and `right`: the pair as one text against the two alone.
double kerning(const TextWidths &widths, const QString &left, const QString &right)
{
    if (left.isEmpty() || right.isEmpty()) {
        return 0;
    }
    return widths(left + right) - widths(left) - widths(right);
}

// QLocale's short date and time, split: every text is the date's text, the joiner and the time's
// text (QLocale joins the date and the time format with a space). The time's text depends on the
// time of day in steps of `granularity` milliseconds (a minute unless the format shows seconds or
// milliseconds).
struct DateSplit
{
    QLocale locale;
    QString joiner;
    qint64 granularity = 60000;

    QString dateText(qint64 day) const
    {
        return locale.toString(QDate::fromJulianDay(kEpochJulianDay + day), QLocale::ShortFormat);
    }
    QString timeText(qint64 step) const
    {
        return locale.toString(QTime::fromMSecsSinceStartOfDay(int(step * granularity)),
                               QLocale::ShortFormat);
    }
    // The width of a day's text in a whole text: its advance and the kerning with the joiner.
    double dayWidth(const TextWidths &widths, const QString &date) const
    {
        return widths(date) + kerning(widths, lastCharacter(date), firstCharacter(joiner));
    }
    // The width of the joiner and a time's text in a whole text.
    double timeWidth(const TextWidths &widths, const QString &time) const
    {
        return widths(joiner + time);
    }

    // The split of `locale`'s texts when `textOfLocal` writes the local dates and times of
    // `samples` as date, joiner and time; nothing when it does not, or when the time's text
    // names a time zone (which a time of day does not tell).
    template<typename TextOfLocal>
    static std::optional<DateSplit> of(const QLocale &locale, const std::vector<QDateTime> &samples,
                                       TextOfLocal textOfLocal)
    {
        const QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
        if (timeFormat.contains(u't')) {
            return std::nullopt;
        }
        DateSplit split{locale, {}, 60000};
        // A letter inside quoted text only makes the steps finer than they need be.
        if (timeFormat.contains(u'z')) {
            split.granularity = 1;
        } else if (timeFormat.contains(u's')) {
            split.granularity = 1000;
        }
        std::optional<QString> joiner;
        for (const QDateTime &local : samples) {
            const QString whole = textOfLocal(local);
            const QString date = locale.toString(local.date(), QLocale::ShortFormat);
            const QString time = locale.toString(local.time(), QLocale::ShortFormat);
            if (whole.size() <= date.size() + time.size() || !whole.startsWith(date)
                || !whole.endsWith(time)) {
                return std::nullopt;
            }
            const QString between
                = whole.mid(date.size(), whole.size() - date.size() - time.size());
            if (joiner && *joiner != between) {
                return std::nullopt;
            }
            joiner = between;
        }
        if (!joiner) {
            return std::nullopt;
        }
        split.joiner = *joiner;
        return split;
    }
};

struct Cancelled
{
    const std::atomic<bool> &flag;
    bool operator()(size_t index) const
    {
        return index % kRowsPerCancelCheck == 0 && flag.load(std::memory_order_relaxed);
    }
};

// A key's hash spread over all 64 bits, with the lowest set: a hash of 0 stands for no key.
quint64 spreadHash(quint64 hash)
{
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return hash | 1;
}

// The shard of `shards` that a spread hash falls in, by its upper half.
size_t shardOf(quint64 hash, size_t shards)
{
    return size_t(((hash >> 32) * shards) >> 32);
}

// The values of one shard whose keys came first: their hashes and their indexes, in a table of
// open addressing that is never more than half full. A key is compared with another only when
// their hashes are equal, which spares reading the texts of other keys at every probe.
class FirstsOfKeys
{
public:
    explicit FirstsOfKeys(size_t expected)
    {
        m_slots.resize(std::bit_ceil(std::max<size_t>(16, expected * 2)));
    }

    // Whether `index`, whose key has the spread hash `hash`, is the first value of its key;
    // `sameKey(other)` tells whether the key of the value at `other` is that key.
    template<typename SameKey>
    bool insert(quint64 hash, size_t index, const SameKey &sameKey)
    {
        if ((m_count + 1) * 2 > m_slots.size()) {
            grow();
        }
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = size_t(hash >> 1) & mask;; slot = (slot + 1) & mask) {
            Slot &candidate = m_slots[slot];
            if (candidate.hash == 0) {
                candidate = {hash, index};
                ++m_count;
                return true;
            }
            if (candidate.hash == hash && sameKey(candidate.index)) {
                return false;
            }
        }
    }

private:
    struct Slot
    {
        quint64 hash = 0;
        size_t index = 0;
    };

    void grow()
    {
        std::vector<Slot> grown(m_slots.size() * 2);
        const size_t mask = grown.size() - 1;
        for (const Slot &slot : m_slots) {
            if (slot.hash != 0) {
                size_t at = size_t(slot.hash >> 1) & mask;
                while (grown[at].hash != 0) {
                    at = (at + 1) & mask;
                }
                grown[at] = slot;
            }
        }
        m_slots = std::move(grown);
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

// The widest text so far with the index of its value; of equally wide ones, the first value's.
struct WidestAt
{
    Best best;
    size_t index = 0;

    void consider(double width, size_t at, const QString &text)
    {
        if (width > best.width || (width == best.width && at < index)) {
            best.width = width;
            best.text = text;
            index = at;
        }
    }
};

// At most this many shards: each one reads the hashes of every value.
constexpr size_t kMostShards = 32;

// The widest of the texts of `values`, each value with a key written and measured once per key,
// the first of equally wide ones. The keys are hashed on several threads; then the hashes part
// the values into shards, so that equal keys meet in one shard, and the shards find their first
// values of each key and measure them on several threads. Values without a key are shared out
// by their indexes. There are as many shards on every machine for one number of values, and
// more than threads: a thread that ends early takes another.
template<typename Value, typename KeyOf, typename TextOf>
Best widestOfDistinct(const std::vector<Value> &values, const QFont &font, Cancelled cancelled,
                      KeyOf keyOf, const TextOf &textOf)
{
    // The keys' own qHash overloads, QString's and qint64's besides RawKey's.
    using ::qHash;
    const size_t count = values.size();
    std::vector<quint64> hashes(count);
    inParallel(piecesOf(count), [&] {
        return [&](size_t piece) {
            if (cancelled.flag.load(std::memory_order_relaxed)) {
                return;
            }
            const size_t last = std::min(count, (piece + 1) * kTextsPerPiece);
            for (size_t i = piece * kTextsPerPiece; i < last; ++i) {
                const auto key = keyOf(values[i]);
                hashes[i] = key ? spreadHash(quint64(qHash(*key, 0))) : 0;
            }
        };
    });
    if (cancelled.flag) {
        return {};
    }
    const size_t shards = std::min(kMostShards, piecesOf(count));
    std::vector<WidestAt> results(shards);
    inParallel(shards, [&] {
        // A copy per thread: the text's maker may keep a locale.
        return [&, widths = TextWidths(font), ownTextOf = textOf](size_t shard) {
            FirstsOfKeys firsts(count / shards);
            WidestAt widest;
            for (size_t i = 0; i < count; ++i) {
                if (cancelled(i)) {
                    return;
                }
                const quint64 hash = hashes[i];
                if (hash == 0 ? i % shards != shard : shardOf(hash, shards) != shard) {
                    continue;
                }
                if (hash != 0 && !firsts.insert(hash, i, [&](size_t other) {
                        return keyOf(values[other]) == keyOf(values[i]);
                    })) {
                    continue;
                }
                if (const QString text = ownTextOf(values[i]); !text.isEmpty()) {
                    widest.consider(widths(text), i, text);
                }
            }
            results[shard] = std::move(widest);
        };
    });
    if (cancelled.flag) {
        return {};
    }
    WidestAt widest;
    for (const WidestAt &result : results) {
        if (result.best.width >= 0) {
            widest.consider(result.best.width, result.index, result.best.text);
        }
    }
    return widest.best;
}

// Names repeat little, folder paths much; a repeated text costs a look-up, not a measure.
Best widestOfStrings(const std::vector<QString> &strings, const QFont &font, Cancelled cancelled)
{
    const auto itself = [](const QString &text) { return std::optional<QString>(text); };
    const auto text = [](const QString &string) { return string; };
    return widestOfDistinct(strings, font, cancelled, itself, text);
}

Best widestOfValues(const std::vector<QVariant> &values,
                    const TVKListCellsDelegate::ColumnTexts &texts, const QFont &font,
                    Cancelled cancelled)
{
    return widestOfDistinct(values, font, cancelled, rawKeyOf, texts.textOfValue);
}

// Every distinct date written whole and measured.
Best widestOfDatesWritten(const std::vector<qint64> &msecs,
                          const TVKListCellsDelegate::ColumnTexts &texts, const QFont &font,
                          Cancelled cancelled)
{
    const auto itself = [](qint64 date) { return std::optional<qint64>(date); };
    const auto text
        = [textOfValue = texts.textOfValue](qint64 date) { return textOfValue(utcDateTime(date)); };
    return widestOfDistinct(msecs, font, cancelled, itself, text);
}

// The local day and time step of every date, by the local offset of its hour. A list sorted by
// date has runs of rows of one hour and one day: the previous row's answers are tried first.
struct LocalDates
{
    struct Entry
    {
        qint64 day;
        qint32 step;
    };
    std::vector<Entry> entries;
    // The distinct days, and the time steps that occur (by step).
    std::vector<qint64> days;
    std::vector<char> stepOccurs;
};

LocalDates localDates(const std::vector<qint64> &msecs, qint64 granularity, Cancelled cancelled)
{
    // An offset changes rarely, and never twice within an hour: it is asked once per hour that
    // the dates fall in (the offset at its start and at the next one's start agree), and for the
    // dates of an hour in which it changes, once per date.
    std::unordered_map<qint64, qint64> offsetAtHourStart;
    const auto atHourStart = [&offsetAtHourStart](qint64 hour) {
        const auto found = offsetAtHourStart.find(hour);
        if (found != offsetAtHourStart.end()) {
            return found->second;
        }
        const qint64 offset = localOffsetAt(hour * kMsecsPerHour);
        offsetAtHourStart.emplace(hour, offset);
        return offset;
    };
    std::unordered_map<qint64, qint64> offsetOfHour;
    std::unordered_set<qint64> days;
    qint64 lastHour = 0;
    qint64 lastOffset = kMixedOffset;
    std::optional<qint64> lastDay;
    LocalDates local;
    local.entries.reserve(msecs.size());
    local.stepOccurs.assign(size_t(kMsecsPerDay / granularity), 0);
    for (size_t i = 0; i < msecs.size(); ++i) {
        if (cancelled(i)) {
            return {};
        }
        const qint64 utc = msecs[i];
        const qint64 hour = floorDivision(utc, kMsecsPerHour);
        if (hour != lastHour || i == 0) {
            auto found = offsetOfHour.find(hour);
            if (found == offsetOfHour.end()) {
                const qint64 start = atHourStart(hour);
                found = offsetOfHour
                            .emplace(hour, start == atHourStart(hour + 1) ? start : kMixedOffset)
                            .first;
            }
            lastHour = hour;
            lastOffset = found->second;
        }
        const qint64 localMsecs
            = utc + (lastOffset == kMixedOffset ? localOffsetAt(utc) : lastOffset);
        const qint64 day = floorDivision(localMsecs, kMsecsPerDay);
        const auto step = qint32((localMsecs - day * kMsecsPerDay) / granularity);
        local.entries.push_back({day, step});
        local.stepOccurs[size_t(step)] = 1;
        if (day != lastDay && days.insert(day).second) {
            local.days.push_back(day);
        }
        lastDay = day;
    }
    return local;
}

Best widestOfDates(const std::vector<qint64> &msecs, const TVKListCellsDelegate::ColumnTexts &texts,
                   const QFont &font, Cancelled cancelled)
{
    if (msecs.empty()) {
        return {};
    }
    const auto textOfLocal
        = [&texts](const QDateTime &local) { return texts.textOfValue(local.toUTC()); };
    const std::optional<DateSplit> split
        = DateSplit::of(texts.locale,
                        {utcDateTime(msecs.front()).toLocalTime(),
                         utcDateTime(msecs[msecs.size() / 2]).toLocalTime(),
                         utcDateTime(msecs.back()).toLocalTime()},
                        textOfLocal);
    // Milliseconds shown: nearly every date has a text of its own.
    if (!split || split->granularity < 1000) {
        return widestOfDatesWritten(msecs, texts, font, cancelled);
    }
    const LocalDates local = localDates(msecs, split->granularity, cancelled);
    if (local.entries.size() != msecs.size()) {
        return {};
    }
    const TextWidths widths(font);
    std::unordered_map<qint64, double> dayWidths;
    dayWidths.reserve(local.days.size());
    for (const qint64 day : local.days) {
        dayWidths.emplace(day, split->dayWidth(widths, split->dateText(day)));
    }
    // Up to 86,400 times of day (seconds shown), on several threads.
    std::vector<qint32> steps;
    for (size_t step = 0; step < local.stepOccurs.size(); ++step) {
        if (local.stepOccurs[step]) {
            steps.push_back(qint32(step));
        }
    }
    std::vector<double> timeWidths(local.stepOccurs.size(), 0);
    inPieces(steps.size(), font, [&](size_t, size_t first, size_t last, const TextWidths &own) {
        // A copy per piece, with its locale.
        const DateSplit ownSplit = *split;
        for (size_t i = first; i < last && !cancelled(i - first); ++i) {
            timeWidths[size_t(steps[i])] = ownSplit.timeWidth(own, ownSplit.timeText(steps[i]));
        }
    });
    if (cancelled.flag) {
        return {};
    }
    double widest = -1;
    size_t widestIndex = 0;
    std::optional<qint64> lastDay;
    double lastDayWidth = 0;
    for (size_t i = 0; i < local.entries.size(); ++i) {
        const LocalDates::Entry &entry = local.entries[i];
        if (entry.day != lastDay) {
            lastDay = entry.day;
            lastDayWidth = dayWidths.at(entry.day);
        }
        const double width = lastDayWidth + timeWidths[size_t(entry.step)];
        if (width > widest) {
            widest = width;
            widestIndex = i;
        }
    }
    // The widest date written whole: its parts and its width must be what the split says, or the
    // parts do not add up in this font or locale.
    const LocalDates::Entry &entry = local.entries[widestIndex];
    const QString whole = texts.textOfValue(utcDateTime(msecs[widestIndex]));
    const double width = widths(whole);
    if (whole != split->dateText(entry.day) + split->joiner + split->timeText(entry.step)
        || std::abs(width - widest) > kSameWidth) {
        return widestOfDatesWritten(msecs, texts, font, cancelled);
    }
    Best best;
    best.consider(width, whole);
    return best;
}

} // namespace

// What the main thread read of the rows, for the measuring.
struct TVKListWidestTextSearch::Rows
{
    Rows(const TVKListCellsDelegate &delegate, const QAbstractItemModel &model, int column,
         const QFont &columnFont)
        : texts(delegate.columnTexts(
            model.headerData(column, Qt::Horizontal, TVKListTableColumnSet::kColumnIdentifierRole)
                .toString()))
        , font(columnFont)
        , widths(columnFont)
        // Other models have no raw values: each cell's text is made.
        , rawValues(qobject_cast<const TVKListDataSource *>(&model) != nullptr)
    {
        if (!rawValues || (texts.kind != Kind::Strings && !texts.textOfValue)) {
            texts.kind = Kind::Cells;
        }
    }

    // Room for the raw values of `rowCount` rows at once: grown step by step, a million of them
    // would be copied again at every step, each copy holding up its slice.
    void reserve(int rowCount)
    {
        switch (texts.kind) {
        case Kind::Strings:
            strings.reserve(size_t(rowCount));
            break;
        case Kind::Values:
            values.reserve(size_t(rowCount));
            break;
        case Kind::Dates:
            msecs.reserve(size_t(rowCount));
            break;
        case Kind::Cells:
            break;
        }
    }

    void read(const QAbstractItemModel &model, int column, const TVKListCellsDelegate &delegate,
              int row)
    {
        const QModelIndex index = model.index(row, column);
        if (!rawValues) {
            best.consider(cellText(delegate, index));
            return;
        }
        QVariant value = index.data(TVKListDataSource::kCellValueRole);
        switch (texts.kind) {
        case Kind::Strings:
            if (value.typeId() == QMetaType::QString) {
                if (QString text = value.toString(); !text.isEmpty()) {
                    strings.push_back(std::move(text));
                }
                return;
            }
            if (!value.isValid()) {
                return;
            }
            break;
        case Kind::Dates:
            if (value.typeId() == QMetaType::QDateTime) {
                if (const QDateTime date = value.toDateTime(); date.isValid()) {
                    msecs.push_back(date.toMSecsSinceEpoch());
                }
                return;
            }
            if (!value.isValid()) {
                return;
            }
            break;
        case Kind::Values:
            if (value.isValid()) {
                values.push_back(std::move(value));
            }
            return;
        case Kind::Cells:
            break;
        }
        // The rest is the delegate's text of the cell, once per raw value.
        if (const std::optional<RawKey> key = rawKeyOf(value)) {
            if (seen.contains(*key)) {
                return;
            }
            seen.insert(*key);
        }
        best.consider(cellText(delegate, index));
    }

    Best cellText(const TVKListCellsDelegate &delegate, const QModelIndex &index) const
    {
        Best cell;
        if (const QString text = delegate.textForCell(index); !text.isEmpty()) {
            cell.consider(widths(text), text);
        }
        return cell;
    }

    // On any thread: the widest of the texts read.
    Result measure(const std::atomic<bool> &cancelled) const
    {
        const Cancelled stop{cancelled};
        Best widest = best;
        switch (texts.kind) {
        case Kind::Strings:
            widest.consider(widestOfStrings(strings, font, stop));
            break;
        case Kind::Values:
            widest.consider(widestOfValues(values, texts, font, stop));
            break;
        case Kind::Dates:
            widest.consider(widestOfDates(msecs, texts, font, stop));
            break;
        case Kind::Cells:
            break;
        }
        if (widest.width < 0) {
            return {};
        }
        return {widest.text, widest.width};
    }

    TVKListCellsDelegate::ColumnTexts texts;
    QFont font;
    // For the cells measured on the main thread.
    TextWidths widths;
    bool rawValues;
    std::vector<QString> strings;
    std::vector<QVariant> values;
    std::vector<qint64> msecs;
    QSet<RawKey> seen;
    Best best;
};

struct TVKListWidestTextSearch::Shared
{
    std::atomic<bool> cancelled{false};
    // Read on the main thread only.
    QPointer<TVKListWidestTextSearch> owner;
};

TVKListWidestTextSearch::Result
TVKListWidestTextSearch::widestText(const QAbstractItemModel *model, int column,
                                    const TVKListCellsDelegate &delegate, const QFont &font)
{
    if (!model || column < 0 || column >= model->columnCount()) {
        return {};
    }
    Rows rows(delegate, *model, column, font);
    const int rowCount = model->rowCount();
    rows.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        rows.read(*model, column, delegate, row);
    }
    const std::atomic<bool> notCancelled{false};
    return rows.measure(notCancelled);
}

TVKListWidestTextSearch::TVKListWidestTextSearch(const QAbstractItemModel *model, int column,
                                                 const TVKListCellsDelegate *delegate,
                                                 const QFont &font, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_column(column)
    , m_delegate(delegate)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    if (model && delegate && column >= 0 && column < model->columnCount()) {
        m_rows = std::make_unique<Rows>(*delegate, *model, column, font);
    }
}

TVKListWidestTextSearch::~TVKListWidestTextSearch()
{
    m_shared->cancelled = true;
}

void TVKListWidestTextSearch::start()
{
    if (m_running || !m_rows || !m_model) {
        return;
    }
    m_running = true;
    const QAbstractItemModel *model = m_model.data();
    m_rows->reserve(model->rowCount());
    // What the rows were read from changes: the widest text may be another.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { invalidate(); });
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { invalidate(); });
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { invalidate(); });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { invalidate(); });
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { invalidate(); });
    connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, [this] { invalidate(); });
    connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this] { invalidate(); });
    connect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, [this] { invalidate(); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (topLeft.column() <= m_column && m_column <= bottomRight.column()) {
                    invalidate();
                }
            });
    platform::Dispatch::mainAsync(this, [this] { readSlice(); });
}

void TVKListWidestTextSearch::readSlice()
{
    if (!m_running) {
        return;
    }
    const QAbstractItemModel *model = m_model.data();
    const TVKListCellsDelegate *delegate = m_delegate.data();
    if (!model || !delegate) {
        m_running = false;
        return;
    }
    QElapsedTimer slice;
    slice.start();
    const int rowCount = model->rowCount();
    while (m_nextRow < rowCount) {
        m_rows->read(*model, m_column, *delegate, m_nextRow);
        ++m_nextRow;
        if (m_nextRow % kRowsPerClockCheck == 0 && slice.elapsed() >= kSliceMilliseconds) {
            platform::Dispatch::mainAsync(this, [this] { readSlice(); });
            return;
        }
    }
    measureInBackground();
}

void TVKListWidestTextSearch::measureInBackground()
{
    std::shared_ptr<const Rows> rows(std::move(m_rows));
    platform::Dispatch::globalAsync([shared = m_shared, rows] {
        const Result result = rows->measure(shared->cancelled);
        platform::Dispatch::mainAsync([shared, result] {
            TVKListWidestTextSearch *owner = shared->owner.data();
            if (!owner || shared->cancelled || !owner->m_running) {
                return;
            }
            owner->m_running = false;
            emit owner->finished(result);
        });
    });
}

void TVKListWidestTextSearch::invalidate()
{
    if (!m_running) {
        return;
    }
    m_running = false;
    m_shared->cancelled = true;
    emit invalidated();
}

QString TVKListWidestTextSearch::widestDateTextOfYear(const QLocale &locale, const QFont &font,
                                                      int year)
{
    static QMutex mutex;
    static QHash<QString, QString> widest;
    const QString key = locale.name() + u'|' + locale.dateTimeFormat(QLocale::ShortFormat) + u'|'
        + font.key() + u'|' + QString::number(year);
    {
        const QMutexLocker locker(&mutex);
        if (const auto found = widest.constFind(key); found != widest.constEnd()) {
            return *found;
        }
    }
    const TextWidths widths(font);
    const QDate first(year, 1, 1);
    const auto textOfLocal = [&locale](const QDateTime &local) {
        return locale.toString(local, QLocale::ShortFormat);
    };
    QString text;
    if (const std::optional<DateSplit> split
        = DateSplit::of(locale,
                        {QDateTime(first, QTime(10, 10), Qt::LocalTime),
                         QDateTime(QDate(year, 9, 28), QTime(22, 58, 58), Qt::LocalTime)},
                        textOfLocal)) {
        Best date;
        for (QDate day = first; day.year() == year; day = day.addDays(1)) {
            const QString dateText = locale.toString(day, QLocale::ShortFormat);
            date.consider(split->dayWidth(widths, dateText), dateText);
        }
        // Every minute of the day, at the widest second of one minute when seconds are shown.
        const auto timeText
            = [&locale](const QTime &time) { return locale.toString(time, QLocale::ShortFormat); };
        int widestSecond = 0;
        if (split->granularity < 60000) {
            double widestSecondWidth = -1;
            for (int second = 0; second < 60; ++second) {
                const double width = split->timeWidth(widths, timeText(QTime(10, 10, second, 888)));
                if (width > widestSecondWidth) {
                    widestSecondWidth = width;
                    widestSecond = second;
                }
            }
        }
        Best time;
        for (int minute = 0; minute < 24 * 60; ++minute) {
            const QString candidate = timeText(QTime(minute / 60, minute % 60, widestSecond, 888));
            time.consider(split->timeWidth(widths, candidate), candidate);
        }
        text = date.text + split->joiner + time.text;
    } else {
        // Texts that are not a date and a time: the 28th of every month late in the evening.
        Best whole;
        for (int month = 1; month <= 12; ++month) {
            const QString candidate
                = textOfLocal(QDateTime(QDate(year, month, 28), QTime(22, 58, 58), Qt::LocalTime));
            whole.consider(widths(candidate), candidate);
        }
        text = whole.text;
    }
    const QMutexLocker locker(&mutex);
    widest.insert(key, text);
    return text;
}
