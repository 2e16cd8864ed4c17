// Phase 4, first pass: access-control card records matched to people by personnel number.

#include "TransferFixture.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own TransferWorld. SetUp adds the reference rows whose codes the expected
// rows name.
class StaffFirstPass : public ::testing::Test {
protected:
    TransferWorld World;

    void SetUp() override
    {
        // User types 1, 2 and 4 exist on the Vardo side; these are the kinds the card records here
        // use.
        for (int kind : {1, 2, 4})
            World.AddUserType(World.Vardo(), kind, QStringLiteral("Тип %1").arg(kind));
        // Department codes 101 and 102 and job codes 201 and 202 are the values that the expected
        // CLITAB and history rows contain.
        ExecSql(World.Urv(), QStringLiteral("insert into DEPARTM (CODE, NAIM_K) values (101, 'Цех 1')"));
        ExecSql(World.Urv(), QStringLiteral("insert into DEPARTM (CODE, NAIM_K) values (102, 'Цех 2')"));
        ExecSql(World.Urv(), QStringLiteral("insert into JOBS (CODE, NAIM_K) values (201, 'Токарь')"));
        ExecSql(World.Urv(), QStringLiteral("insert into JOBS (CODE, NAIM_K) values (202, 'Слесарь')"));
        // Every GRAPHS row names contour 1, and every CLI_IN_GR row names group 1.
        ExecSql(World.Urv(), QStringLiteral("insert into KONTUR (CODE, NAIM) values (1, 'Контур')"));
        ExecSql(World.Urv(), QStringLiteral("insert into CLIGROUP (CODE, NAIM) values (1, 'Группа')"));
        // The global TypeList takes all three kinds, so no record is left out because of its kind.
        TypeList = QStringLiteral("1,2,4");
    }

    // Returns one person's history rows in CODE order, as COD_EV|COD_DEP|COD_JOB|COD_BRIG.
    QStringList Events(qint64 personN)
    {
        return SqlRows(World.Urv(), QStringLiteral("select COD_EV, COD_DEP, COD_JOB, COD_BRIG from CLI_HISTORY "
                                                               "where CLI_N = %1 order by CODE").arg(personN));
    }

    // A schedule for January and February 2004, with days in January.
    void AddSchedule(qint64 personN)
    {
        // Graph codes are personN * 10 + month, for example 1001 and 1002 for person 100. Each
        // person's codes stay apart as long as months stay below 10.
        for (int month : {1, 2})
            ExecSql(World.Urv(), QStringLiteral("insert into GRAPHS (CODE, CLI_N, MON, COD_KONT) values "
                                                            "(%1, %2, to_date('01.%3.2004', 'DD.MM.YYYY'), 1)")
                                                 .arg(personN * 10 + month).arg(personN).arg(month));
        // All four January days hang on graph personN * 10 + 1, and every TIMETABLE row gets CODE
        // 0.
        for (int day : {1, 15, 16, 31})
            ExecSql(World.Urv(), QStringLiteral("insert into TIMETABLE (CODE, COD_GRAF, DAT) values "
                                                            "(0, %1, to_date('%2.01.2004', 'DD.MM.YYYY'))")
                                                 .arg(personN * 10 + 1).arg(day));
    }
    // The left join returns one row per January day plus one row with a NULL day for February's
    // graph, so an untouched schedule gives five rows.
    QStringList Schedule(qint64 personN)
    {
        return SqlRows(World.Urv(), QStringLiteral("select g.MON, t.DAT from GRAPHS g left join TIMETABLE t "
                                                               "on t.COD_GRAF = g.CODE where g.CLI_N = %1 order by g.MON, t.DAT")
                                                    .arg(personN));
    }
};

// One row of the history-event table: how a known person (kind 1, Цех 1, Токарь) and the
// record differ, and what is written.
struct HistoryCase {
    // SCOPED_TRACE shows this name when a check for the case fails.
    const char* Name;
    int RecordKind;
    const char* RecordDep;
    const char* RecordJob;
    const char* PersonBrig;  // nullptr: NULL
    QStringList Events;      // COD_EV|COD_DEP|COD_JOB|COD_BRIG, in order
    // BrigAfter is the COD_BRIG text expected in CLITAB after the run.
    const char* BrigAfter;
    // Dismissed is set exactly where RecordKind is 4.
    bool Dismissed;
    // ScheduleRemoved tells whether days after the event date and later months' graphs are
    // deleted.
    bool ScheduleRemoved;
};

// Each person starts as kind 1 in department 101 with job 201. In these rows a department change
// gives a single event with the new department and job, clears the brigade and leaves the schedule
// even on dismissal. A job change alone keeps the brigade and writes a NULL brigade as 0. A
// dismissal without a department change writes its own event and removes the schedule.
const HistoryCase kHistoryCases[] = {
    {"NoChange", 1, "Цех 1", "Токарь", "7", {}, "7", false, false},
    {"DepartmentOnly", 1, "Цех 2", "Токарь", "7", {"2|102|201|NULL"}, "NULL", false, false},
    {"DepartmentJobAndDismissal", 4, "Цех 2", "Слесарь", "7", {"2|102|202|NULL"}, "NULL", true, false},
    {"JobOnly", 1, "Цех 1", "Слесарь", "7", {"2|101|202|7"}, "7", false, false},
    {"JobOnlyNullBrigade", 1, "Цех 1", "Слесарь", nullptr, {"2|101|202|0"}, "NULL", false, false},
    {"KindOnly", 2, "Цех 1", "Токарь", "7", {"2|101|201|NULL"}, "7", false, false},
    {"KindOnlyDismissal", 4, "Цех 1", "Токарь", "7", {"3|101|201|7"}, "7", true, true},
    {"KindOnlyDismissalNullBrigade", 4, "Цех 1", "Токарь", nullptr, {"3|101|201|NULL"}, "NULL", true, true},
    {"JobAndKind", 2, "Цех 1", "Слесарь", "7", {"2|101|202|NULL", "2|101|201|NULL"}, "7", false, false},
    {"JobAndKindDismissal", 4, "Цех 1", "Слесарь", "7", {"2|101|202|7", "3|101|201|7"}, "7", true, true},
    {"JobAndKindDismissalNullBrigade", 4, "Цех 1", "Слесарь", nullptr, {"2|101|202|0", "3|101|201|0"}, "NULL", true, true},
};

TEST_F(StaffFirstPass, HistoryEventsFollowTheTableOfChanges)
{
    // All cases share one transfer, and each person's numbers come from its index.
    const int count = static_cast<int>(std::size(kHistoryCases));
    for (int i = 0; i < count; ++i) {
        const HistoryCase& c = kHistoryCases[i];
        const qint64 person = 100 + i, record = 1000 + i;
        // For i = 3 the case gets card code 5003 and personnel number H03, padded to two digits.
        const QString code = QString::number(5000 + i), number = QStringLiteral("H%1").arg(i, 2, 10, QLatin1Char('0'));
        World.AddPerson({person, code, number, QStringLiteral("Фамилия"), 1, QStringLiteral("101"), QStringLiteral("201"),
                         c.PersonBrig ? QString::fromUtf8(c.PersonBrig) : QString()});
        World.AddCardRecord({record, code, number, QStringLiteral("Фамилия"), c.RecordKind, QString::fromUtf8(c.RecordDep),
                             QString::fromUtf8(c.RecordJob)});
        // An open card period 100000 + person links each person to the record that now holds their
        // card.
        World.AddOpenCardPeriod(100000 + person, person, record);
        // This group membership must be removed for dismissed people and kept for the others.
        ExecSql(World.Urv(), QStringLiteral("insert into CLI_IN_GR (COD_GR, CLI_N) values (1, %1)").arg(person));
        AddSchedule(person);
    }

    World.RunTransfer();
    ASSERT_EQ(World.DialogTexts(mtError), QStringList());

    for (int i = 0; i < count; ++i) {
        const HistoryCase& c = kHistoryCases[i];
        SCOPED_TRACE(c.Name);
        const qint64 person = 100 + i, record = 1000 + i;
        const QString number = QStringLiteral("H%1").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(Events(person), c.Events);
        // Every event carries the run's event date, 15 January 2004. A case without events has no
        // dates at all.
        EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select distinct DAT from CLI_HISTORY where CLI_N = %1").arg(person)),
                  c.Events.isEmpty() ? QStringList() : QStringList{"2004-01-15 00:00:00"});
        // A dismissed person loses CODE and NUM_KD. Every other person takes the record's code
        // 5000 + i and NUM_KD 00FF.
        const QString card = c.Dismissed ? QStringLiteral("NULL|NULL") : QStringLiteral("%1|00FF").arg(5000 + i);
        EXPECT_EQ(SqlValue(World.Urv(), QStringLiteral("select CLI_KIND, CODE, NUM_KD, COD_BRIG from CLITAB where N = %1").arg(person)),
                  QStringLiteral("%1|%2|%3").arg(c.RecordKind).arg(card, QString::fromUtf8(c.BrigAfter)));
        EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select COD_GR from CLI_IN_GR where CLI_N = %1").arg(person)),
                  c.Dismissed ? QStringList() : QStringList{"1"});
        // Dismissal closes the open card period at 23:59:59 of the event date. Other periods stay
        // open with NULL in these columns.
        EXPECT_EQ(SqlValue(World.Urv(), QStringLiteral("select DATE_END, REASON, FIO_OPER_END from HIST_PCARD where HIST_ID = %1").arg(100000 + person)),
                  c.Dismissed ? QStringLiteral("2004-01-15 23:59:59|Увольнение|синхронизация") : QStringLiteral("NULL|NULL|NULL"));
        // On the Vardo side a dismissed record is turned into a free card: new surname, personal
        // fields NULL, LEVEL_KD 32 and kind 4, with its code kept.
        const QString freed = SqlValue(World.Vardo(), QStringLiteral("select F_NAME, NUMBER_, S_NAME, M_NAME, DEPAR, JOB, "
                                                                                 "LEVEL_KD, LOST_KD, CODE, CLI_KIND from CLITAB where N = %1").arg(record));
        if (c.Dismissed)
            EXPECT_EQ(freed, QStringLiteral("Свободная карта|NULL|NULL|NULL|NULL|NULL|32|0|%1|4").arg(5000 + i));
        else
            EXPECT_TRUE(freed.startsWith(QStringLiteral("Фамилия|") + number + QStringLiteral("|Иван|"))) << freed.toStdString();
        // Only dismissals add a DBCMDS row for their record.
        EXPECT_EQ(SqlRows(World.Vardo(), QStringLiteral("select TABN, RECN, ACT from DBCMDS where RECN = %1").arg(record)),
                  c.Dismissed ? QStringList{QStringLiteral("3|%1|2").arg(record)} : QStringList());
        // Five rows untouched. After removal from 16 January, days 16 and 31 and February's row
        // go, leaving two.
        EXPECT_EQ(Schedule(person).size(), c.ScheduleRemoved ? 2 : 5);  // January's days 1 and 15 stay
    }
}

struct ScheduleCase {
    const char* Name;
    // EventDate is passed to SetEventDate, and Left lists the MON|DAT rows expected after the run.
    QDate EventDate;
    QStringList Left;  // MON|DAT
};

// A case shows as its name in the test list and in failures.
void PrintTo(const ScheduleCase& c, std::ostream* out) { *out << c.Name; }

class ScheduleRemoval : public StaffFirstPass, public ::testing::WithParamInterface<ScheduleCase> {};

// Person 1 moves from kind 1 to kind 4, a dismissal. Graph 13 adds March under the same code
// scheme, 1 * 10 + 3.
TEST_P(ScheduleRemoval, DismissalRemovesTheScheduleFromTheNextDay)
{
    World.AddPerson({1, QStringLiteral("77"), QStringLiteral("500"), QStringLiteral("Фамилия"), 1, QStringLiteral("101"),
                     QStringLiteral("201"), QString()});
    World.AddCardRecord({1, QStringLiteral("77"), QStringLiteral("500"), QStringLiteral("Фамилия"), 4, QStringLiteral("Цех 1"),
                         QStringLiteral("Токарь")});
    AddSchedule(1);
    ExecSql(World.Urv(), QStringLiteral("insert into GRAPHS (CODE, CLI_N, MON, COD_KONT) values "
                                                    "(13, 1, to_date('01.03.2004', 'DD.MM.YYYY'), 1)"));
    World.SetEventDate(GetParam().EventDate);

    World.RunTransfer();

    // Days after the event date and the graphs of later months are removed.
    EXPECT_EQ(Schedule(1), GetParam().Left);
    EXPECT_EQ(Events(1), QStringList{"3|101|201|NULL"});
}

// From 31 January the next day is 1 February, so all four January days stay while February and
// March go. From 15 January, days 16 and 31 also go, leaving two rows.
INSTANTIATE_TEST_SUITE_P(
    EventDates, ScheduleRemoval,
    ::testing::Values(
        ScheduleCase{"LastDayOfMonth", QDate(2004, 1, 31),
                     {"2004-01-01 00:00:00|2004-01-01 00:00:00", "2004-01-01 00:00:00|2004-01-15 00:00:00",
                      "2004-01-01 00:00:00|2004-01-16 00:00:00", "2004-01-01 00:00:00|2004-01-31 00:00:00"}},
        ScheduleCase{"MidMonth", QDate(2004, 1, 15),
                     {"2004-01-01 00:00:00|2004-01-01 00:00:00", "2004-01-01 00:00:00|2004-01-15 00:00:00"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StaffFirstPass, CardReplacementClosesThePreviousCardsPeriodAndOpensOne)
{
    // Previous card 600 held by a free card record; previous card 700 held by no record;
    // record with a NULL code; person without a card; a code beyond 32 bits.
    World.AddCardRecord({2001, QStringLiteral("600"), QString(), QStringLiteral("Свободная карта"), 1, QString(), QString()});
    World.AddCardRecord({2011, QStringLiteral("800"), QString(), QStringLiteral("Свободная карта"), 1, QString(), QString()});
    // An OldCardRecord of 0 means the person gets no open card period before the run.
    struct Case { qint64 Person; const char* PersonCode; qint64 Record; const char* RecordCode; qint64 OldCardRecord; };
    const Case cases[] = {{1, "600", 2002, "601", 2001}, {2, "700", 2003, "701", 9999}, {3, "800", 2004, nullptr, 2011},
                          {4, nullptr, 2005, "900", 0}, {5, "901", 2006, "3000000000", 0}};
    for (const Case& c : cases) {
        const QString number = QStringLiteral("C%1").arg(c.Person);
        World.AddPerson({c.Person, c.PersonCode ? QString::fromUtf8(c.PersonCode) : QString(), number, QStringLiteral("Фамилия"), 1,
                         QStringLiteral("101"), QStringLiteral("201"), QString(), QStringLiteral("OLD")});
        World.AddCardRecord({c.Record, c.RecordCode ? QString::fromUtf8(c.RecordCode) : QString(), number, QStringLiteral("Фамилия"), 1,
                             QStringLiteral("Цех 1"), QStringLiteral("Токарь"), QStringLiteral("NEW")});
        if (c.OldCardRecord)
            World.AddOpenCardPeriod(100000 + c.Person, c.Person, c.OldCardRecord);
    }

    World.RunTransfer();
    ASSERT_EQ(World.DialogTexts(mtError), QStringList());

    // Every NUM_KD becomes NEW. Record 2004's NULL code is written as 0, and 3000000000, above the
    // 32-bit signed range, stays whole.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select N, CODE, NUM_KD from CLITAB order by N")),
              (QStringList{"1|601|NEW", "2|701|NEW", "3|0|NEW", "4|900|NEW", "5|3000000000|NEW"}));
    // Periods on records 2001 and 2011 close at the end of the day before the event date with
    // reason Замена карты. The period on 9999, which no card record has, stays open.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select USER_ID, CLI_N, DATE_END, REASON, FIO_OPER_END from HIST_PCARD "
                                                              "where HIST_ID >= 100000 order by USER_ID")),
              (QStringList{"1|2001|2004-01-14 23:59:59|Замена карты|синхронизация", "2|9999|NULL|NULL|NULL",
                           "3|2011|2004-01-14 23:59:59|Замена карты|синхронизация"}));
    // Each person gets a new open period on the matched record, starting at the event date with
    // CARD_STS 1.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select USER_ID, CLI_N, DATE_START, CARD_STS, DATE_END, FIO_OPER, "
                                                              "FIO_OPER_END from HIST_PCARD where HIST_ID < 100000 order by USER_ID")),
              (QStringList{"1|2002|2004-01-15 00:00:00|1|NULL|начальный запуск|NULL",
                           "2|2003|2004-01-15 00:00:00|1|NULL|начальный запуск|NULL",
                           "3|2004|2004-01-15 00:00:00|1|NULL|начальный запуск|NULL",
                           "4|2005|2004-01-15 00:00:00|1|NULL|начальный запуск|NULL",
                           "5|2006|2004-01-15 00:00:00|1|NULL|начальный запуск|NULL"}));
    // Department, job and kind all match each person, so no history event is written.
    EXPECT_TRUE(SqlRows(World.Urv(), QStringLiteral("select CODE from CLI_HISTORY")).isEmpty());
}

// 1 April 1983 began at 01:00 in Moscow and Kyiv, where these tests run as well.
TEST_F(StaffFirstPass, EventDateAtAMidnightTheZoneSkipsIsWrittenAsItIs)
{
    // The event date is the skipped midnight described above.
    World.SetEventDate(QDate(1983, 4, 1));
    World.AddPerson({1001, QStringLiteral("600"), QStringLiteral("C1"), QStringLiteral("Фамилия"), 1, QStringLiteral("101"),
                     QStringLiteral("201"), QString()});
    World.AddOpenCardPeriod(100001, 1001, 2001);
    World.AddCardRecord({2001, QStringLiteral("600"), QString(), QStringLiteral("Свободная карта"), 1, QString(), QString()});
    World.AddCardRecord({2002, QStringLiteral("601"), QStringLiteral("C1"), QStringLiteral("Фамилия"), 1, QStringLiteral("Цех 1"),
                         QStringLiteral("Токарь")});
    World.AddCardRecord({2003, QStringLiteral("602"), QStringLiteral("C2"), QStringLiteral("Новый"), 1, QStringLiteral("Цех 2"),
                         QStringLiteral("Токарь")});

    World.RunTransfer();
    ASSERT_EQ(World.DialogTexts(mtError), QStringList());

    // The old period ends at 23:59:59 on 31 March and the new ones start at 00:00:00 on 1 April,
    // exactly as written and not moved by the zone.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select c.NUMBER_, p.CLI_N, p.DATE_START, p.DATE_END, p.REASON from HIST_PCARD p "
                                                  "join CLITAB c on c.N = p.USER_ID order by c.NUMBER_, p.CLI_N")),
              (QStringList{"C1|2001|2003-01-01 00:00:00|1983-03-31 23:59:59|Замена карты", "C1|2002|1983-04-01 00:00:00|NULL|NULL",
                           "C2|2003|1983-04-01 00:00:00|NULL|NULL"}));
    // Only the new person C2 gets a history event, because C1 changed only its card.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select c.NUMBER_, h.COD_EV, h.DAT from CLI_HISTORY h "
                                                  "join CLITAB c on c.N = h.CLI_N order by c.NUMBER_")),
              QStringList{"C2|1|1983-04-01 00:00:00"});
}

TEST_F(StaffFirstPass, PersonnelNumbersMatchExactlyAndCardRecordsWithoutPeopleAreSkipped)
{
    // Person 1001 has personnel number 100; person 1002 has number A1 and no card code.
    World.AddPerson({1001, QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("Фамилия"), 1, QStringLiteral("101"),
                     QStringLiteral("201"), QString()});
    World.AddPerson({1002, QString(), QStringLiteral("A1"), QStringLiteral("Фамилия"), 1, QString(), QString(), QString()});
    // Record 1 differs from 100 only by trailing blanks and matches it. Record 2 has a leading
    // blank and becomes a new person, and record 3's a1 differs from A1 in case and becomes a new
    // person.
    const TransferWorld::CardRecord records[] = {
        {1, QStringLiteral("10"), QStringLiteral("100  "), QStringLiteral("Фамилия"), 1, QStringLiteral("Цех 1"), QStringLiteral("Токарь")},
        {2, QStringLiteral("11"), QStringLiteral(" 100"), QStringLiteral("Фамилия"), 1, QStringLiteral("Цех 1"), QStringLiteral("Токарь")},
        {3, QStringLiteral("12"), QStringLiteral("a1"), QStringLiteral("Фамилия"), 1, QStringLiteral("Цех 2"), QStringLiteral("Новая")},
        {4, QStringLiteral("13"), QStringLiteral("300"), QStringLiteral("Свободная карта  "), 1, QString(), QString()},
        {5, QStringLiteral("14"), QStringLiteral("301"), QStringLiteral("свободная карта"), 1, QString(), QString()},
        {6, QStringLiteral("15"), QStringLiteral("302"), QStringLiteral("Карта утеряна (неисправна)"), 1, QString(), QString()},
        {7, QStringLiteral("16"), QString(), QStringLiteral("Петров"), 1, QString(), QString()},
        {8, QStringLiteral("17"), QStringLiteral("303"), QString(), 1, QString(), QString()},
    };
    for (const auto& r : records)
        World.AddCardRecord(r);

    World.RunTransfer();
    ASSERT_EQ(World.DialogTexts(mtError), QStringList());

    // Records 4, 6, 7 and 8 add no one: a free card with trailing blanks, a lost card, no number,
    // no surname. The lower-case free card in record 5 is taken as a person, and A1 keeps a NULL
    // code.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select NUMBER_ || '#', CODE, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, "
                                                              "COD_DEP, COD_BRIG from CLITAB order by NUMBER_")),
              (QStringList{" 100#|11|00FF|Фамилия|Иван|Иванович|1|101|NULL", "100#|10|00FF|Фамилия|Иван|Иванович|1|101|NULL",
                           "301#|14|00FF|свободная карта|Иван|Иванович|1|NULL|NULL", "A1#|NULL|00FF|Фамилия|Иван|Иванович|1|NULL|NULL",
                           "a1#|12|00FF|Фамилия|Иван|Иванович|1|102|NULL"}));
    // Each new person: a hiring event with the codes found, and an open card period for its record.
    const QString jobNew = SqlValue(World.Urv(), QStringLiteral("select CODE from JOBS where NAIM_K = 'Новая'"));
    // Only new people get an event, with COD_EV 1 and department and job codes looked up by name.
    // The job Новая is created during the run, so its code is read back first.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select c.NUMBER_, h.COD_EV, h.DAT, h.COD_DEP, h.COD_JOB, h.COD_BRIG, h.NAKAZ "
                                                              "from CLI_HISTORY h join CLITAB c on c.N = h.CLI_N order by c.NUMBER_")),
              (QStringList{" 100|1|2004-01-15 00:00:00|101|201|NULL|NULL", "301|1|2004-01-15 00:00:00|NULL|NULL|NULL|NULL",
                           "a1|1|2004-01-15 00:00:00|102|" + jobNew + "|NULL|NULL"}));
    // Each new person's open card period points at the record it came from: 2, 5 and 3.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select c.NUMBER_, p.CLI_N, p.CARD_STS from HIST_PCARD p "
                                                              "join CLITAB c on c.N = p.USER_ID order by c.NUMBER_")),
              (QStringList{" 100|2|1", "301|5|1", "a1|3|1"}));
}

TEST_F(StaffFirstPass, EmptyDepartmentOrJobTakesTheFirstRowWithoutAName)
{
    // A department without a name; no job without one.
    ExecSql(World.Urv(), QStringLiteral("insert into DEPARTM (CODE, NAIM_K) values (103, NULL)"));
    World.AddPerson({1001, QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("Фамилия"), 1, QStringLiteral("101"),
                     QStringLiteral("201"), QString()});
    World.AddCardRecord({1, QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("Фамилия"), 1, QString(), QString()});
    World.AddCardRecord({2, QStringLiteral("11"), QStringLiteral("200"), QStringLiteral("Фамилия"), 1, QString(), QString()});

    World.RunTransfer();
    ASSERT_EQ(World.DialogTexts(mtError), QStringList());

    // Both records without a department get the nameless department 103, while COD_JOB stays NULL
    // because no nameless job exists.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select NUMBER_, COD_DEP, COD_JOB from CLITAB order by NUMBER_")),
              (QStringList{"100|103|NULL", "200|103|NULL"}));
    // Known person 100 moves from 101/201 to 103/NULL, which gives a change event. New person 200
    // gets COD_EV 1 like other new people.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select c.NUMBER_, h.COD_EV, h.COD_DEP, h.COD_JOB from CLI_HISTORY h "
                                                  "join CLITAB c on c.N = h.CLI_N order by c.NUMBER_")),
              (QStringList{"100|2|103|NULL", "200|1|103|NULL"}));
}

} // namespace
