/*
 * Dispatches archived predicate objects to the code that reads them. classMapping pairs each
 * stored class name with a reader, and predicateFromValue looks an object's class up there and
 * runs it. The mapping is passed on to the reader, which is how a compound gets its members read
 * by the same rules. int32ForKey is the shared check for mode and operator numbers.
 */
#include "migration/oldformats/TVKOldTamselSemiPredicate.h"

#include "migration/oldformats/TVKOldTamselComparisonSemiPredicate.h"
#include "migration/oldformats/TVKOldTamselCompoundSemiPredicate.h"

#include <limits>

using platform::KeyedArchive::ArchivedObject;

TVKOldTamselSemiPredicate::~TVKOldTamselSemiPredicate() = default;

TVKOldTamselSemiPredicate::ClassMapping TVKOldTamselSemiPredicate::classMapping()
{
    using Kind = TVKOldTamselComparisonSemiPredicate::Kind;
    ClassMapping mapping;
    mapping.insert(TVKOldTamselCompoundSemiPredicate::kStoredClassName,
                   Reader{TVKOldTamselCompoundSemiPredicate::initWithCoder});
    // The four comparisons share one decoder, so each entry's lambda captures its own kind by
    // value.
    for (const Kind kind : {Kind::Text, Kind::Number, Kind::Date, Kind::Type}) {
        mapping.insert(
            TVKOldTamselComparisonSemiPredicate::storedClassName(kind),
            Reader{[kind](const ArchivedObject &coder, const ClassMapping &, QString *why) {
                return TVKOldTamselComparisonSemiPredicate::initWithCoder(kind, coder, why);
            }});
    }
    return mapping;
}

TVKOldTamselSemiPredicate::Pointer
TVKOldTamselSemiPredicate::predicateFromValue(const QVariant &value, const ClassMapping &mapping,
                                              QString *why)
{
    const platform::KeyedArchive::ArchivedObjectPointer object
        = platform::KeyedArchive::archivedObject(value);
    if (!object) {
        *why = QStringLiteral("expected a predicate object");
        return nullptr;
    }
    const auto reader = mapping.constFind(object->className);
    // An entry without a function is treated like a missing one, as calling an empty function
    // object would throw.
    if (reader == mapping.constEnd() || !reader->initWithCoder) {
        *why = QStringLiteral("expected a predicate, found a \"%1\"").arg(object->className);
        return nullptr;
    }
    Pointer predicate = reader->initWithCoder(*object, mapping, why);
    // Makes sure that a failure carries a reason: decodedFromData takes an empty one to mean that
    // the root was a predicate of another class.
    if (!predicate && why->isEmpty()) {
        *why = QStringLiteral("a \"%1\" that could not be read").arg(object->className);
    }
    return predicate;
}

std::optional<quint64> TVKOldTamselSemiPredicate::int32ForKey(const ArchivedObject &coder,
                                                              const QString &key, QString *why)
{
    const QVariant value = coder.value(key);
    // Only a value stored as a 64-bit integer is taken; a boolean, a double or a string is
    // refused, not converted.
    if (value.typeId() == QMetaType::LongLong) {
        const qint64 number = value.toLongLong();
        if (number >= std::numeric_limits<qint32>::min()
            && number <= std::numeric_limits<qint32>::max()) {
            // A negative number keeps its sign bits across all 64 bits, so -1 becomes
            // 0xFFFFFFFFFFFFFFFF, not 0xFFFFFFFF. Code that compares modes or operators must
            // expect this.
            return quint64(number);
        }
    }
    *why
        = QStringLiteral("\"%1\" of a \"%2\": expected a 32-bit integer").arg(key, coder.className);
    return std::nullopt;
}
