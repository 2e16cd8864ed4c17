#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// Reads a text as one 32-bit signed integer: leading blanks skipped, then either decimal digits
// with an optional sign, or hexadecimal digits after "$", "x", "X", "0x" or "0X" (no sign; up to
// FFFFFFFF, taken as signed). Anything else, or a decimal value out of range, gives no value.
std::optional<qint32> ReadInt32(QStringView text);
// The same reading of a UTF-8 text.
std::optional<qint32> ReadInt32(QByteArrayView utf8);
