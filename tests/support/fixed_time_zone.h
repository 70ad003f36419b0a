#pragma once

#include <QByteArray>

#include <ctime>

// Tests of dates and time phrases run in one fixed zone with daylight saving (central Europe), so
// their expectations hold on any machine. Included before anything reads local time.
inline const bool kFixedTimeZone = [] {
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    return true;
}();
