// Dates keep their wall-clock time through variables and fields, whatever the process's zone.

#include "BindVariables.h"
#include "OracleDataSet.h"
#include "OracleError.h"
#include "OracleQuery.h"
#include "QStringPrinter.h"
#include "TestDatabase.h"
#include "WallClockCases.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// A zone whose data is missing leaves the C library in UTC without a word, and the runs under
// the named zones would test nothing a plain run does not.
TEST(WallClock, RunsInTheZoneItIsGiven)
{
    const QByteArray zone = qgetenv("TZ");
    if (zone.isEmpty() || zone.startsWith(':'))
        GTEST_SKIP() << "no zone named in TZ";
    const QTimeZone named(zone);
    ASSERT_TRUE(named.isValid()) << "no zone data for " << zone.constData() << " (package tzdata)";
    for (const QDate day : {QDate(2010, 1, 15), QDate(2010, 7, 15)}) {
        const QDateTime noon(day, QTime(12, 0), Qt::UTC);
        EXPECT_EQ(noon.toLocalTime().offsetFromUtc(), named.offsetFromUtc(noon)) << day.toString(Qt::ISODate).toStdString();
    }
}

class WallClockVariable : public ::testing::TestWithParam<WallClockCase> {
protected:
    void SetUp() override
    {
        Db.LogOn(Session);
        ExecSql(Session, QStringLiteral("create table D (N number(*, 0), DT date)"));
        Insert.SQL << QStringLiteral("insert into D (N, DT) values (:pn, :pdt)");
        Insert.DeclareVariable(QStringLiteral("pn"), otInteger);
        Insert.DeclareVariable(QStringLiteral("pdt"), otDate);
    }

    TestDatabase Db{QStringLiteral("wallclock")};
    TOracleSession Session;
    TOracleQuery Insert{nullptr, &Session};
};

TEST_P(WallClockVariable, WrittenAndReadBackUnchanged)
{
    const WallClockCase& c = GetParam();
    // Row 2 comes from a caller that built a local time: it is taken as the time it shows.
    const QDateTime given[] = {c.Value(), QDateTime(c.Date, c.Time)};
    for (int n = 1; n <= 2; ++n) {
        Insert.SetVariable(QStringLiteral("pn"), n);
        Insert.SetVariable(QStringLiteral("pdt"), given[n - 1]);
        Insert.Execute();
    }

    TOracleDataSet ds(nullptr, &Session);
    ds.SQL << QStringLiteral("select N, DT, to_char(DT, 'YYYY-MM-DD HH24:MI:SS') SERVER from D")
           << QStringLiteral("where DT = :pdt order by N");
    ds.DeclareVariable(QStringLiteral("pdt"), otDate);
    ds.SetVariable(QStringLiteral("pdt"), c.Value());
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 2);  // the server finds both rows by the same wall-clock time
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), n);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("SERVER")).AsString(), QString::fromLatin1(c.Iso));
        EXPECT_EQ(ds.FieldByName(QStringLiteral("DT")).AsDateTime(), c.Value());
        EXPECT_EQ(ds.FieldByName(QStringLiteral("DT")).AsString(), QString::fromLatin1(c.Shown));
        ds.Next();
    }
    // The look-up compares the fetched dates with the value given, a local one too.
    ds.SetRecNo(1);
    EXPECT_TRUE(ds.Locate(QStringLiteral("DT"), QDateTime(c.Date, c.Time)));
    EXPECT_EQ(ds.RecNo(), 0);
}

// Qt's Oracle driver gets the wall-clock text, read by to_date, so no zone can move it.
class WallClockDriverValue : public ::testing::TestWithParam<WallClockCase> {};

TEST_P(WallClockDriverValue, ReachesTheOracleDriverAsItsText)
{
    const WallClockCase& c = GetParam();
    for (const QDateTime& value : {c.Value(), QDateTime(c.Date, c.Time)}) {
        const OracleDriverCall call =
            OracleDriverStatement(QStringLiteral("insert into D (DT) values (:pdt)"), {{QStringLiteral("pdt"), QVariant(value)}});
        EXPECT_EQ(call.Text, QStringLiteral("insert into D (DT) values (to_date(?, 'YYYY-MM-DD HH24:MI:SS'))"));
        EXPECT_EQ(call.Values, QVector<QVariant>{QVariant(QString::fromLatin1(c.Iso))});
    }
}

const auto CaseName = [](const auto& info) { return std::string(info.param.Name); };
INSTANTIATE_TEST_SUITE_P(Dates, WallClockVariable, ::testing::ValuesIn(WallClockCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Dates, WallClockDriverValue, ::testing::ValuesIn(WallClockCases), CaseName);

// Only the zero date (and an unset date) is NULL; any other invalid date is refused by name.
TEST(WallClock, InvalidDateVariableIsRefusedNamingIt)
{
    TOracleQuery q;
    q.DeclareVariable(QStringLiteral("pEventDate"), otDate);
    const QVariant nulls[] = {QVariant(), QVariant(QDateTime()), QVariant(QDate()), QVariant(0.0),
                              QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), QVariant(WallClock(QDate(1899, 12, 30)))};
    for (const QVariant& value : nulls) {
        q.SetVariable(QStringLiteral("pEventDate"), value);
        EXPECT_TRUE(q.GetVariable(QStringLiteral("pEventDate")).isNull()) << value.toString().toStdString();
    }
    try {
        q.SetVariable(QStringLiteral("pEventDate"), QDateTime(QDate(), QTime(8, 30)));
        FAIL() << "a date without a day was taken";
    } catch (const EOracleError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("pEventDate"))) << e.Message().toStdString();
    }
}

}  // namespace
