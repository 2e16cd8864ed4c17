// Phase 5: events of kinds 7 and 8 copied from LOGTAB into LOGTIME above LOGTIME's highest number.

#include "TransferFixture.h"
#include "WallClockCases.h"

#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture for each test, so every test starts from its own TransferWorld. SetUp
// registers user type 4 in the Vardo database before any rows are added.
class EventLogCopy : public ::testing::Test {
protected:
    TransferWorld World;

    void SetUp() override { World.AddUserType(World.Vardo(), 4, QStringLiteral("Уволенные")); }

    // dt, obj and cli are pasted into the statement as raw SQL. A date must therefore carry its
    // own quotes, and the text NULL inserts a SQL NULL.
    void AddEvent(qint64 n, int kind, const char* dt = "'2004-01-02 08:30:00'", const char* obj = "3", const char* cli = "11")
    {
        ExecSql(World.Vardo(), QStringLiteral("insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N) values (%1, %2, %3, %4, %5)")
                                               .arg(n).arg(QString::fromUtf8(dt)).arg(kind).arg(QString::fromUtf8(obj), QString::fromUtf8(cli)));
    }
    // Returns the LOGTIME rows on the Urv side, ordered by N, with columns joined by '|' and NULL
    // shown as the word NULL.
    QStringList Copied() { return SqlRows(World.Urv(), QStringLiteral("select N, DT, EV_N, POBJ_N, CLI_N from LOGTIME order by N")); }
};

TEST_F(EventLogCopy, CopiesKinds7And8BetweenTheHighestNumbers)
{
    // With LOGTIME empty the floor is 0, as the bar maximum below shows. N = -1 lies below that
    // floor and is not copied.
    AddEvent(-1, 7);
    // A client number above the 32-bit signed range must come through whole.
    AddEvent(1, 7, "'2004-01-02 08:30:15'", "3", "3000000000");
    AddEvent(2, 5);
    // Row 3 has NULL in every column: the copy keeps DT as NULL but writes 0 for object and
    // client.
    AddEvent(3, 8, "NULL", "NULL", "NULL");
    AddEvent(4, 7);
    AddEvent(5, 8);  // the highest: left for a later run

    World.RunTransfer();

    EXPECT_EQ(Copied(), (QStringList{"1|2004-01-02 08:30:15|7|3|3000000000", "3|NULL|8|0|0", "4|2004-01-02 08:30:00|7|3|11"}));
    EXPECT_EQ(World.Window().PBar1->maximum(), 6);  // the width of the number range: 5 + 1 - 0
    EXPECT_EQ(World.DialogTexts(mtInformation), QStringList{QStringLiteral("Миграция данных завершена.")});

    // Newer events raise the ceiling: the one left behind comes now, the new highest waits again.
    AddEvent(6, 1);
    // The floor is now 4, LOGTIME's highest, and the ceiling is 7. Of rows 5 and 6, only 5 has
    // kind 8, so one row is added and 7 waits.
    AddEvent(7, 7);
    World.RunTransfer();
    EXPECT_EQ(Copied().size(), 4);
    EXPECT_EQ(Copied().last(), QStringLiteral("5|2004-01-02 08:30:00|8|3|11"));
    EXPECT_EQ(World.DialogTexts(mtError), QStringList());
}

// Controllers that keep standard time all year log times that the local zone skips or has twice.
TEST_F(EventLogCopy, EventsAtAnyWallClockTimeAreCopiedOnceAndUnchanged)
{
    QStringList expected;
    qint64 n = 0;
    for (const WallClockCase& c : WallClockCases) {
        // n is raised before the test, so the first case gets n = 1 and kind 7, the second gets n
        // = 2 and kind 8, and so on alternately.
        const int kind = ++n % 2 ? 7 : 8;
        AddEvent(n, kind, ("'" + std::string(c.Iso) + "'").c_str());
        expected << QStringLiteral("%1|%2|%3|3|11").arg(n).arg(QString::fromLatin1(c.Iso)).arg(kind);
    }
    AddEvent(n + 1, 1);  // the ceiling

    // The second run starts above the highest number the first run copied, so it must add nothing.
    // An unchanged list shows that no row was copied twice or had its time moved.
    for (int run = 1; run <= 2; ++run) {
        World.RunTransfer();
        EXPECT_EQ(Copied(), expected) << "run " << run;
        EXPECT_EQ(World.DialogTexts(mtError), QStringList()) << "run " << run;
    }
}

TEST_F(EventLogCopy, NothingToCopyWhenLogtabIsEmptyOrBelowTheFloor)
{
    World.RunTransfer();
    EXPECT_TRUE(Copied().isEmpty());

    // Row 100 lifts the floor above every LOGTAB number, so 50 and 60 stay behind and row 100
    // keeps its NULL columns.
    ExecSql(World.Urv(), QStringLiteral("insert into LOGTIME (N, EV_N) values (100, 7)"));
    AddEvent(50, 7);
    AddEvent(60, 8);
    World.RunTransfer();
    EXPECT_EQ(Copied(), QStringList{"100|NULL|7|NULL|NULL"});
    EXPECT_EQ(World.DialogTexts(mtError), QStringList());
    EXPECT_TRUE(World.Window().BBSverka->isEnabled());
}

TEST_F(EventLogCopy, FailedRowEndsTheCopyAndTheNextTransferGoesOnAboveTheRowsCopied)
{
    for (qint64 n : {10, 20, 30, 40})
        AddEvent(n, 7);
    AddEvent(50, 1);
    ExecSql(World.Urv(), QStringLiteral("alter table LOGTIME add constraint LOG_NOT_30 check (N <> 30)"));

    World.RunTransfer();

    const QStringList errors = World.DialogTexts(mtError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Ошибка при переносе записи с LOGTAB.N=30\n"))) << errors[0].toStdString();
    EXPECT_GT(errors[0].size(), QStringLiteral("Ошибка при переносе записи с LOGTAB.N=30\n").size());
    EXPECT_EQ(World.DialogTexts(mtInformation), QStringList{QStringLiteral("Миграция данных завершена.")});
    // Row 40 is not tried after row 30 fails. Rows 10 and 20 stand only in the Urv session's open
    // transaction.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select N from LOGTIME order by N")), (QStringList{"10", "20"}));
    const auto other = World.OtherUrvSession();
    EXPECT_TRUE(SqlRows(*other, QStringLiteral("select N from LOGTIME")).isEmpty());  // not committed

    // The next transfer commits them first and starts above them: row 30 fails again, not row 10.
    World.ClearDialogs();
    World.RunTransfer();
    // value(0) gives an empty string when no error was shown, so a missing message fails the
    // comparison instead of reading out of range. section keeps only the first line.
    EXPECT_EQ(World.DialogTexts(mtError).value(0).section(QLatin1Char('\n'), 0, 0), QStringLiteral("Ошибка при переносе записи с LOGTAB.N=30"));
    EXPECT_EQ(SqlRows(*other, QStringLiteral("select N from LOGTIME order by N")), (QStringList{"10", "20"}));

    // The Urv session's transaction is ended before the other session drops the constraint.
    World.Urv().Commit();
    ExecSql(*other, QStringLiteral("alter table LOGTIME drop constraint LOG_NOT_30"));
    World.ClearDialogs();
    World.RunTransfer();
    EXPECT_EQ(World.DialogTexts(mtError), QStringList());
    // The floor is now 20, so the third run copies 30 and 40 and repeats nothing.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select N from LOGTIME order by N")), (QStringList{"10", "20", "30", "40"}));
}

} // namespace
