/*
 * Gives the date filter base its rule for turning a moment into a day: the calendar day in the
 * local time zone. The comparing itself is inherited. Reading the raw form settles the left-hand
 * side first, because the constructor needs it, and then lets the new filter read the rest.
 */
#include "companion/TVKOrdinaryDateItemFilter.h"

#include "companion/TVKItemKeys.h"

namespace {

QDate localDay(const QDateTime &utcValue)
{
    // The conversion must come before the date is taken: at UTC+2, 22:30 UTC on 5 March is 00:30
    // on 6 March, so the day is the 6th.
    return utcValue.toLocalTime().date();
}

} // namespace

TVKOrdinaryDateItemFilter::TVKOrdinaryDateItemFilter(const QString &leftHandSideRepresentedObject)
    : TVKAbstractDateItemFilter(leftHandSideRepresentedObject, localDay)
{
}

TVKOrdinaryDateItemFilter::~TVKOrdinaryDateItemFilter() = default;

QString TVKOrdinaryDateItemFilter::cookedClassName() const
{
    return classNameInCookedPropertyListRepresentation();
}

QString TVKOrdinaryDateItemFilter::classNameInCookedPropertyListRepresentation()
{
    return kCookedClassNamePrefix + u"OrdinaryDateItemFilter";
}

std::shared_ptr<TVKOrdinaryDateItemFilter>
TVKOrdinaryDateItemFilter::initWithRawPropertyListRepresentation(const QVariantMap &raw)
{
    const std::optional<QString> leftHandSide
        = leftHandSideFromRawPropertyListRepresentation(raw, leftHandSideRule());
    if (!leftHandSide) {
        return nullptr;
    }
    auto filter = std::make_shared<TVKOrdinaryDateItemFilter>(*leftHandSide);
    filter->readRawPropertyListRepresentation(raw);
    return filter;
}

const TVKAbstractComparisonItemFilter::LeftHandSideRule &
TVKOrdinaryDateItemFilter::leftHandSideRule()
{
    static const LeftHandSideRule rule{{TVKItemKeys::dateAdded,
                                        TVKItemKeys::lastResolvedFileContentModificationDate,
                                        TVKItemKeys::lastResolvedFileCreationDate},
                                       true,
                                       TVKItemKeys::dateAdded};
    return rule;
}
