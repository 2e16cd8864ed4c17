/*
 * Table test for ReadInt32 on a QString and on the same text as a UTF-8 QByteArrayView; both must
 * give the same result for every row. Decimal text may carry a sign and leading ASCII blanks. Hex
 * follows 0x, $ or a lone x. Anything else, and any value that does not fit in 32 bits, gives
 * std::nullopt.
 */
#include "IntegerText.h"

#include <gtest/gtest.h>

namespace {

// value is std::nullopt where the text must be refused.
struct IntegerCase {
    QString text;
    std::optional<qint32> value;
};

TEST(IntegerText, ReadsThe32BitForms)
{
    // A decimal must fit qint32 exactly. Hex takes up to 32 bits and wraps into the negatives, so
    // $FFFFFFFF is -1 and $80000000 is the minimum. Leading zeros do not count, so $000000010 is
    // 16, but a 33rd bit is refused. A sign is not allowed next to a hex prefix. Any trailing
    // character refuses the text, a blank included. Digits, letters and spaces of other scripts or
    // widths are refused.
    const std::vector<IntegerCase> cases = {
        {QStringLiteral("7"), 7},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("-7"), -7},
        {QStringLiteral("  42"), 42},
        {QStringLiteral("\t7"), std::nullopt},  // only the blank is skipped
        {QStringLiteral("007"), 7},
        {QStringLiteral("2147483647"), 2147483647},
        {QStringLiteral("-2147483648"), std::numeric_limits<qint32>::min()},
        {QStringLiteral("2147483648"), std::nullopt},
        {QStringLiteral("-2147483649"), std::nullopt},
        {QStringLiteral("99999999999999999999"), std::nullopt},
        {QStringLiteral("0x10"), 16},
        {QStringLiteral("0X1f"), 31},
        {QStringLiteral("$10"), 16},
        {QStringLiteral("x10"), 16},
        {QStringLiteral("XaB"), 171},
        {QStringLiteral("$7FFFFFFF"), 2147483647},
        {QStringLiteral("$FFFFFFFF"), -1},
        {QStringLiteral("$80000000"), std::numeric_limits<qint32>::min()},
        {QStringLiteral("$000000010"), 16},
        {QStringLiteral("$100000000"), std::nullopt},
        {QStringLiteral("-$10"), std::nullopt},
        {QStringLiteral("$-10"), std::nullopt},
        {QStringLiteral("$"), std::nullopt},
        {QStringLiteral("0x"), std::nullopt},
        {QStringLiteral("$1g"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("-"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("7 "), std::nullopt},
        {QStringLiteral("7a"), std::nullopt},
        {QStringLiteral("1.5"), std::nullopt},
        {QStringLiteral("٧"), std::nullopt},  // a digit of another script
        {QStringLiteral("7٧"), std::nullopt},
        {QStringLiteral(" 7"), std::nullopt},  // a no-break space is not the blank
        {QStringLiteral("$ＦＦ"), std::nullopt},  // full-width letters
    };
    for (const IntegerCase& c : cases) {
        // The text is printed in quotes so that leading and trailing blanks show in a failure
        // message.
        EXPECT_EQ(ReadInt32(c.text), c.value) << '"' << c.text.toStdString() << '"';
        // The server's UTF-8 text reads the same.
        EXPECT_EQ(ReadInt32(QByteArrayView(c.text.toUtf8())), c.value) << "UTF-8 \"" << c.text.toStdString() << '"';
    }
}

} // namespace
