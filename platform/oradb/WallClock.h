#pragma once

#include <QDateTime>
#include <QVariant>
#include <optional>

// Dates travel as the wall-clock time they name, as an Oracle DATE keeps it: a QDateTime in UTC
// spec, used as a value without a zone. A local QDateTime cannot hold every wall-clock time (one
// that the zone skips, the spring hour or a midnight gap, is invalid before Qt 6.7 and moved past
// the gap from then on), and QDateTime compares across specs through UTC, so every date that is
// built, compared or bound takes this one form.

// The date at that time of day; a null QDateTime (the zero date) for a null date.
QDateTime WallClock(const QDate& date, const QTime& time = QTime(0, 0));
// The date and time the value shows in its own spec, not shifted; invalid stays invalid. A local
// value a caller built in a gap is taken as Qt left it: before Qt 6.7 its own date and time, from
// then on the time past the gap.
QDateTime WallClock(const QDateTime& value);
// Today's local date at midnight.
QDateTime WallClockToday();
// Delphi's zero date, 30.12.1899, is what a date holds when nobody set it; an unset QDateTime says
// the same. The server gets NULL for it.
bool IsZeroDate(const QDateTime& value);
// A date written as text, ISO ("2020-01-31", "2020-01-31 08:30:00", a "T" between, seconds with a
// fraction) or as the fields show it ("31.01.2020", "31.01.2020 08:30:00", minutes alone too),
// read into its date and time without passing through a local time; nothing for any other text or
// for a day or time that does not exist.
std::optional<QDateTime> WallClockFromText(const QString& text);
// A value given for a date, as date variables and fields take it: a QDate, a QDateTime (a local
// one as the time it shows), a text that WallClockFromText reads; the zero date for the empty text
// and for a number equal to 0. Nothing for a date without a day, any other text or number, and
// values of any other type.
std::optional<QDateTime> WallClockFromValue(const QVariant& value);
