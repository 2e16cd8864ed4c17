#include "OracleDataSet.h"
#include "OracleError.h"
#include "OracleQuery.h"
#include "QStringPrinter.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A statement's failure text; a statement that succeeds fails the test.
QString FailureOf(TOracleStatement& statement, const std::function<void()>& run)
{
    try {
        run();
    } catch (const EOracleError& e) {
        return e.Message();
    }
    ADD_FAILURE() << statement.SQL.join(QLatin1Char(' ')).toStdString() << " succeeded";
    return QString();
}

// --- prepared statements whose tables another session changes ---

class PreparedStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        Db.LogOn(Session);
        Db.LogOn(Other);
        Exec(QStringLiteral("create table T (N number(*, 0) primary key, S varchar2(8))"));
        Exec(QStringLiteral("create table W (N number(*, 0))"));
        Exec(QStringLiteral("insert into T values (1, '7')"));
        Session.Commit();
    }

    void Exec(const QString& sql) { ExecSql(Session, sql, false); }
    int CommittedRowsOfW() { return SqlValue(Other, QStringLiteral("select count(*) from W")).toInt(); }
    // How many statements of this text the session keeps prepared on the server.
    QString PreparedCount(const QString& text)
    {
        return SqlValue(Session, QStringLiteral("select count(*) from pg_prepared_statements where statement like '%1%'").arg(text));
    }

    TestDatabase Db{QStringLiteral("prepared")};
    TOracleSession Session;
    TOracleSession Other;  // the other program, changing the table
};

// Each field's name and the type of its value.
QString Layout(const TOracleDataSet& ds)
{
    QStringList fields;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField field(&ds, i);
        fields << field.FieldName() + QLatin1Char(':') + QLatin1String(field.Value().typeName());
    }
    return fields.join(QLatin1Char(' '));
}

struct TableChange {
    const char* Name;
    const char* Sql;
    const char* Layout;  // of "select * from T" after the change
    bool Pending;        // the session has changed data before, not yet committed
};

const TableChange Changes[] = {
    {"AddedColumn", "alter table T add X number(*, 0)", "N:qlonglong S:QString X:double", false},  // X is NULL
    {"AddedColumnWhilePending", "alter table T add X number(*, 0)", "N:qlonglong S:QString X:double", true},
    {"DroppedColumn", "alter table T drop column S", "N:qlonglong", false},
    {"DroppedColumnWhilePending", "alter table T drop column S", "N:qlonglong", true},
    {"ChangedType", "alter table T alter column S type numeric using S::numeric", "N:qlonglong S:qlonglong", false},
    {"ChangedTypeWhilePending", "alter table T alter column S type numeric using S::numeric", "N:qlonglong S:qlonglong", true},
};

class TableChanges : public PreparedStatements, public ::testing::WithParamInterface<TableChange> {};

TEST_P(TableChanges, SelectionSeesTheNewColumns)
{
    const TableChange& c = GetParam();
    TOracleDataSet ds(nullptr, &Session);
    ds.SQL << QStringLiteral("select * from T");
    ds.Open();
    ASSERT_EQ(Layout(ds), QStringLiteral("N:qlonglong S:QString"));
    ds.Close();
    if (c.Pending)
        Exec(QStringLiteral("insert into W values (1)"));
    ExecSql(Other, QString::fromUtf8(c.Sql));

    try {
        ds.Open();
    } catch (const EOracleError& e) {
        FAIL() << e.Message().toStdString();
    }
    EXPECT_EQ(Layout(ds), QLatin1String(c.Layout));
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), 1);
    EXPECT_EQ(PreparedCount(QStringLiteral("select * from T")), QStringLiteral("1"));  // the stale one is gone
    EXPECT_EQ(Session.InTransaction(), c.Pending);
    Session.Commit();
    EXPECT_EQ(CommittedRowsOfW(), c.Pending ? 1 : 0);  // the change made before survives
}

INSTANTIATE_TEST_SUITE_P(PostgresConnection, TableChanges, ::testing::ValuesIn(Changes),
                         [](const auto& info) { return std::string(info.param.Name); });

// A statement that opens the transaction itself is prepared anew too.
TEST_F(PreparedStatements, QueryRunsAgainAfterTheTableChanged)
{
    TOracleQuery lock(nullptr, &Session);
    lock.SQL << QStringLiteral("select * from T for update");
    lock.Execute();
    Session.Commit();  // the row locks would hold the other session's change back
    ExecSql(Other, QStringLiteral("alter table T add X number(*, 0)"));
    try {
        lock.Execute();
    } catch (const EOracleError& e) {
        FAIL() << e.Message().toStdString();
    }
    EXPECT_EQ(lock.RowsProcessed(), 1);
    EXPECT_TRUE(Session.InTransaction());
    Exec(QStringLiteral("insert into W values (1)"));
    Session.Commit();
    EXPECT_EQ(CommittedRowsOfW(), 1);
}

// Another refusal of the same code and text, raised by a function, is reported as it is and the
// statement runs once.
TEST_F(PreparedStatements, OtherRefusalWithTheSameTextIsReported)
{
    Exec(QStringLiteral("create sequence CALLS"));
    Db.RunAsSuperuser(QStringLiteral("create function REFUSE() returns integer language plpgsql as $$ begin "
                                     "perform nextval('calls'); raise exception using errcode = '0A000', "
                                     "message = 'cached plan must not change result type'; end $$"));
    Exec(QStringLiteral("insert into W values (1)"));
    TOracleDataSet ds(nullptr, &Session);
    ds.SQL << QStringLiteral("select REFUSE() R from DUAL");
    for (int run = 1; run <= 2; ++run) {  // prepared, then kept
        const QString failure = FailureOf(ds, [&] { ds.Open(); });
        EXPECT_TRUE(failure.contains(QStringLiteral("cached plan must not change result type"))) << failure.toStdString();
        EXPECT_EQ(SqlValue(Session, QStringLiteral("select CALLS.CURRVAL from DUAL")), QString::number(run));
    }
    Session.Commit();
    EXPECT_EQ(CommittedRowsOfW(), 1);
}

}  // namespace
