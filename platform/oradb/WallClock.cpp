/*
 * Turns dates, date-times, text and variants into one wall-clock form: a QDateTime in UTC spec
 * that keeps the shown date and time without converting them. Both WallClock overloads build that
 * form through InUtcSpec, and WallClockFromText and WallClockFromValue reach it through them;
 * WallClockFromValue picks the path by the variant's type.
 */
#include "WallClock.h"

#include "Numbers.h"

#include <QTimeZone>

namespace {

// The UTC spec is given as a QTimeZone from Qt 6.5 on and as Qt::UTC before.
QDateTime InUtcSpec(const QDate& date, const QTime& time)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime(date, time, QTimeZone::UTC);
#else
    return QDateTime(date, time, Qt::UTC);
#endif
}

}  // namespace

QDateTime WallClock(const QDate& date, const QTime& time)
{
    // A null date yields the null QDateTime, the zero date, whatever the time.
    return date.isNull() ? QDateTime() : InUtcSpec(date, time);
}

QDateTime WallClock(const QDateTime& value)
{
    // Any other spec keeps its date and time but not its zone, so a local 08:30 stays 08:30.
    if (value.timeSpec() == Qt::UTC || value.isNull())
        return value;
    return InUtcSpec(value.date(), value.time());
}

QDateTime WallClockToday()
{
    return WallClock(QDate::currentDate());
}

bool IsZeroDate(const QDateTime& value)
{
    // Only exact midnight counts: 30.12.1899 00:00:01 is not the zero date.
    return value.isNull() || (value.date() == QDate(1899, 12, 30) && value.time() == QTime(0, 0));
}

std::optional<QDateTime> WallClockFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype dateLength = 10;
    if (trimmed.size() < dateLength)
        return std::nullopt;
    // The fifth character picks the format: '-' in "2020-01-31", a digit in "31.01.2020".
    const bool iso = trimmed[4] == QLatin1Char('-');
    const QDate date = QDate::fromString(trimmed.left(dateLength), iso ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        return std::nullopt;
    if (trimmed.size() == dateLength)
        return WallClock(date);
    const QChar separator = trimmed[dateLength];
    // "31.01.2020T08:30" is refused, since 'T' passes only after an ISO date.
    if (separator != QLatin1Char(' ') && !(iso && separator == QLatin1Char('T')))
        return std::nullopt;
    const QString timeText = trimmed.mid(dateLength + 1);
    QTime time = QTime::fromString(timeText, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(timeText, QStringLiteral("HH:mm"));
    // Qt reads ISO's "24:00" as the midnight that starts the same day; the Oracle server refuses
    // hour 24, as the fields' form does.
    if (!time.isValid() && iso && !timeText.startsWith(QLatin1String("24")))
        time = QTime::fromString(timeText, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return WallClock(date, time);
}

std::optional<QDateTime> WallClockFromValue(const QVariant& value)
{
    QDateTime date;
    switch (value.typeId()) {
    case QMetaType::QDate:
        date = WallClock(value.toDate());
        break;
    case QMetaType::QDateTime:
        date = WallClock(value.toDateTime());
        break;
    case QMetaType::QString: {
        // The Oracle server keeps the empty text as NULL; any other text must read as a date.
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            return QDateTime();
        return WallClockFromText(text);
    }
    default:
        // Only a number equal to 0 stands for the zero date; any other number gives nothing.
        if (IsNumberType(value.typeId()) && value.toDouble() == 0.0)
            return QDateTime();
        return std::nullopt;
    }
    if (!date.isValid() && !date.isNull())
        return std::nullopt;  // a time without a day
    return date;
}
