/*
 * Checks the user-type list. IsAcceptedTypeList accepts only empty text or integers, possibly
 * negative, separated by commas with optional blanks. TypeListCondition turns an accepted list
 * into a CLI_KIND condition and throws Exception for any other text, so text such as "or (1=1)"
 * never becomes part of a query.
 */
#include "Exception.h"
#include "TypeList.h"

#include <gtest/gtest.h>

namespace {

struct TypeListCase {
    QString list;
    bool accepted;
};

TEST(TypeList, AcceptsOnlyTheListForm)
{
    const std::vector<TypeListCase> cases = {
        {QString(), true},
        {QStringLiteral("1,4"), true},
        {QStringLiteral("2, 5"), true},
        {QStringLiteral(" 2 , 5 "), true},
        {QStringLiteral("-3,12"), true},
        {QStringLiteral("7"), true},
        {QStringLiteral("1;4"), false},
        {QStringLiteral("1,,4"), false},
        {QStringLiteral(",1"), false},
        {QStringLiteral("1,"), false},
        {QStringLiteral(" "), false},
        {QStringLiteral("1 4"), false},
        {QStringLiteral("- 1"), false},
        {QStringLiteral("+1"), false},
        {QStringLiteral("1,4\n"), false},
        {QStringLiteral("1,\t4"), false},  // a tab is not a blank
        {QStringLiteral("1\t,4"), false},
        {QStringLiteral("1) or (1=1"), false},
        {QStringLiteral("١"), false},  // a digit of another script
    };
    for (const TypeListCase& c : cases)
        EXPECT_EQ(IsAcceptedTypeList(c.list), c.accepted) << '"' << c.list.toStdString() << '"';
}

TEST(TypeList, ConditionForAcceptedLists)
{
    // An empty list selects every type above zero rather than producing "in ()".
    EXPECT_EQ(TypeListCondition(QString()), QStringLiteral("CLI_KIND > 0"));
    EXPECT_EQ(TypeListCondition(QStringLiteral("1,4")), QStringLiteral("CLI_KIND in (1,4)"));
    // The accepted list goes into the condition as written, blanks included.
    EXPECT_EQ(TypeListCondition(QStringLiteral("2, 5")), QStringLiteral("CLI_KIND in (2, 5)"));
}

TEST(TypeList, ConditionRefusesOtherText)
{
    // The last text would widen the condition, so it must be refused by a throw.
    for (const QString& list : {QStringLiteral("1;4"), QStringLiteral("1,,4"), QStringLiteral("0) or (1=1")})
        EXPECT_THROW(TypeListCondition(list), Exception) << list.toStdString();
}

} // namespace
