/*
 * Tests for the code-page conversions ToCp1251 and FromCp1251 and for CharacterOutsideCp1251. They
 * cover Cyrillic in both directions, the '?' given for characters the code page lacks, finding the
 * first such character, and a round trip of all 256 byte values.
 */
#include "Cp1251.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1251, ConvertsCyrillicBothWays)
{
    const QString text = QStringLiteral("Общие Ёё №€");
    const QByteArray bytes = QByteArray::fromHex("cee1f9e8e520a8b820b988");
    EXPECT_EQ(ToCp1251(text), bytes);
    EXPECT_EQ(FromCp1251(bytes), text);
}

TEST(Cp1251, CharacterOutsideTheCodePageBecomesQuestionMark)
{
    // The emoji, a surrogate pair, gives a single '?', and the control character 0x1a passes
    // through unchanged.
    EXPECT_EQ(ToCp1251(QStringLiteral("a中ж😀\x1a")), QByteArray("a?\xe6?\x1a"));
    // A lone surrogate cannot be mapped either and becomes one '?'.
    EXPECT_EQ(ToCp1251(QString(QChar(0xD800)) + QLatin1Char('x')), QByteArray("?x"));
}

TEST(Cp1251, TheFirstCharacterOutsideTheCodePageIsFound)
{
    const struct {
        QString Text;
        QString Outside;
    } cases[] = {
        {QStringLiteral("Pässwort"), QStringLiteral("ä")},
        {QStringLiteral("Пароль №1 «x» €"), QString()},
        {QString(), QString()},
        {QStringLiteral("?"), QString()},
        {QStringLiteral("pw😀中"), QStringLiteral("😀")},
        {QStringLiteral("ab") + QChar(0xDC00) + QStringLiteral("é"), QString(QChar(0xDC00))},
    };
    // A literal '?' belongs to the code page, so a text made only of question marks is not
    // reported.
    for (const auto& c : cases) {
        EXPECT_EQ(CharacterOutsideCp1251(c.Text), c.Outside) << c.Text.toStdString();
        // The same verdict as a trip through the code page.
        EXPECT_EQ(c.Outside.isEmpty(), FromCp1251(ToCp1251(c.Text)) == c.Text) << c.Text.toStdString();
    }
}

TEST(Cp1251, EveryByteRoundTrips)
{
    QByteArray all;
    // Each byte must map to its own character; otherwise the text would come out shorter or the
    // way back would differ.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromCp1251(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(ToCp1251(text), all);
}

} // namespace
