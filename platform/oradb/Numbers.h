#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <cmath>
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
