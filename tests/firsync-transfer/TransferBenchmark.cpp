// Times the transfer's phases on generated access-control data. Not part of the tests:
//   pg_virtualenv firsync_transfer_benchmark [card holders] [log events]
// Run 1 brings everything over; run 2 meets changed departments, dismissals, people gone and
// new events; run 3 meets no change at all.

#include "TransferFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QLabel>
#include <cstdio>

namespace {

// Times the phases by the progress bar: a phase is seen at its first step, under its label, and
// ends when its end resets the bar with the label emptied; the time between two phases (opening
// the next selections) goes to the next one. No window messages are needed for this.
class PhaseClock {
public:
    PhaseClock(QProgressBar* bar, QLabel* label) : FLabel(label)
    {
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [this] { Observe(); });
    }

    void Start()
    {
        FTimer.start();
        FCurrent.clear();
        FSince = 0;
    }
    void Report(const char* run)
    {
        Observe();
        std::printf("%s: total %.2f s\n", run, FTimer.elapsed() / 1000.0);
    }

private:
    void Observe()
    {
        const QString text = FLabel->text();
        if (text == FCurrent)
            return;
        const qint64 now = FTimer.elapsed();
        if (!FCurrent.isEmpty())
            std::printf("  %-45s %8.2f s\n", FCurrent.toLocal8Bit().constData(), (now - FSince) / 1000.0);
        FSince = FCurrent.isEmpty() ? FSince : now;  // the gap before a phase belongs to it
        FCurrent = text;
    }

    QLabel* FLabel;
    QElapsedTimer FTimer;
    QString FCurrent;
    qint64 FSince = 0;
};

void AddEvents(TransferWorld& world, int from, int to, int holders);

void Fill(TransferWorld& world, int holders, int events)
{
    for (int kind : {1, 2, 4})
        world.AddUserType(world.Vardo(), kind, QStringLiteral("Тип %1").arg(kind));
    ExecSql(world.Vardo(),
                        QStringLiteral("insert into CLITAB (N, CODE, NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPAR, JOB) "
                                       "select g, 100000 + g, lpad(cast(g as varchar(10)), 7, '0'), upper(to_hex(100000 + g)), "
                                       "'Фамилия' || cast(g as varchar(10)), 'Имя', 'Отчество', "
                                       "case when mod(g, 10) = 0 then 2 else 1 end, "
                                       "'Цех ' || cast(mod(g, 200) as varchar(10)), 'Должность ' || cast(mod(g, 100) as varchar(10)) "
                                       "from generate_series(1, %1) g").arg(holders));
    AddEvents(world, 1, events, holders);
}

void AddEvents(TransferWorld& world, int from, int to, int holders)
{
    ExecSql(world.Vardo(),
                        QStringLiteral("insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N) "
                                       "select g, timestamp '2004-01-01 00:00:00' + g * interval '1 minute', "
                                       "case when mod(g, 4) = 0 then 5 else 7 + mod(g, 2) end, mod(g, 50), mod(g, %3) + 1 "
                                       "from generate_series(%1, %2) g").arg(from).arg(to).arg(holders));
}

void Change(TransferWorld& world, int holders, int events)
{
    ExecSql(world.Vardo(), QStringLiteral("update CLITAB set DEPAR = 'Цех новый' where mod(N, 10) = 1"));
    ExecSql(world.Vardo(), QStringLiteral("update CLITAB set CLI_KIND = 4 where mod(N, 100) = 2"));
    ExecSql(world.Vardo(), QStringLiteral("delete from CLITAB where mod(N, 100) = 3"));
    AddEvents(world, events + 1, events + events / 10, holders);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int holders = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    const int events = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 500000;

    TransferWorld world;
    TypeList = QStringLiteral("1,2,4");
    QElapsedTimer fill;
    fill.start();
    Fill(world, holders, events);
    std::printf("%d card holders, %d log events generated in %.2f s\n", holders, events, fill.elapsed() / 1000.0);

    PhaseClock clock(world.Window().PBar1, world.Window().L);
    const char* runs[] = {"run 1 (all new)", "run 2 (changes)", "run 3 (no change)"};
    for (int run = 0; run < 3; ++run) {
        if (run == 1)
            Change(world, holders, events);
        clock.Start();
        world.RunTransfer();
        clock.Report(runs[run]);
    }
    for (const DialogRecord& box : world.Dialogs)
        if (box.Kind != mtInformation)
            std::printf("box: %s\n", box.Text.toLocal8Bit().constData());
    return 0;
}
