#include "views/list/TVKListWidestTextSearch.h"

#include "platform/Dispatch.h"
#include "views/list/TVKListCellsDelegate.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QTextLayout>
#include <QTextOption>

#include <atomic>
#include <bit>
#include <limits>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using Kind = TVKListCellsDelegate::ColumnTexts::Kind;

namespace {

// Rows read between two looks at the clock, when none of them had its text made and measured
// on the main thread (after such a row the clock is looked at at once).
constexpr int kRowsPerClockCheck = 256;
// Rows measured between two looks at the cancel flag.
constexpr size_t kRowsPerCancelCheck = 4096;
// Texts measured by one thread at a time.
constexpr size_t kTextsPerPiece = 2048;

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

// A font equal to `font` made anew from its description, not a copy: copies of one QFont share
// what Qt keeps of its engine, which serves one thread at a time, so threads that measure with
// copies take turns and load the engine again at each turn (a million names took 3.5 s instead
// of 1.8 s). A font that its description does not carry whole is copied.
QFont fontOfItsOwn(const QFont &font)
{
    QFont own;
    if (!own.fromString(font.toString())) {
        return font;
    }
    own.setFamilies(font.families());
    own.setKerning(font.kerning());
    own.setHintingPreference(font.hintingPreference());
    return own == font ? own : font;
}

// Text widths as the style sizes the text of an item view's cell (QCommonStyle): the widest line
// of the text laid out without a width limit, in fractions of a pixel. One per thread, each with
// a font of its own (QFont is reentrant, not thread-safe).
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
            constexpr int kWidest = std::numeric_limits<int>::max() / 256;
            line.setLineWidth(kWidest);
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

// Runs `piece(first, last)` over [0, count) in pieces of kTextsPerPiece on the program's pool of
// threads.
template<typename Piece>
void inPieces(size_t count, const Piece &piece)
{
    platform::Dispatch::apply(piecesOf(count), [&](size_t index) {
        piece(index * kTextsPerPiece, std::min(count, (index + 1) * kTextsPerPiece));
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

struct Cancelled
{
    const std::atomic<bool> &flag;
    bool operator()(size_t index) const
    {
        return index % kRowsPerCancelCheck == 0 && flag.load(std::memory_order_relaxed);
    }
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

// Keys hashed as Qt hashes them (QStringView, qint64, RawKey).
struct QtHash
{
    template<typename Key>
    size_t operator()(const Key &key) const
    {
        using ::qHash;
        return size_t(qHash(key, 0));
    }
};

// The indexes of the values whose key comes for the first time, in order; a value without a key
// (keyOf gives nothing) always counts. Empty when cancelled.
template<typename Value, typename KeyOf>
std::vector<size_t> firstOfEachKey(const std::vector<Value> &values, const KeyOf &keyOf,
                                   Cancelled cancelled)
{
    using Key = typename std::invoke_result_t<const KeyOf &, const Value &>::value_type;
    std::unordered_set<Key, QtHash> seen;
    seen.reserve(values.size());
    std::vector<size_t> firsts;
    for (size_t i = 0; i < values.size(); ++i) {
        if (cancelled(i)) {
            return {};
        }
        const std::optional<Key> key = keyOf(values[i]);
        if (!key || seen.insert(*key).second) {
            firsts.push_back(i);
        }
    }
    return firsts;
}

// The widest of `texts`, the first of equally wide ones: each distinct text measured once, on
// several threads. Names repeat little, folder paths and written values much.
Best widestOfTexts(const std::vector<QString> &texts, const QFont &font, Cancelled cancelled)
{
    const std::vector<size_t> firsts = firstOfEachKey(
        texts, [](const QString &text) { return std::optional<QStringView>(text); }, cancelled);
    std::vector<WidestAt> pieces(piecesOf(firsts.size()));
    inPieces(firsts.size(), [&](size_t first, size_t last) {
        if (cancelled.flag.load(std::memory_order_relaxed)) {
            return;
        }
        const TextWidths widths(font);
        WidestAt &widest = pieces[first / kTextsPerPiece];
        for (size_t i = first; i < last; ++i) {
            if (const QString &text = texts[firsts[i]]; !text.isEmpty()) {
                widest.consider(widths(text), i, text);
            }
        }
    });
    if (cancelled.flag) {
        return {};
    }
    WidestAt widest;
    for (const WidestAt &piece : pieces) {
        if (piece.best.width >= 0) {
            widest.consider(piece.best.width, piece.index, piece.best.text);
        }
    }
    return widest.best;
}

// The texts that `textOf` writes for the values whose key comes for the first time, in their
// order, written on several threads.
template<typename Value, typename KeyOf, typename TextOf>
std::vector<QString> textsOfDistinct(const std::vector<Value> &values, const KeyOf &keyOf,
                                     const TextOf &textOf, Cancelled cancelled)
{
    const std::vector<size_t> firsts = firstOfEachKey(values, keyOf, cancelled);
    std::vector<QString> texts(firsts.size());
    inPieces(firsts.size(), [&](size_t first, size_t last) {
        if (cancelled.flag.load(std::memory_order_relaxed)) {
            return;
        }
        // A copy per piece: the text's maker keeps a locale, which is reentrant, not thread-safe.
        const TextOf ownTextOf = textOf; // NOLINT(performance-unnecessary-copy-initialization)
        for (size_t i = first; i < last; ++i) {
            texts[i] = ownTextOf(values[firsts[i]]);
        }
    });
    return texts;
}

Best widestOfValues(const std::vector<QVariant> &values,
                    const TVKListCellsDelegate::ColumnTexts &texts, const QFont &font,
                    Cancelled cancelled)
{
    return widestOfTexts(textsOfDistinct(values, rawKeyOf, texts.textOfValue, cancelled), font,
                         cancelled);
}

// Every distinct date written whole, as the cell writes it, and measured.
Best widestOfDates(const std::vector<qint64> &msecs, const TVKListCellsDelegate::ColumnTexts &texts,
                   const QFont &font, Cancelled cancelled)
{
    const auto itself = [](qint64 date) { return std::optional<qint64>(date); };
    const auto text
        = [textOfValue = texts.textOfValue](qint64 date) { return textOfValue(utcDateTime(date)); };
    return widestOfTexts(textsOfDistinct(msecs, itself, text, cancelled), font, cancelled);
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

    // Reads the cell of `row`; true when its text was made and measured here, which takes far
    // longer than reading a raw value (a long note: a fraction of a millisecond).
    bool read(const QAbstractItemModel &model, int column, const TVKListCellsDelegate &delegate,
              int row)
    {
        const QModelIndex index = model.index(row, column);
        if (!rawValues) {
            best.consider(cellText(delegate, index));
            return true;
        }
        QVariant value = index.data(TVKListDataSource::kCellValueRole);
        switch (texts.kind) {
        case Kind::Strings:
            if (value.typeId() == QMetaType::QString) {
                if (QString text = value.toString(); !text.isEmpty()) {
                    strings.push_back(std::move(text));
                }
                return false;
            }
            if (!value.isValid()) {
                return false;
            }
            break;
        case Kind::Dates:
            if (value.typeId() == QMetaType::QDateTime) {
                if (const QDateTime date = value.toDateTime(); date.isValid()) {
                    msecs.push_back(date.toMSecsSinceEpoch());
                }
                return false;
            }
            if (!value.isValid()) {
                return false;
            }
            break;
        case Kind::Values:
            if (value.isValid()) {
                values.push_back(std::move(value));
            }
            return false;
        case Kind::Cells:
            break;
        }
        // The rest is the delegate's text of the cell, once per raw value.
        if (const std::optional<RawKey> key = rawKeyOf(value)) {
            if (seen.contains(*key)) {
                return false;
            }
            seen.insert(*key);
        }
        best.consider(cellText(delegate, index));
        return true;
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
            widest.consider(widestOfTexts(strings, font, stop));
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
        const bool measured = m_rows->read(*model, m_column, *delegate, m_nextRow);
        ++m_nextRow;
        if ((measured || m_nextRow % kRowsPerClockCheck == 0)
            && slice.elapsed() >= kSliceMilliseconds) {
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
