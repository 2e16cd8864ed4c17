/*
 * Scrambles a password by converting it to Windows-1251, XORing each byte with the key byte at its
 * position modulo the key length, and writing the result as hex; decoding reverses these steps
 * pair by pair.
 */
#include "Scrambler.h"

#include "Cp1251.h"
#include "ScrambleKey.h"

namespace {

// sizeof counts the array's terminating character, which is left out of the cycle.
constexpr int kKeyLength = sizeof(kScrambleKey) - 1;

char KeyByte(qsizetype position)
{
    return kScrambleKey[position % kKeyLength];
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A pair that is not two hex digits counts as "20", so a damaged entry still decodes without a fuss.
char PairValue(QChar high, QChar low)
{
    const int h = high.unicode() < 128 ? HexValue(char(high.unicode())) : -1;
    const int l = low.unicode() < 128 ? HexValue(char(low.unicode())) : -1;
    return (h < 0 || l < 0) ? char(0x20) : char(h * 16 + l);
}

} // namespace

QString XorEncode(const QString& password)
{
    QByteArray bytes = ToCp1251(password);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ KeyByte(i));
    return QString::fromLatin1(bytes.toHex());
}

QString XorDecode(const QString& scrambled)
{
    // Two characters make one byte, so an odd trailing character is ignored.
    QByteArray bytes(scrambled.size() / 2, Qt::Uninitialized);
    for (qsizetype j = 0; j < bytes.size(); ++j)
        bytes[j] = char(PairValue(scrambled.at(2 * j), scrambled.at(2 * j + 1)) ^ KeyByte(j));
    return FromCp1251(bytes);
}
