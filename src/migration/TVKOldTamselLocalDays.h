#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <limits>

// The pure GMT dates of many moments in one time zone, as seconds since 1970: the same as
// TVKPureGMTDateItemFilter::pureGmtDateFromDate(date, zone), with the zone's offset from UTC
// looked up once for each stretch of time between two of its transitions, not once per moment.
class TVKOldTamselLocalDays
{
public:
    explicit TVKOldTamselLocalDays(const QTimeZone &zone);

    double pureGmtSecondsOfDate(const QDateTime &date);

private:
    QTimeZone m_zone;
    // The offset (seconds) that holds from m_from up to m_until (milliseconds since 1970).
    qint64 m_from = std::numeric_limits<qint64>::max();
    qint64 m_until = std::numeric_limits<qint64>::min();
    qint64 m_offset = 0;
};
