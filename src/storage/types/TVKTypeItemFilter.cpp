/*
 * Turns a smart list's file-type condition into a per-item test and converts it to and from its
 * stored form. The setters keep whatever right-hand side they are given, and predicate() judges it
 * against the operator later, when both are known. For a group operator, predicate() also reads
 * the two group tables, so these have to be set before it is called. Reading a stored filter
 * applies the same type checks earlier and drops what does not fit, with a warning.
 */
#include "storage/types/TVKTypeItemFilter.h"

#include "companion/QLMUuid.h"
#include "companion/TVKItemKeys.h"
#include "platform/Log.h"
#include "storage/filesystem/FileManagerTVKEnumerate.h"

#include <QVariantList>

#include <algorithm>
#include <atomic>

using namespace TVKItemFilterConstants;
using FileManagerTVKEnumerate::lowercaseAndDecomposedExtension;

namespace {

// What the per-item test asks of an item's extension, before the negation of the odd operators.
enum class Test : quint8 {
    // Also stands for a nil right-hand side, an empty list and a group that the table lacks; under
    // a negated operator it therefore matches every item.
    Nothing, // no item
    NonEmpty, // every item with an extension
    NonEmptyIn, // an extension in the set
    NonEmptyNotIn, // an extension that is not in the set
};

// An empty list passes, because all_of is true for an empty range; predicate() then lets it match
// like nil. The type test is exact, so a QStringList fails here although QVariant could convert
// it.
bool isListOfNonEmptyStrings(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QVariantList) {
        return false;
    }
    const QVariantList list = value.toList();
    return std::all_of(list.cbegin(), list.cend(), [](const QVariant &element) {
        return element.metaType().id() == QMetaType::QString && !element.toString().isEmpty();
    });
}

// Compares the exact type, because toString() would also turn a number into text. Nil gives false.
bool isString(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

// "other" or a UUID string in either case.
bool isTypeGroupReference(const QVariant &value)
{
    if (!isString(value)) {
        return false;
    }
    // "other" counts only in this exact spelling, while a UUID may be in either case.
    const QString text = value.toString();
    return text == TVKTypeItemFilter::kOtherTypeGroup || QLMUuid::isUuidString(text);
}

// Guards the three group queries further down, so that a right-hand side left over under another
// operator is not taken for a group.
bool isGroupOperator(TypeOperator op)
{
    return op == TypeOperator::IsInGroup || op == TypeOperator::IsNotInGroup;
}

QString expectedRightHandSide(TypeOperator op)
{
    switch (op) {
    case TypeOperator::IsOneOf:
    case TypeOperator::IsNotOneOf:
        return QStringLiteral("nil or array of non-empty strings RHS expected for operators 'is "
                              "one of' and 'is not one of'");
    case TypeOperator::IsInGroup:
    case TypeOperator::IsNotInGroup:
        return QStringLiteral(
            "nil or valid UUID string or 'other' string RHS expected for 'group' operators");
    case TypeOperator::IsNone:
    case TypeOperator::IsNotNone:
        break;
    }
    return QStringLiteral("nil RHS expected for operators 'is none' and 'is not none'");
}

// A template because callers pass both a QStringList and a set. Spellings that normalise alike
// merge: "JPG" and "jpg" leave the single entry "jpg", so the result can be smaller than the
// input.
template<typename Range>
TVKTypeItemFilter::ExtensionSet normalisedSet(const Range &extensions)
{
    TVKTypeItemFilter::ExtensionSet set;
    set.reserve(qsizetype(extensions.size()));
    for (const QString &extension : extensions) {
        set.insert(lowercaseAndDecomposedExtension(extension));
    }
    return set;
}

void warnMismatchedRightHandSide(TypeOperator op)
{
    QLM_WARNING(expectedRightHandSide(op) + u". Treating the right hand side as nil.");
}

void warnMissingTypeGroup()
{
    QLM_WARNING(QStringLiteral("No extensions in type group. We should properly set up the "
                               "@property, but we didn't. Gracefully continuing."));
}

void warnNonStringValue(const QString &key)
{
    QLM_WARNING(u"Value for left hand side '" + key
                + u"' is not a string. Treating it as no extension.");
}

} // namespace

TVKTypeItemFilter::TVKTypeItemFilter(const QString &leftHandSideRepresentedObject)
    : TVKAbstractComparisonItemFilter(leftHandSideRepresentedObject)
{
    QLM_ASSERT(!leftHandSideRepresentedObject.isEmpty(),
               QStringLiteral("nonempty string expected"));
}

TVKTypeItemFilter::~TVKTypeItemFilter() = default;

void TVKTypeItemFilter::setOperator(quint64 filterOperator)
{
    setOperatorIfInTable(filterOperator, kTypeOperatorCount, typeOperatorName(typeOperator()));
}

void TVKTypeItemFilter::setRightHandSide(const QVariant &rightHandSide)
{
    // Without this conversion the exact type test in isListOfNonEmptyStrings() would reject a
    // QStringList, and predicate() would treat it as nil.
    if (rightHandSide.metaType().id() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString &extension : rightHandSide.toStringList()) {
            list.append(extension);
        }
        m_rightHandSide = list;
        return;
    }
    m_rightHandSide = rightHandSide;
}

bool TVKTypeItemFilter::rightHandSideAgreesWithOperator(const QVariant &rightHandSide,
                                                        Operator filterOperator)
{
    // Nil agrees with every operator here. Reading a stored filter is stricter and warns about nil
    // for the group operators.
    if (!rightHandSide.isValid()) {
        return true;
    }
    switch (filterOperator) {
    case Operator::IsOneOf:
    case Operator::IsNotOneOf:
        return isListOfNonEmptyStrings(rightHandSide);
    case Operator::IsInGroup:
    case Operator::IsNotInGroup:
        return isTypeGroupReference(rightHandSide);
    case Operator::IsNone:
    case Operator::IsNotNone:
        break;
    }
    // Reached by "is none" and "is not none" with a right-hand side that is not nil.
    return false;
}

// No table and a table without the wanted group end alike in predicate(): a warning, then no match
// for "is in group" and a match for every item for "is not in group".
void TVKTypeItemFilter::setGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
    const std::optional<GroupTable> &table)
{
    m_groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary = table;
}

// Without a set, or with an empty one, "other" covers every item that has an extension.
void TVKTypeItemFilter::setAllLowercaseAndDecomposedTypeGroupExtensions(
    const std::optional<ExtensionSet> &set)
{
    m_allLowercaseAndDecomposedTypeGroupExtensions = set;
}

// Settles everything that depends on the filter once and leaves the returned closure a single
// lookup. For "is not one of" with ["JPG", "png"], the set is {"jpg", "png"}, the test NonEmptyIn
// and negated true: an item with "Jpg" is found and so rejected, while one with "txt" or without
// extension matches.
TVKItemFilter::Predicate TVKTypeItemFilter::predicate(const QLMKeyResolver &resolver) const
{
    const QLMResolvedKey key = resolvedLeftHandSide(resolver);
    const Operator op = typeOperator();
    // A local copy, so that a mismatch counts as nil for this run only; the stored right-hand side
    // survives and applies again once the operator fits it.
    QVariant rightHandSide = m_rightHandSide;
    if (!rightHandSideAgreesWithOperator(rightHandSide, op)) {
        warnMismatchedRightHandSide(op);
        rightHandSide = QVariant();
    }

    // The tables are normalised again although the types helper hands them in normalised: it
    // costs a few dozen strings per run, and a table made elsewhere (the migration, a test)
    // cannot then make the per-item lookup miss.
    Test test = Test::Nothing;
    ExtensionSet extensions;
    bool negated = false;
    switch (op) {
    case Operator::IsNotOneOf:
        // Only sets the flag and falls through, so both operators of a pair share one way of
        // building the test and cannot drift apart.
        negated = true;
        [[fallthrough]];
    case Operator::IsOneOf:
        if (rightHandSide.isValid()) {
            QStringList list;
            for (const QVariant &element : rightHandSide.toList()) {
                list.append(element.toString());
            }
            extensions = normalisedSet(list);
            // An empty set would match nothing under NonEmptyIn as well; choosing Nothing spares
            // normalising each item's extension.
            test = extensions.isEmpty() ? Test::Nothing : Test::NonEmptyIn;
        }
        break;
    case Operator::IsNotInGroup:
        negated = true;
        [[fallthrough]];
    case Operator::IsInGroup: {
        if (!rightHandSide.isValid()) {
            break;
        }
        const QString group = rightHandSide.toString();
        if (group == kOtherTypeGroup) {
            // Without the all-groups set every extension counts as in no group.
            if (m_allLowercaseAndDecomposedTypeGroupExtensions) {
                // With {"jpg", "png"} as the extensions of all groups, "txt" counts as other, but
                // "jpg" and an empty extension do not.
                extensions = normalisedSet(*m_allLowercaseAndDecomposedTypeGroupExtensions);
                test = Test::NonEmptyNotIn;
            } else {
                test = Test::NonEmpty;
            }
            break;
        }
        // The table is keyed by canonical strings; a lower-case right-hand side names the same
        // group.
        const QString canonical = QLMUuid::canonicalStringFromString(group);
        // Points into the member instead of copying the whole table. The pointer is used only
        // during this call, since the closure receives its own set.
        const GroupTable *table
            = m_groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary
            ? &*m_groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary
            : nullptr;
        // Without a table this is a default iterator that must not be compared or dereferenced;
        // the condition below tests the table first for that reason.
        const auto found = table ? table->constFind(canonical) : GroupTable::const_iterator();
        if (!table || found == table->cend()) {
            warnMissingTypeGroup();
            break;
        }
        // A group that exists but has no extensions gives an empty set, which matches nothing and
        // logs no warning.
        extensions = normalisedSet(*found);
        test = Test::NonEmptyIn;
        break;
    }
    case Operator::IsNone:
        negated = true;
        [[fallthrough]];
    case Operator::IsNotNone:
        test = Test::NonEmpty;
        break;
    }

    // One warning per run for values that are not strings, not one per item.
    auto warned = std::make_shared<std::atomic_bool>(false);
    // Captures values and not the filter itself, so later setter calls do not affect a predicate
    // already made. The flag sits behind a shared pointer so that copies of the closure still warn
    // once between them.
    return [key, test, extensions = std::move(extensions), negated,
            warned = std::move(warned)](const QLMKeyedValues &item) {
        const QVariant value = item.valueForResolvedKey(key);
        QString extension;
        if (value.metaType().id() == QMetaType::QString) {
            // A string is taken as it is and normalised only if a set lookup follows. Nil means no
            // extension and is not worth a warning; exchange() returns the old flag, so only the
            // first caller to meet another type logs it.
            extension = value.toString();
        } else if (value.isValid() && !warned->exchange(true)) {
            warnNonStringValue(key.key);
        }
        bool positive = false;
        switch (test) {
        case Test::Nothing:
            break;
        case Test::NonEmpty:
            positive = !extension.isEmpty();
            break;
        case Test::NonEmptyIn:
            positive = !extension.isEmpty()
                && extensions.contains(lowercaseAndDecomposedExtension(extension));
            break;
        case Test::NonEmptyNotIn:
            // The emptiness test is essential here: an empty extension is in no set and would
            // otherwise count as "other".
            positive = !extension.isEmpty()
                && !extensions.contains(lowercaseAndDecomposedExtension(extension));
            break;
        }
        // Inequality of two bools flips the result exactly when negated is true.
        return positive != negated;
    };
}

QSet<QString> TVKTypeItemFilter::associatedUuidStrings() const
{
    QSet<QString> uuidStrings = TVKAbstractComparisonItemFilter::associatedUuidStrings();
    if (!uuidStrings.isEmpty()) {
        QLM_WARNING(QStringLiteral("Strange. Should never happen (for the foreseeable future)."));
    }
    // Canonical, as the gamut of type-group UUID strings is: a lower-case spelling of an existing
    // group is then neither pruned nor missed when the types editor asks which groups are used.
    if (isGroupOperator(typeOperator()) && isString(m_rightHandSide)) {
        // A null result means that the text has no canonical UUID form, so nothing is added for
        // it.
        const QString canonical = QLMUuid::canonicalStringFromString(m_rightHandSide.toString());
        if (!canonical.isNull()) {
            uuidStrings.insert(canonical);
        }
    }
    return uuidStrings;
}

bool TVKTypeItemFilter::refersToOtherTypeGroup() const
{
    return isGroupOperator(typeOperator()) && isString(m_rightHandSide)
        && m_rightHandSide.toString() == kOtherTypeGroup;
}

// Judges only the form of the reference and does not consult the group table: a well-formed UUID
// string of a group that no longer exists gives false. Nil counts as invalid here, although
// rightHandSideAgreesWithOperator() accepts it.
bool TVKTypeItemFilter::refersToTypeGroupButHasInvalidSetup() const
{
    if (!isGroupOperator(typeOperator())) {
        return false;
    }
    if (!m_rightHandSide.isValid()) {
        QLM_WARNING(QStringLiteral("A 'group' type filter with nil RHS encountered."));
        return true;
    }
    if (!isString(m_rightHandSide)) {
        QLM_WARNING(QStringLiteral("A 'group' type filter and with non-nil but non-string RHS "
                                   "encountered. Should never happen."));
        return true;
    }
    if (!isTypeGroupReference(m_rightHandSide)) {
        QLM_WARNING(
            QStringLiteral("A 'group' type filter encountered with a string RHS which is "
                           "neither 'other' nor a valid uuid string. Should never happen."));
        return true;
    }
    return false;
}

QVariantMap TVKTypeItemFilter::rawPropertyListRepresentation() const
{
    QVariantMap raw = TVKAbstractComparisonItemFilter::rawPropertyListRepresentation();
    if (m_rightHandSide.isValid()) {
        // Written as set, neither normalised nor checked against the operator; a value that
        // disagrees is dropped when the form is read back.
        raw.insert(kRightHandSideKey, m_rightHandSide);
    }
    raw.insert(kOperatorKey, typeOperatorName(typeOperator()));
    return raw;
}

QString TVKTypeItemFilter::cookedClassName() const
{
    return classNameInCookedPropertyListRepresentation();
}

QString TVKTypeItemFilter::classNameInCookedPropertyListRepresentation()
{
    return kCookedClassNamePrefix + u"TypeItemFilter";
}

std::shared_ptr<TVKTypeItemFilter>
TVKTypeItemFilter::initWithRawPropertyListRepresentation(const QVariantMap &raw)
{
    // The rule has a fallback key, so there is always a left-hand side.
    const QString leftHandSide
        = leftHandSideFromRawPropertyListRepresentation(raw, leftHandSideRule())
              .value_or(TVKItemKeys::lastResolvedFileExtension);
    // Starts with "is one of" and a nil right-hand side, so the branches below that only warn
    // already leave the defaults they announce.
    auto filter = std::make_shared<TVKTypeItemFilter>(leftHandSide);

    const QVariant storedOperator = raw.value(kOperatorKey);
    // A missing operator key gives an invalid QVariant and ends up here too.
    if (!isString(storedOperator)) {
        QLM_WARNING(QStringLiteral("Invalid operator (not a string). Defaulting to 'is one of'."));
    } else if (const std::optional<Operator> op = typeOperatorFromName(storedOperator.toString())) {
        filter->setOperator(*op);
    } else {
        QLM_WARNING(u"Invalid operator string '" + storedOperator.toString()
                    + u"'. Defaulting to 'is one of'.");
    }

    const QVariant rightHandSide = raw.value(kRightHandSideKey);
    // The operator has to be settled first, because it decides which right-hand side is valid. An
    // unknown operator with a UUID string, for example, falls back to "is one of", which takes no
    // plain string, so the right-hand side is dropped with a second warning.
    switch (filter->typeOperator()) {
    case Operator::IsOneOf:
    case Operator::IsNotOneOf:
        // Nil needs its own test, since isListOfNonEmptyStrings() is false for it.
        if (!rightHandSide.isValid() || isListOfNonEmptyStrings(rightHandSide)) {
            filter->setRightHandSide(rightHandSide);
        } else {
            QLM_WARNING(QStringLiteral("Invalid right hand side. Neither nil nor array that "
                                       "contains only non-empty strings. Defaulting to nil."));
        }
        break;
    case Operator::IsInGroup:
    case Operator::IsNotInGroup:
        // nil too: a group filter without group is of no use, and says so here.
        if (isTypeGroupReference(rightHandSide)) {
            filter->setRightHandSide(rightHandSide);
        } else {
            QLM_WARNING(QStringLiteral("Invalid right hand side. Neither a valid UUID string nor "
                                       "'other'. Defaulting to nil."));
        }
        break;
    case Operator::IsNone:
    case Operator::IsNotNone:
        if (rightHandSide.isValid()) {
            QLM_WARNING(QStringLiteral("Invalid right hand side. Not nil. Defaulting to nil."));
        }
        break;
    }
    return filter;
}

QLMPropertyListRepresentationChef::Classes
TVKTypeItemFilter::itemFilterClassesIncludingTypeItemFilter()
{
    // Adds to a local copy, so the base's own class map does not gain the entry.
    QLMPropertyListRepresentationChef::Classes classes = TVKItemFilter::itemFilterClasses();
    QLMPropertyListRepresentationChef::addClass<TVKTypeItemFilter>(classes);
    return classes;
}

const TVKAbstractComparisonItemFilter::LeftHandSideRule &TVKTypeItemFilter::leftHandSideRule()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const LeftHandSideRule rule{
        {TVKItemKeys::lastResolvedFileExtension}, false, TVKItemKeys::lastResolvedFileExtension};
    return rule;
}
