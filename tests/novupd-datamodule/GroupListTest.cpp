/*
 * Tests the data module's client group list against a database: SetUp builds the group tables from
 * the stored schema script through the second session Other, puts three clients into two groups,
 * commits, and only then logs the module's own session on, so the module sees every row. The tests
 * drive QCliGr and check that QCliInGr's filter follows the current group, that posts and deletes
 * are committed, that edits lock the row, and that deletion asks first. Dialogs go to a hook that
 * records each box and answers with Answer, and Committed reads results back through Other.
 */
#include "Dialogs.h"
#include "MDm.h"
#include "OracleError.h"
#include "QStringPrinter.h"
#include "TestDatabase.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The statements of the stored schema script that make the group tables and CLITAB, taken from the
// script itself so that the trigger and the cascade are the real ones.
QStringList GroupSchemaStatements()
{
    // A missing or unreadable script yields an empty list, which SetUp's check for five statements
    // turns into a failure.
    QFile file(QStringLiteral(TARVEL_SOURCE_DIR "/firsync/resources/TimeAccountingSchema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList wanted = {QStringLiteral("create table CLITAB"), QStringLiteral("create table CLIGROUP"),
                                QStringLiteral("create table CLI_IN_GR"), QStringLiteral("create sequence CLIGR_GEN"),
                                QStringLiteral("create or replace trigger TR_CLIGR_CODE")};
    QStringList statements;
    QString current;
    // Each statement in the script ends with a line whose last character is '@'; lines are
    // gathered until that marker is reached.
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Dropped so that lines with CRLF endings still end in '@' and are recognised.
        line.remove(QLatin1Char('\r'));
        current += line;
        // An unfinished statement gets back the newline that split removed, so Exec can split it
        // into lines again.
        if (!line.endsWith(QLatin1Char('@'))) {
            current += QLatin1Char('\n');
            continue;
        }
        // Drops the '@' terminator before the statement is compared and kept.
        current.chop(1);
        // The prefixes are compared case-insensitively. Statements not on the list are dropped, so
        // only the group tables, CLITAB, the sequence and the trigger are created.
        for (const QString& start : wanted) {
            if (current.startsWith(start, Qt::CaseInsensitive))
                statements << current;
        }
        current.clear();
    }
    return statements;
}

class GroupListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Db.LogOn(Other);
        const QStringList statements = GroupSchemaStatements();
        // Five is one statement for each wanted prefix. Fewer means the script changed or could
        // not be read.
        ASSERT_EQ(statements.size(), 5);
        for (const QString& statement : statements)
            Exec(statement);
        Exec(QStringLiteral("insert into CLITAB (N, F_NAME, S_NAME, M_NAME) values (1, 'Иванов', 'Иван', 'Иванович')"));
        Exec(QStringLiteral("insert into CLITAB (N, F_NAME, S_NAME, M_NAME) values (2, 'Петров', 'Пётр', 'Петрович')"));
        Exec(QStringLiteral("insert into CLITAB (N, F_NAME, S_NAME, M_NAME) values (3, 'Алексеев', 'Алексей', 'Ильич')"));
        Workers = NewGroup(QStringLiteral("Рабочие"));
        Masters = NewGroup(QStringLiteral("Мастера"));
        // Workers gets clients 1 and 2, and Masters gets client 3. The tests count on these
        // memberships.
        for (const auto& [group, person] : std::vector<std::pair<int, int>>{{Workers, 1}, {Workers, 2}, {Masters, 3}})
            Exec(QStringLiteral("insert into CLI_IN_GR (COD_GR, CLI_N) values (%1, %2)").arg(group).arg(person));
        // Committed before the module logs on, because the module's session sees only committed
        // rows.
        Other.Commit();
        Db.LogOn(*Dm.osURV);
        // Every message box is recorded in Boxes and answered with Answer, which tests may set
        // before the call.
        SetDialogHook([this](const DialogRecord& box) {
            Boxes.push_back(box);
            return Answer;
        });
    }

    // Removes the hook so that it does not outlive Boxes and Answer.
    void TearDown() override { SetDialogHook({}); }

    void Exec(const QString& sql)
    {
        TOracleQuery q(nullptr, &Other);
        // Splitting on newlines lets multi-line statements from the script run as they were
        // written.
        q.SQL = sql.split(QLatin1Char('\n'));
        q.Execute();
    }

    // What the other session sees: only what was committed.
    QString Committed(const QString& sql)
    {
        TOracleDataSet ds(nullptr, &Other);
        ds.SQL << sql;
        ds.Open();
        return ds.FieldByName(QStringLiteral("V")).AsString();
    }

    int NewGroup(const QString& name)
    {
        Exec(QStringLiteral("insert into CLIGROUP (CODE, NAIM) values (0, '%1')").arg(name));
        // The insert gives CODE 0, and the returned key is taken to be the largest CODE, which
        // holds while the trigger draws ascending keys.
        return Committed(QStringLiteral("select max(CODE) V from CLIGROUP")).toInt();
    }

    QStringList Members()
    {
        QStringList names;
        for (Dm.QCliInGr->First(); !Dm.QCliInGr->Eof(); Dm.QCliInGr->Next())
            names << Dm.QCliInGr->FieldByName(QStringLiteral("FIO")).AsString();
        return names;
    }

    TestDatabase Db{QStringLiteral("urv")};
    TOracleSession Other;
    TMainDM Dm;
    int Workers = 0;
    int Masters = 0;
    // The default answer confirms every dialog. The refusal test sets mrNo.
    int Answer = mrYes;
    std::vector<DialogRecord> Boxes;
};

TEST_F(GroupListTest, ScrollFiltersTheMembersToTheGroup)
{
    Dm.QCliGr->Open();  // ordered by NAIM: Мастера, then Рабочие
    EXPECT_EQ(Dm.QCliGr->FieldByName(QStringLiteral("NAIM")).AsString(), QStringLiteral("Мастера"));
    EXPECT_TRUE(Dm.QCliInGr->Active());
    // After scrolling, the member set is filtered to the current group's code.
    EXPECT_EQ(Dm.QCliInGr->Filter(), QStringLiteral("COD_GR=%1").arg(Masters));
    EXPECT_TRUE(Dm.QCliInGr->Filtered());
    EXPECT_EQ(Members(), QStringList{QStringLiteral("Алексеев Алексей Ильич")});

    Dm.QCliGr->Next();
    EXPECT_EQ(Dm.QCliInGr->Filter(), QStringLiteral("COD_GR=%1").arg(Workers));
    EXPECT_EQ(Members(), (QStringList{QStringLiteral("Иванов Иван Иванович"), QStringLiteral("Петров Пётр Петрович")}));
    // The scroll handler must leave the member set's controls enabled again.
    EXPECT_FALSE(Dm.QCliInGr->ControlsDisabled());
}

TEST_F(GroupListTest, MemberNamesLeaveOutMissingParts)
{
    // A missing middle name or first name drops out of the name, as the Oracle server joins texts.
    Exec(QStringLiteral("insert into CLITAB (N, F_NAME, S_NAME) values (4, 'Сидоров', 'Сидор')"));
    // With M_NAME missing the expected name ends after the first name. With S_NAME missing, the
    // two spaces around the missing part both stay: "Тарасов  Ильич".
    Exec(QStringLiteral("insert into CLITAB (N, F_NAME, M_NAME) values (5, 'Тарасов', 'Ильич')"));
    Exec(QStringLiteral("insert into CLI_IN_GR (COD_GR, CLI_N) values (%1, 4)").arg(Masters));
    Exec(QStringLiteral("insert into CLI_IN_GR (COD_GR, CLI_N) values (%1, 5)").arg(Masters));
    Other.Commit();
    Dm.QCliGr->Open();
    EXPECT_EQ(Members(), (QStringList{QStringLiteral("Алексеев Алексей Ильич"), QStringLiteral("Сидоров Сидор"),
                                      QStringLiteral("Тарасов  Ильич")}));
}

TEST_F(GroupListTest, GroupWithoutCodeFiltersToZero)
{
    const int empty = NewGroup(QStringLiteral("Пустая"));
    // Puts an existing group under code 0 and gives it client 2, so the filter for a missing code
    // has one member to find.
    Exec(QStringLiteral("update CLIGROUP set CODE = 0 where CODE = %1").arg(empty));
    Exec(QStringLiteral("insert into CLI_IN_GR (COD_GR, CLI_N) values (0, 2)"));
    Other.Commit();
    Dm.QCliGr->Open();
    Dm.QCliGr->Insert();
    // A null CODE is the case under test, and the handler is called directly to apply it.
    Dm.QCliGr->SetFieldValue(QStringLiteral("CODE"), QVariant());
    Dm.QCliGrAfterScroll(Dm.QCliGr);
    // A null code is written into the filter as 0.
    EXPECT_EQ(Dm.QCliInGr->Filter(), QStringLiteral("COD_GR=0"));
    EXPECT_EQ(Members(), QStringList{QStringLiteral("Петров Пётр Петрович")});
    // Leaves insert mode so that no unfinished row stays in the group set.
    Dm.QCliGr->Cancel();
}

TEST_F(GroupListTest, InsertShowsTheKeyTheTriggerStoredAndCommits)
{
    Dm.QCliGr->Open();
    Dm.QCliGr->Insert();
    EXPECT_EQ(Dm.QCliGr->State(), dsInsert);
    const int given = Dm.QCliGr->FieldByName(QStringLiteral("CODE")).AsInteger();
    EXPECT_GT(given, Workers);  // the sequence gave the new row a key of its own
    EXPECT_EQ(Dm.QCliInGr->Filter(), QStringLiteral("COD_GR=%1").arg(given));
    EXPECT_EQ(Dm.QCliInGr->RecordCount(), 0);
    Dm.QCliGr->SetFieldValue(QStringLiteral("NAIM"), QStringLiteral("Новая группа"));
    Dm.QCliGr->Post();

    EXPECT_EQ(Dm.QCliGr->State(), dsBrowse);
    const int stored = Dm.QCliGr->FieldByName(QStringLiteral("CODE")).AsInteger();
    EXPECT_EQ(stored, given + 1);  // the trigger drew the next value in its place
    // No open transaction after Post means the insert was committed at once.
    EXPECT_FALSE(Dm.osURV->InTransaction());
    EXPECT_EQ(Committed(QStringLiteral("select NAIM V from CLIGROUP where CODE = %1").arg(stored)), QStringLiteral("Новая группа"));
    // The new group joins the two from SetUp.
    EXPECT_EQ(Dm.QCliGr->RecordCount(), 3);
}

TEST_F(GroupListTest, EditLocksTheRowUntilPosted)
{
    Dm.QCliGr->Open();
    Dm.QCliGr->Edit();

    TOracleDataSet other(nullptr, &Other);
    other.SQL = Dm.QCliGr->SQL;
    other.UpdatingTable = QStringLiteral("CLIGROUP");
    // With LockOnEdit set, Edit on this copy tries to lock the same row the module holds.
    other.LockOnEdit = true;
    other.Open();
    EXPECT_THROW(other.Edit(), EOracleError);  // the row is locked; nobody waits for it
    EXPECT_EQ(other.State(), dsBrowse);
    // Ends Other's transaction so the failed attempt holds nothing.
    Other.Rollback();

    Dm.QCliGr->SetFieldValue(QStringLiteral("NAIM"), QStringLiteral("Бригадиры"));
    Dm.QCliGr->Post();
    EXPECT_EQ(Committed(QStringLiteral("select NAIM V from CLIGROUP where CODE = %1").arg(Masters)), QStringLiteral("Бригадиры"));

    // The other copy still shows the old row: it is refused rather than overwritten.
    try {
        // Other's copy still holds the old NAIM while the stored row now has "Бригадиры".
        other.Edit();
        FAIL() << "a changed row was taken for editing";
    } catch (const EOracleError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("another user"))) << e.Message().toStdString();
    }
    Other.Rollback();
    other.Close();
    // Reopening reads the current row, after which Edit is accepted.
    other.Open();
    other.Edit();
    EXPECT_EQ(other.State(), dsEdit);
    other.Cancel();
    // Cancel and rollback release the lock so that the module can edit the row again.
    Other.Rollback();

    // The module's row stays editable after its own post.
    Dm.QCliGr->Edit();
    Dm.QCliGr->SetFieldValue(QStringLiteral("NAIM"), QStringLiteral("Мастера"));
    Dm.QCliGr->Post();
    EXPECT_EQ(Committed(QStringLiteral("select NAIM V from CLIGROUP where CODE = %1").arg(Masters)), QStringLiteral("Мастера"));
}

TEST_F(GroupListTest, DeleteConfirmedRemovesGroupAndMemberships)
{
    // Deletion goes ahead only if the confirmation answers mrYes.
    Answer = mrYes;
    Dm.QCliGr->Open();
    Dm.QCliGr->Next();  // Рабочие
    Dm.QCliGr->Delete();

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Удалить запись?"));
    EXPECT_EQ(Boxes[0].Kind, mtConfirmation);
    EXPECT_EQ(Boxes[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
    // Committed counts are read through Other, so they show what the delete committed.
    EXPECT_EQ(Committed(QStringLiteral("select count(*) V from CLIGROUP where CODE = %1").arg(Workers)), QStringLiteral("0"));
    EXPECT_EQ(Committed(QStringLiteral("select count(*) V from CLI_IN_GR where COD_GR = %1").arg(Workers)), QStringLiteral("0"));
    // The membership rows of the deleted group go with it, leaving only client 3's row in Masters.
    EXPECT_EQ(Committed(QStringLiteral("select count(*) V from CLI_IN_GR")), QStringLiteral("1"));
    EXPECT_EQ(Dm.QCliGr->RecordCount(), 1);
    EXPECT_EQ(Dm.QCliInGr->Filter(), QStringLiteral("COD_GR=%1").arg(Masters));  // moved to the remaining group
}

TEST_F(GroupListTest, DeleteRefusedKeepsTheGroupSilently)
{
    Answer = mrNo;
    Dm.QCliGr->Open();
    // Refusing the confirmation aborts the delete with EAbort after the one recorded box.
    EXPECT_THROW(Dm.QCliGr->Delete(), EAbort);
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Dm.QCliGr->RecordCount(), 2);
    EXPECT_EQ(Committed(QStringLiteral("select count(*) V from CLIGROUP")), QStringLiteral("2"));
    EXPECT_EQ(Committed(QStringLiteral("select count(*) V from CLI_IN_GR")), QStringLiteral("3"));
}

// --- the data set's filter and controls, as the group list relies on them ---

TEST_F(GroupListTest, FilterTakesOnlyFieldEqualsValue)
{
    TOracleDataSet members(nullptr, Dm.osURV);
    // A plain data set on the module's session tests filtering apart from the group list.
    members.SQL << QStringLiteral("select i.COD_GR, c.F_NAME from CLI_IN_GR i, CLITAB c where i.CLI_N = c.N order by c.N");
    members.Open();
    members.SetFilter(QStringLiteral("F_NAME='Петров'"));
    members.SetFiltered(true);
    EXPECT_EQ(members.RecordCount(), 1);
    // Spaces around the field, the sign and the value are allowed.
    members.SetFilter(QStringLiteral(" COD_GR = %1 ").arg(Workers));
    EXPECT_EQ(members.RecordCount(), 2);
    EXPECT_TRUE(members.Locate(QStringLiteral("F_NAME"), QStringLiteral("Петров")));
    // Locate searches only records that pass the filter.
    EXPECT_FALSE(members.Locate(QStringLiteral("F_NAME"), QStringLiteral("Алексеев")));  // filtered out
    members.SetFiltered(false);
    EXPECT_EQ(members.RecordCount(), 3);

    // Each bad filter is refused when filtering is switched on, not when it is set.
    for (const char* bad : {"COD_GR>1", "COD_GR=1 or 1=1; drop table CLIGROUP", "NOPE=1", "=1", "F_NAME='a"}) {
        members.SetFilter(QString::fromLatin1(bad));
        EXPECT_THROW(members.SetFiltered(true), EOracleError) << bad;
        // Switched off again so each case starts from an unfiltered set.
        members.SetFiltered(false);
    }
    // A doubled quote stands for one quote inside the value, so this filter is accepted and
    // matches no row.
    members.SetFilter(QStringLiteral("F_NAME='О''Нил'"));
    members.SetFiltered(true);
    EXPECT_EQ(members.RecordCount(), 0);
    // Both groups still exist, so no filter text was run as a statement.
    EXPECT_EQ(Committed(QStringLiteral("select count(*) V from CLIGROUP")), QStringLiteral("2"));
}

TEST_F(GroupListTest, NoScrollEventWhileControlsAreDisabled)
{
    int scrolls = 0;
    // Replaces the module's scroll handler with a counter.
    Dm.QCliGr->AfterScroll = [&](TOracleDataSet*) { ++scrolls; };
    Dm.QCliGr->DisableControls();
    Dm.QCliGr->Open();
    Dm.QCliGr->Next();
    EXPECT_EQ(scrolls, 0);
    Dm.QCliGr->EnableControls();
    Dm.QCliGr->First();
    // Open and Next add no event while controls are disabled, and EnableControls followed by First
    // gives exactly one.
    EXPECT_EQ(scrolls, 1);
}

}  // namespace
