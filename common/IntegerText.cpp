#include "IntegerText.h"

#include <limits>

namespace {

// Only ASCII digits count; QChar::isDigit would also take digits of other scripts.
int DecimalDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1;
}

int HexDigit(QChar c)
{
    const int decimal = DecimalDigit(c);
    if (decimal >= 0)
        return decimal;
    const char16_t lower = c.toLower().unicode();
    return (lower >= u'a' && lower <= u'f') ? lower - u'a' + 10 : -1;
}

std::optional<qint32> ReadHex(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + digit;
        if (value > std::numeric_limits<quint32>::max())
            return std::nullopt;
    }
    // Eight hex digits cover the whole 32-bit pattern: FFFFFFFF is -1.
    return static_cast<qint32>(static_cast<quint32>(value));
}

std::optional<qint32> ReadDecimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    const qint64 limit = negative ? -qint64(std::numeric_limits<qint32>::min())
                                  : qint64(std::numeric_limits<qint32>::max());
    qint64 value = 0;
    for (QChar c : text) {
        const int digit = DecimalDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 10 + digit;
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<qint32>(negative ? -value : value);
}

} // namespace

std::optional<qint32> ReadInt32(const QString& text)
{
    QStringView rest(text);
    while (!rest.isEmpty() && (rest.front() == QLatin1Char(' ') || rest.front() == QLatin1Char('\t')))
        rest = rest.mid(1);
    for (QLatin1String prefix : {QLatin1String("0x"), QLatin1String("0X"), QLatin1String("$"),
                                 QLatin1String("x"), QLatin1String("X")}) {
        if (rest.startsWith(prefix))
            return ReadHex(rest.mid(prefix.size()));
    }
    return ReadDecimal(rest);
}
