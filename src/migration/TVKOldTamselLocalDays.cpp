/*
 * Turns a moment into the GMT midnight of the calendar day that it falls on in the zone. The last
 * offset and its stretch of time are kept between calls, so moments close together need no new
 * lookup, and one object must not be used by two threads at once.
 */
#include "migration/TVKOldTamselLocalDays.h"

#include "companion/TVKPureGMTDateItemFilter.h"

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;
// Moments this far from 1970 are left to the filter's own computation.
constexpr qint64 kLargestMsecs = 400'000'000'000'000;

qint64 floorDivision(qint64 value, qint64 divisor)
{
    // Division in C++ rounds towards zero, which would put moments just before 1970 on the wrong
    // day: -1 / 86,400,000 is 0, and the correction makes it -1, the day before.
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

} // namespace

TVKOldTamselLocalDays::TVKOldTamselLocalDays(const QTimeZone &zone) : m_zone(zone) { }

double TVKOldTamselLocalDays::pureGmtSecondsOfDate(const QDateTime &date)
{
    const qint64 msecs = date.isValid() ? date.toMSecsSinceEpoch() : 0;
    if (!date.isValid() || !m_zone.isValid() || msecs > kLargestMsecs || msecs < -kLargestMsecs) {
        return double(
                   TVKPureGMTDateItemFilter::pureGmtDateFromDate(date, m_zone).toMSecsSinceEpoch())
            / 1000.0;
    }
    // The initial bounds are reversed, so the first call always looks the offset up.
    if (msecs < m_from || msecs >= m_until) {
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
        m_offset = m_zone.offsetFromUtc(utc);
        const QTimeZone::OffsetData next = m_zone.nextTransition(utc);
        // previousTransition finds transitions strictly before its argument. The added millisecond
        // makes one exactly at this moment count as the start of its stretch.
        const QTimeZone::OffsetData previous = m_zone.previousTransition(utc.addMSecs(1));
        m_until = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch()
                                       : std::numeric_limits<qint64>::max();
        m_from = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch()
                                          : std::numeric_limits<qint64>::min();
        if (msecs < m_from || msecs >= m_until) {
            // Transitions that do not bracket the moment: the offset holds for it alone.
            m_from = msecs;
            m_until = msecs + 1;
        }
    }
    // With an offset of 3600, 82,800,000 ms (23:00 UTC) becomes 86,400,000, which is day 1, so the
    // result is 86,400 seconds.
    return double(floorDivision(msecs + m_offset * 1000, kMsecsPerDay)) * 86'400.0;
}
