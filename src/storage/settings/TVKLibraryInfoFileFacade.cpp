/*
 * Translates between the loosely typed entries of a library's info file and the typed values the
 * program works with. Getters fetch through the inherited value(), check the type and treat damage
 * as a readable outcome with a warning, so false is left for failed access to the file.
 * dataVersion() is the one getter that may also write. displayedName() stands apart: it touches no
 * file and only prepares a name for showing.
 */
#include "storage/settings/TVKLibraryInfoFileFacade.h"

#include "platform/Log.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

std::optional<quint64> unsignedInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        if (value.toLongLong() >= 0) {
            return quint64(value.toLongLong());
        }
        return std::nullopt;
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Double: {
        // The range has to be tested before the cast, because converting a double outside the
        // range of quint64 is undefined behaviour in C++. NaN and the infinities fail at
        // std::isfinite.
        const double number = value.toDouble();
        // 2^64 itself is not representable as quint64; the bound is exclusive.
        if (std::isfinite(number) && number >= 0 && number < 18446744073709551616.0
            && std::trunc(number) == number) {
            return quint64(number);
        }
        return std::nullopt;
    }
    // Booleans and strings end here, although QVariant itself would be able to convert some of
    // them.
    default:
        return std::nullopt;
    }
}

// Picks the signed type whenever the number fits: 1 becomes a qint64, 2^63 stays a quint64.
// unsignedInteger() reads both forms back to the same number.
QVariant storedUnsignedInteger(quint64 number)
{
    // Integers up to INT64_MAX go to the file as ordinary integers, as every reader expects.
    if (number <= quint64(std::numeric_limits<qint64>::max())) {
        return qint64(number);
    }
    return number;
}

} // namespace

TVKLibraryInfoFileFacade::TVKLibraryInfoFileFacade(QObject *libraryWindowController)
    : TVKDictionaryFileFacade(libraryWindowController, kInfoFileName)
{
}

TVKLibraryInfoFileFacade::~TVKLibraryInfoFileFacade() = default;

bool TVKLibraryInfoFileFacade::name(QString *name, platform::Error *error) const
{
    QLM_ASSERT(name, u"name pointer expected"_s);
    QVariant stored;
    if (!value(&stored, kName, error)) {
        return false;
    }
    // A damaged name is replaced by an invalid variant, so that it leaves through the same path as
    // an absent one.
    if (stored.isValid() && stored.typeId() != QMetaType::QString) {
        QLM_WARNING(u"Invalid name in info file. Reading it as absent."_s);
        stored = QVariant();
    }
    *name = stored.isValid() ? stored.toString() : QString();
    return true;
}

// Null is ruled out because name() uses a null string to say "absent".
bool TVKLibraryInfoFileFacade::setName(const QString &name, platform::Error *error) const
{
    QLM_ASSERT(!name.isNull(), u"name expected"_s);
    return setValue(name, kName, error);
}

// A getter with a side effect: the first read of a file without the key also writes the default,
// so it can fail for a reason of writing. A damaged value is not replaced, which keeps it in the
// file.
bool TVKLibraryInfoFileFacade::dataVersion(quint64 *dataVersion, platform::Error *error) const
{
    QLM_ASSERT(dataVersion, u"pointer expected"_s);
    QVariant stored;
    if (!value(&stored, kDataVersion, error)) {
        QLM_ERROR(u"Unable to obtain data version number from info file."_s);
        return false;
    }
    if (stored.isValid()) {
        const std::optional<quint64> number = unsignedInteger(stored);
        // Only the warning depends on this test. A stored 0 is a proper integer and gives the same
        // result as a damaged value, but without a warning.
        if (!number) {
            QLM_WARNING(u"Invalid data version in info file. Reading it as unrecognized."_s);
        }
        *dataVersion = number.value_or(kUnrecognizedDataVersion);
        return true;
    }
    *dataVersion = kAbsentDataVersion;
    // The result is already set at this point, so when the write fails the caller gets false
    // together with the value 1 and has to go by the return value.
    if (!setDataVersion(kAbsentDataVersion, error)) {
        QLM_ERROR(u"Unable to save current data version into the info file."_s);
        return false;
    }
    return true;
}

bool TVKLibraryInfoFileFacade::setDataVersion(quint64 dataVersion, platform::Error *error) const
{
    return setValue(storedUnsignedInteger(dataVersion), kDataVersion, error);
}

// Keeps "absent" apart from false, and leaves it to the caller to decide what an absent status
// means.
bool TVKLibraryInfoFileFacade::isOpen(std::optional<bool> *isOpen, platform::Error *error) const
{
    QLM_ASSERT(isOpen, u"pointer expected"_s);
    QVariant stored;
    if (!value(&stored, kIsOpen, error)) {
        return false;
    }
    *isOpen = std::nullopt;
    if (!stored.isValid()) {
        return true;
    }
    // Integers are accepted only as 0 or 1. A 2, or the real 1.0, falls through to the warning
    // instead of counting as true.
    if (stored.typeId() == QMetaType::Bool) {
        *isOpen = stored.toBool();
    } else if (stored.typeId() == QMetaType::LongLong
               && (stored.toLongLong() == 0 || stored.toLongLong() == 1)) {
        *isOpen = stored.toLongLong() == 1;
    } else {
        QLM_WARNING(u"Invalid 'is open' status in info file. Reading it as absent."_s);
    }
    return true;
}

bool TVKLibraryInfoFileFacade::setIsOpen(bool isOpen, platform::Error *error) const
{
    return setValue(isOpen, kIsOpen, error);
}

// Replaces one character by one, so the length stays the same: "A", NUL, "B" becomes three
// characters with U+FFFD in the middle. Tabs and line breaks are control characters too.
// Surrogates have another category, so characters outside the basic plane stay whole.
QString TVKLibraryInfoFileFacade::displayedName(const QString &name)
{
    QString shown = name;
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control) {
            c = QChar::ReplacementCharacter;
        }
    }
    return shown;
}
