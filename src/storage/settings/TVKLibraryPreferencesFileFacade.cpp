/*
 * Reads and writes the window, toolbar and pane settings of a library, and holds the converters
 * that decide which stored values count as usable. A getter fetches through the inherited value()
 * and hands the variant to a converter, which answers std::nullopt silently for an absent value
 * and with a warning for a damaged one. The converters are static because
 * TVKInnerLibraryPreferencesHelper applies them to values it fetched itself. The flags are written
 * in two forms, integer and boolean, and flagFromStoredValue() accepts both.
 */
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"

#include "platform/Log.h"
#include "storage/settings/RectStringCodec.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString damagedValueMessage(const QString &key)
{
    return u"Invalid value of " + key + u" in preferences file. Reading it as absent.";
}

// Guards against a frame that parses but could not be used as a window. The size must be positive,
// while the origin may be negative, as on a screen to the left of the main one.
bool isAcceptableWindowFrame(const QRectF &frame)
{
    constexpr double limit = TVKLibraryPreferencesFileFacade::kMaximumWindowFrameValue;
    // A NaN in any of the four numbers makes its comparison false, so such a frame is refused
    // without a separate test.
    return frame.width() > 0 && frame.height() > 0 && frame.width() <= limit
        && frame.height() <= limit && std::abs(frame.x()) <= limit && std::abs(frame.y()) <= limit;
}

// The values the readers take for absent keys, as the writers store them: a write of one of these
// into a file that cannot be read changes nothing.
QVariantMap absentValues()
{
    using Facade = TVKLibraryPreferencesFileFacade;
    // The types have to match what the setters store, not just the values: toolbar flags are
    // qint64 0 or 1, the collapsed flags are booleans and the widths are reals. When a setter
    // changes its stored type, its entry here has to change with it.
    return {
        {Facade::kMainToolbarDisplayMode, qint64(Facade::kAbsentMainToolbarDisplayMode)},
        {Facade::kMainToolbarIsHidden, qint64(Facade::kAbsentMainToolbarIsHidden ? 1 : 0)},
        {Facade::kMainToolbarUsesSmallSize,
         qint64(Facade::kAbsentMainToolbarUsesSmallSize ? 1 : 0)},
        {Facade::kMainSplitViewLeftViewWidth, Facade::kAbsentMainSplitViewLeftViewWidth},
        {Facade::kMainSplitViewRightViewWidth, Facade::kAbsentMainSplitViewRightViewWidth},
        {Facade::kMainSplitViewRightViewIsCollapsed,
         Facade::kAbsentMainSplitViewRightViewIsCollapsed},
        {Facade::kSidebarExpandedItems, QVariantList()},
        {Facade::kRightPaneBottomViewIsCollapsed, Facade::kAbsentRightPaneBottomViewIsCollapsed},
    };
}

} // namespace

// absentValues() runs before the base class is constructed, which is why it is a free function
// that needs no object.
TVKLibraryPreferencesFileFacade::TVKLibraryPreferencesFileFacade(
    QObject *libraryWindowController, const QString &appLevelPreferencesUuid)
    : TVKInnerDictionaryFileFacade(libraryWindowController, kPreferencesFileName,
                                   appLevelPreferencesUuid, UnreadableFile::StandIn, absentValues(),
                                   {kMainWindowFrame})
{
}

TVKLibraryPreferencesFileFacade::~TVKLibraryPreferencesFileFacade() = default;

// Any number other than zero counts as true, so 1, 2 and -1 all do, while a string such as "YES"
// is damaged. The key serves only the warning text.
std::optional<bool> TVKLibraryPreferencesFileFacade::flagFromStoredValue(const QVariant &stored,
                                                                         const QString &key)
{
    switch (stored.typeId()) {
    // An invalid QVariant has this type. Returning here keeps absent keys away from the warning at
    // the end, which the damaged cases reach by their break.
    case QMetaType::UnknownType:
        return std::nullopt;
    case QMetaType::Bool:
        return stored.toBool();
    case QMetaType::LongLong:
        return stored.toLongLong() != 0;
    case QMetaType::ULongLong:
        return stored.toULongLong() != 0;
    case QMetaType::Double:
        // NaN compares unequal to zero and would otherwise read as true.
        if (!std::isnan(stored.toDouble())) {
            return stored.toDouble() != 0;
        }
        break;
    default:
        break;
    }
    QLM_WARNING(damagedValueMessage(key));
    return std::nullopt;
}

// Takes 2 and 2.0 as 2, and refuses -1, 2.5 and text with a warning. Nothing is rounded or
// clamped, so a result is exactly the stored number.
std::optional<quint64>
TVKLibraryPreferencesFileFacade::unsignedIntegerFromStoredValue(const QVariant &stored,
                                                                const QString &key)
{
    switch (stored.typeId()) {
    case QMetaType::UnknownType:
        return std::nullopt;
    case QMetaType::LongLong:
        if (stored.toLongLong() >= 0) {
            return quint64(stored.toLongLong());
        }
        break;
    case QMetaType::ULongLong:
        return stored.toULongLong();
    case QMetaType::Double: {
        // A real with an integral value is the same number to every earlier reader.
        const double number = stored.toDouble();
        // Has to come before the cast, which is undefined for a double outside the range of
        // quint64. The upper bound is 2^64 and is itself excluded.
        if (std::isfinite(number) && number >= 0 && number < 18446744073709551616.0
            && std::trunc(number) == number) {
            return quint64(number);
        }
        break;
    }
    default:
        break;
    }
    QLM_WARNING(damagedValueMessage(key));
    return std::nullopt;
}

// Integers are accepted beside reals, so a width stored as 200 reads as 200.0. Zero is allowed;
// there is no upper limit other than being finite.
std::optional<double>
TVKLibraryPreferencesFileFacade::nonNegativeRealFromStoredValue(const QVariant &stored,
                                                                const QString &key)
{
    switch (stored.typeId()) {
    case QMetaType::UnknownType:
        return std::nullopt;
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double number = stored.toDouble();
        // NaN and the infinities are stopped here, so callers can calculate with the result
        // without testing it again.
        if (std::isfinite(number) && number >= 0) {
            return number;
        }
        break;
    }
    default:
        break;
    }
    QLM_WARNING(damagedValueMessage(key));
    return std::nullopt;
}

// Returns false only when the value cannot be fetched. A string that does not parse, or a frame
// outside the limits, returns true with no frame, so the caller falls back to its default as if
// none were stored.
bool TVKLibraryPreferencesFileFacade::mainWindowFrame(std::optional<QRectF> *frame,
                                                      platform::Error *error) const
{
    QLM_ASSERT(frame, u"frame pointer expected"_s);
    platform::setError(error, {});
    QVariant stored;
    if (!value(&stored, kMainWindowFrame, error)) {
        QLM_ERROR(u"Unable to obtain frame string."_s);
        return false;
    }
    *frame = std::nullopt;
    if (!stored.isValid()) {
        return true;
    }
    // Only a string is handed to the parser; for another type the result stays empty and shares
    // the warning below.
    const std::optional<QRectF> parsed = stored.typeId() == QMetaType::QString
        ? RectStringCodec::rectFromString(stored.toString())
        : std::nullopt;
    // The first test protects the second, which dereferences the optional.
    if (!parsed || !isAcceptableWindowFrame(*parsed)) {
        QLM_WARNING(u"Invalid window frame read."_s);
        return true;
    }
    *frame = parsed;
    return true;
}

// Stores the frame as text without checking its limits; a frame with zero width would be refused
// by mainWindowFrame() on the next read.
bool TVKLibraryPreferencesFileFacade::setMainWindowFrame(const QRectF &frame,
                                                         platform::Error *error) const
{
    return setValue(RectStringCodec::stringFromRect(frame), kMainWindowFrame, error);
}

// Any non-negative integer is passed on, including one that matches no display mode, so the caller
// has to check the meaning.
bool TVKLibraryPreferencesFileFacade::mainToolbarDisplayMode(std::optional<quint64> *displayMode,
                                                             platform::Error *error) const
{
    QLM_ASSERT(displayMode, u"pointer expected"_s);
    QVariant stored;
    if (!value(&stored, kMainToolbarDisplayMode, error)) {
        return false;
    }
    *displayMode = unsignedIntegerFromStoredValue(stored, kMainToolbarDisplayMode);
    return true;
}

bool TVKLibraryPreferencesFileFacade::setMainToolbarDisplayMode(quint64 displayMode,
                                                                platform::Error *error) const
{
    // Integers up to INT64_MAX are stored as ordinary integers, as every reader expects.
    const QVariant stored = displayMode <= quint64(std::numeric_limits<qint64>::max())
        ? QVariant(qint64(displayMode))
        : QVariant(displayMode);
    return setValue(stored, kMainToolbarDisplayMode, error);
}

// Common path of the flag getters here. The key is used twice, to fetch the value and to name it
// in a warning, so both refer to the same entry.
bool TVKLibraryPreferencesFileFacade::readFlag(std::optional<bool> *flag, const QString &key,
                                               platform::Error *error) const
{
    QLM_ASSERT(flag, u"pointer expected"_s);
    QVariant stored;
    if (!value(&stored, key, error)) {
        return false;
    }
    *flag = flagFromStoredValue(stored, key);
    return true;
}

bool TVKLibraryPreferencesFileFacade::mainToolbarIsHidden(std::optional<bool> *isHidden,
                                                          platform::Error *error) const
{
    return readFlag(isHidden, kMainToolbarIsHidden, error);
}

// Written as the integer 0 or 1, the same form that absentValues() lists for this key.
bool TVKLibraryPreferencesFileFacade::setMainToolbarIsHidden(bool isHidden,
                                                             platform::Error *error) const
{
    return setValue(qint64(isHidden ? 1 : 0), kMainToolbarIsHidden, error);
}

bool TVKLibraryPreferencesFileFacade::mainToolbarUsesSmallSize(std::optional<bool> *usesSmallSize,
                                                               platform::Error *error) const
{
    return readFlag(usesSmallSize, kMainToolbarUsesSmallSize, error);
}

// Uses the integer form as well, so that the stored value can equal its entry in absentValues().
bool TVKLibraryPreferencesFileFacade::setMainToolbarUsesSmallSize(bool usesSmallSize,
                                                                  platform::Error *error) const
{
    return setValue(qint64(usesSmallSize ? 1 : 0), kMainToolbarUsesSmallSize, error);
}

bool TVKLibraryPreferencesFileFacade::rightPaneBottomViewIsCollapsed(
    std::optional<bool> *isCollapsed, platform::Error *error) const
{
    return readFlag(isCollapsed, kRightPaneBottomViewIsCollapsed, error);
}

// Stored as a boolean, in contrast to the toolbar flags. The form has to stay in step with
// absentValues(), although readFlag() would accept either.
bool TVKLibraryPreferencesFileFacade::setRightPaneBottomViewIsCollapsed(
    bool isCollapsed, platform::Error *error) const
{
    return setValue(isCollapsed, kRightPaneBottomViewIsCollapsed, error);
}
