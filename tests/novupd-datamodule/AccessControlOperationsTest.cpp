/*
 * Tests the data module's access-control operations against a fresh database. SetUp creates the
 * tables and person 10, with department 7, profession 8, organisation 9 and job 'old', commits
 * them, then logs the module's osVardo on. Each test calls ChAlien, FindUserID, ChDepInCM or
 * ChJobInCM, then reads the result through the module's own session, so uncommitted changes show.
 * ExpectAllClosed checks that each operation left every module dataset closed, including after
 * logoff and after an exception.
 */
#include "AccessControlTables.h"
#include "MDm.h"
#include "OracleError.h"
#include "QStringPrinter.h"
#include "TestDatabase.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

class AccessControlOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Setup commits before the module logs on, so the module's session sees the tables and
        // person 10.
        Db.LogOn(Setup);
        CreateAccessControlTables(Setup);
        Exec(QStringLiteral("insert into PERSONNEL (USER_ID, NUM, TABN, DEPARTMENT_ID, PROFESSION_ID, ORG_ID, JOB) "
                            "values (10, 'n10', 't10', 7, 8, 9, 'old')"));
        Setup.Commit();
        Db.LogOn(*Dm.osVardo);
    }

    void Exec(const QString& sql)
    {
        // Exec runs on the setup session without committing. Tests commit Setup where the module
        // must see the rows.
        TOracleQuery q(nullptr, &Setup);
        q.SQL << sql;
        q.Execute();
    }

    // One value read through the module's own session, so uncommitted work is seen.
    QString Value(const QString& sql)
    {
        TOracleDataSet ds(nullptr, Dm.osVardo);
        ds.SQL << sql;
        ds.Open();
        return ds.Eof() ? QStringLiteral("<none>") : ds.FieldByName(QStringLiteral("V")).AsString();
    }

    QString Person(const QString& column) { return Value(QStringLiteral("select %1 V from PERSONNEL where USER_ID = 10").arg(column)); }

    void ExpectAllClosed()
    {
        // A failure message shows the SQL of the dataset left open.
        for (TOracleDataSet* ds : {Dm.QIdTp, Dm.QF_UID, Dm.QF_ID, Dm.QFDepV, Dm.QFJobV, Dm.QFOrgV, Dm.QSeqDJV})
            EXPECT_FALSE(ds->Active()) << ds->SQL.join(QLatin1Char(' ')).toStdString();
    }

    // Members are destroyed in reverse order: the module first, then the setup session, then the
    // database.
    TestDatabase Db{QStringLiteral("vardo")};
    TOracleSession Setup;
    TMainDM Dm;
};

// Only INDICATION '1' marks a kind as alien. '0', NULL and an absent kind all give false. Logged
// off, the answer for kind 2 flips to true, and the query is still closed.
TEST_F(AccessControlOperationsTest, ChAlienReadsTheIndication)
{
    Exec(QStringLiteral("insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (1, 'a', '1')"));
    Exec(QStringLiteral("insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (2, 'b', '0')"));
    Exec(QStringLiteral("insert into CLITYPES (CLI_KIND, KIND_OPIS) values (3, 'c')"));
    Setup.Commit();
    const std::pair<int, bool> cases[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& [kind, alien] : cases)
        EXPECT_EQ(Dm.ChAlien(kind), alien) << kind;
    ExpectAllClosed();

    Dm.osVardo->LogOff();
    EXPECT_TRUE(Dm.ChAlien(2));
    EXPECT_FALSE(Dm.QIdTp->Active());
}

// true searches TABN and false searches NUM. No match gives -1, and a matching row with a null
// USER_ID gives 0. Of the two rows with TABN 'twice', USER_ID 30 is returned. Logged off, it gives
// -1.
TEST_F(AccessControlOperationsTest, FindUserIdByTabNOrNum)
{
    Exec(QStringLiteral("insert into PERSONNEL (USER_ID, NUM, TABN) values (null, 'n20', 't20')"));
    Exec(QStringLiteral("insert into PERSONNEL (USER_ID, NUM, TABN) values (30, 'n30', 'twice')"));
    Exec(QStringLiteral("insert into PERSONNEL (USER_ID, NUM, TABN) values (31, 'n31', 'twice')"));
    Setup.Commit();
    EXPECT_EQ(Dm.FindUserID(true, QStringLiteral("t10")), 10);
    EXPECT_EQ(Dm.FindUserID(false, QStringLiteral("n10")), 10);
    EXPECT_EQ(Dm.FindUserID(false, QStringLiteral("t10")), -1);  // a TABN is no NUM
    EXPECT_EQ(Dm.FindUserID(true, QStringLiteral("missing")), -1);
    EXPECT_EQ(Dm.FindUserID(true, QStringLiteral("t20")), 0);
    EXPECT_EQ(Dm.FindUserID(true, QStringLiteral("twice")), 30);
    ExpectAllClosed();

    Dm.osVardo->LogOff();
    EXPECT_EQ(Dm.FindUserID(true, QStringLiteral("t10")), -1);
    EXPECT_FALSE(Dm.QF_UID->Active());
}

// Two calls with the same name insert one department. The name is stored with its blanks as NAME
// and FULL_NAME, and DATE_START is today's date. Person 10 gets the new code, and the transaction
// stays open.
TEST_F(AccessControlOperationsTest, NewDepartmentIsCreatedOnceWithItsBlanks)
{
    const QString name = QStringLiteral("  Отдел кадров ");
    Dm.ChDepInCM(name, 10, true);
    Dm.ChDepInCM(name, 10, true);
    ExpectAllClosed();

    EXPECT_EQ(Value(QStringLiteral("select count(*) V from DEPARTMENT")), QStringLiteral("1"));
    const QString code = Value(QStringLiteral("select CODE V from DEPARTMENT"));
    EXPECT_EQ(code, QStringLiteral("1"));  // the first value of SEQ_DEPJOB
    EXPECT_EQ(Value(QStringLiteral("select '[' || NAME || '|' || FULL_NAME || ']' V from DEPARTMENT")),
              QStringLiteral("[  Отдел кадров |  Отдел кадров ]"));
    EXPECT_EQ(Value(QStringLiteral("select DATE_START V from DEPARTMENT")), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(Person(QStringLiteral("DEPARTMENT_ID")), code);
    EXPECT_TRUE(Dm.osVardo->InTransaction());  // nothing is committed by the operation
}

// "\tСклад\r\n" finds 'Склад' once trimmed, while ' Цех ' matches a name stored with its blanks.
// Neither call inserts a row.
TEST_F(AccessControlOperationsTest, DepartmentFoundByTrimmedOrExactName)
{
    Exec(QStringLiteral("insert into DEPARTMENT (CODE, NAME) values (5, 'Склад')"));
    Exec(QStringLiteral("insert into DEPARTMENT (CODE, NAME) values (6, ' Цех ')"));
    Setup.Commit();
    Dm.ChDepInCM(QStringLiteral(" \tСклад\r\n"), 10, true);
    EXPECT_EQ(Person(QStringLiteral("DEPARTMENT_ID")), QStringLiteral("5"));
    Dm.ChDepInCM(QStringLiteral(" Цех "), 10, true);
    EXPECT_EQ(Person(QStringLiteral("DEPARTMENT_ID")), QStringLiteral("6"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) V from DEPARTMENT")), QStringLiteral("2"));
    ExpectAllClosed();
}

// A found code of 0 or NULL leaves the person's department or profession unchanged. No row is
// added, and no transaction is opened.
TEST_F(AccessControlOperationsTest, FoundCodeZeroOrNullLeavesThePerson)
{
    Exec(QStringLiteral("insert into DEPARTMENT (CODE, NAME) values (0, 'Ноль')"));
    Exec(QStringLiteral("insert into DEPARTMENT (CODE, NAME) values (null, 'Пусто')"));
    Exec(QStringLiteral("insert into PROFESSION (PROFESSION_ID, NAME) values (null, 'Никто')"));
    Setup.Commit();
    Dm.ChDepInCM(QStringLiteral("Ноль"), 10, true);
    Dm.ChDepInCM(QStringLiteral("Пусто"), 10, true);
    Dm.ChJobInCM(QStringLiteral("Никто"), 10, true);
    EXPECT_EQ(Person(QStringLiteral("DEPARTMENT_ID")), QStringLiteral("7"));
    EXPECT_EQ(Person(QStringLiteral("PROFESSION_ID")), QStringLiteral("8"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) V from DEPARTMENT")), QStringLiteral("2"));
    EXPECT_FALSE(Dm.osVardo->InTransaction());
}

// The trailing blank is kept in NAME, and person 10 gets the profession's id.
TEST_F(AccessControlOperationsTest, ProfessionCreatedOnceAndAssigned)
{
    Dm.ChJobInCM(QStringLiteral("Токарь "), 10, true);
    Dm.ChJobInCM(QStringLiteral("Токарь "), 10, true);
    EXPECT_EQ(Value(QStringLiteral("select count(*) V from PROFESSION")), QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("select NAME || '|' V from PROFESSION")), QStringLiteral("Токарь |"));
    EXPECT_EQ(Person(QStringLiteral("PROFESSION_ID")), Value(QStringLiteral("select PROFESSION_ID V from PROFESSION")));
    ExpectAllClosed();
}

// With false, the text goes to PERSONNEL.JOB exactly as given, quotes and comment marks included,
// replacing 'old'.
TEST_F(AccessControlOperationsTest, FreeTextJobStoredUnchanged)
{
    const QString job = QStringLiteral("O'Brien's ' or 1=1 -- мастер");
    Dm.ChJobInCM(job, 10, false);
    EXPECT_EQ(Person(QStringLiteral("JOB")), job);
    EXPECT_EQ(Value(QStringLiteral("select count(*) V from PERSONNEL where JOB = 'old'")), QStringLiteral("0"));
}

// With false, the name is looked up in AlienOrg and never inserted. No match leaves ORG_ID at 9,
// and a trimmed match gives 44. A match with a null ORG_ID sets 0, unlike the department case,
// which leaves the person unchanged.
TEST_F(AccessControlOperationsTest, OrganisationIsFoundNeverCreated)
{
    Exec(QStringLiteral("insert into AlienOrg (ORG_ID, NAME) values (null, 'Подрядчик')"));
    Exec(QStringLiteral("insert into AlienOrg (ORG_ID, NAME) values (44, 'Гости')"));
    Setup.Commit();
    Dm.ChDepInCM(QStringLiteral("Нет такой"), 10, false);
    EXPECT_EQ(Person(QStringLiteral("ORG_ID")), QStringLiteral("9"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) V from AlienOrg")), QStringLiteral("2"));

    Dm.ChDepInCM(QStringLiteral(" Гости\t"), 10, false);
    EXPECT_EQ(Person(QStringLiteral("ORG_ID")), QStringLiteral("44"));
    Dm.ChDepInCM(QStringLiteral("Подрядчик"), 10, false);
    EXPECT_EQ(Person(QStringLiteral("ORG_ID")), QStringLiteral("0"));
    ExpectAllClosed();
}

// Logged off, department and job calls return without an exception, but the organisation lookup
// raises EOracleError. The datasets are closed in every case.
TEST_F(AccessControlOperationsTest, WithoutLogonDepartmentAndJobEndSilentlyOrganisationRaises)
{
    Dm.osVardo->LogOff();
    EXPECT_NO_THROW(Dm.ChDepInCM(QStringLiteral("Склад"), 10, true));
    EXPECT_NO_THROW(Dm.ChJobInCM(QStringLiteral("Токарь"), 10, true));
    EXPECT_NO_THROW(Dm.ChJobInCM(QStringLiteral("Токарь"), 10, false));
    EXPECT_THROW(Dm.ChDepInCM(QStringLiteral("Гости"), 10, false), EOracleError);
    ExpectAllClosed();
}

TEST_F(AccessControlOperationsTest, InsertedDepartmentStaysWhenThePersonUpdateFails)
{
    // A person update that the server refuses: DEPARTMENT_ID cannot take the code.
    Exec(QStringLiteral("alter table PERSONNEL add constraint small_dep check (DEPARTMENT_ID <> 1)"));
    // The call must not throw, because the test goes on. The inserted department remains while the
    // person keeps 7.
    Dm.ChDepInCM(QStringLiteral("Новый"), 10, true);
    EXPECT_EQ(Value(QStringLiteral("select count(*) V from DEPARTMENT where NAME = 'Новый'")), QStringLiteral("1"));
    EXPECT_EQ(Person(QStringLiteral("DEPARTMENT_ID")), QStringLiteral("7"));
    ExpectAllClosed();
}

}  // namespace
