/*
 * Decodes the inner nodes of an old predicate tree and is the entry point for a whole archive.
 * decodedFromData unarchives the data, makes sure that no object is shared, and then hands the
 * root to predicateFromValue. That finds the reader for a class in the mapping, and for a compound
 * it is initWithCoder, which calls predicateFromValue again for each member. A failure at any
 * depth gives up the whole tree, and its reason gathers the position at each level on the way up.
 */
#include "migration/oldformats/TVKOldTamselCompoundSemiPredicate.h"

#include <QSet>
#include <QVariantList>

using platform::KeyedArchive::ArchivedObject;

namespace {

constexpr qint64 kMalformedPredicateError = 25;

// Whether some object is reached twice from `value`: the archive decodes a shared object once,
// but a tree of predicates would walk it, and convert it, once per reference, which doubles the
// work with each level of sharing. The walk stops at the first object met again, so it visits
// each object once; the decoder's depth bound keeps the recursion short.
bool reachesAnObjectTwice(const QVariant &value, QSet<const ArchivedObject *> *met)
{
    // A list is no object and is not recorded; only what it holds counts.
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList elements = value.toList();
        for (const QVariant &element : elements) {
            if (reachesAnObjectTwice(element, met)) {
                return true;
            }
        }
        return false;
    }
    const platform::KeyedArchive::ArchivedObjectPointer object
        = platform::KeyedArchive::archivedObject(value);
    if (!object) {
        // Plain values such as strings and numbers may repeat freely.
        return false;
    }
    if (met->contains(object.get())) {
        return true;
    }
    // Inserted before its members are walked, so an object that leads back to itself is found as
    // well and the recursion ends.
    met->insert(object.get());
    for (const QVariant &member : object->values) {
        if (reachesAnObjectTwice(member, met)) {
            return true;
        }
    }
    return false;
}

} // namespace

TVKOldTamselCompoundSemiPredicate::TVKOldTamselCompoundSemiPredicate(
    std::vector<Pointer> subpredicates, quint64 mode)
    : m_subpredicates(std::move(subpredicates)), m_mode(mode)
{
}

TVKOldTamselSemiPredicate::Pointer
TVKOldTamselCompoundSemiPredicate::initWithCoder(const ArchivedObject &coder,
                                                 const ClassMapping &mapping, QString *why)
{
    const QVariant subpredicates = coder.value(QStringLiteral("subpredicates"));
    // An empty array passes and gives a compound without members.
    if (subpredicates.typeId() != QMetaType::QVariantList) {
        *why = QStringLiteral("\"subpredicates\" of a \"%1\": expected an array")
                   .arg(coder.className);
        return nullptr;
    }
    const std::optional<quint64> mode = int32ForKey(coder, QStringLiteral("mode"), why);
    if (!mode) {
        return nullptr;
    }
    std::vector<Pointer> members;
    const QVariantList elements = subpredicates.toList();
    members.reserve(size_t(elements.size()));
    // Members keep their archived order. Every level puts its index in front of the reason, so a
    // fault in the first member of the second one reads "subpredicate 1: subpredicate 0: ...".
    for (qsizetype i = 0; i < elements.size(); ++i) {
        Pointer member = predicateFromValue(elements.at(i), mapping, why);
        if (!member) {
            *why = QStringLiteral("subpredicate %1: ").arg(i) + *why;
            // One unreadable member refuses the whole compound, since leaving it out would change
            // what the predicate matches.
            return nullptr;
        }
        members.push_back(std::move(member));
    }
    return std::make_shared<TVKOldTamselCompoundSemiPredicate>(std::move(members), *mode);
}

std::shared_ptr<const TVKOldTamselCompoundSemiPredicate>
TVKOldTamselCompoundSemiPredicate::decodedFromData(const QByteArray &data,
                                                   const ClassMapping &mapping,
                                                   platform::Error *error)
{
    // The mapping's keys are also the class names handed to the unarchiver, so a new predicate
    // class needs only its entry in the mapping.
    const QList<QString> names = mapping.keys();
    const std::optional<QVariant> root = platform::KeyedArchive::unarchivedRootObject(
        data, QSet<QString>(names.cbegin(), names.cend()), error);
    if (!root) {
        return nullptr;
    }
    QString why;
    QSet<const ArchivedObject *> met;
    // This has to come before the conversion, which follows every reference. With 20 levels that
    // each name the next one twice, the conversion would reach the bottom 2^20 times, about a
    // million, while this walk stops at the first repeat.
    if (reachesAnObjectTwice(*root, &met)) {
        platform::setError(
            error,
            platform::Error{platform::ErrorDomain::Platform,
                            kMalformedPredicateError,
                            QStringLiteral("The archive holds no tree of predicates: an "
                                           "object is reached twice in it."),
                            {}});
        return nullptr;
    }
    Pointer predicate = predicateFromValue(*root, mapping, &why);
    // The cast gives null both for a failed read and for a root of another class, so one test
    // covers the two. In the second case `why` is still empty, and the message says "another
    // predicate".
    auto compound = std::dynamic_pointer_cast<const TVKOldTamselCompoundSemiPredicate>(predicate);
    if (!compound) {
        platform::setError(
            error,
            platform::Error{platform::ErrorDomain::Platform,
                            kMalformedPredicateError,
                            QStringLiteral("The archive holds no compound predicate (%1).")
                                .arg(why.isEmpty() ? QStringLiteral("another predicate") : why),
                            {}});
        return nullptr;
    }
    return compound;
}
