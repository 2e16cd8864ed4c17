#pragma once

#include <QMetaType>
#include <QVariant>
#include <QtGlobal>

#include <cmath>
#include <limits>
#include <optional>

// Whether values of the type are numbers as such, not texts or bytes that could be read as one.
inline bool IsNumberType(int metaType)
{
    switch (metaType) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// A double rounded to a whole number, halves away from zero; nothing where that passes 64 bits,
// and for NaN. Every double from -2^63 up to, not including, 2^63 fits: past 2^52 each is whole.
inline std::optional<qint64> RoundedToInt64(double value)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!(value >= -kTwoTo63 && value < kTwoTo63))
        return std::nullopt;
    return qint64(std::llround(value));
}

// Whether the value is an unsigned 64-bit number of 2^63 or more (unsigned long is 64 bits on
// Linux): QVariant's toLongLong takes one, wrapped to a negative number, and says it succeeded.
// The smaller unsigned types always fit.
inline bool IsUnsignedPastInt64(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return value.toULongLong() > quint64(std::numeric_limits<qint64>::max());
    default:
        return false;
    }
}
