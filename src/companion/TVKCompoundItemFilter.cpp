/*
 * Evaluates, prunes, loads and saves the inner nodes of a filter tree. Loading turns each stored
 * element into a subfilter and sets aside any raw value it cannot read; saving puts those raw
 * values back ahead of what the node has in memory. Evaluation asks holdsUnreadCondition first, so
 * one unreadable part at any depth makes the whole predicate reject every item. Otherwise the
 * subfilters' predicates are built once and combined per item as the mode says.
 */
#include "companion/TVKCompoundItemFilter.h"

#include "companion/TVKUnreadItemFilter.h"
#include "platform/Log.h"

#include <QVariantList>

#include <algorithm>

using namespace TVKItemFilterConstants;

TVKCompoundItemFilter::TVKCompoundItemFilter() = default;

TVKCompoundItemFilter::~TVKCompoundItemFilter() = default;

void TVKCompoundItemFilter::setMode(quint64 mode)
{
    // The check has to come before the cast, because m_mode later selects a stored name and a
    // branch in predicate. Numbers from 3 upwards are refused, and an unread mode is then kept as
    // well.
    if (mode >= kCompoundModeCount) {
        QLM_WARNING(u"Invalid compound filter mode " + QString::number(mode) + u". Keeping '"
                    + compoundModeName(m_mode) + u"'.");
        return;
    }
    setMode(static_cast<Mode>(mode));
}

void TVKCompoundItemFilter::setMode(Mode mode)
{
    m_mode = mode;
    // Choosing a mode gives up the stored one. If it stayed, the node would go on matching nothing
    // and rawPropertyListRepresentation would write the old value over the new choice.
    m_unreadMode = QVariant();
}

bool TVKCompoundItemFilter::holdsUnreadCondition() const
{
    // keepsUnreadSubfilters also requires m_subfilters to be empty, so a caller that adds a
    // subfilter in place ends that state without a call to this class.
    if (m_unreadMode.isValid() || keepsUnreadSubfilters()) {
        return true;
    }
    return std::any_of(m_subfilters.cbegin(), m_subfilters.cend(),
                       [](const std::shared_ptr<TVKItemFilter> &subfilter) {
                           return subfilter && subfilter->holdsUnreadCondition();
                       });
}

TVKItemFilter::Predicate TVKCompoundItemFilter::predicate(const QLMKeyResolver &resolver) const
{
    // An unread condition might have excluded any item, inside a "none" node included; only
    // matching nothing cannot widen what the stored tree selects.
    if (holdsUnreadCondition()) {
        return [](const QLMKeyedValues &) { return false; };
    }
    // Null entries leave no child behind, so a node with nothing but nulls acts like an empty one:
    // "all" and "none" accept every item, "any" accepts no item.
    std::vector<Predicate> children;
    children.reserve(m_subfilters.size());
    for (const std::shared_ptr<TVKItemFilter> &subfilter : m_subfilters) {
        if (subfilter) {
            children.push_back(subfilter->predicate(resolver));
        }
    }
    switch (m_mode) {
    case Mode::AllOf:
        // The children are moved into the lambda, so the predicate does not look at m_subfilters
        // again when the tree is edited later.
        return [children = std::move(children)](const QLMKeyedValues &item) {
            return std::all_of(children.begin(), children.end(),
                               [&item](const Predicate &child) { return child(item); });
        };
    case Mode::AnyOf:
        return [children = std::move(children)](const QLMKeyedValues &item) {
            return std::any_of(children.begin(), children.end(),
                               [&item](const Predicate &child) { return child(item); });
        };
    case Mode::NoneOf:
        break;
    }
    return [children = std::move(children)](const QLMKeyedValues &item) {
        return std::none_of(children.begin(), children.end(),
                            [&item](const Predicate &child) { return child(item); });
    };
}

QSet<QString> TVKCompoundItemFilter::recursivelyAggregatedAssociatedUuidStrings() const
{
    QSet<QString> uuidStrings;
    for (const std::shared_ptr<TVKItemFilter> &subfilter : m_subfilters) {
        if (subfilter) {
            uuidStrings.unite(subfilter->recursivelyAggregatedAssociatedUuidStrings());
        }
    }
    return uuidStrings;
}

void TVKCompoundItemFilter::
    removeItemFiltersThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings(
        const QSet<QString> &gamut)
{
    // The callback returns true for the entries to erase. Null entries are kept, since they refer
    // to nothing.
    std::erase_if(m_subfilters, [&gamut](const std::shared_ptr<TVKItemFilter> &subfilter) {
        if (!subfilter) {
            return false;
        }
        // Compound nodes must be recognised before the leaf test. Their UUID set is the union of
        // the whole subtree, so testing it would drop a branch for one bad leaf. With leaves {A}
        // and {B} and a gamut of {A}, only the second leaf goes and the node stays.
        if (auto compound = std::dynamic_pointer_cast<TVKCompoundItemFilter>(subfilter)) {
            compound
                ->removeItemFiltersThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings(
                    gamut);
            return false;
        }
        // A leaf without UUID strings yields an empty set, for which any_of is false, so it stays.
        // A leaf naming both A and B is removed when the gamut has only A.
        const QSet<QString> uuidStrings = subfilter->recursivelyAggregatedAssociatedUuidStrings();
        return std::any_of(uuidStrings.cbegin(), uuidStrings.cend(),
                           [&gamut](const QString &uuid) { return !gamut.contains(uuid); });
    });
}

QVariantMap TVKCompoundItemFilter::rawPropertyListRepresentation() const
{
    const QVariant mode
        = m_unreadMode.isValid() ? m_unreadMode : QVariant(compoundModeName(m_mode));
    // The raw value is written whole only while the node has no subfilters of its own. Once one
    // has been added, the list below is written and the raw value is left out.
    if (keepsUnreadSubfilters()) {
        return {{kModeKey, mode}, {kSubfiltersKey, m_unreadSubfilters}};
    }
    QVariantList subfilters;
    for (const std::shared_ptr<TVKItemFilter> &subfilter : m_subfilters) {
        // A placeholder gives back the value it was made from, in its old position. It has to be
        // tested first, since the general branch would accept it as an ordinary subfilter. Null
        // entries fail both tests and are not written.
        if (const auto *unread = dynamic_cast<const TVKUnreadItemFilter *>(subfilter.get())) {
            subfilters.append(unread->storedValue());
        } else if (subfilter) {
            subfilters.append(QLMPropertyListRepresentationChef::variantFromObject(subfilter));
        }
    }
    return {{kModeKey, mode}, {kSubfiltersKey, subfilters}};
}

QString TVKCompoundItemFilter::cookedClassName() const
{
    return classNameInCookedPropertyListRepresentation();
}

QString TVKCompoundItemFilter::classNameInCookedPropertyListRepresentation()
{
    return kCookedClassNamePrefix + u"CompoundItemFilter";
}

std::shared_ptr<TVKCompoundItemFilter>
TVKCompoundItemFilter::initWithRawPropertyListRepresentation(const QVariantMap &raw)
{
    using Chef = QLMPropertyListRepresentationChef;
    auto filter = std::make_shared<TVKCompoundItemFilter>();

    // An absent key gives an invalid QVariant. Only that case falls back to "all" with nothing set
    // aside; a value that is present but unusable goes to m_unreadMode, while m_mode keeps its
    // default of "all".
    const QVariant mode = raw.value(kModeKey);
    if (!mode.isValid()) {
        QLM_WARNING(QStringLiteral("Invalid mode (not a string). Defaulting to 'all'."));
    } else if (mode.metaType().id() != QMetaType::QString) {
        QLM_WARNING(QStringLiteral(
            "Invalid mode (not a string). Keeping it as it stands; the filter matches nothing."));
        filter->m_unreadMode = mode;
    } else if (const std::optional<Mode> parsed = compoundModeFromName(mode.toString())) {
        filter->m_mode = *parsed;
    } else {
        QLM_WARNING(u"Invalid mode string '" + mode.toString()
                    + u"'. Keeping it as it stands; the filter matches nothing.");
        filter->m_unreadMode = mode;
    }

    const QVariant subfilters = raw.value(kSubfiltersKey);
    if (!subfilters.isValid()) {
        QLM_WARNING(QStringLiteral("Invalid subfilters (not an array). Using no subfilters."));
        return filter;
    }
    if (subfilters.metaType().id() != QMetaType::QVariantList) {
        if (!Chef::holdsUnreadValue(subfilters)) {
            QLM_WARNING(QStringLiteral("Invalid subfilters (not an array). Keeping them as they "
                                       "stand; the filter matches nothing."));
        }
        // Returning with m_subfilters still empty is what lets keepsUnreadSubfilters recognise
        // this state.
        filter->m_unreadSubfilters = subfilters;
        return filter;
    }
    const QVariantList list = subfilters.toList();
    filter->m_subfilters.reserve(list.size());
    for (const QVariant &element : list) {
        std::shared_ptr<TVKItemFilter> subfilter = Chef::objectFromVariant<TVKItemFilter>(element);
        if (!subfilter) {
            // The chef has told about what it could not read itself.
            if (!Chef::holdsUnreadValue(element)) {
                QLM_WARNING(QStringLiteral("Subfilter that is not an item filter. Keeping it as "
                                           "it stands; the filter matches nothing."));
            }
            // One placeholder for each unreadable element keeps the length and order of the list:
            // in a list of good, bad, good, the bad element is still second when the node is
            // saved.
            subfilter = std::make_shared<TVKUnreadItemFilter>(element);
        }
        filter->m_subfilters.push_back(std::move(subfilter));
    }
    return filter;
}
