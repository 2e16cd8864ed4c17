#include "BindVariables.h"
#include "OracleError.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

const BindList Binds{{QStringLiteral("N"), QVariant(qint64(7))},
                     {QStringLiteral("Code"), QVariant(QStringLiteral("x"))},
                     {QStringLiteral("DT"), QVariant(QMetaType(QMetaType::QDateTime))}};

struct DriverCase {
    const char* Name;
    const char* Oracle;
    const char* Text;                 // what the driver prepares
    std::vector<const char*> Values;  // the names whose values it binds, in order
};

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
};

void PrintTo(const DriverCase& c, std::ostream* os)
{
    *os << c.Name;
}

class OracleDriverText : public ::testing::TestWithParam<DriverCase> {};

TEST_P(OracleDriverText, ReachesTheDriver)
{
    const OracleDriverCall call = OracleDriverStatement(QString::fromUtf8(GetParam().Oracle), Binds);
    EXPECT_EQ(call.Text, QString::fromUtf8(GetParam().Text));
    // A date goes as its text (WallClockTest): the NULL date here as a NULL text.
    QVector<QVariant> expected;
    for (const char* name : GetParam().Values) {
        for (const auto& bind : Binds)
            if (bind.first == QLatin1String(name))
                expected << (bind.second.typeId() == QMetaType::QDateTime ? QVariant(QMetaType(QMetaType::QString)) : bind.second);
    }
    ASSERT_EQ(call.Values.size(), expected.size());
    EXPECT_EQ(call.Out, QVector<bool>(expected.size(), false));
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(call.Values[i].typeId(), expected[i].typeId()) << i;
        EXPECT_EQ(call.Values[i], expected[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BindVariables, OracleDriverText, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BindVariables, UndeclaredVariableOutsideProgramUnitsIsRefused)
{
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
    const PositionalText text =
        PostgresPositional(QStringLiteral("select :dt, :code from T where N = :n or :n is null or N::text = ':n'"), Binds);
    EXPECT_EQ(text.Text, QStringLiteral("select $1::timestamp, $2::text from T where N = $3::bigint or $3::bigint is null or N::text = ':n'"));
    EXPECT_EQ(text.Binds, (QVector<int>{2, 1, 0}));
}

}  // namespace
