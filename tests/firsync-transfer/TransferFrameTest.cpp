// The frame of the transfer: its preconditions, the transaction bracket over phases 1 to 4, the
// failure handler, the event copy after the bracket and the end.

#include "QStringPrinter.h"
#include "TransferFixture.h"
#include "WallClock.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each transfer ends with this information box. The failure tests expect it too, since the end
// still runs after a failed phase.
const QString kDone = QStringLiteral("Миграция данных завершена.");

// Each test gets a new World. The setup argument lets subclasses choose the route and role
// DateStyle.
class TransferFrame : public ::testing::Test {
protected:
    explicit TransferFrame(const TransferSetup& setup = {}) : World(setup) {}

    TransferWorld World;

    // Types 1 and 4 match the default TypeList "1,4". Card 11 is an employee of kind 1 with code
    // 5011 and number 200. It has two events dated 2004-01-02, N 1 and 2. The highest event is
    // left for a later run, so a first transfer copies only event 1.
    void AddBasicData()
    {
        World.AddUserType(World.Vardo(), 1, QStringLiteral("Сотрудник"));
        World.AddUserType(World.Vardo(), 4, QStringLiteral("Уволенные"));
        World.AddCardRecord({11, QStringLiteral("5011"), QStringLiteral("200"), QStringLiteral("Петров"), 1,
                             QStringLiteral("Цех 1"), QStringLiteral("Токарь")});
        ExecSql(World.Vardo(), QStringLiteral("insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N) "
                                                          "values (1, to_date('02.01.2004', 'DD.MM.YYYY'), 7, 3, 11)"));
        ExecSql(World.Vardo(), QStringLiteral("insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N) "
                                                          "values (2, to_date('02.01.2004', 'DD.MM.YYYY'), 8, 3, 11)"));
    }
};

struct NoChoiceCase {
    const char* Name;
    // When false, the combo is simply left empty.
    bool WithItem;  // an item whose description is empty, chosen
};

// A case shows as its name in the test list and in failures.
void PrintTo(const NoChoiceCase& c, std::ostream* out) { *out << c.Name; }

// The refusal tests reuse the transfer fixture, one instance per NoChoiceCase.
class TransferRefusal : public TransferFrame, public ::testing::WithParamInterface<NoChoiceCase> {};

// Both an empty combo and a chosen item with no text must give the same single error. The button
// stays enabled and nothing is written to the time-accounting side.
TEST_P(TransferRefusal, NoDismissedTypeShownChangesNothing)
{
    AddBasicData();
    // Clearing the combo leaves nothing chosen. With WithItem, a null-text item of kind 4 is added
    // and chosen.
    World.Window().ComboTip->clear();
    if (GetParam().WithItem)
        World.ChooseDismissedType(QString(), 4);
    World.SetEventDate(QDate(2005, 3, 7));

    World.RunTransfer();

    ASSERT_EQ(World.Dialogs.size(), 1);
    EXPECT_EQ(World.Dialogs[0].Kind, mtError);
    EXPECT_EQ(World.Dialogs[0].Text, QStringLiteral("Укажите тип пользователя для уволенных!"));
    EXPECT_TRUE(World.Window().BBSverka->isEnabled());
    EXPECT_EQ(World.Window().FEventDate, WallClock(QDate(2005, 3, 7)));  // taken before the check
    EXPECT_TRUE(SqlRows(World.Urv(), QStringLiteral("select CLI_KIND from CLITYPES")).isEmpty());
    EXPECT_TRUE(SqlRows(World.Urv(), QStringLiteral("select N from LOGTIME")).isEmpty());
}

// The generator names each instance by its case, for example
// Choices/TransferRefusal.NoDismissedTypeShownChangesNothing/NothingChosen.
INSTANTIATE_TEST_SUITE_P(Choices, TransferRefusal,
                         ::testing::Values(NoChoiceCase{"NothingChosen", false}, NoChoiceCase{"EmptyDescription", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Dropping DEPARTM leaves the time-accounting schema incomplete. The transfer must stop before any
// phase: the label stays empty and CLITYPES stays empty.
TEST_F(TransferFrame, UnreadableDepartmentTableAsksForTheScript)
{
    AddBasicData();
    ExecSql(World.Urv(), QStringLiteral("drop table DEPARTM"));

    World.RunTransfer();

    ASSERT_EQ(World.Dialogs.size(), 1);
    EXPECT_EQ(World.Dialogs[0].Kind, mtError);
    EXPECT_EQ(World.Dialogs[0].Text, QStringLiteral("Выполните скрипт!"));
    EXPECT_TRUE(World.Window().BBSverka->isEnabled());
    EXPECT_TRUE(World.Window().L->text().isEmpty());
    EXPECT_TRUE(SqlRows(World.Urv(), QStringLiteral("select CLI_KIND from CLITYPES")).isEmpty());
}

// The first run succeeds. Both lists are cleared because ClearDialogs leaves LabelAtDialog, which
// is read at index 0 below.
TEST_F(TransferFrame, StaffFailureRollsBothDatabasesBackAndStillCopiesEvents)
{
    AddBasicData();
    World.RunTransfer();
    ASSERT_EQ(World.DialogTexts(mtError), QStringList());
    World.ClearDialogs();
    World.LabelAtDialog.clear();

    // Second run: a new type, department, job and person, then a dismissal that the access-control
    // database refuses (its command table is gone).
    World.AddUserType(World.Vardo(), 7, QStringLiteral("Новый тип"));
    // Card 10 brings a new department and job. Card 11 moves to kind 4, which is a dismissal. With
    // DBCMDS dropped, the dismissal's command insert fails inside the staff phase.
    World.AddCardRecord({10, QStringLiteral("5010"), QStringLiteral("100"), QStringLiteral("Сидоров"), 1,
                         QStringLiteral("Новый цех"), QStringLiteral("Новая должность")});
    ExecSql(World.Vardo(), QStringLiteral("update CLITAB set CLI_KIND = 4 where N = 11"));
    ExecSql(World.Vardo(), QStringLiteral("drop table DBCMDS"));
    ExecSql(World.Vardo(), QStringLiteral("insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N) "
                                                      "values (3, to_date('03.01.2004', 'DD.MM.YYYY'), 7, 3, 11)"));

    World.RunTransfer();

    const QStringList errors = World.DialogTexts(mtError);
    ASSERT_EQ(errors.size(), 1);
    // The single error is the staff-phase prefix followed by the database error's own text. The
    // label at that box shows that the failure came during the staff phase.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Ошибка при переносе сотрудников:\n"))) << errors[0].toStdString();
    EXPECT_GT(errors[0].size(), QStringLiteral("Ошибка при переносе сотрудников:\n").size());  // the error's text follows
    EXPECT_EQ(World.LabelAtDialog[0], QStringLiteral("Перенос сотрудников из CLITAB"));
    EXPECT_EQ(World.DialogTexts(mtInformation), QStringList{kDone});

    // Nothing of phases 1 to 4 remains, in either database.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select CLI_KIND from CLITYPES order by CLI_KIND")),
              (QStringList{"1", "4"}));
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select NAIM_K from DEPARTM")), QStringList{"Цех 1"});
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select NAIM_K from JOBS")), QStringList{"Токарь"});
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select NUMBER_, CLI_KIND, CODE from CLITAB")),
              QStringList{"200|1|5011"});
    // A successful dismissal rewrites F_NAME and clears NUMBER_, as the pooler snapshot shows.
    // Seeing the old name and number 200 here shows the access-control side was rolled back too.
    EXPECT_EQ(SqlValue(World.Vardo(), QStringLiteral("select F_NAME, NUMBER_ from CLITAB where N = 11")),
              QStringLiteral("Петров|200"));
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select count(*) from CLI_HISTORY")), QStringList{"1"});

    // The event copy ran after the rollback.
    EXPECT_EQ(SqlRows(World.Urv(), QStringLiteral("select N from LOGTIME order by N")), (QStringList{"1", "2"}));
    // After the handler, the button is enabled again and the label is cleared.
    EXPECT_TRUE(World.Window().BBSverka->isEnabled());
    EXPECT_TRUE(World.Window().L->text().isEmpty());
}

// Without LOGTAB, the event phase fails outside the code that handles its inserts. The box is the
// standard error box, the label stays on the event phase and the button stays disabled.
TEST_F(TransferFrame, EventCopyFailureOutsideItsInsertsLeavesTheWindowAsItWas)
{
    AddBasicData();
    ExecSql(World.Vardo(), QStringLiteral("drop table LOGTAB"));

    World.RunTransfer();

    ASSERT_EQ(World.Dialogs.size(), 1);
    EXPECT_EQ(World.Dialogs[0].Source, TDialogSource::StandardErrorBox);
    EXPECT_EQ(World.Window().L->text(), QStringLiteral("Перенос событий из LOGTAB"));
    EXPECT_FALSE(World.Window().BBSverka->isEnabled());
    // The staff phase had committed before.
    const auto other = World.OtherUrvSession();
    EXPECT_EQ(SqlRows(*other, QStringLiteral("select NUMBER_ from CLITAB")), QStringList{"200"});
}

// TypeList is global, but each new World resets it to "1,4", so this change ends with the test. A
// list that is not plain comma-separated kinds must fail as a staff error, with nothing written to
// CLITYPES or DEPARTM. The end box still follows.
TEST_F(TransferFrame, UserTypeListOutsideItsFormNeverReachesAStatement)
{
    AddBasicData();
    TypeList = QStringLiteral("1) or (1=1");

    World.RunTransfer();

    const QStringList errors = World.DialogTexts(mtError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Ошибка при переносе сотрудников:\n"))) << errors[0].toStdString();
    EXPECT_TRUE(SqlRows(World.Urv(), QStringLiteral("select CLI_KIND from CLITYPES")).isEmpty());
    EXPECT_TRUE(SqlRows(World.Urv(), QStringLiteral("select CODE from DEPARTM")).isEmpty());
    EXPECT_EQ(World.DialogTexts(mtInformation), QStringList{kDone});
}

// Everything a transfer writes, in both databases.
QStringList Snapshot(TransferWorld& world)
{
    // Rows of each query are appended in a fixed order, each query sorted, so two snapshots
    // compare row by row. The Vardo queries add the card fields and DBCMDS commands that a
    // transfer changes on the access-control side.
    QStringList all;
    const char* urvTables[] = {
        "select CLI_KIND, KIND_OPIS from CLITYPES order by CLI_KIND",
        "select CODE, NAIM_K, NAIM_D from DEPARTM order by CODE",
        "select CODE, NAIM_K, NAIM_D from JOBS order by CODE",
        "select N, CODE, NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, COD_DEP, COD_JOB, COD_BRIG from CLITAB order by N",
        "select CODE, CLI_N, DAT, COD_DEP, COD_JOB, COD_BRIG, COD_EV, NAKAZ from CLI_HISTORY order by CODE",
        "select HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS, DATE_END, REASON, FIO_OPER, FIO_OPER_END from HIST_PCARD order by HIST_ID",
        "select N, DT, EV_N, POBJ_N, CLI_N from LOGTIME order by N",
    };
    for (const char* sql : urvTables)
        all << SqlRows(world.Urv(), QString::fromUtf8(sql));
    all << SqlRows(world.Vardo(), QStringLiteral("select N, CODE, NUMBER_, F_NAME, CLI_KIND from CLITAB order by N"));
    all << SqlRows(world.Vardo(), QStringLiteral("select TABN, RECN, ACT from DBCMDS order by RECN"));
    return all;
}

// A third run over data already transferred must leave every table in both databases exactly as it
// was, with no error.
TEST_F(TransferFrame, SecondRunOnTheSameDataChangesNothing)
{
    AddBasicData();
    World.AddUserType(World.Vardo(), 2, QStringLiteral("Гость"));
    // Kind 2 joins the list so card 12 is transferred. Card 13 is already dismissed and has no
    // job, and card 14 has no number.
    TypeList = QStringLiteral("1,2,4");
    World.AddCardRecord({12, QStringLiteral("5012"), QStringLiteral("201"), QStringLiteral("Смирнов"), 2,
                         QStringLiteral("Цех 2"), QStringLiteral("Слесарь")});
    World.AddCardRecord({13, QStringLiteral("5013"), QStringLiteral("202"), QStringLiteral("Кузнецов"), 4,
                         QStringLiteral("Цех 2"), QString()});
    World.AddCardRecord({14, QStringLiteral("5014"), QString(), QStringLiteral("Свободная карта"), 1, QString(), QString()});
    // People the second pass handles: a moved card, a person gone, one without a personnel number.
    World.AddPerson({1001, QStringLiteral("5014"), QStringLiteral("300"), QStringLiteral("Орлов"), 1, QString(), QString(), QString()});
    World.AddPerson({1002, QStringLiteral("6000"), QStringLiteral("301"), QStringLiteral("Волков"), 1, QString(), QString(), QString()});
    World.AddPerson({1003, QString(), QString(), QStringLiteral("Зайцев"), 1, QString(), QString(), QString()});
    World.RunTransfer();
    // A dismissal for the first run: Петров moves to the dismissed type.
    ExecSql(World.Vardo(), QStringLiteral("update CLITAB set CLI_KIND = 4 where N = 11"));
    World.RunTransfer();
    ASSERT_EQ(World.DialogTexts(mtError), QStringList());
    const QStringList before = Snapshot(World);

    World.RunTransfer();
    // Snapshot reads through the same sessions, so it sees the third run's writes whether or not
    // they were committed.
    World.Urv().Commit();

    EXPECT_EQ(Snapshot(World), before);
    EXPECT_EQ(World.DialogTexts(mtError), QStringList());
}

// Both databases reached through PgBouncer (session pooling, its defaults), their roles reading
// dates the German way by default: a first transfer and a second after a dismissal bring
// everything over as they do directly, dates included.
class TransferThroughPgBouncer : public TransferFrame {
protected:
    // Both databases are reached through the pooler, and both roles default to the German date
    // style.
    TransferThroughPgBouncer() : TransferFrame({Route::Pooler, QStringLiteral("German")}) {}
};

TEST_F(TransferThroughPgBouncer, BringsEverythingOverDatesIncluded)
{
    // These checks confirm that both sessions went through the pooler and not the direct route.
    ASSERT_EQ(World.Vardo().LogonDatabase, World.VardoDb->ConnectString(Route::Pooler));
    ASSERT_EQ(World.Urv().LogonDatabase, World.UrvDb->ConnectString(Route::Pooler));
    AddBasicData();
    World.RunTransfer();
    ExecSql(World.Vardo(), QStringLiteral("update CLITAB set CLI_KIND = 4 where N = 11"));
    // The second run's date becomes the second history entry's date and the card period's end, at
    // 23:59:59.
    World.SetEventDate(QDate(2004, 2, 13));
    World.RunTransfer();

    EXPECT_EQ(World.DialogTexts(mtError), QStringList());
    EXPECT_EQ(World.DialogTexts(mtInformation), (QStringList{kDone, kDone}));
    // Despite the German role default, dates come back as 2004-01-15 and 2004-02-13. Card 11 shows
    // the dismissal: kind 4 in both databases, and the access-control card renamed with its number
    // cleared. DBCMDS holds one command.
    EXPECT_EQ(Snapshot(World), (QStringList{
                                   "1|Сотрудник",
                                   "4|Уволенные",
                                   "1|Цех 1|Цех 1",
                                   "2|Токарь|Токарь",
                                   "1|NULL|200|NULL|Петров|Иван|Иванович|4|1|2|NULL",
                                   "1|1|2004-01-15 00:00:00|1|2|NULL|1|NULL",
                                   "2|1|2004-02-13 00:00:00|1|2|NULL|3|NULL",
                                   "1|1|11|2004-01-15 00:00:00|1|2004-02-13 23:59:59|Увольнение|начальный запуск|синхронизация",
                                   "1|2004-01-02 00:00:00|7|3|11",  // the highest event waits for a later run
                                   "11|5011|NULL|Свободная карта|4",
                                   "3|11|2",
                               }));
}

} // namespace
