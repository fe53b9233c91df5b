#include "companion/TVKCompoundItemFilter.h"

#include "platform/Log.h"

#include <QVariantList>

#include <algorithm>

using namespace TVKItemFilterConstants;

TVKCompoundItemFilter::TVKCompoundItemFilter() = default;

TVKCompoundItemFilter::~TVKCompoundItemFilter() = default;

void TVKCompoundItemFilter::setMode(quint64 mode)
{
    if (mode >= kCompoundModeCount) {
        QLM_WARNING(u"Invalid compound filter mode " + QString::number(mode) + u". Keeping '"
                    + compoundModeName(m_mode) + u"'.");
        return;
    }
    m_mode = static_cast<Mode>(mode);
}

TVKItemFilter::Predicate TVKCompoundItemFilter::predicate(const QLMKeyResolver &resolver) const
{
    std::vector<Predicate> children;
    children.reserve(m_subfilters.size());
    for (const std::shared_ptr<TVKItemFilter> &subfilter : m_subfilters) {
        if (subfilter) {
            children.push_back(subfilter->predicate(resolver));
        }
    }
    switch (m_mode) {
    case Mode::AllOf:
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
    std::erase_if(m_subfilters, [&gamut](const std::shared_ptr<TVKItemFilter> &subfilter) {
        if (!subfilter) {
            return false;
        }
        if (auto compound = std::dynamic_pointer_cast<TVKCompoundItemFilter>(subfilter)) {
            compound
                ->removeItemFiltersThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings(
                    gamut);
            return false;
        }
        const QSet<QString> uuidStrings = subfilter->recursivelyAggregatedAssociatedUuidStrings();
        return std::any_of(uuidStrings.cbegin(), uuidStrings.cend(),
                           [&gamut](const QString &uuid) { return !gamut.contains(uuid); });
    });
}

QVariantMap TVKCompoundItemFilter::rawPropertyListRepresentation() const
{
    QVariantList subfilters;
    for (const std::shared_ptr<TVKItemFilter> &subfilter : m_subfilters) {
        if (subfilter) {
            subfilters.append(QLMPropertyListRepresentationChef::variantFromObject(subfilter));
        }
    }
    return {{kModeKey, compoundModeName(m_mode)}, {kSubfiltersKey, subfilters}};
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
    auto filter = std::make_shared<TVKCompoundItemFilter>();

    const QVariant mode = raw.value(kModeKey);
    if (mode.metaType().id() != QMetaType::QString) {
        QLM_WARNING(QStringLiteral("Invalid mode (not a string). Defaulting to 'all'."));
    } else if (const std::optional<Mode> parsed = compoundModeFromName(mode.toString())) {
        filter->m_mode = *parsed;
    } else {
        QLM_WARNING(u"Invalid mode string '" + mode.toString() + u"'. Defaulting to 'all'.");
    }

    const QVariant subfilters = raw.value(kSubfiltersKey);
    if (subfilters.metaType().id() != QMetaType::QVariantList) {
        QLM_WARNING(QStringLiteral("Invalid subfilters (not an array). Using no subfilters."));
        return filter;
    }
    const QVariantList list = subfilters.toList();
    filter->m_subfilters.reserve(list.size());
    for (const QVariant &element : list) {
        auto subfilter
            = QLMPropertyListRepresentationChef::objectFromVariant<TVKItemFilter>(element);
        if (!subfilter) {
            QLM_WARNING(QStringLiteral("Subfilter that is not an item filter. Dropping it."));
            continue;
        }
        filter->m_subfilters.push_back(std::move(subfilter));
    }
    return filter;
}
