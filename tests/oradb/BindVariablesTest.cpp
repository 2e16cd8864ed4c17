/*
 * Tests how Oracle statement text with named :variables is rewritten along two paths.
 * OracleDriverStatement turns each variable into ? and lists the values to bind in order, with
 * their out flags. OracleToPostgresStatements followed by PostgresPositional numbers each distinct
 * variable once as $n with a type cast. Table-driven cases compare the texts and values both paths
 * produce, and one table is also executed on a test database. Further tests cover literals,
 * comments and quoted names left unterminated, the range of integer variables, undeclared
 * variables, an out variable and the PostgreSQL numbering.
 */
#include "BindVariables.h"
#include "OracleDataSet.h"
#include "OracleDialect.h"
#include "OracleError.h"
#include "OracleQuery.h"
#include "QStringPrinter.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

namespace {

// The values every case binds: N an integer, Code a text and DT a date-time with no value. The
// texts name them without regard to case, so :n binds N and :CODE binds Code.
const BindList Binds{{QStringLiteral("N"), QVariant(qint64(7))},
                     {QStringLiteral("Code"), QVariant(QStringLiteral("x"))},
                     {QStringLiteral("DT"), QVariant(QMetaType(QMetaType::QDateTime))}};

// One statement on the driver path: the text given, the text the driver should prepare, and the
// Binds names whose values should follow.
struct DriverCase {
    const char* Name;
    const char* Oracle;
    const char* Text;                 // what the driver prepares
    std::vector<const char*> Values;  // the names whose values it binds, in order
};

// The :new and :old inside this trigger must survive unchanged, so TriggerBody expects the same
// text and no values.
const char* const Trigger = "create or replace trigger TR_CLI\nBEFORE INSERT on CLITAB\nFOR EACH ROW\nBEGIN\n"
                            " select SEQ_CLI.NEXTVAL into :new.CODE from DUAL;\n :new.N := :old.N;\nEND;";

// Program units keep their ":new"/":old" as written; everywhere else a ":name" is a variable.
const DriverCase Cases[] = {
    {"TriggerBody", Trigger, Trigger, {}},
    {"TriggerWithoutReplace", "CREATE TRIGGER TR BEFORE UPDATE ON T FOR EACH ROW BEGIN :new.S := :old.S; END;",
     "CREATE TRIGGER TR BEFORE UPDATE ON T FOR EACH ROW BEGIN :new.S := :old.S; END;", {}},
    {"Procedure", "create or replace procedure P(a number) as begin update T set S = :undeclared; end;",
     "create or replace procedure P(a number) as begin update T set S = :undeclared; end;", {}},
    {"Function", "  create function F return number is begin return :x; end;", "  create function F return number is begin return :x; end;", {}},
    {"PackageBody", "create or replace package body PK as v number := :y; end;", "create or replace package body PK as v number := :y; end;", {}},
    {"Insert", "insert into CLITAB (N, CODE) values (:n, :CODE)", "insert into CLITAB (N, CODE) values (?, ?)", {"N", "Code"}},
    {"RepeatedVariable", "select * from T where N = :n or :n is null", "select * from T where N = ? or ? is null", {"N", "N"}},
    {"QuotesAndComments", "select ':n', \":code\" from T -- :dt\nwhere DT = :dt",
     "select ':n', \":code\" from T -- :dt\nwhere DT = to_date(?, 'YYYY-MM-DD HH24:MI:SS')", {"DT"}},
    {"AnonymousBlock", "begin update T set S = :code where N = :n; end;", "begin update T set S = ? where N = ?; end;", {"Code", "N"}},
    {"CreateTableHasNone", "create table X (N number(*, 0))", "create table X (N number(*, 0))", {}},
    {"ProgramUnitAfterAComment", "-- kept as written\ncreate procedure P as begin :x := 1; end;",
     "-- kept as written\ncreate procedure P as begin :x := 1; end;", {}},
};

// Lets gtest print a case as its name rather than as raw bytes.
void PrintTo(const DriverCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The values of the named variables, in order, as the Oracle driver is given them: a date goes as
// its text (WallClockTest), the NULL date here as a NULL text.
QVector<QVariant> ValuesOf(const std::vector<const char*>& names)
{
    // Names are compared exactly with the Binds names, so a case must spell them as Binds does. A
    // name that matches nothing adds no value, and the size check then fails. The DT date becomes
    // an empty value of type QString, because the driver is given dates as text.
    QVector<QVariant> values;
    for (const char* name : names) {
        for (const auto& bind : Binds)
            if (bind.first == QLatin1String(name))
                values << (bind.second.typeId() == QMetaType::QDateTime ? QVariant(QMetaType(QMetaType::QString)) : bind.second);
    }
    return values;
}

class OracleDriverText : public ::testing::TestWithParam<DriverCase> {};

TEST_P(OracleDriverText, ReachesTheDriver)
{
    // No out names are passed, so every out flag must be false.
    const OracleDriverCall call = OracleDriverStatement(QString::fromUtf8(GetParam().Oracle), Binds);
    EXPECT_EQ(call.Text, QString::fromUtf8(GetParam().Text));
    const QVector<QVariant> expected = ValuesOf(GetParam().Values);
    // The sizes are asserted first so that the loop below cannot index past either vector.
    ASSERT_EQ(call.Values.size(), expected.size());
    EXPECT_EQ(call.Out, QVector<bool>(expected.size(), false));
    for (int i = 0; i < expected.size(); ++i) {
        // The type is checked on its own as well, so the date must arrive typed QString and not
        // merely compare equal.
        EXPECT_EQ(call.Values[i].typeId(), expected[i].typeId()) << i;
        EXPECT_EQ(call.Values[i], expected[i]) << i;
    }
}

// Each case becomes a test named by its Name, so the names must be distinct gtest identifiers.
INSTANTIATE_TEST_SUITE_P(BindVariables, OracleDriverText, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Literals of every form, quoted names and both comment forms hide what they hold from the search
// for variables and from the PostgreSQL rules, on both paths.
struct TextCase {
    const char* Name;
    const char* Oracle;
    const char* Driver;                  // what Qt's Oracle driver prepares
    std::vector<const char*> Variables;  // the variables found, in order (each occurs once here)
    const char* Postgres;                // what PostgreSQL prepares
};

const TextCase TextCases[] = {
    {"BlockCommentHoldsAVariable", "select N /* :code */ from T where N = :n and DT = :dt",
     "select N /* :code */ from T where N = ? and DT = to_date(?, 'YYYY-MM-DD HH24:MI:SS')", {"N", "DT"},
     "select N   from T where N = $1::bigint and DT = $2::timestamp"},
    {"CommentApostropheThenEmptyLiteralDualNextval",
     "select SEQ.NEXTVAL NV /* it's */, '' S -- don't\nfrom DUAL where :n is not null or '' is null",
     "select SEQ.NEXTVAL NV /* it's */, '' S -- don't\nfrom DUAL where ? is not null or '' is null", {"N"},
     "select nextval('SEQ') NV  , NULL S where $1::bigint is not null or NULL is null"},
    {"QQuotesOfEachDelimiter",
     "select q'[:code -- it's]' A, q'{:code}' B, q'(:code)' C, q'<:code>' D, Q'!:code!' E, nq'#:code#' F, N':code' G "
     "from T where N = :n",
     "select q'[:code -- it's]' A, q'{:code}' B, q'(:code)' C, q'<:code>' D, Q'!:code!' E, nq'#:code#' F, N':code' G "
     "from T where N = ?",
     {"N"},
     "select ':code -- it''s' A, ':code' B, ':code' C, ':code' D, ':code' E, ':code' F, ':code' G from T where N = $1::bigint"},
    {"QQuoteEndsAtItsOwnDelimiter", "select q'[a]b' ]' A, q'{x'y}' B, q'/*/' C from T where S = :code",
     "select q'[a]b' ]' A, q'{x'y}' B, q'/*/' C from T where S = ?", {"Code"},
     "select 'a]b'' ' A, 'x''y' B, '*' C from T where S = $1::text"},
    {"EmptyQQuoteIsNull", "update T set S = q'[]' where N = :n", "update T set S = q'[]' where N = ?", {"N"},
     "update T set S = NULL where N = $1::bigint"},
    {"LiteralHoldsACommentOpening", "select '/* :code' A, '-- :code' B from T where N = :n",
     "select '/* :code' A, '-- :code' B from T where N = ?", {"N"},
     "select '/* :code' A, '-- :code' B from T where N = $1::bigint"},
    {"QuotedNameHoldsAVariable", "select N \":code's\" from T where N = :n", "select N \":code's\" from T where N = ?", {"N"},
     "select N \":code's\" from T where N = $1::bigint"},
    {"LineCommentEndsTheText", "select N from T where N = :n -- and S = :code", "select N from T where N = ? -- and S = :code",
     {"N"}, "select N from T where N = $1::bigint  "},
    {"RowIdComparedWithAVariable", "select t.ROWID, N from T t where t.ROWID = :code",
     "select t.ROWID, N from T t where t.ROWID = ?", {"Code"},
     "select t.ctid::text as ROWID, N from T t where t.ctid = $1::text::tid"},
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.Name;
}

class OracleTextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(OracleTextTable, ReachesTheDriver)
{
    // Each variable occurs once in these texts, so the values can be compared as a whole vector.
    const OracleDriverCall call = OracleDriverStatement(QString::fromUtf8(GetParam().Oracle), Binds);
    EXPECT_EQ(call.Text, QString::fromUtf8(GetParam().Driver));
    EXPECT_EQ(call.Values, ValuesOf(GetParam().Variables));
}

TEST_P(OracleTextTable, ReachesPostgres)
{
    // Each case is a single statement, so the translation must yield exactly one.
    const QStringList translated = OracleToPostgresStatements(QString::fromUtf8(GetParam().Oracle));
    ASSERT_EQ(translated.size(), 1);
    // The variables are numbered in order of first appearance, and ValuesInOrder picks their
    // values from Binds in $n order.
    const PositionalText text = PostgresPositional(translated.front(), Binds);
    EXPECT_EQ(text.Text, QString::fromUtf8(GetParam().Postgres));
    EXPECT_EQ(ValuesInOrder(text, Binds), ValuesOf(GetParam().Variables));
}

TEST_P(OracleTextTable, RunsOnTheServer)
{
    // Every case gets a database named text holding a table T and a sequence SEQ, which the
    // statements may use.
    TestDatabase db(QStringLiteral("text"));
    TOracleSession session;
    db.LogOn(session);
    TOracleQuery q(nullptr, &session);
    for (const char* setup : {"create table T (N number(*, 0), S varchar2(20), DT date)", "create sequence SEQ"}) {
        q.SQL = QStringList{QString::fromUtf8(setup)};
        q.Execute();
    }
    // The text is split at newlines into the list of lines that SQL holds.
    q.SQL = QString::fromUtf8(GetParam().Oracle).split(QLatin1Char('\n'));
    q.DeclareVariable(QStringLiteral("N"), otInteger);
    q.DeclareVariable(QStringLiteral("Code"), otString);
    q.DeclareVariable(QStringLiteral("DT"), otDate);
    // Only N is given a value; Code and DT are declared but left unset, and the statement must
    // still execute.
    q.SetVariable(QStringLiteral("N"), 1);
    EXPECT_NO_THROW(q.Execute());
}

INSTANTIATE_TEST_SUITE_P(BindVariables, OracleTextTable, ::testing::ValuesIn(TextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The values that q-quotes, national literals and quoted apostrophes stand for reach the server as
// they are, whatever they hold.
TEST(OracleText, LiteralsReachTheServerWithTheirValues)
{
    // Column I, an empty q-quote, must read as NULL, and the apostrophes inside the closing block
    // and line comments must not open a literal.
    TestDatabase db(QStringLiteral("text"));
    TOracleSession session;
    db.LogOn(session);
    TOracleDataSet ds(nullptr, &session);
    ds.SQL << QStringLiteral("select q'[it's :x --]' A, q'{a}b}' B, q'(/*)' C, q'<'>' D, Q'!x!' E, nq'#\\#' F,")
           << QStringLiteral("N'it''s' G, 'a'' -- :x' H, q'[]' I /* ' */ from DUAL -- '");
    ds.Open();
    // F holds a single backslash: in the C++ source it is written as two.
    const std::pair<const char*, const char*> expected[] = {{"A", "it's :x --"}, {"B", "a}b"}, {"C", "/*"}, {"D", "'"},
                                                            {"E", "x"},           {"F", "\\"},  {"G", "it's"}, {"H", "a' -- :x"}};
    for (const auto& [field, value] : expected)
        EXPECT_EQ(ds.FieldByName(QLatin1String(field)).AsString(), QString::fromUtf8(value)) << field;
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("I")).IsNull());
}

// A literal, quoted name or block comment left open is refused with a clear message before anything
// reaches a server, and the session goes on.
TEST(OracleText, UnterminatedTextIsRefused)
{
    // Every path must give exactly this message, which quotes the text from where the open part
    // begins. In 'it'' the doubled apostrophe stands for one apostrophe, so the literal stays
    // open.
    const std::pair<const char*, const char*> cases[] = {
        {"select 'abc from T where N = :n", "Quoted string not properly terminated: 'abc from T where N = :n"},
        {"select N from T where S = 'it''", "Quoted string not properly terminated: 'it''"},
        {"select q'[abc' from T", "Quoted string not properly terminated: q'[abc' from T"},
        {"select q'[abc]", "Quoted string not properly terminated: q'[abc]"},
        {"select q' abc ' from T", "Quoted string not properly terminated: q' abc ' from T"},
        {"select q'", "Quoted string not properly terminated: q'"},
        {"select \"N from T", "Quoted name not properly terminated: \"N from T"},
        {"select N from T /* :n", "Comment not properly terminated: /* :n"},
        {"/* a comment", "Comment not properly terminated: /* a comment"},
    };
    TestDatabase db(QStringLiteral("text"));
    TOracleSession session;
    db.LogOn(session);
    TOracleQuery q(nullptr, &session);
    // N is declared so that the server path fails on the text itself and not on an unbound
    // variable.
    q.DeclareVariable(QStringLiteral("N"), otInteger);
    for (const auto& [sql, message] : cases) {
        const QString text = QString::fromUtf8(sql);
        // Passes only when the call raises EOracleError with the exact message. A call that
        // returns is a failure, and an exception of another type leaves the lambda and fails the
        // test.
        const auto refused = [&](const std::function<void()>& run, const char* path) {
            try {
                run();
                ADD_FAILURE() << path << ": " << sql;
            } catch (const EOracleError& e) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(message)) << path;
            }
        };
        // For each text the three paths are tried in turn: rewriting for the driver, translation
        // for PostgreSQL, and execution through the session.
        refused([&] { OracleDriverStatement(text, Binds); }, "driver");
        refused([&] { OracleToPostgres(text); }, "translation");
        q.SQL = QStringList{text};
        refused([&] { q.Execute(); }, "server");
    }
    // After all the refusals the same query and session still work: N has no value, so ":n is
    // null" holds, and no transaction was left open.
    q.SQL = QStringList{QStringLiteral("select 1 from DUAL where :n is null")};
    EXPECT_NO_THROW(q.Execute());
    EXPECT_FALSE(session.InTransaction());
}

// A double given to an integer variable is rounded, halves away from zero, within 64 bits; past
// them it is refused by name rather than bound as some other number, and so is an unsigned number
// of 2^63 or more.
TEST(BindVariables, IntegerVariableTakesANumberWithinItsRange)
{
    // Worked cases: 2.5 rounds to 3 and -2.5 to -3. The double -2^63 is exactly the qint64 minimum
    // and fits, while 2^63 is one past the maximum and is refused, as are NaN and infinity.
    const struct {
        QVariant Value;
        std::optional<qint64> Bound;
    } cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {9.2e18, Q_INT64_C(9200000000000000000)},
        {-9223372036854775808.0, std::numeric_limits<qint64>::min()},
        {9223372036854775808.0, {}},
        {1e19, {}},
        {-1e19, {}},
        {std::numeric_limits<double>::quiet_NaN(), {}},
        {std::numeric_limits<double>::infinity(), {}},
        {QVariant(quint64(1) << 63), {}},
        {QVariant(std::numeric_limits<quint64>::max()), {}},
        {QVariant::fromValue(std::numeric_limits<unsigned long>::max()), {}},  // 64 bits on Linux
    };
    // The query has no session, so SetVariable checks the value on its own before anything runs.
    TOracleQuery q;
    q.DeclareVariable(QStringLiteral("N"), otInteger);
    for (const auto& c : cases) {
        // The trace names the value's type and text, so a failing case can be found among the
        // others.
        SCOPED_TRACE(std::string(c.Value.typeName()) + " " + c.Value.toString().toStdString());
        try {
            // An accepted value must be one that is expected, and the stored QVariant must equal
            // the qint64, so it is held as a 64-bit integer and not as the double.
            q.SetVariable(QStringLiteral("N"), c.Value);
            ASSERT_TRUE(c.Bound.has_value()) << "taken as " << q.GetVariable(QStringLiteral("N")).toLongLong();
            EXPECT_EQ(q.GetVariable(QStringLiteral("N")), QVariant(*c.Bound));
        } catch (const EOracleError& e) {
            EXPECT_FALSE(c.Bound.has_value()) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral("does not fit variable N"))) << e.Message().toStdString();
        }
    }
}

TEST(BindVariables, UndeclaredVariableOutsideProgramUnitsIsRefused)
{
    // Neither text is a program unit, so :missing, and even :new.N, count as variables, and
    // neither name is in Binds.
    for (const char* sql : {"insert into T values (:missing)", "begin :new.N := 1; end;"}) {
        try {
            OracleDriverStatement(QString::fromUtf8(sql), Binds);
            ADD_FAILURE() << sql;
        } catch (const EOracleError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Not all variables bound"))) << e.Message().toStdString();
        }
    }
}

// The editing data set reads a new row's address back on the Oracle server through an out variable.
TEST(BindVariables, OutVariableOfAnInsertReachesTheDriverAsOut)
{
    // The out name is passed in upper case while the text uses lower case, so out names match
    // without regard to case; its value slot is an empty string.
    BindList binds{{QStringLiteral("oradb_0"), QVariant(qint64(5))}, {QStringLiteral("oradb_rowid"), QVariant(QString())}};
    const OracleDriverCall call =
        OracleDriverStatement(QStringLiteral("begin insert into CLITAB (N) values (:oradb_0) returning ROWID into :oradb_rowid; end;"),
                              binds, {QStringLiteral("ORADB_ROWID")});
    EXPECT_EQ(call.Text, QStringLiteral("begin insert into CLITAB (N) values (?) returning ROWID into ?; end;"));
    EXPECT_EQ(call.Values, (QVector<QVariant>{QVariant(qint64(5)), QVariant(QString())}));
    EXPECT_EQ(call.Out, (QVector<bool>{false, true}));
}

TEST(BindVariables, PostgresNumbersEachVariableOnceWithItsType)
{
    // Worked numbering: :dt gets $1, :code $2 and :n $3, and the second :n reuses $3. Binds
    // records the Binds index behind each number: DT 2, Code 1, N 0. The ':n' inside the literal
    // and the existing ::text cast are left alone.
    const PositionalText text =
        PostgresPositional(QStringLiteral("select :dt, :code from T where N = :n or :n is null or N::text = ':n'"), Binds);
    EXPECT_EQ(text.Text, QStringLiteral("select $1::timestamp, $2::text from T where N = $3::bigint or $3::bigint is null or N::text = ':n'"));
    EXPECT_EQ(text.Binds, (QVector<int>{2, 1, 0}));
}

}  // namespace
