/*
 * Checks the Oracle-to-PostgreSQL text rewriting against a table of cases, each an Oracle
 * statement paired with its exact expected PostgreSQL text. Each DialectCase feeds two
 * parameterized tests. One compares the output of OracleToPostgres with the expected string. The
 * other opens a test database, creates the tables and sequence the cases name, and executes the
 * Oracle text through TOracleQuery, expecting no exception. A separate test covers IsDdlStatement
 * on statements with leading whitespace and comments.
 */
#include "OracleDialect.h"
#include "OracleError.h"
#include "OracleQuery.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// One row of the table, with its fields read through GetParam() in both parameterized tests.
struct DialectCase {
    // Becomes the test-name suffix through the instantiation lambda, so it must be unique across
    // Cases and use only letters, digits and underscores, which gtest accepts in parameter names.
    const char* Name;
    const char* Oracle;
    // Expected output, compared byte for byte, so every space and newline matters. For example,
    // the comment case expects two trailing spaces where the removed comments stood.
    const char* Postgres;
};

// The (+) marks the optional side. The expected text takes each marked table out of the comma list
// and makes it a left join, with the marked condition as its on clause and the (+) dropped. The
// first condition left over then opens the where clause: "and CLI_KIND in (1,4)" becomes "where
// CLI_KIND in (1,4)".
const char* const OuterJoinIn =
    "select N, c.CODE, c.NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME,\n"
    "CLI_KIND, td.NAIM_K DEP, tj.NAIM_K JOB, c.COD_DEP, c.COD_JOB, c.COD_BRIG\n"
    "from CLITAB c, DEPARTM td, JOBS tj\n"
    "where td.CODE(+) = c.COD_DEP\n"
    "and tj.CODE(+) = c.COD_JOB\n"
    "and CLI_KIND in (1,4)\n"
    "order by NUMBER_";
const char* const OuterJoinOut =
    "select N, c.CODE, c.NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME,\n"
    "CLI_KIND, td.NAIM_K DEP, tj.NAIM_K JOB, c.COD_DEP, c.COD_JOB, c.COD_BRIG\n"
    "from CLITAB c\n"
    "left join DEPARTM td on td.CODE = c.COD_DEP\n"
    "left join JOBS tj on tj.CODE = c.COD_JOB\n"
    "where CLI_KIND in (1,4)\n"
    "order by NUMBER_";

// Every form runs on the server too (below), after the tables and sequences it names exist.
const DialectCase Cases[] = {
    {"DdlTypes",
     "create table T2 (N number(*, 0) not null, A number(10, 2), P number(5), S varchar2(20), D date, E date default null)",
     "create table T2 (N numeric(38,0) not null, A numeric(10,2), P numeric(5), S varchar(20), D timestamp(0), E timestamp(0) default null)"},
    {"AlterAddDate", "alter table T add DT2 date", "alter table T add DT2 timestamp(0)"},
    {"NextvalFromDual", "select SEQ.NEXTVAL NV from DUAL", "select nextval('SEQ') NV"},
    {"NextvalInInsert", "insert into T (N, S) values (SEQ.nextval, 'x')", "insert into T (N, S) values (nextval('SEQ'), 'x')"},
    {"DualInsideLiteralStays", "select 'from DUAL' X from dual", "select 'from DUAL' X"},
    {"RowIdInSelectList", "select p.*, p.ROWID from T p", "select p.*, p.ctid::text as ROWID from T p"},
    {"RowIdInWhere", "delete from T p where p.ROWID = 'x'", "delete from T p where p.ctid::text = 'x'"},
    {"EmptyLiteralIsNull", "update T set S = '' where S = 'it''s'", "update T set S = NULL where S = 'it''s'"},
    {"EmptyLiteralInInsert", "insert into T (N, S) values (7, '')", "insert into T (N, S) values (7, NULL)"},
    {"EmptyLiteralKeptInDdl", "create table T3 (S varchar2(5) default '')", "create table T3 (S varchar(5) default '')"},
    {"OuterJoinChosenTypes", OuterJoinIn, OuterJoinOut},
    {"OuterJoinAllTypes",
     "select N, c.CODE, c.NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME,\n"
     "CLI_KIND, td.NAIM_K DEP, tj.NAIM_K JOB, c.COD_DEP, c.COD_JOB, c.COD_BRIG\n"
     "from CLITAB c, DEPARTM td, JOBS tj\n"
     "where td.CODE(+) = c.COD_DEP\n"
     "and tj.CODE(+) = c.COD_JOB\n"
     "and CLI_KIND > 0\n"
     "order by NUMBER_",
     "select N, c.CODE, c.NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME,\n"
     "CLI_KIND, td.NAIM_K DEP, tj.NAIM_K JOB, c.COD_DEP, c.COD_JOB, c.COD_BRIG\n"
     "from CLITAB c\n"
     "left join DEPARTM td on td.CODE = c.COD_DEP\n"
     "left join JOBS tj on tj.CODE = c.COD_JOB\n"
     "where CLI_KIND > 0\n"
     "order by NUMBER_"},
    {"OuterJoinColumnOnRight", "select c.N from CLITAB c, DEPARTM td where c.COD_DEP = td.CODE(+)",
     "select c.N from CLITAB c\nleft join DEPARTM td on c.COD_DEP = td.CODE"},
    {"RowTrigger",
     "create or replace trigger TR_X\nBEFORE INSERT on T\nFOR EACH ROW\nBEGIN\n select SEQ.NEXTVAL into :new.N from DUAL;\nEND;",
     "create or replace function TR_X_FN() returns trigger language plpgsql as $$\nbegin\n"
     " select nextval('SEQ') into new.N;\nreturn new;\nend;\n$$;\n"
     "create or replace trigger TR_X BEFORE INSERT on T\nFOR EACH ROW execute function TR_X_FN()"},
    {"ConcatenationSkipsNulls", "select c.F_NAME || ' ' || c.S_NAME FIO, S||'x' X, c.N from CLITAB c, T where upper(S) || S = 'a'",
     "select nullif(concat(c.F_NAME, ' ', c.S_NAME), '') FIO, nullif(concat(S, 'x'), '') X, c.N from CLITAB c, T "
     "where upper(S) || S = 'a'"},
    {"CommentsLeaveTheRulesToTheCode", "select SEQ.NEXTVAL NV, '' S /* it's */ from DUAL -- don't",
     "select nextval('SEQ') NV, NULL S  "},
    {"QQuoteBecomesAPlainLiteral", "insert into T (N, S) values (SEQ.nextval, q'{it's from DUAL}')",
     "insert into T (N, S) values (nextval('SEQ'), 'it''s from DUAL')"},
    {"QuotedNameKeepsItsText", "select N \"from DUAL p.ROWID\" from T", "select N \"from DUAL p.ROWID\" from T"},
    {"PlainSelectUnchanged", "select N, S from T where N > 0 order by N", "select N, S from T where N > 0 order by N"},
};

// Keeps the test names stable: the name, not the bytes of the case.
void PrintTo(const DialectCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Carries no members of its own. It exists only so TEST_P and INSTANTIATE_TEST_SUITE_P can share
// one fixture over DialectCase.
class DialectTable : public ::testing::TestWithParam<DialectCase> {};

TEST_P(DialectTable, RewritesOracleText)
{
    // Both sides are std::string, so a failure prints the whole rewritten text next to the
    // expected text.
    EXPECT_EQ(OracleToPostgres(QString::fromUtf8(GetParam().Oracle)).toStdString(), GetParam().Postgres);
}

// The rewritten form is valid PostgreSQL: each case runs through the layer on a real database.
TEST_P(DialectTable, RunsOnTheServer)
{
    // Every parameter builds its own TestDatabase and session, so the setup below runs once per
    // case.
    TestDatabase db(QStringLiteral("dialect"));
    TOracleSession session;
    db.LogOn(session);
    TOracleQuery q(nullptr, &session);
    // The setup is written in Oracle forms such as number(*,0) and varchar2, the same forms the
    // DdlTypes case expects to be rewritten.
    for (const char* setup : {"create table T (N number(*, 0), S varchar2(20), DT date)", "create sequence SEQ",
                              "create table CLITAB (N number(*,0), CODE number(*,0), NUMBER_ varchar2(32), NUM_KD varchar2(8), "
                              "F_NAME varchar2(64), S_NAME varchar2(64), M_NAME varchar2(64), CLI_KIND number(*,0), "
                              "COD_DEP number(*,0), COD_JOB number(*,0), COD_BRIG number(*,0))",
                              "create table DEPARTM (CODE number(*,0), NAIM_K varchar2(64))",
                              "create table JOBS (CODE number(*,0), NAIM_K varchar2(64))"}) {
        q.SQL = QStringList{QString::fromUtf8(setup)};
        // Not wrapped in EXPECT_NO_THROW, so an exception here leaves the test body, and gtest
        // reports it as an uncaught exception.
        q.Execute();
    }
    // Splitting on newlines gives one list entry per line. Multi-line cases such as RowTrigger and
    // the outer joins therefore reach the query as several lines.
    q.SQL = QString::fromUtf8(GetParam().Oracle).split(QLatin1Char('\n'));
    EXPECT_NO_THROW(q.Execute());
}

// Test names take the form OracleDialect/DialectTable.RewritesOracleText/DdlTypes.
INSTANTIATE_TEST_SUITE_P(OracleDialect, DialectTable, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Keywords count only as the first word after leading spaces and comments. So "insert into
// created" is not DDL, and neither is a create that sits inside a leading comment.
TEST(OracleDialect, TellsDdlApart)
{
    EXPECT_TRUE(IsDdlStatement(QStringLiteral("  CREATE table X (N number)")));
    EXPECT_TRUE(IsDdlStatement(QStringLiteral("alter table X add Y number")));
    EXPECT_TRUE(IsDdlStatement(QStringLiteral("drop sequence S")));
    EXPECT_TRUE(IsDdlStatement(QStringLiteral("create or replace trigger T\nBEFORE INSERT on X")));
    EXPECT_FALSE(IsDdlStatement(QStringLiteral("insert into created values (1)")));
    EXPECT_FALSE(IsDdlStatement(QStringLiteral("select * from X")));
    EXPECT_TRUE(IsDdlStatement(QStringLiteral("/* why */ create table X (N number)")));
    EXPECT_TRUE(IsDdlStatement(QStringLiteral("-- why\n  -- and how\ndrop table X")));
    EXPECT_FALSE(IsDdlStatement(QStringLiteral("/* create */ select * from X")));
}

}  // namespace
