// A database connection that the server ends in the middle of a transfer, as when an administrator
// terminates its backend: in the reference-list phases and in the staff phase, for each of the two
// sessions. The loss is made by a trigger that terminates the chosen session's backend when a given
// row is written, so it strikes at the same place on every run.

#include "QStringPrinter.h"
#include "TransferFixture.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

const QString kStaffFailure = QStringLiteral("Ошибка при переносе сотрудников:\n");
const QString kEventsNotCopied = QStringLiteral("Перенос событий из LOGTAB не выполнен:\n");
const QString kDone = QStringLiteral("Миграция данных завершена.");

enum class Side { AccessControl, TimeAccounting };
// Whose sessions lose their connections; both, as when the server goes.
enum class Victims { AccessControl, TimeAccounting, Both };

struct ConnectionLossCase {
    const char* Name;
    Victims Victim;
    Side TriggerSide;   // the database whose table strikes
    const char* Table;  // an insert or update of this table strikes ...
    int Skip;           // ... after this many rows written there
    const char* FailedPhase;
};

const ConnectionLossCase kCases[] = {
    // The access-control session only reads in phases 1 to 3: its loss shows at its next selection.
    {"AccessControlInUserTypes", Victims::AccessControl, Side::TimeAccounting, "CLITYPES", 0,
     "Сверка справочника подразделений с CLITAB"},
    {"AccessControlInDepartments", Victims::AccessControl, Side::TimeAccounting, "DEPARTM", 1,
     "Сверка справочника должностей с CLITAB"},
    {"TimeAccountingInJobs", Victims::TimeAccounting, Side::TimeAccounting, "JOBS", 1,
     "Сверка справочника должностей с CLITAB"},
    // In phase 4 both sessions hold writes: one dismissal has freed its card record and queued its
    // command when the second strikes.
    {"AccessControlInStaffOwnStatement", Victims::AccessControl, Side::AccessControl, "DBCMDS", 1,
     "Перенос сотрудников из CLITAB"},
    {"AccessControlInStaffWhileIdle", Victims::AccessControl, Side::TimeAccounting, "HIST_PCARD", 2,
     "Перенос сотрудников из CLITAB"},
    {"TimeAccountingInStaff", Victims::TimeAccounting, Side::AccessControl, "DBCMDS", 1, "Перенос сотрудников из CLITAB"},
    {"BothInStaff", Victims::Both, Side::AccessControl, "DBCMDS", 1, "Перенос сотрудников из CLITAB"},
};

QList<Side> SidesOf(Victims victims)
{
    switch (victims) {
    case Victims::AccessControl: return {Side::AccessControl};
    case Victims::TimeAccounting: return {Side::TimeAccounting};
    case Victims::Both: break;
    }
    return {Side::AccessControl, Side::TimeAccounting};
}

QString NoConnectionText(Side side)
{
    return side == Side::AccessControl ? QStringLiteral("Нет соединения с БД \"Вардо\"!")
                                       : QStringLiteral("Нет соединения с БД \"УРВ\"!");
}

TestDatabase& DatabaseOf(TransferWorld& world, Side side)
{
    return side == Side::AccessControl ? *world.VardoDb : *world.UrvDb;
}

TOracleSession& SessionOf(TransferWorld& world, Side side)
{
    return side == Side::AccessControl ? world.Vardo() : world.Urv();
}

// A transfer with work in every phase: a changed and a new user type, new departments and jobs, new,
// changed and moved people, two dismissals with card periods, groups and schedules, one person gone
// from the access-control database, and log events.
void AddTransferData(TransferWorld& world)
{
    world.AddUserType(world.Vardo(), 1, QStringLiteral("Сотрудник"));
    world.AddUserType(world.Vardo(), 4, QStringLiteral("Уволенные"));
    world.AddUserType(world.Vardo(), 7, QStringLiteral("Практикант"));
    world.AddUserType(world.Urv(), 1, QStringLiteral("Сотрудник (старое)"));
    world.AddUserType(world.Urv(), 4, QStringLiteral("Уволенные"));
    ExecSql(world.Urv(), QStringLiteral("insert into DEPARTM (CODE, NAIM_K) values (101, 'Цех 1')"));
    ExecSql(world.Urv(), QStringLiteral("insert into JOBS (CODE, NAIM_K) values (201, 'Токарь')"));
    ExecSql(world.Urv(), QStringLiteral("insert into KONTUR (CODE, NAIM) values (1, 'Контур')"));
    ExecSql(world.Urv(), QStringLiteral("insert into CLIGROUP (CODE, NAIM) values (1, 'Группа')"));

    const QString dep1 = QStringLiteral("Цех 1"), job1 = QStringLiteral("Токарь");
    world.AddCardRecord({11, QStringLiteral("5011"), QStringLiteral("100"), QStringLiteral("Петров"), 1, dep1, job1});
    world.AddCardRecord({12, QStringLiteral("5012"), QStringLiteral("101"), QStringLiteral("Смирнов"), 1,
                         QStringLiteral("Цех 2"), QStringLiteral("Слесарь")});
    world.AddCardRecord({13, QStringLiteral("5013"), QStringLiteral("102"), QStringLiteral("Кузнецов"), 4, dep1, job1});
    world.AddCardRecord({14, QStringLiteral("5014"), QStringLiteral("103"), QStringLiteral("Орлов"), 4, dep1, job1});
    world.AddCardRecord({15, QStringLiteral("5015"), QStringLiteral("104"), QStringLiteral("Новиков"), 1,
                         QStringLiteral("Цех 3"), QStringLiteral("Мастер")});
    world.AddCardRecord({16, QStringLiteral("5016"), QStringLiteral("106"), QStringLiteral("Лебедев"), 1, dep1, job1});
    world.AddCardRecord({17, QStringLiteral("5017"), QString(), QStringLiteral("Свободная карта"), 1, QString(), QString()});

    const QString d = QStringLiteral("101"), j = QStringLiteral("201");
    world.AddPerson({1001, QStringLiteral("5011"), QStringLiteral("100"), QStringLiteral("Петров"), 1, d, j, QString()});
    world.AddPerson({1002, QStringLiteral("5012"), QStringLiteral("101"), QStringLiteral("Смирнов"), 1, d, j, QStringLiteral("7")});
    world.AddPerson({1003, QStringLiteral("5013"), QStringLiteral("102"), QStringLiteral("Кузнецов"), 1, d, j, QStringLiteral("7")});
    world.AddPerson({1004, QStringLiteral("5014"), QStringLiteral("103"), QStringLiteral("Орлов"), 1, d, j, QString()});
    world.AddPerson({1006, QStringLiteral("5017"), QStringLiteral("106"), QStringLiteral("Лебедев"), 1, d, j, QString()});
    world.AddPerson({1007, QStringLiteral("5099"), QStringLiteral("107"), QStringLiteral("Гусев"), 1, d, j, QString()});
    world.AddOpenCardPeriod(901, 1003, 13);
    world.AddOpenCardPeriod(902, 1004, 14);
    world.AddOpenCardPeriod(903, 1006, 17);
    for (const qint64 person : {1003, 1004, 1007}) {
        ExecSql(world.Urv(), QStringLiteral("insert into CLI_IN_GR (COD_GR, CLI_N) values (1, %1)").arg(person));
        for (int month : {1, 2})
            ExecSql(world.Urv(), QStringLiteral("insert into GRAPHS (CODE, CLI_N, MON, COD_KONT) values "
                                                "(%1, %2, to_date('01.%3.2004', 'DD.MM.YYYY'), 1)")
                                     .arg(person * 10 + month).arg(person).arg(month));
        for (int day : {1, 15, 16, 31})
            ExecSql(world.Urv(), QStringLiteral("insert into TIMETABLE (CODE, COD_GRAF, DAT) values "
                                                "(0, %1, to_date('%2.01.2004', 'DD.MM.YYYY'))")
                                     .arg(person * 10 + 1).arg(day));
    }
    for (int n = 1; n <= 5; ++n)
        ExecSql(world.Vardo(), QStringLiteral("insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N) "
                                              "values (%1, to_date('02.01.2004', 'DD.MM.YYYY'), %2, 3, 11)")
                                   .arg(n).arg(n == 3 ? 5 : 7 + n % 2));
}

// Every row of every table of one database as a logon of its own sees it (what is committed), in a
// fixed order, each row headed by its table's name.
QStringList Contents(const TestDatabase& database)
{
    TOracleSession session;
    database.LogOn(session);
    QStringList all;
    const QStringList tables =
        SqlRows(session, QStringLiteral("select table_name from information_schema.tables "
                                        "where table_schema = 'public' and table_type = 'BASE TABLE' order by 1"));
    for (const QString& table : tables) {
        QStringList rows = SqlRows(session, QStringLiteral("select * from %1").arg(table));
        std::sort(rows.begin(), rows.end());
        for (const QString& row : std::as_const(rows))
            all << table + QStringLiteral(": ") + row;
    }
    return all;
}

struct WorldContents {
    QStringList AccessControl;
    QStringList TimeAccounting;
};

WorldContents Contents(TransferWorld& world)
{
    return {Contents(*world.VardoDb), Contents(*world.UrvDb)};
}

// How far each sequence of a database has given numbers: name → last value, for those that have.
using SequencePositions = std::map<QString, QString>;

SequencePositions PositionsOf(const TestDatabase& database)
{
    TOracleSession session;
    database.LogOn(session);
    SequencePositions positions;
    const QStringList rows = SqlRows(
        session, QStringLiteral("select sequencename, last_value from pg_sequences where last_value is not null"));
    for (const QString& row : rows)
        positions[row.section(QLatin1Char('|'), 0, 0)] = row.section(QLatin1Char('|'), 1, 1);
    return positions;
}

void MoveSequences(const TestDatabase& database, const SequencePositions& positions)
{
    for (const auto& [name, value] : positions)
        database.RunAsSuperuser(QStringLiteral("select setval('%1', %2)").arg(name, value));
}

// The trigger on the chosen table: it lets the chosen number of rows pass, then terminates the
// victims' backends (waiting until each is gone, its own last).
void PlantConnectionLoss(TransferWorld& world, const ConnectionLossCase& c)
{
    const TestDatabase& where = DatabaseOf(world, c.TriggerSide);
    where.RunAsSuperuser(QStringLiteral("create table FAULT_PLAN (PID integer not null, SKIP integer not null)"));
    for (const Side victim : SidesOf(c.Victim)) {
        const QString pid = SqlValue(SessionOf(world, victim), QStringLiteral("select pg_backend_pid() from DUAL"));
        where.RunAsSuperuser(QStringLiteral("insert into FAULT_PLAN values (%1, %2)").arg(pid).arg(c.Skip));
    }
    where.RunAsSuperuser(QStringLiteral(R"(
create function FAULT_STRIKE() returns trigger language plpgsql security definer as $$
declare
  victim integer;
  own boolean := false;
begin
  update FAULT_PLAN set SKIP = SKIP - 1;
  for victim in select PID from FAULT_PLAN where SKIP < 0 loop
    if victim = pg_backend_pid() then
      own := true;
    else
      perform pg_terminate_backend(victim, 10000);
    end if;
  end loop;
  delete from FAULT_PLAN where SKIP < 0;
  if own then
    perform pg_terminate_backend(pg_backend_pid());
  end if;
  return null;
end $$)"));
    where.RunAsSuperuser(QStringLiteral("create trigger FAULT_STRIKE after insert or update on %1 "
                                        "for each row execute function FAULT_STRIKE()")
                             .arg(QString::fromUtf8(c.Table)));
}

void RemoveConnectionLoss(TransferWorld& world, const ConnectionLossCase& c)
{
    const TestDatabase& where = DatabaseOf(world, c.TriggerSide);
    where.RunAsSuperuser(QStringLiteral("drop trigger FAULT_STRIKE on %1").arg(QString::fromUtf8(c.Table)));
    where.RunAsSuperuser(QStringLiteral("drop function FAULT_STRIKE()"));
    where.RunAsSuperuser(QStringLiteral("drop table FAULT_PLAN"));
}

void PrintTo(const ConnectionLossCase& c, std::ostream* out) { *out << c.Name; }

class ConnectionLoss : public ::testing::TestWithParam<ConnectionLossCase> {};

// A lost connection undoes the whole bracket in both databases, also once the program has ended
// (whose log-off commits what is pending), says which database was lost, and ends the transfer as
// any failed one; so does a second press of the button before the program is started anew. After a
// restart the next transfer reaches what a transfer that never met the fault reaches. The one thing
// the lost run may leave is numbers its sequences gave out (a sequence never goes back): the clean
// run starts from the same sequence positions, so "the same result" means every row of every table
// of both databases alike.
TEST_P(ConnectionLoss, UndoesTheTransferInBothDatabasesAndTheNextTransferMakesItGood)
{
    const ConnectionLossCase& c = GetParam();
    WorldContents afterRestart;
    SequencePositions accessControlSequences, timeAccountingSequences;
    {
        TransferWorld world;
        AddTransferData(world);
        const WorldContents before = Contents(world);
        PlantConnectionLoss(world, c);

        world.RunTransfer();

        for (const DialogRecord& box : std::as_const(world.Dialogs))
            EXPECT_FALSE(box.Text.trimmed().isEmpty()) << "an empty box, title " << box.Caption.toStdString();
        const QStringList errors = world.DialogTexts(mtError);
        // The databases are checked below even when the boxes are not as they should be.
        EXPECT_EQ(errors.size(), 2) << errors.join(QStringLiteral("\n---\n")).toStdString();
        const QString staffBox = errors.value(0), eventsBox = errors.value(1);
        EXPECT_TRUE(staffBox.startsWith(kStaffFailure)) << staffBox.toStdString();
        EXPECT_FALSE(staffBox.mid(kStaffFailure.size()).section(QLatin1Char('\n'), 0, 0).trimmed().isEmpty())
            << "the error's own text is missing: " << staffBox.toStdString();
        for (const Side victim : SidesOf(c.Victim))
            EXPECT_TRUE(staffBox.contains(NoConnectionText(victim))) << staffBox.toStdString();
        EXPECT_EQ(world.LabelAtDialog.value(0), QString::fromUtf8(c.FailedPhase));
        EXPECT_TRUE(eventsBox.startsWith(kEventsNotCopied)) << eventsBox.toStdString();
        for (const Side victim : SidesOf(c.Victim))
            EXPECT_TRUE(eventsBox.contains(NoConnectionText(victim))) << eventsBox.toStdString();
        EXPECT_EQ(world.Dialogs.isEmpty() ? QString() : world.Dialogs.last().Text, kDone);
        EXPECT_TRUE(world.Window().BBSverka->isEnabled());
        EXPECT_TRUE(world.Window().L->text().isEmpty());

        // Pressed again before the program is started anew: the lost database is named again (not
        // taken for a missing script), the button stays usable and nothing is written.
        world.ClearDialogs();
        world.RunTransfer();
        const QString boxes = world.DialogTexts(mtError).join(QStringLiteral("\n---\n"));
        for (const DialogRecord& box : std::as_const(world.Dialogs))
            EXPECT_FALSE(box.Text.trimmed().isEmpty()) << "an empty box, title " << box.Caption.toStdString();
        for (const Side victim : SidesOf(c.Victim))
            EXPECT_TRUE(boxes.contains(NoConnectionText(victim))) << boxes.toStdString();
        EXPECT_FALSE(boxes.contains(QStringLiteral("Выполните скрипт!"))) << boxes.toStdString();
        EXPECT_TRUE(world.Window().BBSverka->isEnabled());

        world.EndProgram();
        RemoveConnectionLoss(world, c);
        const WorldContents after = Contents(world);
        EXPECT_EQ(after.AccessControl, before.AccessControl);
        EXPECT_EQ(after.TimeAccounting, before.TimeAccounting);

        accessControlSequences = PositionsOf(*world.VardoDb);
        timeAccountingSequences = PositionsOf(*world.UrvDb);
        world.RestartProgram();
        world.ClearDialogs();
        world.RunTransfer();
        EXPECT_EQ(world.DialogTexts(mtError), QStringList());
        EXPECT_EQ(world.DialogTexts(mtInformation), QStringList{kDone});
        world.EndProgram();
        afterRestart = Contents(world);
    }

    TransferWorld clean;
    AddTransferData(clean);
    MoveSequences(*clean.VardoDb, accessControlSequences);
    MoveSequences(*clean.UrvDb, timeAccountingSequences);
    clean.RunTransfer();
    ASSERT_EQ(clean.DialogTexts(mtError), QStringList());
    clean.EndProgram();
    const WorldContents expected = Contents(clean);
    EXPECT_EQ(afterRestart.AccessControl, expected.AccessControl);
    EXPECT_EQ(afterRestart.TimeAccounting, expected.TimeAccounting);
}

INSTANTIATE_TEST_SUITE_P(PhasesAndSessions, ConnectionLoss, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
