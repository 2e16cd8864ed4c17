// The progress bar across phases: a phase whose maximum lies below the position an earlier phase
// left keeps the bar within it, so the bar ends full rather than one step short of its maximum.

#include "TransferFixture.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

const QString kEventPhase = QStringLiteral("Перенос событий из LOGTAB");

struct BarSample {
    QString Label;
    int Value;
    int Maximum;
};

// Every position the bar takes, with the phase label and the maximum of that moment.
class BarRecorder {
public:
    explicit BarRecorder(TFSVardo& window)
    {
        QObject::connect(window.PBar1, &QProgressBar::valueChanged, window.PBar1, [this, &window](int value) {
            Samples.push_back({window.L->text(), value, window.PBar1->maximum()});
        });
    }
    std::vector<BarSample> Samples;
};

class PhaseBar : public ::testing::Test {
protected:
    TransferWorld World;

    // Twelve new card holders, then a dismissal that the access-control database refuses (its
    // command table is gone): the staff phase fails on its 13th record and leaves the bar at 12 of 34.
    // Four log events: the event copy's maximum is 5 and it copies three rows.
    void PrepareFailingStaffPhase()
    {
        World.AddUserType(World.Vardo(), 1, QStringLiteral("Сотрудник"));
        World.AddUserType(World.Vardo(), 4, QStringLiteral("Уволенные"));
        for (int i = 1; i <= 12; ++i)
            World.AddCardRecord({100 + i, QString::number(6000 + i), QString::number(100 + i),
                                 QStringLiteral("Новиков"), 1, QStringLiteral("Цех 1"), QStringLiteral("Токарь")});
        World.AddCardRecord({11, QStringLiteral("5011"), QStringLiteral("200"), QStringLiteral("Петров"), 4,
                             QStringLiteral("Цех 1"), QStringLiteral("Токарь")});
        World.AddPerson({1000, QStringLiteral("5011"), QStringLiteral("200"), QStringLiteral("Петров"), 1, QString(),
                         QString(), QString()});
        ExecSql(World.Vardo(), QStringLiteral("drop table DBCMDS"));
        for (int n = 1; n <= 4; ++n)
            ExecSql(World.Vardo(), QStringLiteral("insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N) "
                                                  "values (%1, to_date('02.01.2004', 'DD.MM.YYYY'), 7, 3, 11)")
                                       .arg(n));
    }
};

TEST_F(PhaseBar, EventCopyAfterAFailedStaffPhaseEndsOnAFullBar)
{
    PrepareFailingStaffPhase();
    BarRecorder bar(World.Window());

    World.RunTransfer();

    ASSERT_EQ(World.DialogTexts(mtError).size(), 1);
    ASSERT_TRUE(World.DialogTexts(mtError)[0].startsWith(QStringLiteral("Ошибка при переносе сотрудников:")));
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select N from LOGTIME order by N")), (QStringList{"1", "2", "3"}));
    std::vector<BarSample> eventPhase;
    for (const BarSample& sample : bar.Samples)
        if (sample.Label == kEventPhase)
            eventPhase.push_back(sample);
    ASSERT_FALSE(eventPhase.empty());
    EXPECT_EQ(eventPhase.back().Value, 5);
    for (const BarSample& sample : eventPhase)
        EXPECT_GE(sample.Value, 0);
    // The end of the transfer empties the bar and leaves the event copy's maximum.
    EXPECT_EQ(World.Window().PBar1->value(), 0);
    EXPECT_EQ(World.Window().PBar1->maximum(), 5);
}

TEST_F(PhaseBar, DiagnosticsAfterAnInterruptedTransferEndTheirCheckOnAFullBar)
{
    PrepareFailingStaffPhase();
    // The event copy cannot read the log either: the transfer stops there and the bar keeps 12 of 34.
    ExecSql(World.Vardo(), QStringLiteral("drop table LOGTAB"));
    World.RunTransfer();
    ASSERT_EQ(World.Window().PBar1->value(), 12);
    ASSERT_EQ(World.Window().PBar1->maximum(), 34);

    // Only the dismissed type is checked now: one card holder, the maximum 1 below the position 12.
    TypeList = QStringLiteral("4");
    BarRecorder bar(World.Window());
    World.Window().DiagnosticsReport();

    // The first check ends on 1 of 1 before it empties the bar; the second runs over all 13 records.
    ASSERT_GE(bar.Samples.size(), 2u);
    EXPECT_EQ(bar.Samples[0].Value, 1);
    EXPECT_EQ(bar.Samples[1].Value, 0);
    EXPECT_EQ(bar.Samples[1].Maximum, 1);
    EXPECT_EQ(bar.Samples.back().Value, 13);
    EXPECT_EQ(bar.Samples.back().Maximum, 13);
}

}  // namespace
