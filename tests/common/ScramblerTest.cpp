/*
 * Checks the password scrambler: XorEncode takes each character's Windows-1251 byte, XORs it with
 * the key byte at its position, cycling through the key, and writes two lower-case hex digits;
 * XorDecode reverses that. A fixed table covers key reuse and bytes above 127. A second table
 * covers damaged stored text, a seeded random run covers the round trip of any byte string, and a
 * last case covers characters outside the code page.
 */
#include "Cp1251.h"
#include "ScrambleKey.h"
#include "Scrambler.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <random>

namespace {

// The key as text, so a password equal to the key encodes to all zeros.
const QString kKey = QString::fromLatin1(kScrambleKey);

// Two lower-case hex digits of (byte XOR key byte), as a stored password holds them.
QString Pair(unsigned char byte, int keyPosition)
{
    // The XOR yields an int from 0 to 255, printed in base 16 with width 2 and zero padding, so
    // 0x0a gives "0a".
    return QStringLiteral("%1").arg(byte ^ static_cast<unsigned char>(kScrambleKey[keyPosition]), 2, 16,
                                    QLatin1Char('0'));
}

struct ScrambleCase {
    const char* name;
    QString password;
    QString scrambled;
};

std::vector<ScrambleCase> ScrambleCases()
{
    return {
        {"empty password", QString(), QString()},
        {"each character equal to its key character gives 00", kKey, QString(24, QLatin1Char('0'))},
        // Thirteenth and twenty-fifth characters meet the first key character again.
        {"13th character reuses the first key character", kKey + kKey.at(0), QString(26, QLatin1Char('0'))},
        {"25th character reuses the first key character", kKey + kKey + kKey.at(0), QString(50, QLatin1Char('0'))},
        {"13th character differs", kKey + QLatin1Char('\x7f'), QString(24, QLatin1Char('0')) + Pair(0x7f, 0)},
        {"Cyrillic character as its Windows-1251 byte", QStringLiteral("aЖ"), Pair('a', 0) + Pair(0xC6, 1)},
        {"byte above 127 at the 13th place", kKey + QStringLiteral("я"), QString(24, QLatin1Char('0')) + Pair(0xFF, 0)},
    };
}

TEST(Scrambler, EncodesAndDecodesTheTable)
{
    for (const ScrambleCase& c : ScrambleCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XorEncode(c.password), c.scrambled);
        EXPECT_EQ(XorDecode(c.scrambled), c.password);
    }
}

struct DecodeCase {
    const char* name;
    QString stored;
    QString password;
};

TEST(Scrambler, DecodesDamagedTextByTheRules)
{
    const QString plain = QStringLiteral("Пароль1");
    const QString scrambled = XorEncode(plain);
    const QString blankAtFirst = QString(QChar(0x20 ^ kScrambleKey[0]));
    // Pairs are read left to right, and each one keeps its key position. A pair that is not two
    // hex digits counts as byte 0x20 before the key is applied, so at the first place it decodes
    // to blankAtFirst. A lone trailing digit is dropped.
    const std::vector<DecodeCase> cases = {
        {"upper-case digits", scrambled.toUpper(), plain},
        {"trailing odd digit ignored", scrambled + QLatin1Char('7'), plain},
        {"single digit gives empty", QStringLiteral("a"), QString()},
        {"letters outside hex", QStringLiteral("zz"), blankAtFirst},
        {"one bad digit spoils the pair", QStringLiteral("2g"), blankAtFirst},
        {"blank in the pair", QStringLiteral(" 5"), blankAtFirst},
        {"non-ASCII pair", QStringLiteral("Жж"), blankAtFirst},
        {"bad pair then good pairs", QStringLiteral("zz") + XorEncode(kKey.left(2)).mid(2), blankAtFirst + kKey.at(1)},
        {"pair 20 for comparison", Pair(0x20, 0), QStringLiteral(" ")},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XorDecode(c.stored), c.password);
    }
}

// Any byte string survives encode then decode, and the stored text has the stored form.
TEST(Scrambler, RoundTripsRandomByteStrings)
{
    // The fixed seed makes the 2000 rounds identical on every run, so a failure repeats.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> byte(0, 255);
    const QRegularExpression storedForm(QRegularExpression::anchoredPattern(QStringLiteral("([0-9a-f]{2})*")));
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes(length(random), Qt::Uninitialized);
        for (char& b : bytes)
            b = char(byte(random));
        // Random bytes become text through Windows-1251, and the last assertion demands they come
        // back byte for byte.
        const QString password = FromCp1251(bytes);
        const QString scrambled = XorEncode(password);
        ASSERT_EQ(scrambled.size(), 2 * bytes.size());
        // The anchored pattern requires the whole text to be lower-case hex pairs, nothing else.
        ASSERT_TRUE(storedForm.match(scrambled).hasMatch()) << scrambled.toStdString();
        ASSERT_EQ(ToCp1251(XorDecode(scrambled)), bytes) << bytes.toHex().toStdString();
    }
}

TEST(Scrambler, CharacterOutsideTheCodePageIsStoredAsQuestionMark)
{
    // The middle character has no Windows-1251 byte, so it is stored as '?' and decodes as '?',
    // while its neighbours come back unchanged.
    EXPECT_EQ(XorDecode(XorEncode(QStringLiteral("a中b"))), QStringLiteral("a?b"));
}

} // namespace
