#pragma once

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/TVKAbstractComparisonItemFilter.h"
#include "companion/TVKItemFilterConstants.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

// The smart lists' comparison of file types: an item's file extension against a list of
// extensions, a type group of the library, the "other" group (extensions in no group) or nothing
// (items without extension). Extensions are compared in their normalised form (lower case, then
// canonically decomposed: FileManagerTVKEnumerate::lowercaseAndDecomposedExtension), so "JPG",
// "jpg" and a precomposed or decomposed accent all compare equal.
//
// Operators (TVKItemFilterConstants::TypeOperator) and the right-hand side each takes:
//   0 "isOneOf", 1 "isNotOneOf"        nil, or a QVariantList of non-empty strings (as typed)
//   2 "isInGroup", 3 "isNotInGroup"    nil, a type-group UUID string (either case), or "other"
//   4 "isNone", 5 "isNotNone"          nil
// Each odd operator is the exact negation of the one before it, so an item without extension
// matches "isNotOneOf", "isNotInGroup" and "isNone".
//
// The group tables are not stored: the smart list hands in the library's current tables
// (CompoundItemFilterTVKTypeItemFilter::provideAllTypeItemFilters...) right before it filters.
// The group table is keyed by canonical (upper-case) UUID strings, as the types helper writes
// them; a right-hand side spelled in lower case names the same group and is looked up through its
// canonical form.
//
// In memory the right-hand side is set without checks (the editor sets the operator and the
// right-hand side one after the other, so a check on either would depend on the order). A
// right-hand side that disagrees with the operator is therefore possible; filtering treats it as
// nil, with a warning once per run, instead of ending the program in the middle of showing a
// smart list. An operator outside the table is refused with a warning, as the framework's
// filters do, because it has no stored name and no meaning.
//
// Raw form: the base's ("leftHandSideRepresentedObject"), "rightHandSide" (left out when nil)
// and "operator" (stored name). Reading repairs with a warning: a left-hand side other than
// "lastResolvedFileExtension" becomes that key, an unknown operator becomes "isOneOf", and a
// right-hand side that disagrees with the operator becomes nil.
class TVKTypeItemFilter : public TVKAbstractComparisonItemFilter
{
public:
    using Operator = TVKItemFilterConstants::TypeOperator;
    // Group UUID string (canonical) -> that group's normalised extensions.
    using GroupTable = QHash<QString, QStringList>;
    // Normalised extensions.
    using ExtensionSet = QSet<QString>;

    // Operator 0 ("isOneOf"), right-hand side nil, no group tables. The key must not be empty
    // (QLMAssert "nonempty string expected"): the editor and the migration pass
    // "lastResolvedFileExtension", and reading a raw form repairs any other key to it.
    explicit TVKTypeItemFilter(const QString &leftHandSideRepresentedObject);
    ~TVKTypeItemFilter() override;

    Operator typeOperator() const { return static_cast<Operator>(m_operator); }
    // A number of 6 or more is refused with a warning and leaves the operator as it was.
    void setOperator(quint64 filterOperator) override;
    void setOperator(Operator filterOperator) { m_operator = static_cast<quint64>(filterOperator); }
    // No check against the operator (see above). A QStringList is kept as a QVariantList of its
    // strings, the form a property list stores and reading gives back.
    void setRightHandSide(const QVariant &rightHandSide) override;

    // Whether `rightHandSide` is one that `filterOperator` takes (the table above).
    static bool rightHandSideAgreesWithOperator(const QVariant &rightHandSide,
                                                Operator filterOperator);

    const std::optional<GroupTable> &
    groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary() const
    {
        return m_groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary;
    }
    void setGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
        const std::optional<GroupTable> &table);
    const std::optional<ExtensionSet> &allLowercaseAndDecomposedTypeGroupExtensions() const
    {
        return m_allLowercaseAndDecomposedTypeGroupExtensions;
    }
    void setAllLowercaseAndDecomposedTypeGroupExtensions(const std::optional<ExtensionSet> &set);

    // Normalises the right-hand side and looks the group up once; the per-item test is then a
    // set lookup of the item's normalised extension. A value under the key that is not a string
    // counts as no extension (with a warning once per run).
    Predicate predicate(const QLMKeyResolver &resolver) const override;

    // The base's set (with a warning when it is not empty: a type filter does not compare an
    // attribute) plus, for the group operators, the right-hand side's canonical UUID string.
    QSet<QString> associatedUuidStrings() const override;

    // A group operator whose right-hand side is exactly "other".
    bool refersToOtherTypeGroup() const;
    // A group operator whose right-hand side is nil, not a string, or a string that is neither
    // "other" nor a UUID string; logs which of these it is.
    bool refersToTypeGroupButHasInvalidSetup() const;

    QVariantMap rawPropertyListRepresentation() const override;
    QString cookedClassName() const override;
    // "com.quillmarsh.Tamsel.itemfilter.builtin.TypeItemFilter"
    static QString classNameInCookedPropertyListRepresentation();
    // Never null: every damage is repaired with a warning.
    static std::shared_ptr<TVKTypeItemFilter>
    initWithRawPropertyListRepresentation(const QVariantMap &raw);

    // The framework's filter classes plus this one: the filter part of the class map with which
    // the stored sidebar items read sidebar-items.plist.
    static QLMPropertyListRepresentationChef::Classes itemFilterClassesIncludingTypeItemFilter();

    // "lastResolvedFileExtension" is the only key read from a raw form; anything else becomes it.
    static const LeftHandSideRule &leftHandSideRule();

    // The right-hand side of the group operators that stands for every extension in no group.
    static inline const QString kOtherTypeGroup = QStringLiteral("other");

private:
    std::optional<GroupTable> m_groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary;
    std::optional<ExtensionSet> m_allLowercaseAndDecomposedTypeGroupExtensions;
};
