/*
 * Treats a stored moment as a bare day, read off its UTC date, and also makes such values. The
 * static conversions end in pureGmtDateFromDay: those that take a moment first find its day, in
 * local time or in a given zone, and drop the time of day. Comparing is inherited from the date
 * filter base, which gets utcDay as its rule.
 */
#include "companion/TVKPureGMTDateItemFilter.h"

namespace {

QDate utcDay(const QDateTime &utcValue)
{
    // Nothing is converted here, so the value must already be in UTC; otherwise this would be the
    // day in its own zone.
    return utcValue.date();
}

} // namespace

TVKPureGMTDateItemFilter::TVKPureGMTDateItemFilter(const QString &leftHandSideRepresentedObject)
    : TVKAbstractDateItemFilter(leftHandSideRepresentedObject, utcDay)
{
}

TVKPureGMTDateItemFilter::~TVKPureGMTDateItemFilter() = default;

QString TVKPureGMTDateItemFilter::cookedClassName() const
{
    return classNameInCookedPropertyListRepresentation();
}

QString TVKPureGMTDateItemFilter::classNameInCookedPropertyListRepresentation()
{
    return kCookedClassNamePrefix + u"PureGMTDateItemFilter";
}

std::shared_ptr<TVKPureGMTDateItemFilter>
TVKPureGMTDateItemFilter::initWithRawPropertyListRepresentation(const QVariantMap &raw)
{
    const std::optional<QString> leftHandSide
        = leftHandSideFromRawPropertyListRepresentation(raw, leftHandSideRule());
    if (!leftHandSide) {
        return nullptr;
    }
    auto filter = std::make_shared<TVKPureGMTDateItemFilter>(*leftHandSide);
    filter->readRawPropertyListRepresentation(raw);
    return filter;
}

const TVKAbstractComparisonItemFilter::LeftHandSideRule &
TVKPureGMTDateItemFilter::leftHandSideRule()
{
    static const LeftHandSideRule rule{{}, true, QString()};
    return rule;
}

QDateTime TVKPureGMTDateItemFilter::pureGmtDateFromDate(const QDateTime &date)
{
    if (!date.isValid()) {
        return QDateTime();
    }
    // At UTC+9, 20:00 UTC on 5 March is 05:00 on 6 March, so the result is 00:00 UTC on 6 March.
    return pureGmtDateFromDay(date.toLocalTime().date());
}

QDateTime TVKPureGMTDateItemFilter::pureGmtDateFromDate(const QDateTime &date,
                                                        const QTimeZone &zone)
{
    if (!date.isValid()) {
        return QDateTime();
    }
    return pureGmtDateFromDay(date.toTimeZone(zone).date());
}

QDateTime TVKPureGMTDateItemFilter::pureGmtDateFromDay(const QDate &day)
{
    if (!day.isValid()) {
        return QDateTime();
    }
    return QDateTime(day, QTime(0, 0), Qt::UTC);
}
