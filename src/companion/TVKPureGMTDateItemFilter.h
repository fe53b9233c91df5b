#pragma once

#include "companion/TVKAbstractDateItemFilter.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <memory>

// Compares a date attribute with a day. Date attributes hold pure GMT dates: the 00:00:00 UTC of
// the day the user meant, so that the day stays the same in every time zone; the day of such a
// value is its day in UTC.
//
// Left-hand side: an attribute's UUID string.
class TVKPureGMTDateItemFilter : public TVKAbstractDateItemFilter
{
public:
    // Operator 0 ("is equal to"), no right-hand side.
    explicit TVKPureGMTDateItemFilter(const QString &leftHandSideRepresentedObject);
    ~TVKPureGMTDateItemFilter() override;

    QString cookedClassName() const override;
    static QString classNameInCookedPropertyListRepresentation();
    // Null when the left-hand side is not a UUID string; other damage is repaired with a warning.
    static std::shared_ptr<TVKPureGMTDateItemFilter>
    initWithRawPropertyListRepresentation(const QVariantMap &raw);

    static const LeftHandSideRule &leftHandSideRule();

    // The pure GMT date of the day on which `date` falls in local time; an invalid QDateTime for
    // an invalid date.
    static QDateTime pureGmtDateFromDate(const QDateTime &date);
    // The same for the day on which `date` falls in `zone`: with the system time zone taken once,
    // many dates convert without the local-time lookup of the C library each time.
    static QDateTime pureGmtDateFromDate(const QDateTime &date, const QTimeZone &zone);
    // 00:00:00 UTC of `day`.
    static QDateTime pureGmtDateFromDay(const QDate &day);
};
