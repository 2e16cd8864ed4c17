#pragma once

#include <QDateTime>

// Dates travel as the wall-clock time they name, as an Oracle DATE keeps it: a QDateTime in UTC
// spec, used as a value without a zone. A local QDateTime has no value for a time that the zone
// skips (the spring hour, a midnight gap), and QDateTime compares across specs through UTC, so every
// date that is built, compared or bound takes this one form.

// The date at that time of day; a null QDateTime (the zero date) for a null date.
QDateTime WallClock(const QDate& date, const QTime& time = QTime(0, 0));
// The date and time the value shows in its own spec, not shifted; invalid stays invalid.
QDateTime WallClock(const QDateTime& value);
// Today's local date at midnight.
QDateTime WallClockToday();
// Delphi's zero date, 30.12.1899, is what a date holds when nobody set it; an unset QDateTime says
// the same. The server gets NULL for it.
bool IsZeroDate(const QDateTime& value);
