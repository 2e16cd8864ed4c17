#include "WallClock.h"

QDateTime WallClock(const QDate& date, const QTime& time)
{
    return date.isNull() ? QDateTime() : QDateTime(date, time, Qt::UTC);
}

// A local time in a gap is invalid, yet keeps the date and time it was made from.
QDateTime WallClock(const QDateTime& value)
{
    if (value.timeSpec() == Qt::UTC || value.isNull())
        return value;
    return QDateTime(value.date(), value.time(), Qt::UTC);
}

QDateTime WallClockToday()
{
    return WallClock(QDate::currentDate());
}

bool IsZeroDate(const QDateTime& value)
{
    return value.isNull() || (value.date() == QDate(1899, 12, 30) && value.time() == QTime(0, 0));
}
