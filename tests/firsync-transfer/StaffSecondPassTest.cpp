// Phase 4, second pass: people checked against the card records by card code and personnel number.

#include "TransferFixture.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh TransferWorld. SetUp fills in the reference rows that the cases below
// rely on.
class StaffSecondPass : public ::testing::Test {
protected:
    TransferWorld World;

    void SetUp() override
    {
        // Type 1 is the working type. Type 4 is the one the transfer moves people to when it
        // dismisses them, so it appears as CLI_KIND 4 in the expectations. Type 3, used later,
        // stays outside this list.
        World.AddUserType(World.Vardo(), 1, QStringLiteral("Сотрудник"));
        World.AddUserType(World.Vardo(), 4, QStringLiteral("Уволенные"));
        // GRAPHS rows in PersonGoneIsDismissed name contour 1, and CLI_IN_GR rows name group 1, so
        // both codes must exist first.
        ExecSql(World.Urv(), QStringLiteral("insert into KONTUR (CODE, NAIM) values (1, 'Контур')"));
        ExecSql(World.Urv(), QStringLiteral("insert into CLIGROUP (CODE, NAIM) values (1, 'Группа')"));
    }

    // Builds the expected DATE_END text of a closed card period: the day before today, formatted
    // yyyy-MM-dd, at 23:59:59.
    static QString Yesterday()
    {
        return QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
    }
};

TEST_F(StaffSecondPass, CardsThatMovedAreTakenFromThePerson)
{
    // Person and Number are the time-accounting person and its personnel number. Holder,
    // HolderNumber and HolderName describe the access-control card record that now holds the
    // person's card code Code. Reason is the expected closing text of the card period.
    struct Case { qint64 Person; const char* Number; qint64 Holder; const char* HolderNumber; const char* HolderName; QString Reason;
                  qint64 Code; };
    // A null HolderNumber means the card was cleared; any other number means the card went to
    // someone else. "b5" against "B5" shows that numbers differing only in letter case count as
    // different. The last case uses 5000000000 and 4294967297, which is 2^32 + 1.
    const Case cases[] = {
        {1001, "500", 2500, nullptr, "Свободная карта", QStringLiteral("Карту очистили в \"Вардо\""), 10001},
        {1002, "501", 2510, "777", "Сидоров", QStringLiteral("Карту отдали другому пользователю в \"Вардо\""), 10002},
        {1003, "b5", 2520, "B5", "Сидоров", QStringLiteral("Карту отдали другому пользователю в \"Вардо\""), 10003},
        // A card code and a card record number beyond 32 bits.
        {1004, "502", 5000000000, "779", "Сидоров", QStringLiteral("Карту отдали другому пользователю в \"Вардо\""), 4294967297},
    };
    for (const Case& c : cases) {
        const QString code = QString::number(c.Code);
        World.AddPerson({c.Person, code, QString::fromUtf8(c.Number), QStringLiteral("Фамилия"), 1, QString(), QString(), QString()});
        World.AddCardRecord({c.Holder, code, c.HolderNumber ? QString::fromUtf8(c.HolderNumber) : QString(),
                             QString::fromUtf8(c.HolderName), 1, QString(), QString()});
        // HIST_ID is 100000 + Person, so the check below can find each period; for example, person
        // 1001 gets period 101001.
        World.AddOpenCardPeriod(100000 + c.Person, c.Person, c.Holder);
    }

    World.RunTransfer();
    // ASSERT stops the test here, so the per-case checks never run after an error dialog.
    ASSERT_EQ(World.DialogTexts(mtError), QStringList());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Number);
        // The person keeps type 1 and its number but loses its card code and NUM_KD. SqlValue
        // joins the columns with "|" and writes NULL for empty values.
        EXPECT_EQ(SqlValue(World.Urv(), QStringLiteral("select NUMBER_, CLI_KIND, CODE, NUM_KD from CLITAB where N = %1").arg(c.Person)),
                  QString::fromUtf8(c.Number) + QStringLiteral("|1|NULL|NULL"));
        EXPECT_EQ(SqlValue(World.Urv(), QStringLiteral("select DATE_END, REASON, FIO_OPER_END from HIST_PCARD where HIST_ID = %1")
                                                        .arg(100000 + c.Person)),
                  Yesterday() + QStringLiteral("|") + c.Reason + QStringLiteral("|синхронизация"));
        // A moved card is not a dismissal, so no history event is written.
        EXPECT_TRUE(SqlRows(World.Urv(), QStringLiteral("select CODE from CLI_HISTORY where CLI_N = %1").arg(c.Person)).isEmpty());
        // The closed period is not followed by a new one.
        EXPECT_EQ(SqlValue(World.Urv(), QStringLiteral("select count(*) from HIST_PCARD where USER_ID = %1").arg(c.Person)),
                  QStringLiteral("1"));
    }
}

// Person 60's card is held by a type 3 record, which the registered types do not cover. Person
// 61's period points at record 2601, which is never added. Both end up dismissed.
TEST_F(StaffSecondPass, PersonGoneIsDismissed)
{
    // 600: its card is held by a record of a type outside the list; 601: by no record at all.
    World.AddPerson({60, QStringLiteral("6000"), QStringLiteral("600"), QStringLiteral("Фамилия"), 1, QString(), QString(), QString()});
    // Person 61's department, job and brigade codes (5, 6 and 7) are copied into its dismissal
    // event. Person 60 has none, so its event carries zeros.
    World.AddPerson({61, QStringLiteral("6010"), QStringLiteral("601"), QStringLiteral("Фамилия"), 1, QStringLiteral("5"),
                     QStringLiteral("6"), QStringLiteral("7")});
    World.AddCardRecord({2600, QStringLiteral("6000"), QStringLiteral("999"), QStringLiteral("Чужой"), 3, QString(), QString()});
    World.AddOpenCardPeriod(100060, 60, 2600);
    World.AddOpenCardPeriod(100061, 61, 2601);
    ExecSql(World.Urv(), QStringLiteral("insert into CLI_IN_GR (COD_GR, CLI_N) values (1, 60)"));
    // Two schedule months and two timetable days for person 60. After the transfer, only the first
    // month and the 15th remain, because entries after the dismissal day are removed.
    for (int month : {1, 2})
        ExecSql(World.Urv(), QStringLiteral("insert into GRAPHS (CODE, CLI_N, MON, COD_KONT) values "
                                                        "(%1, 60, to_date('01.%1.2004', 'DD.MM.YYYY'), 1)").arg(month));
    for (int day : {15, 16})
        ExecSql(World.Urv(), QStringLiteral("insert into TIMETABLE (CODE, COD_GRAF, DAT) values "
                                                        "(0, 1, to_date('%1.01.2004', 'DD.MM.YYYY'))").arg(day));

    World.RunTransfer();
    ASSERT_EQ(World.DialogTexts(mtError), QStringList());

    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select N, CLI_KIND, CODE, NUM_KD from CLITAB order by N")),
              (QStringList{"60|4|NULL|NULL", "61|4|NULL|NULL"}));
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select CLI_N, DAT, COD_DEP, COD_JOB, COD_BRIG, COD_EV, NAKAZ from CLI_HISTORY order by CLI_N")),
              (QStringList{"60|2004-01-15 00:00:00|0|0|0|3|NULL", "61|2004-01-15 00:00:00|5|6|7|3|NULL"}));
    // Only person 60's period closes, with the dismissal reason at the end of that day. Person
    // 61's period stays open.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select USER_ID, DATE_END, REASON from HIST_PCARD order by USER_ID")),
              (QStringList{"60|2004-01-15 23:59:59|Увольнение", "61|NULL|NULL"}));
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select g.MON, t.DAT from GRAPHS g left join TIMETABLE t on t.COD_GRAF = g.CODE")),
              QStringList{"2004-01-01 00:00:00|2004-01-15 00:00:00"});
    // Groups stay, and the access-control database is left alone.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select CLI_N from CLI_IN_GR")), QStringList{"60"});
    // No commands are queued for the access-control database.
    EXPECT_TRUE(SqlRows(World.Vardo(), QStringLiteral("select RECN from DBCMDS")).isEmpty());
    EXPECT_EQ(SqlValue(World.Vardo(), QStringLiteral("select F_NAME from CLITAB where N = 2600")), QStringLiteral("Чужой"));

    // The card is gone: a later transfer leaves them alone.
    World.RunTransfer();
    // A second run adds no second dismissal event, because the card codes are already cleared.
    EXPECT_EQ(SqlValue(World.Urv(), QStringLiteral("select count(*) from CLI_HISTORY")), QStringLiteral("2"));
}

// Person 1 is matched by card code and by a number equal apart from trailing blanks. Person 2's
// number is found on a lost-card record that carries another code. Person 3 has no card code, and
// person 4 has code "0". None of them changes.
TEST_F(StaffSecondPass, PeopleLeftAloneWhenTheirCardOrNumberIsFound)
{
    World.AddPerson({1, QStringLiteral("7000"), QStringLiteral("700"), QStringLiteral("Фамилия"), 1, QString(), QString(), QString()});
    World.AddPerson({2, QStringLiteral("7010"), QStringLiteral("701"), QStringLiteral("Фамилия"), 1, QString(), QString(), QString()});
    World.AddPerson({3, QString(), QStringLiteral("702"), QStringLiteral("Фамилия"), 1, QString(), QString(), QString()});
    World.AddPerson({4, QStringLiteral("0"), QStringLiteral("703"), QStringLiteral("Фамилия"), 1, QString(), QString(), QString()});
    // 700's card on a record with the same number (trailing blanks aside); 701's number on a lost card
    // record, which the first pass skips.
    World.AddCardRecord({1, QStringLiteral("7000"), QStringLiteral("700 "), QStringLiteral("Фамилия"), 1, QString(), QString()});
    World.AddCardRecord({2, QStringLiteral("7011"), QStringLiteral("701"), QStringLiteral("Карта утеряна (неисправна)"), 1, QString(), QString()});
    World.AddOpenCardPeriod(100001, 1, 1);

    World.RunTransfer();
    ASSERT_EQ(World.DialogTexts(mtError), QStringList());

    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select N, CLI_KIND, CODE from CLITAB order by N")),
              (QStringList{"1|1|7000", "2|1|7010", "3|1|NULL", "4|1|0"}));
    EXPECT_TRUE(SqlRows(World.Urv(), QStringLiteral("select CODE from CLI_HISTORY")).isEmpty());
    // The single period, added for person 1, stays open.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select DATE_END from HIST_PCARD")), QStringList{"NULL"});
}

// People without a personnel number get a warning that names them by surname, first name and
// patronymic. Person 3 already has type 4 and gets no warning.
TEST_F(StaffSecondPass, PersonWithoutPersonnelNumberIsNamedInAWarning)
{
    World.AddPerson({1, QStringLiteral("1"), QString(), QStringLiteral("Петров"), 1, QString(), QString(), QString(),
                     QString(), QStringLiteral("Пётр"), QStringLiteral("Петрович")});
    World.AddPerson({2, QString(), QString(), QStringLiteral("Зайцев"), 1, QString(), QString(), QString(),
                     QString(), QStringLiteral("Заур"), QString()});
    World.AddPerson({3, QStringLiteral("3"), QString(), QStringLiteral("Уволенный"), 4, QString(), QString(), QString()});

    World.RunTransfer();
    // Two runs, so each warning is expected twice.
    World.RunTransfer();

    const QString tail = QStringLiteral(" не задан табельный номер! Невозможно сверить его данные с системой \"Вардо\"!");
    // Both have no personnel number, so their order is the database's.
    QStringList warnings = World.DialogTexts(mtWarning);
    warnings.sort();
    const QString petrov = QStringLiteral("Сотруднику Петров Пётр Петрович") + tail;
    // Zaitsev has no patronymic, so the name part ends in a space and that space sits before the
    // tail's leading space.
    const QString zaitsev = QStringLiteral("Сотруднику Зайцев Заур ") + tail;
    EXPECT_EQ(warnings, (QStringList{zaitsev, zaitsev, petrov, petrov}));
    // Warned people are left as they are. Person 2 keeps type 1 even though it has no card code.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select N, CLI_KIND, CODE from CLITAB order by N")),
              (QStringList{"1|1|1", "2|1|NULL", "3|4|3"}));
    EXPECT_EQ(World.DialogTexts(mtError), QStringList());
}

} // namespace
