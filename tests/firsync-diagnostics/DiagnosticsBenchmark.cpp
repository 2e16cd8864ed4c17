// The diagnostics of 100,000 and 200,000 card holders side by side with a bare libpq loop of their
// two selections (whole results fetched) and one hashed pass over the personnel numbers, round after
// round, and how the time grows with twice the rows. Not part of the tests; run it by hand under the
// test command's cluster:
//   cd build && ../scripts/with-test-postgres.sh tests/firsync_diagnostics_benchmark/firsync_diagnostics_benchmark
//       [smaller size, default 100000] [rounds, default 3]
#include "BareLibpq.h"
#include "DiagnosticsFixture.h"
#include "ErrList.h"
#include "ProcessSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace {

// Card holders 1..count of type 1: personnel numbers repeat every count/2 rows (half of them written
// with a leading zero, so the integer comparison is exercised), every 50th number is not an integer,
// every 40th has none, and card codes repeat every count*3/4 rows. Loaded through a connection of
// its own: a server process that has just written the table reads it slower for a while, and
// neither side measured should carry that.
void LoadCardHolders(const DiagnosticsWindow& db, long long count)
{
    BareConnection loader(db.VardoDatabase());
    loader.Exec("delete from CLITAB");
    const QByteArray insert = QStringLiteral(
                   "insert into CLITAB (N, CODE, NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPAR) "
                   "select g, mod(g, %1) + 1, "
                   "case when mod(g, 40) = 0 then null "
                   "when mod(g, 50) = 0 then 'N' || cast(g as varchar(12)) "
                   "when mod(g, 2) = 0 then '0' || cast(mod(g, %2) as varchar(12)) "
                   "else cast(mod(g, %2) as varchar(12)) end, "
                   "upper(to_hex(mod(g, %1) + 1)), 'Surname' || cast(g as varchar(12)), 'Name', 'Patronymic', 1, "
                   "'Department ' || cast(mod(g, 30) as varchar(12)) "
                   "from generate_series(1, %3) g")
                   .arg(count * 3 / 4)
                   .arg(count / 2)
                   .arg(count)
                                   .toUtf8();
    loader.Exec(insert.constData());
    loader.Exec("analyze CLITAB");
}

double ProgramsSeconds(DiagnosticsWindow& db)
{
    QElapsedTimer timer;
    timer.start();
    const QStringList report = db.Window().DiagnosticsReport();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (report.size() < 4) {
        std::fprintf(stderr, "the diagnostics gave no report\n");
        std::exit(1);
    }
    return seconds;
}

// The two selections of the checks, and the first row of every integer personnel number found by hash.
double BareSeconds(BareConnection& bare, long long& duplicates)
{
    QElapsedTimer timer;
    timer.start();
    const PgResult numbers = bare.Exec("select N, F_NAME, S_NAME, M_NAME, DEPAR, NUMBER_, CODE, NUM_KD "
                                       "from CLITAB where CLI_KIND in (1,4) order by NUMBER_");
    const PgResult codes = bare.Exec("select N, F_NAME, S_NAME, M_NAME, DEPAR, NUMBER_, CODE, NUM_KD "
                                     "from CLITAB order by CODE");
    std::unordered_map<long, int> firstRow;
    duplicates = 0;
    for (int row = 0; row < PQntuples(numbers.get()); ++row) {
        const char* number = PQgetvalue(numbers.get(), row, 5);
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(number, &end, 10);
        if (end == number || *end != '\0' || errno != 0)
            continue;
        duplicates += !firstRow.try_emplace(value, row).second;
    }
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    ApplyProcessSettings();  // as firsync starts
    UseOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    const long long smaller = ArgumentOr(argc, argv, 1, 100000);
    const long long rounds = RoundsArgument(argc, argv, 2);

    DiagnosticsWindow db;
    TypeList = QStringLiteral("1,4");

    double medianTotal[2][2] = {};  // [size][programs, bare], in µs
    for (int size = 0; size < 2; ++size) {
        const long long count = smaller * (size + 1);
        LoadCardHolders(db, count);
        UnitTimes programs, bareLoop;
        for (long long round = 1; round <= rounds; ++round) {
            // Each round on new server processes, each warmed by one untimed run: one process can
            // run the same query markedly slower than another for its whole life on this machine,
            // which must not weigh on one side for the whole benchmark.
            db.Vardo().LogOff();
            db.Vardo().LogOn();
            ProgramsSeconds(db);
            BareConnection bare(db.VardoDatabase());
            long long duplicates = 0;
            BareSeconds(bare, duplicates);

            const double programsSeconds = ProgramsSeconds(db);
            const double bareSeconds = BareSeconds(bare, duplicates);
            programs.Add(programsSeconds, count);
            bareLoop.Add(bareSeconds, count);
            std::printf("%lld card holders, round %lld: diagnostics %.3f s, bare %.3f s (%lld repeated numbers)\n", count,
                        round, programsSeconds, bareSeconds, duplicates);
            std::fflush(stdout);
        }
        const QByteArray work = QStringLiteral("diagnostics of %1").arg(count).toLatin1();
        PrintSideBySide(work.constData(), "holder", programs, bareLoop);
        medianTotal[size][0] = programs.MedianMicroseconds() * count;
        medianTotal[size][1] = bareLoop.MedianMicroseconds() * count;
    }
    std::printf("twice the rows take: programs %.2f times the time, bare %.2f times\n",
                medianTotal[1][0] / medianTotal[0][0], medianTotal[1][1] / medianTotal[0][1]);

    // Putting a report into the report window, which the button's handler does after the checks.
    for (const int lines : {100000, 200000, 450000}) {
        QElapsedTimer timer;
        timer.start();
        TFErrList window(&db.Window());
        window.AddLines(QStringList(lines, QStringLiteral("    Surname Name Patronymic (Department 1), код карты 1 (1 hex)")));
        std::printf("%7d lines into the report window: %6.3f s\n", lines, timer.nsecsElapsed() / 1e9);
    }
    return 0;
}
