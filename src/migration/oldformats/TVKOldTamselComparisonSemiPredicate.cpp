/*
 * Builds the leaves of an old predicate tree, either from an archived object or from values in
 * memory. Both ways end in make, which picks the subclass for the kind. The decoding way first
 * checks the key path, then the right-hand side, then the operator, and the first failure fills
 * `why` and gives null.
 */
#include "migration/oldformats/TVKOldTamselComparisonSemiPredicate.h"

using platform::KeyedArchive::ArchivedObject;

// These names are the keys of the class mapping and must equal the ones the subclasses return from
// className(), which are spelled out separately in the header.
QString TVKOldTamselComparisonSemiPredicate::storedClassName(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return QStringLiteral("TextComparisonSemiPredicate");
    case Kind::Number:
        return QStringLiteral("NumberComparisonSemiPredicate");
    case Kind::Date:
        return QStringLiteral("DateComparisonSemiPredicate");
    case Kind::Type:
        return QStringLiteral("TypeComparisonSemiPredicate");
    }
    return {};
}

TVKOldTamselSemiPredicate::Pointer
TVKOldTamselComparisonSemiPredicate::make(Kind kind, const QString &keyPath,
                                          const QVariant &rightHandSide, quint64 op)
{
    switch (kind) {
    case Kind::Text:
        return std::make_shared<TVKOldTamselTextComparisonSemiPredicate>(keyPath, rightHandSide,
                                                                         op);
    case Kind::Number:
        return std::make_shared<TVKOldTamselNumberComparisonSemiPredicate>(keyPath, rightHandSide,
                                                                           op);
    case Kind::Date:
        return std::make_shared<TVKOldTamselDateComparisonSemiPredicate>(keyPath, rightHandSide,
                                                                         op);
    case Kind::Type:
        return std::make_shared<TVKOldTamselTypeComparisonSemiPredicate>(keyPath, rightHandSide,
                                                                         op);
    }
    // Reached only by a value outside the four kinds.
    return nullptr;
}

TVKOldTamselSemiPredicate::Pointer
TVKOldTamselComparisonSemiPredicate::initWithCoder(Kind kind, const ArchivedObject &coder,
                                                   QString *why)
{
    const QString keyPathKey = QStringLiteral("keyPath");
    const QString rightHandSideKey = QStringLiteral("rightHandSide");
    // Presence is tested apart from the value, because a key that is there with an invalid value
    // is accepted for the key path below.
    if (!coder.contains(keyPathKey) || !coder.contains(rightHandSideKey)) {
        *why = QStringLiteral("a \"%1\": expected \"keyPath\" and \"rightHandSide\"")
                   .arg(coder.className);
        return nullptr;
    }
    const QVariant keyPath = coder.value(keyPathKey);
    // An invalid key path passes and turns into an empty string at the toString() call below.
    // Anything else must be a string, so a number is refused and not converted.
    if (keyPath.isValid() && keyPath.typeId() != QMetaType::QString) {
        *why = QStringLiteral("\"keyPath\" of a \"%1\": expected a string").arg(coder.className);
        return nullptr;
    }
    const QVariant rightHandSide = coder.value(rightHandSideKey);
    // A value that is still an archived object has no reader here, so the right-hand side must be
    // something already decoded.
    if (platform::KeyedArchive::archivedObject(rightHandSide)) {
        *why = QStringLiteral("\"rightHandSide\" of a \"%1\": expected a value")
                   .arg(coder.className);
        return nullptr;
    }
    const std::optional<quint64> op = int32ForKey(coder, QStringLiteral("operator"), why);
    // `why` has been filled by int32ForKey.
    if (!op) {
        return nullptr;
    }
    return make(kind, keyPath.toString(), rightHandSide, *op);
}
