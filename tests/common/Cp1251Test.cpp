#include "Cp1251.h"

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
    EXPECT_EQ(ToCp1251(QStringLiteral("a中ж😀\x1a")), QByteArray("a?\xe6?\x1a"));
    EXPECT_EQ(ToCp1251(QString(QChar(0xD800)) + QLatin1Char('x')), QByteArray("?x"));
}

TEST(Cp1251, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromCp1251(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(ToCp1251(text), all);
}

} // namespace
