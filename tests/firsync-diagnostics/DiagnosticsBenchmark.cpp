// Times the diagnostics on a large CLITAB, at two sizes, to show that the run grows linearly with
// the number of card holders. Run it by hand under the private cluster, for example:
//   cd build && pg_virtualenv -o max_connections=300 tests/firsync_diagnostics_benchmark/firsync_diagnostics_benchmark
#include "DiagnosticsFixture.h"
#include "ErrList.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <cstdio>

namespace {

// Card holders 1..count of type 1: personnel numbers repeat every count/2 rows (half of them written
// with a leading zero, so the integer comparison is exercised), every 50th number is not an integer,
// every 40th has none, and card codes repeat every count*3/4 rows.
void LoadCardHolders(DiagnosticsWindow& db, int count)
{
    db.ClearCards();
    db.Execute(QStringLiteral(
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
                   .arg(count));
}

double SecondsForDiagnostics(DiagnosticsWindow& db, int count)
{
    LoadCardHolders(db, count);
    QElapsedTimer timer;
    timer.start();
    const QStringList report = db.Window().DiagnosticsReport();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%7d card holders: %6.3f s, %lld report lines\n", count, seconds, qlonglong(report.size()));
    std::fflush(stdout);
    return seconds;
}

TEST(DiagnosticsBenchmark, TimeGrowsLinearly)
{
    DiagnosticsWindow db;
    TypeList = QStringLiteral("1,4");
    SecondsForDiagnostics(db, 20000);  // warms the server's caches

    // Putting a report into the report window, which the button's handler does after the checks.
    for (const int lines : {100000, 200000, 450000}) {
        QElapsedTimer timer;
        timer.start();
        TFErrList window(&db.Window());
        window.AddLines(QStringList(lines, QStringLiteral("    Surname Name Patronymic (Department 1), код карты 1 (1 hex)")));
        std::printf("%7d lines into the report window: %6.3f s\n", lines, timer.nsecsElapsed() / 1e9);
        std::fflush(stdout);
    }
    const double half = SecondsForDiagnostics(db, 100000);
    const double full = SecondsForDiagnostics(db, 200000);
    std::printf("ratio 200,000 / 100,000: %.2f (linear: about 2, the scanning search: about 4)\n", full / half);
    EXPECT_LT(full / half, 3.0);
}

}  // namespace
