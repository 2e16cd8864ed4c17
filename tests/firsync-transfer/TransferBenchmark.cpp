// The transfer's staff phase (every card holder new) and its event copy, side by side with a bare
// libpq loop of the same work: the phase's selection fetched whole, then the statements each unit
// needs, each prepared, in one transaction. On the same private cluster and the same data,
// round after round. Not part of the tests; run it by hand under the test command's cluster:
//   cd build && ../scripts/with-test-postgres.sh tests/firsync_transfer_benchmark/firsync_transfer_benchmark
//       [card holders, default 20000] [log events, default 100000] [rounds, default 3]

#include "BareLibpq.h"
#include "ProcessSettings.h"
#include "TransferFixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const QString kStaffPhase = QStringLiteral("Перенос сотрудников из CLITAB");
const QString kEventPhase = QStringLiteral("Перенос событий из LOGTAB");

// Times the phases by the progress bar, which needs no window messages: a phase is seen at its
// first step, under its label, and ends when its end resets the bar with the label emptied. The time
// since the previous phase ended (opening the phase's selections) belongs to it.
class PhaseClock {
public:
    PhaseClock(QProgressBar* bar, QLabel* label) : FLabel(label)
    {
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [this] { Observe(); });
    }

    void Start()
    {
        FSeconds.clear();
        FCurrent.clear();
        FTimer.start();
        FSince = 0;
    }
    double Seconds(const QString& phase) const { return FSeconds.value(phase); }

private:
    void Observe()
    {
        const QString text = FLabel->text();
        if (text == FCurrent)
            return;
        const qint64 now = FTimer.nsecsElapsed();
        if (!FCurrent.isEmpty()) {
            FSeconds[FCurrent] += (now - FSince) / 1e9;
            FSince = now;
        }
        FCurrent = text;
    }

    QLabel* FLabel;
    QElapsedTimer FTimer;
    QHash<QString, double> FSeconds;
    QString FCurrent;
    qint64 FSince = 0;
};

// Card holders 1..holders of type 1, each of them new to the time-accounting database, in 200
// departments and 100 jobs; log events 1..events+1, all of kinds 7 and 8, so that a copy takes
// exactly events rows (the highest number is left for a later run).
void Fill(TransferWorld& world, long long holders, long long events)
{
    world.AddUserType(world.Vardo(), 1, QStringLiteral("Сотрудники"));
    world.AddUserType(world.Vardo(), 4, QStringLiteral("Уволенные"));
    ExecSql(world.Vardo(),
            QStringLiteral("insert into CLITAB (N, CODE, NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPAR, JOB) "
                           "select g, 100000 + g, lpad(cast(g as varchar(10)), 7, '0'), upper(to_hex(100000 + g)), "
                           "'Фамилия' || cast(g as varchar(10)), 'Имя', 'Отчество', 1, "
                           "'Цех ' || cast(mod(g, 200) as varchar(10)), 'Должность ' || cast(mod(g, 100) as varchar(10)) "
                           "from generate_series(1, %1) g")
                .arg(holders));
    ExecSql(world.Vardo(),
            QStringLiteral("insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N) "
                           "select g, timestamp '2004-01-01 00:00:00' + g * interval '1 minute', 7 + mod(g, 2), "
                           "mod(g, 50), mod(g, %2) + 1 from generate_series(1, %1) g")
                .arg(events + 1)
                .arg(holders));
}

// Empties what a transfer of new people and new events writes, so every round starts alike.
void ResetTimeAccounting(BareConnection& urv)
{
    urv.Exec("truncate table LOGTIME, CLI_HISTORY, HIST_PCARD, CLITAB cascade");
}

long long CountRows(BareConnection& connection, const char* sql)
{
    return std::stoll(PQgetvalue(connection.Exec(sql).get(), 0, 0));
}

// A whole result kept as text with its NULLs, to be bound again as parameters.
struct TextRows {
    std::vector<std::vector<std::string>> Cells;
    std::vector<std::vector<bool>> Null;

    explicit TextRows(const PGresult* result)
    {
        for (int row = 0; row < PQntuples(result); ++row) {
            Cells.emplace_back();
            Null.emplace_back();
            for (int column = 0; column < PQnfields(result); ++column) {
                Cells.back().emplace_back(PQgetvalue(result, row, column));
                Null.back().push_back(PQgetisnull(result, row, column));
            }
        }
    }
    const char* At(size_t row, size_t column) const
    {
        return Null[row][column] ? nullptr : Cells[row][column].c_str();
    }
};

const char* const kEventSelection = "select N, DT, EV_N, POBJ_N, CLI_N from LOGTAB where N > 0 and N < "
                                    "(select max(N) from LOGTAB) and EV_N in (7, 8)";
const char* const kHolderSelection = "select N, CODE, NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPAR, JOB "
                                     "from CLITAB order by NUMBER_";

// The phase's selection of events, fetched whole as the phase fetches it, then the one statement an
// event needs: its LOGTIME insert.
double BareEventCopy(BareConnection& vardo, BareConnection& urv)
{
    QElapsedTimer timer;
    timer.start();
    const TextRows events(vardo.Exec(kEventSelection).get());
    urv.Exec("begin");
    for (size_t i = 0; i < events.Cells.size(); ++i)
        urv.ExecPrepared("insert_event", {events.At(i, 0), events.At(i, 1), events.At(i, 2), events.At(i, 3),
                                          events.At(i, 4)});
    urv.Exec("commit");
    return timer.nsecsElapsed() / 1e9;
}

// The phase's selection of card holders, fetched whole, then the four statements a new card holder
// needs: the new number, the person, the hire event and the open card period. Department and job
// codes are looked up in memory, as the phase does.
double BareNewHolders(BareConnection& vardo, BareConnection& urv, const std::vector<std::array<std::string, 2>>& codes,
                      const char* eventDate)
{
    QElapsedTimer timer;
    timer.start();
    const TextRows holders(vardo.Exec(kHolderSelection).get());
    urv.Exec("begin");
    for (size_t i = 0; i < holders.Cells.size(); ++i) {
        const PgResult next = urv.ExecPrepared("next_person", {});
        const std::string n = PQgetvalue(next.get(), 0, 0);
        const char* dep = codes[i][0].empty() ? nullptr : codes[i][0].c_str();
        const char* job = codes[i][1].empty() ? nullptr : codes[i][1].c_str();
        urv.ExecPrepared("insert_person", {n.c_str(), holders.At(i, 1), holders.At(i, 2), holders.At(i, 3),
                                           holders.At(i, 4), holders.At(i, 5), holders.At(i, 6), holders.At(i, 7), dep,
                                           job});
        urv.ExecPrepared("insert_hire", {n.c_str(), eventDate, dep, job, nullptr, "1", nullptr});
        urv.ExecPrepared("open_card_period", {n.c_str(), holders.At(i, 0), eventDate, "1", nullptr, nullptr});
    }
    urv.Exec("commit");
    return timer.nsecsElapsed() / 1e9;
}

std::vector<std::array<std::string, 2>> CodesOf(BareConnection& urv, const TextRows& holders)
{
    QHash<QByteArray, std::string> departments;
    QHash<QByteArray, std::string> jobs;
    const PgResult dep = urv.Exec("select NAIM_K, CODE from DEPARTM order by NAIM_K desc");
    for (int row = 0; row < PQntuples(dep.get()); ++row)  // the first in name order wins
        departments.insert(PQgetvalue(dep.get(), row, 0), PQgetvalue(dep.get(), row, 1));
    const PgResult job = urv.Exec("select NAIM_K, CODE from JOBS order by NAIM_K desc");
    for (int row = 0; row < PQntuples(job.get()); ++row)
        jobs.insert(PQgetvalue(job.get(), row, 0), PQgetvalue(job.get(), row, 1));
    std::vector<std::array<std::string, 2>> codes;
    for (size_t i = 0; i < holders.Cells.size(); ++i)
        codes.push_back({departments.value(QByteArray(holders.Cells[i][8].c_str())),
                         jobs.value(QByteArray(holders.Cells[i][9].c_str()))});
    return codes;
}

void PrepareBareStatements(BareConnection& urv)
{
    urv.Prepare("insert_event", "insert into LOGTIME (N, DT, EV_N, POBJ_N, CLI_N) values ($1, $2, $3, $4, $5)");
    urv.Prepare("next_person", "select nextval('GEN_CLITAB_ID') NV");
    urv.Prepare("insert_person",
                "insert into CLITAB (N, CODE, NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, COD_DEP, COD_JOB) "
                "values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)");
    urv.Prepare("insert_hire",
                "insert into CLI_HISTORY (CODE, CLI_N, DAT, COD_DEP, COD_JOB, COD_BRIG, COD_EV, NAKAZ) "
                "values (nextval('HISTORY_GEN'), $1, $2, $3, $4, $5, $6, $7)");
    urv.Prepare("open_card_period",
                "insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS, DATE_END, FIO_OPER, FIO_OPER_END) "
                "values (nextval('GEN_HIST_PCARD'), $1, $2, $3, $4, $5, 'начальный запуск', $6)");
}

}  // namespace

int main(int argc, char** argv)
{
    ApplyProcessSettings();  // as firsync starts
    UseOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    const long long holders = ArgumentOr(argc, argv, 1, 20000);
    const long long events = ArgumentOr(argc, argv, 2, 100000);
    const long long rounds = RoundsArgument(argc, argv, 3);

    TransferWorld world;
    TypeList = QStringLiteral("1,4");
    Fill(world, holders, events);
    const auto fetched = [&world](const char* selection) {
        BareConnection vardo(*world.VardoDb);
        return TextRows(vardo.Exec(selection).get());
    };
    const TextRows eventRows = fetched(kEventSelection);
    const TextRows holderRows = fetched(kHolderSelection);
    std::printf("%lld new card holders, %zu log events to copy, %lld rounds\n", holders, eventRows.Cells.size(), rounds);
    std::fflush(stdout);

    PhaseClock clock(world.Window().PBar1, world.Window().L);
    const std::string eventDate = world.Window().DE1->date().toString(Qt::ISODate).toStdString();
    UnitTimes programsStaff, programsEvents, bareStaff, bareEvents;
    std::vector<std::array<std::string, 2>> codes;
    for (long long round = 1; round <= rounds; ++round) {
        // Each round on new server processes: one process can run markedly slower than another for
        // its whole life on a shared machine, which must not weigh on one side for the whole run.
        for (TOracleSession* session : {&world.Vardo(), &world.Urv()}) {
            session->LogOff();
            session->LogOn();
        }
        BareConnection vardo(*world.VardoDb);
        BareConnection urv(*world.UrvDb);
        PrepareBareStatements(urv);
        ResetTimeAccounting(urv);
        clock.Start();
        world.RunTransfer();
        world.Urv().Commit();  // the copied events are left pending, as the copy leaves them
        const long long people = CountRows(urv, "select count(*) from CLITAB");
        const long long copied = CountRows(urv, "select count(*) from LOGTIME");
        for (const DialogRecord& box : world.Dialogs)
            if (box.Kind != mtInformation)
                std::printf("  box: %s\n", box.Text.toLocal8Bit().constData());
        world.ClearDialogs();
        if (people != holders || copied != (long long)eventRows.Cells.size()) {
            std::fprintf(stderr, "round %lld: the transfer wrote %lld people and %lld events\n", round, people, copied);
            return 1;
        }
        programsStaff.Add(clock.Seconds(kStaffPhase), people);
        programsEvents.Add(clock.Seconds(kEventPhase), copied);

        if (codes.empty())  // the reference lists exist once the first transfer has run
            codes = CodesOf(urv, holderRows);
        ResetTimeAccounting(urv);
        const double bareStaffSeconds = BareNewHolders(vardo, urv, codes, eventDate.c_str());
        const double bareEventSeconds = BareEventCopy(vardo, urv);
        bareStaff.Add(bareStaffSeconds, holders);
        bareEvents.Add(bareEventSeconds, copied);
        std::printf("round %lld: staff phase %.2f s (bare %.2f s), event copy %.2f s (bare %.2f s)\n", round,
                    clock.Seconds(kStaffPhase), bareStaffSeconds, clock.Seconds(kEventPhase), bareEventSeconds);
        std::fflush(stdout);
    }
    PrintSideBySide("staff phase (all new)", "holder", programsStaff, bareStaff);
    PrintSideBySide("event copy", "event", programsEvents, bareEvents);
    return 0;
}
