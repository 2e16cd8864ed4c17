#pragma once

#include "WallClock.h"

#include <QDateTime>
#include <ostream>

// Wall-clock times that a date must keep on its way to the database and back, whatever the
// process's zone: times that Moscow or Kyiv skip, the autumn hour they have twice, and the ends of
// the range the programs meet. The tests run again under TZ=Europe/Moscow and TZ=Europe/Kyiv.
struct WallClockCase {
    const char* Name;
    QDate Date;
    QTime Time;
    const char* Iso;    // as the server shows it
    const char* Shown;  // as a field reads as text
    QDateTime Value() const { return WallClock(Date, Time); }
};

inline const WallClockCase WallClockCases[] = {
    {"MoscowSpringGap", QDate(2010, 3, 28), QTime(2, 30), "2010-03-28 02:30:00", "28.03.2010 02:30:00"},
    {"MidnightGap", QDate(1983, 4, 1), QTime(0, 0), "1983-04-01 00:00:00", "01.04.1983"},
    {"AutumnHourTwice", QDate(2010, 10, 31), QTime(2, 30), "2010-10-31 02:30:00", "31.10.2010 02:30:00"},
    {"KyivSpringGap", QDate(2021, 3, 28), QTime(3, 30), "2021-03-28 03:30:00", "28.03.2021 03:30:00"},
    {"FirstDayOf1900", QDate(1900, 1, 1), QTime(0, 0), "1900-01-01 00:00:00", "01.01.1900"},
    {"LastSecondOf2100", QDate(2100, 12, 31), QTime(23, 59, 59), "2100-12-31 23:59:59", "31.12.2100 23:59:59"},
    {"LeapDay", QDate(2024, 2, 29), QTime(12, 0), "2024-02-29 12:00:00", "29.02.2024 12:00:00"},
};

inline void PrintTo(const WallClockCase& c, std::ostream* out) { *out << c.Name; }
