/*
 * Exercises the Oracle-style session, query and data-set layer against a PostgreSQL test database.
 * The fixture logs two sessions on to one database: statements go through Session, while Observer
 * only ever sees committed rows, so CommittedRows measures what Commit, Rollback, LogOff,
 * destruction and failures really settle. The cases check that each statement inside a transaction
 * runs under its own savepoint, so that a failure undoes only that statement. They also check how
 * InTransaction and Connected follow changes, DDL and lost backends, and that repeated texts are
 * prepared once on the server. Further cases cover dates across far server time zones, logon
 * failures and connect-string forms, and the access-control tables built by
 * CreateAccessControlTables.
 */
#include "OracleDataSet.h"
#include "OracleError.h"
#include "OracleQuery.h"
#include "QStringPrinter.h"
#include "TestDatabase.h"
#include "WallClock.h"

#include <QGuiApplication>
#include <QSqlDatabase>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// One database with a small table T, the session under test and a second session that sees only
// what is committed.
class OracleSessionTest : public ::testing::Test {
protected:
    // T is created through Session, and as DdlCommitsPendingWorkFailedOrNot shows, a create
    // commits, so Observer sees T and every test starts with no open transaction.
    void SetUp() override
    {
        Db.LogOn(Session);
        Db.LogOn(Observer);
        Exec(QStringLiteral("create table T (N number(*, 0) primary key, S varchar2(8))"));
    }

    // Errors of the statement come out of ExecSql as EOracleError, which the tests catch or
    // expect.
    void Exec(const QString& sql) { ExecSql(Session, sql, false); }
    // The text a statement fails with; a statement that succeeds fails the test.
    QString FailureOf(const QString& sql)
    {
        // The failure is non-fatal, so the test goes on, and the empty text returned also makes
        // any following contains() check fail.
        try {
            Exec(sql);
        } catch (const EOracleError& e) {
            return e.Message();
        }
        ADD_FAILURE() << sql.toStdString() << " succeeded";
        return QString();
    }
    // Rows of T that another session sees: the committed ones.
    int CommittedRows()
    {
        // A fresh data set on Observer for every call, so no earlier result is reused and only
        // rows committed by the moment of the call are counted.
        TOracleDataSet ds(nullptr, &Observer);
        ds.SQL << QStringLiteral("select count(*) C from T");
        ds.Open();
        return ds.FieldByName(QStringLiteral("C")).AsInteger();
    }

    // Declared before both sessions, so the database is constructed first and destroyed after
    // them.
    TestDatabase Db{QStringLiteral("session")};
    TOracleSession Session;
    TOracleSession Observer;
};

// Rows 1 and 2 are pending when the duplicate of key 1 fails; they must survive, and 3 joins them,
// so the commit yields 3 committed rows, none before it.
TEST_F(OracleSessionTest, FailedInsertUndoesOnlyItself)
{
    Exec(QStringLiteral("insert into T values (1, 'a')"));
    Exec(QStringLiteral("insert into T values (2, 'b')"));
    try {
        Exec(QStringLiteral("insert into T values (1, 'again')"));
        FAIL() << "a duplicate key was accepted";
    } catch (const EOracleError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("duplicate key"))) << e.Message().toStdString();
    }
    // The failure rolled back only its own savepoint; the transaction opened by the first insert
    // stays open.
    EXPECT_TRUE(Session.InTransaction());
    Exec(QStringLiteral("insert into T values (3, 'c')"));
    EXPECT_EQ(CommittedRows(), 0);
    Session.Commit();
    EXPECT_EQ(CommittedRows(), 3);
}

// A failed select inside an open transaction must not discard the pending row 1: after row 2 the
// commit shows 2 rows.
TEST_F(OracleSessionTest, FailedSelectUndoesOnlyItself)
{
    Exec(QStringLiteral("insert into T values (1, 'a')"));
    TOracleDataSet ds(nullptr, &Session);
    ds.SQL << QStringLiteral("select * from NO_SUCH_TABLE");
    try {
        ds.Open();
        FAIL() << "a select on a missing table succeeded";
    } catch (const EOracleError& e) {
        // The lowercase name is expected because PostgreSQL folds unquoted identifiers to lower
        // case in its messages.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no_such_table"))) << e.Message().toStdString();
    }
    Exec(QStringLiteral("insert into T values (2, 'b')"));
    Session.Commit();
    EXPECT_EQ(CommittedRows(), 2);
}

TEST_F(OracleSessionTest, FailedFirstChangeLeavesNoTransaction)
{
    // 'much too long' has 13 characters against varchar2(8), so the very first change of the
    // session fails.
    EXPECT_THROW(Exec(QStringLiteral("insert into T values (1, 'much too long')")), EOracleError);
    // A first statement that fails leaves no transaction behind, unlike a failure after earlier
    // changes.
    EXPECT_FALSE(Session.InTransaction());
    Exec(QStringLiteral("insert into T values (1, 'a')"));
    Session.Commit();
    EXPECT_EQ(CommittedRows(), 1);
}

// Both halves check that a create commits what is pending: in the first the create succeeds, in
// the second it fails because U already exists.
TEST_F(OracleSessionTest, DdlCommitsPendingWorkFailedOrNot)
{
    Exec(QStringLiteral("insert into T values (1, 'a')"));
    Exec(QStringLiteral("create table U (N number(*, 0))"));
    EXPECT_FALSE(Session.InTransaction());
    // The rollback finds nothing to undo, since the create already committed row 1.
    Session.Rollback();
    EXPECT_EQ(CommittedRows(), 1);

    Exec(QStringLiteral("insert into T values (2, 'b')"));
    EXPECT_THROW(Exec(QStringLiteral("create table U (N number(*, 0))")), EOracleError);
    // The failed create of U still committed row 2, so after the rollback 2 rows are committed,
    // not 1.
    Session.Rollback();
    EXPECT_EQ(CommittedRows(), 2);
}

// A select alone opens no transaction; a change does, and SetTransaction(tmReadWrite) opens one
// before any change.
TEST_F(OracleSessionTest, InTransactionFollowsChangesAndReadWrite)
{
    EXPECT_FALSE(Session.InTransaction());
    TOracleDataSet ds(nullptr, &Session);
    ds.SQL << QStringLiteral("select N from T");
    ds.Open();
    EXPECT_FALSE(Session.InTransaction());
    Exec(QStringLiteral("insert into T values (1, 'a')"));
    EXPECT_TRUE(Session.InTransaction());
    Session.Rollback();
    EXPECT_FALSE(Session.InTransaction());
    EXPECT_EQ(CommittedRows(), 0);

    Session.SetTransaction(tmReadWrite);
    EXPECT_TRUE(Session.InTransaction());
    Exec(QStringLiteral("insert into T values (2, 'b')"));
    Session.Commit();
    EXPECT_FALSE(Session.InTransaction());
    EXPECT_EQ(CommittedRows(), 1);
}

TEST_F(OracleSessionTest, LogOffAndDestructionCommitPendingWork)
{
    Exec(QStringLiteral("insert into T values (1, 'a')"));
    // LogOff commits the pending row 1 rather than discarding it.
    Session.LogOff();
    EXPECT_FALSE(Session.Connected());
    EXPECT_EQ(CommittedRows(), 1);
    {
        // This session is destroyed at the closing brace while its insert is pending; the count of
        // 2 afterwards shows destruction commits.
        TOracleSession scoped;
        Db.LogOn(scoped);
        ExecSql(scoped, QStringLiteral("insert into T values (2, 'b')"), false);
    }
    EXPECT_EQ(CommittedRows(), 2);
    // SetConnected works both ways, as logon and logoff, with Connected following it.
    Session.SetConnected(true);
    EXPECT_TRUE(Session.Connected());
    Session.SetConnected(false);
    EXPECT_FALSE(Session.Connected());
}

TEST_F(OracleSessionTest, TerminatedBackendRaisesTheServerText)
{
    // Row 1 is pending when Observer ends every other backend of this database; pg_backend_pid()
    // excludes Observer's own.
    Exec(QStringLiteral("insert into T values (1, 'lost')"));
    ExecSql(Observer, QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                  "where datname = current_database() and pid <> pg_backend_pid()"), false);
    try {
        Exec(QStringLiteral("insert into T values (2, 'b')"));
        FAIL() << "a statement on a terminated connection succeeded";
    } catch (const EOracleError& e) {
        // Either text is accepted: which one arrives depends on whether the client reads the
        // server's termination notice before it finds the socket closed.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("terminating connection"))
                    || e.Message().contains(QStringLiteral("server closed the connection")))
            << e.Message().toStdString();
    }
    // A commit on the dead connection throws instead of pretending the pending work was saved.
    EXPECT_THROW(Session.Commit(), EOracleError);
    try {
        // LogOff may throw here; it is only required to leave the session disconnected.
        Session.LogOff();
    } catch (const EOracleError&) {
    }
    EXPECT_FALSE(Session.Connected());
    Db.LogOn(Observer);
    // Row 1 was lost with the backend, so nothing of it was committed.
    EXPECT_EQ(CommittedRows(), 0);
}

// Once logged off, statements throw, and a query built without any session throws as well.
TEST_F(OracleSessionTest, StatementsNeedALoggedOnSession)
{
    Session.LogOff();
    EXPECT_THROW(Exec(QStringLiteral("select 1 from DUAL")), EOracleError);
    TOracleQuery orphan;
    orphan.SQL << QStringLiteral("select 1 from DUAL");
    EXPECT_THROW(orphan.Execute(), EOracleError);
}

TEST_F(OracleSessionTest, SequenceTriggerReplacesTheGivenKey)
{
    Exec(QStringLiteral("create sequence SEQ"));
    // The trigger text holds newlines and an inner semicolon and still runs as one statement.
    Exec(QStringLiteral("create or replace trigger TR_X\nBEFORE INSERT on T\nFOR EACH ROW\nBEGIN\n"
                        " select SEQ.NEXTVAL into :new.N from DUAL;\nEND;"));
    // Both inserts give key 999, which the trigger overwrites with SEQ's values 1 and 2, so the
    // primary key never collides.
    Exec(QStringLiteral("insert into T (N, S) values (999, 'a')"));
    Exec(QStringLiteral("insert into T (N, S) values (999, 'b')"));
    TOracleDataSet ds(nullptr, &Session);
    ds.SQL << QStringLiteral("select N, S from T order by N");
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), 1);
    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), 2);
    // The script runs it twice: the trigger is replaced, not refused.
    EXPECT_NO_THROW(Exec(QStringLiteral("create or replace trigger TR_X\nBEFORE INSERT on T\nFOR EACH ROW\nBEGIN\n"
                                        " select SEQ.NEXTVAL into :new.N from DUAL;\nEND;")));
}

TEST_F(OracleSessionTest, DatesKeepTheirWallClockTimeInAnyServerZone)
{
    // The server's zone lies far from ours, so that a date sent as a moment would move.
    const QDateTime written = WallClock(QDate(2004, 1, 2), QTime(8, 30, 15));
    // Checks whether the local wall clock already sits at UTC+14. If so, the server gets
    // Etc/GMT+10, which in POSIX sign order is UTC-10; otherwise it gets Pacific/Kiritimati at
    // UTC+14. From UTC+1, for example, that is 13 hours away.
    const bool farEast = QDateTime(written.date(), written.time()).offsetFromUtc() == 14 * 3600;
    Exec(QStringLiteral("set time zone '%1'").arg(farEast ? QStringLiteral("Etc/GMT+10") : QStringLiteral("Pacific/Kiritimati")));
    Exec(QStringLiteral("create table D (N number(*, 0), DT date)"));
    TOracleQuery insert(nullptr, &Session);
    insert.SQL << QStringLiteral("insert into D (N, DT) values (:pn, :pdt)");
    insert.DeclareVariable(QStringLiteral("pn"), otInteger);
    insert.DeclareVariable(QStringLiteral("pdt"), otDate);
    // The second row binds a default-constructed QDateTime.
    const std::pair<int, QDateTime> rows[] = {{1, written}, {2, QDateTime()}};
    for (const auto& [n, dt] : rows) {
        insert.SetVariable(QStringLiteral("pn"), n);
        insert.SetVariable(QStringLiteral("pdt"), dt);
        insert.Execute();
    }

    TOracleDataSet ds(nullptr, &Session);
    // Row 1 can only be found through the bound comparison and row 2 through the null test, so 2
    // records prove the parameter matched the stored wall clock.
    ds.SQL << QStringLiteral("select N, DT, to_char(DT, 'DD.MM.YYYY HH24:MI:SS') SHOWN from D")
           << QStringLiteral("where DT = :pdt or DT is null order by N");
    ds.DeclareVariable(QStringLiteral("pdt"), otDate);
    ds.SetVariable(QStringLiteral("pdt"), written);
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 2);  // the comparison finds the row by the same wall-clock time
    // to_char formats on the server, so this shows the value was stored without any zone shift,
    // not just read back symmetrically.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SHOWN")).AsString(), QStringLiteral("02.01.2004 08:30:15"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DT")).AsDateTime(), written);
    ds.Next();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("DT")).IsNull());  // the zero date is sent as NULL
}

TEST_F(OracleSessionTest, RepeatedStatementIsPreparedOnce)
{
    // This first statement opens the transaction; every later statement then gets its own
    // savepoint.
    Exec(QStringLiteral("insert into T values (100, 'first')"));  // the rest runs under savepoints
    TOracleQuery insert(nullptr, &Session);
    insert.SQL << QStringLiteral("insert into T (N, S) values (:n, :s)");
    insert.DeclareVariable(QStringLiteral("n"), otInteger);
    insert.DeclareVariable(QStringLiteral("s"), otString);
    TOracleDataSet select(nullptr, &Session);
    select.SQL << QStringLiteral("select S from T where N = :n");
    select.DeclareVariable(QStringLiteral("n"), otInteger);
    for (int n = 1; n <= 40; ++n) {
        insert.SetVariable(QStringLiteral("n"), n);
        insert.SetVariable(QStringLiteral("s"), QStringLiteral("s%1").arg(n));
        insert.Execute();
        // The data set is closed before its variable changes so that Open runs the same prepared
        // text again.
        select.Close();
        select.SetVariable(QStringLiteral("n"), n);
        select.Open();
        ASSERT_EQ(select.FieldByName(QStringLiteral("S")).AsString(), QStringLiteral("s%1").arg(n));
    }
    // The server's own account of this session: each text prepared once, run at every execution;
    // the savepoint and its release too (this selection runs under the 81st savepoint).
    const QStringList prepared = SqlRows(Session, QStringLiteral("select statement, generic_plans + custom_plans from "
                                                                 "pg_prepared_statements where statement not like '%pg_prepared%' "
                                                                 "order by statement"));
    // The counts trace as follows. begin runs once to open the transaction, the literal insert
    // once, and each loop statement 40 times. The 80 loop statements plus this query make 81
    // savepoints, and 80 releases, since this query's own release is still to come. Variables
    // appear as casts by declared type, so otInteger becomes bigint and otString text.
    EXPECT_EQ(prepared.join(QStringLiteral(" / ")).toStdString(),
              "begin|1 / insert into T (N, S) values ($1::bigint, $2::text)|40 / insert into T values (100, 'first')|1 / "
              "release savepoint oradb_statement|80 / savepoint oradb_statement|81 / select S from T where N = $1::bigint|40");
    // A changed text is a new statement.
    insert.SQL[0] = QStringLiteral("insert into T (S, N) values (:s, :n)");
    insert.SetVariable(QStringLiteral("n"), 41);
    insert.Execute();
    EXPECT_EQ(SqlValue(Session, QStringLiteral("select count(*) from pg_prepared_statements where statement like 'insert into T (S, N)%'")),
              QStringLiteral("1"));
    Session.Commit();
    // 42 rows: 100, then 1 to 40, then 41.
    EXPECT_EQ(CommittedRows(), 42);
}

// The translation is kept while the text and the declarations stay; a new declaration is seen.
TEST_F(OracleSessionTest, TranslationFollowsTheDeclaredVariables)
{
    // No transaction is open here, so the first run is also the one that opens it.
    TOracleQuery insert(nullptr, &Session);
    insert.SQL << QStringLiteral("insert into T (N, S) values (:n, :s)");
    insert.DeclareVariable(QStringLiteral("n"), otInteger);
    insert.SetVariable(QStringLiteral("n"), 1);
    try {
        insert.Execute();
        FAIL() << "ran with an undeclared variable";
    } catch (const EOracleError& e) {
        // The check against the declarations happens before anything runs, with this exact text.
        EXPECT_EQ(e.Message(), QStringLiteral("Not all variables bound: :s is not declared"));
    }
    insert.DeclareVariable(QStringLiteral("s"), otString);
    insert.SetVariable(QStringLiteral("s"), QStringLiteral("a"));
    insert.Execute();
    insert.DeclareVariable(QStringLiteral("s"), otInteger);  // now bound as a number, which the column takes as text
    insert.SetVariable(QStringLiteral("n"), 2);
    insert.SetVariable(QStringLiteral("s"), 7);
    insert.Execute();
    EXPECT_EQ(SqlRows(Session, QStringLiteral("select N, S from T order by N")), (QStringList{QStringLiteral("1|a"), QStringLiteral("2|7")}));
    // One prepared statement per declared type of s; the run that failed for the undeclared :s
    // added none, otherwise the count would be 3.
    EXPECT_EQ(SqlValue(Session, QStringLiteral("select count(*) from pg_prepared_statements where statement like 'insert into T%'")),
              QStringLiteral("2"));
}

TEST_F(OracleSessionTest, FailureInTheMiddleOfARunUndoesOnlyItself)
{
    TOracleQuery insert(nullptr, &Session);
    insert.SQL << QStringLiteral("insert into T (N, S) values (:n, :s)");
    insert.DeclareVariable(QStringLiteral("n"), otInteger);
    insert.DeclareVariable(QStringLiteral("s"), otString);
    // Each row either goes in or must fail with a text containing Failure.
    const struct {
        int N;
        const char* S;
        const char* Failure;  // nullptr: the row goes in
    } rows[] = {{1, "a", nullptr},
                {2, "b", nullptr},
                {2, "again", "duplicate key"},
                {3, "much too long", "value too long"},
                {4, "d", nullptr},
                {5, "e", nullptr}};
    for (const auto& row : rows) {
        insert.SetVariable(QStringLiteral("n"), row.N);
        insert.SetVariable(QStringLiteral("s"), QString::fromUtf8(row.S));
        if (!row.Failure) {
            EXPECT_NO_THROW(insert.Execute()) << row.N;
            continue;
        }
        try {
            insert.Execute();
            ADD_FAILURE() << "row " << row.N << " went in";
        } catch (const EOracleError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(row.Failure))) << e.Message().toStdString();
        }
        // Row 1 opened the transaction, and a failure rolls back only to its savepoint, so the
        // transaction stays open.
        EXPECT_TRUE(Session.InTransaction());
    }
    EXPECT_EQ(SqlRows(Session, QStringLiteral("select N, S from T order by N")),
              (QStringList{QStringLiteral("1|a"), QStringLiteral("2|b"), QStringLiteral("4|d"), QStringLiteral("5|e")}));
    // Rows 1, 2, 4 and 5 are pending; row 3 is missing because its only insert failed.
    EXPECT_EQ(CommittedRows(), 0);
    Session.Commit();
    EXPECT_EQ(CommittedRows(), 4);
}

// A statement that ends the transaction itself takes the savepoint with it: the release that
// follows in the same round trip fails, and that is reported.
TEST_F(OracleSessionTest, FailedReleaseIsReported)
{
    Exec(QStringLiteral("insert into T values (1, 'a')"));
    // The SQL commit ends the transaction on the server, so the savepoint the layer put around it
    // is gone when its release follows.
    const QString failure = FailureOf(QStringLiteral("commit"));
    EXPECT_TRUE(failure.contains(QStringLiteral("RELEASE SAVEPOINT"))) << failure.toStdString();
    // Even though an error is reported, the session knows the commit happened and holds no
    // transaction.
    EXPECT_FALSE(Session.InTransaction());
    EXPECT_EQ(CommittedRows(), 1);
    Exec(QStringLiteral("insert into T values (2, 'b')"));
    Session.Commit();
    EXPECT_EQ(CommittedRows(), 2);
}

// The savepoint is the first command after the backend went away: its failure is reported with the
// server's text, the work is lost on the server, and nothing of it is committed later.
TEST_F(OracleSessionTest, BrokenConnectionLosesPendingWorkAndSaysSo)
{
    // Ends every backend of the database except Observer's own; used for both rounds.
    const QString terminate = QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                             "where datname = current_database() and pid <> pg_backend_pid()");
    Exec(QStringLiteral("insert into T values (1, 'lost')"));
    ExecSql(Observer, terminate, false);
    // The savepoint sent before this insert is the first command to meet the dead backend.
    const QString failure = FailureOf(QStringLiteral("insert into T values (2, 'b')"));
    EXPECT_TRUE(failure.contains(QStringLiteral("terminating connection")) || failure.contains(QStringLiteral("server closed the connection")))
        << failure.toStdString();
    const QString later = FailureOf(QStringLiteral("select 1 from DUAL"));  // every later statement says why
    EXPECT_TRUE(later.contains(QStringLiteral("connection"))) << later.toStdString();
    EXPECT_TRUE(Session.InTransaction());  // lost, but not yet settled
    EXPECT_NO_THROW(Session.Rollback());   // the server undid it already
    EXPECT_FALSE(Session.InTransaction());
    // After the rollback settled the loss, logging off has nothing to report.
    EXPECT_NO_THROW(Session.LogOff());
    EXPECT_EQ(CommittedRows(), 0);

    // Logging off with lost work pending reports the loss and commits nothing.
    Db.LogOn(Session);
    // The second round leaves the lost work pending at LogOff instead of rolling it back first.
    Exec(QStringLiteral("insert into T values (3, 'lost too')"));
    ExecSql(Observer, terminate, false);
    EXPECT_THROW(Exec(QStringLiteral("insert into T values (4, 'd')")), EOracleError);
    // LogOff reports the loss with an error, still disconnects, and commits nothing.
    EXPECT_THROW(Session.LogOff(), EOracleError);
    EXPECT_FALSE(Session.Connected());
    EXPECT_EQ(CommittedRows(), 0);
}

TEST(OracleLogOn, WithoutTheOracleDriverFailsClearly)
{
    // The host:port/service form goes through Qt's QOCI driver, so the test only means something
    // where QOCI is absent.
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI")))
        GTEST_SKIP() << "Qt's Oracle driver is installed here";
    TOracleSession session;
    session.LogonDatabase = QStringLiteral("dbhost:1521/ORCL");
    session.LogonUsername = QStringLiteral("vardo");
    try {
        session.LogOn();
        FAIL() << "logged on without a driver";
    } catch (const EOracleError& e) {
        // The message names the connect string and the missing driver; no password was set, and
        // none is needed to reach this failure.
        EXPECT_EQ(e.Message().toStdString(),
                  "Cannot log on to \"dbhost:1521/ORCL\": the database driver QOCI of Qt is not installed");
    }
    EXPECT_FALSE(session.Connected());
}

TEST(OracleLogOn, WrongPasswordRaisesTheServerText)
{
    TestDatabase db(QStringLiteral("logon"));
    TOracleSession session;
    session.LogonDatabase = db.ConnectString();
    session.LogonUsername = db.UserName();
    session.LogonPassword = QStringLiteral("wrong");
    try {
        session.LogOn();
        FAIL() << "logged on with a wrong password";
    } catch (const EOracleError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("password authentication failed"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(session.Connected());
    // The override cursor set during logon must be removed on the failure path as well as on
    // success.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the hourglass goes when the logon fails
    session.LogonPassword = db.Password();
    session.LogOn();
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(OracleLogOn, ConnectStringForms)
{
    TestDatabase db(QStringLiteral("connect"));
    TOracleSession probe;
    db.LogOn(probe);
    TOracleDataSet ds(nullptr, &probe);
    ds.SQL << QStringLiteral("select setting S from pg_settings where name = 'unix_socket_directories'");
    ds.Open();
    // The server may list several socket directories separated by commas; the first is taken and
    // the space after a comma trimmed.
    const QString socketDir = ds.FieldByName(QStringLiteral("S")).AsString().section(QLatin1Char(','), 0, 0).trimmed();
    const QString port = qEnvironmentVariable("PGPORT");
    // The database name is the last path segment of the test connect string.
    const QString name = db.ConnectString().section(QLatin1Char('/'), -1);
    // Percent-encoding turns each '/' into %2F, so the directory can stand as the URL's host.
    const QString encodedDir = QString::fromLatin1(QUrl::toPercentEncoding(socketDir));
    // Four forms: TCP to localhost, the socket directory as the host parameter both raw and
    // encoded, and the encoded directory as the URL authority.
    const QStringList forms{
        QStringLiteral("postgresql://localhost:%1/%2").arg(port, name),
        QStringLiteral("postgresql:///%1?host=%2&port=%3").arg(name, socketDir, port),
        QStringLiteral("postgresql:///%1?host=%2&port=%3").arg(name, encodedDir, port),
        QStringLiteral("postgresql://%1:%2/%3").arg(encodedDir, port, name),
    };
    for (const QString& form : forms) {
        TOracleSession session;
        session.LogonDatabase = form;
        session.LogonUsername = db.UserName();
        session.LogonPassword = db.Password();
        EXPECT_NO_THROW(session.LogOn()) << form.toStdString();
        EXPECT_TRUE(session.Connected()) << form.toStdString();
    }
    // Neither sets a user or password; the first names a port above 65535, the second names no
    // database.
    for (const QString& bad : {QStringLiteral("postgresql://localhost:99999/x"), QStringLiteral("postgresql://localhost:5432/")}) {
        TOracleSession session;
        session.LogonDatabase = bad;
        EXPECT_THROW(session.LogOn(), EOracleError) << bad.toStdString();
        EXPECT_FALSE(session.Connected());
    }
}

TEST(OracleFixture, AccessControlTablesHoldLargeCardCodes)
{
    TestDatabase db(QStringLiteral("vardo"));
    TOracleSession session;
    db.LogOn(session);
    CreateAccessControlTables(session);
    TOracleQuery insert(nullptr, &session);
    insert.SQL << QStringLiteral("insert into CLITAB (N, CODE, NUMBER_, NUM_KD, F_NAME, CLI_KIND) values (:N, :CODE, '17', 'FFFFFFFF', 'Иванов', 1)");
    insert.DeclareVariable(QStringLiteral("N"), otInteger);
    insert.DeclareVariable(QStringLiteral("CODE"), otInteger);
    insert.SetVariable(QStringLiteral("N"), 1);
    // 4294967295 is above the signed 32-bit range, so it is read back through AsLargeInt.
    insert.SetVariable(QStringLiteral("CODE"), Q_INT64_C(4294967295));
    insert.Execute();
    TOracleDataSet ds(nullptr, &session);
    ds.SQL << QStringLiteral("select CODE, NUM_KD, F_NAME from CLITAB");
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODE")).AsLargeInt(), Q_INT64_C(4294967295));
    // Non-ASCII text must survive the round trip unchanged.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("F_NAME")).AsString(), QStringLiteral("Иванов"));

    TOracleDataSet seq(nullptr, &session);
    seq.SQL << QStringLiteral("select SEQ_DEPJOB.NEXTVAL NV from DUAL");
    seq.Open();
    // A freshly created sequence starts at 1; Close then Open runs the select again, so the next
    // value is 2.
    EXPECT_EQ(seq.FieldByName(QStringLiteral("NV")).AsInteger(), 1);
    seq.Close();
    seq.Open();
    // The lowercase name finds the NV column, so field lookup ignores case.
    EXPECT_EQ(seq.FieldByName(QStringLiteral("nv")).AsInteger(), 2);

    // Each table built by CreateAccessControlTables must open with a plain select *.
    for (const char* table : {"CLITYPES", "LOGTAB", "DBCMDS", "PERSONNEL", "DEPARTMENT", "PROFESSION", "AlienOrg"}) {
        TOracleDataSet t(nullptr, &session);
        t.SQL << QStringLiteral("select * from %1").arg(QLatin1String(table));
        EXPECT_NO_THROW(t.Open()) << table;
    }
}

}  // namespace
