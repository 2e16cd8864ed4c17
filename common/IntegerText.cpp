#include "IntegerText.h"

#include <limits>
#include <string_view>
#include <type_traits>

namespace {

// The rules are the same for a QString's UTF-16 and the server's UTF-8 text: every character
// they accept is ASCII, and no byte of a longer UTF-8 character is ASCII.
template <typename Char>
using TextView = std::basic_string_view<Char>;

// Only ASCII digits count; QChar::isDigit would also take digits of other scripts.
template <typename Char>
int DigitValue(Char c, int base)
{
    const auto u = static_cast<std::make_unsigned_t<Char>>(c);
    int value = -1;
    if (u >= '0' && u <= '9')
        value = u - '0';
    else if (u >= 'a' && u <= 'f')
        value = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        value = u - 'A' + 10;
    return value < base ? value : -1;
}

// The digits' value, or nothing when a character is not a digit or the value passes the limit.
template <typename Char>
std::optional<quint64> ReadDigits(TextView<Char> digits, int base, quint64 limit)
{
    if (digits.empty())
        return std::nullopt;
    quint64 value = 0;
    for (const Char c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

template <typename Char>
std::optional<qint32> ReadHex(TextView<Char> digits)
{
    const std::optional<quint64> value = ReadDigits(digits, 16, std::numeric_limits<quint32>::max());
    if (!value)
        return std::nullopt;
    // Eight hex digits cover the whole 32-bit pattern: FFFFFFFF is -1.
    return static_cast<qint32>(static_cast<quint32>(*value));
}

template <typename Char>
std::optional<qint32> ReadDecimal(TextView<Char> text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == Char('-') || text.front() == Char('+'))) {
        negative = text.front() == Char('-');
        text.remove_prefix(1);
    }
    const quint64 limit = negative ? quint64(std::numeric_limits<qint32>::max()) + 1
                                   : quint64(std::numeric_limits<qint32>::max());
    const std::optional<quint64> value = ReadDigits(text, 10, limit);
    if (!value)
        return std::nullopt;
    return static_cast<qint32>(negative ? -qint64(*value) : qint64(*value));
}

template <typename Char>
std::optional<qint32> ReadInt32Text(TextView<Char> rest)
{
    while (!rest.empty() && rest.front() == Char(' '))
        rest.remove_prefix(1);
    // The hexadecimal prefixes: "$", "x", "X", "0x" and "0X".
    if (!rest.empty()) {
        const Char first = rest.front();
        if (first == Char('$') || first == Char('x') || first == Char('X'))
            return ReadHex(rest.substr(1));
        if (first == Char('0') && rest.size() > 1 && (rest[1] == Char('x') || rest[1] == Char('X')))
            return ReadHex(rest.substr(2));
    }
    return ReadDecimal(rest);
}

} // namespace

std::optional<qint32> ReadInt32(QStringView text)
{
    return ReadInt32Text(TextView<char16_t>(text.utf16(), size_t(text.size())));
}

std::optional<qint32> ReadInt32(QByteArrayView utf8)
{
    return ReadInt32Text(TextView<char>(utf8.data(), size_t(utf8.size())));
}
