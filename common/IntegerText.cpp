#include "IntegerText.h"

#include <limits>

namespace {

// Only ASCII digits count; QChar::isDigit would also take digits of other scripts.
int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    return value < base ? value : -1;
}

// The digits' value, or nothing when a character is not a digit or the value passes the limit.
std::optional<quint64> ReadDigits(QStringView digits, int base, quint64 limit)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

std::optional<qint32> ReadHex(QStringView digits)
{
    const std::optional<quint64> value = ReadDigits(digits, 16, std::numeric_limits<quint32>::max());
    if (!value)
        return std::nullopt;
    // Eight hex digits cover the whole 32-bit pattern: FFFFFFFF is -1.
    return static_cast<qint32>(static_cast<quint32>(*value));
}

std::optional<qint32> ReadDecimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    const quint64 limit = negative ? quint64(std::numeric_limits<qint32>::max()) + 1
                                   : quint64(std::numeric_limits<qint32>::max());
    const std::optional<quint64> value = ReadDigits(text, 10, limit);
    if (!value)
        return std::nullopt;
    return static_cast<qint32>(negative ? -qint64(*value) : qint64(*value));
}

} // namespace

std::optional<qint32> ReadInt32(const QString& text)
{
    QStringView rest(text);
    while (!rest.isEmpty() && rest.front() == QLatin1Char(' '))
        rest = rest.mid(1);
    // The hexadecimal prefixes: "$", "x", "X", "0x" and "0X".
    if (!rest.isEmpty()) {
        const char16_t first = rest.front().unicode();
        if (first == u'$' || first == u'x' || first == u'X')
            return ReadHex(rest.mid(1));
        if (first == u'0' && rest.size() > 1 && (rest[1] == QLatin1Char('x') || rest[1] == QLatin1Char('X')))
            return ReadHex(rest.mid(2));
    }
    return ReadDecimal(rest);
}
