/*
 * Table-driven checks of two TMainDM helpers that need no database. NameCol turns 1-based columns
 * 1 to 702 into spreadsheet letters and gives an empty string outside that range. DayInMonth
 * counts a month's days with Gregorian leap years, gives 30 for any month outside 1 to 12, and
 * reads the year as 16 bits.
 */
#include "MDm.h"

#include <gtest/gtest.h>

namespace {

struct ColumnCase {
    int Column;
    const char* Name;
};

TEST(NameColTest, SpreadsheetNames)
{
    // 27 is 26 + 1, so AA. 53 is 2 × 26 + 1, so BA. 702 is 26 × 27, the last two-letter name, ZZ.
    const ColumnCase cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},  {52, "AZ"},  {53, "BA"},
                                {78, "BZ"}, {677, "ZA"}, {701, "ZY"}, {702, "ZZ"}, {28, "AB"}};
    TMainDM dm;
    for (const ColumnCase& c : cases)
        EXPECT_EQ(dm.NameCol(c.Column), QString::fromLatin1(c.Name)) << c.Column;
}

TEST(NameColTest, OutsideTheTwoLetterRangeGivesNoName)
{
    TMainDM dm;
    for (int column : {0, -1, 703, 100000})
        EXPECT_EQ(dm.NameCol(column), QString()) << column;
}

struct MonthCase {
    quint16 Month;
    int Year;
    quint16 Days;
};

TEST(DayInMonthTest, DaysOfMonths)
{
    // 2000 is a leap year because it divides by 400, 1900 is not, and 2004 is. Months 0, 13 and
    // 65535 all give 30.
    const MonthCase cases[] = {{2, 2000, 29}, {2, 1900, 28}, {2, 2004, 29}, {2, 2003, 28}, {4, 2003, 30},
                               {12, 2003, 31}, {1, 2003, 31}, {7, 2003, 31}, {8, 2003, 31}, {9, 2003, 30},
                               {0, 2003, 30},  {13, 2003, 30}, {65535, 2003, 30}};
    TMainDM dm;
    for (const MonthCase& c : cases)
        EXPECT_EQ(dm.DayInMonth(c.Month, c.Year), c.Days) << c.Month << "." << c.Year;
}

TEST(DayInMonthTest, YearIsTakenAsSixteenBits)
{
    TMainDM dm;
    // 65536 + 2000 reads as 2000, a leap year; 65536 + 1900 as 1900, which is not.
    EXPECT_EQ(dm.DayInMonth(2, 65536 + 2000), 29);
    EXPECT_EQ(dm.DayInMonth(2, 65536 + 1900), 28);
}

}  // namespace
