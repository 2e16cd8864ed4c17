#pragma once

#include <QtGlobal>

#include <cmath>
#include <optional>

// A double rounded to a whole number, halves away from zero; nothing where that passes 64 bits,
// and for NaN. Every double from -2^63 up to, not including, 2^63 fits: past 2^52 each is whole.
inline std::optional<qint64> RoundedToInt64(double value)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!(value >= -kTwoTo63 && value < kTwoTo63))
        return std::nullopt;
    return qint64(std::llround(value));
}
