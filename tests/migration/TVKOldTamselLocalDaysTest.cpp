// The cached pure GMT days of many moments give what the filter gives for each, in time zones
// with and without transitions, going forward and back across them.

#include "migration/TVKOldTamselLocalDays.h"
#include "companion/TVKPureGMTDateItemFilter.h"

#include <gtest/gtest.h>

TEST(TVKOldTamselLocalDays, GivesTheFiltersDaysAcrossTransitions)
{
    for (const char *name : {"UTC", "Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe",
                             "Pacific/Kiritimati"}) {
        SCOPED_TRACE(name);
        const QTimeZone zone(name);
        if (!zone.isValid()) {
            continue;
        }
        TVKOldTamselLocalDays days(zone);
        const QDateTime start(QDate(2009, 12, 30), QTime(0, 0), QTimeZone::utc());
        // Every 37 minutes over a year, forward, then back, then far apart.
        std::vector<QDateTime> moments;
        for (qint64 minutes = 0; minutes < 366 * 24 * 60; minutes += 37) {
            moments.push_back(start.addSecs(minutes * 60));
        }
        for (qint64 minutes = 366 * 24 * 60; minutes > 0; minutes -= 41) {
            moments.push_back(start.addSecs(minutes * 60));
        }
        moments.push_back(QDateTime(QDate(1, 3, 5), QTime(12, 0), QTimeZone::utc()));
        moments.push_back(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()));
        moments.push_back(QDateTime(QDate(9900, 7, 1), QTime(6, 0), QTimeZone::utc()));
        int mismatches = 0;
        for (const QDateTime &moment : moments) {
            const double expected
                = double(TVKPureGMTDateItemFilter::pureGmtDateFromDate(moment, zone)
                             .toMSecsSinceEpoch())
                / 1000.0;
            const double got = days.pureGmtSecondsOfDate(moment);
            if (got != expected && ++mismatches <= 3) {
                ADD_FAILURE() << moment.toString(Qt::ISODateWithMs).toStdString() << ": " << got
                              << " instead of " << expected;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}
