// Dates keep their wall-clock time through variables and fields, whatever the process's zone.

#include "BindVariables.h"
#include "OracleDataSet.h"
#include "OracleError.h"
#include "OracleQuery.h"
#include "QStringPrinter.h"
#include "TestDatabase.h"
#include "WallClockCases.h"

#include <QTimeZone>
#include <ctime>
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
        const QDateTime noon = WallClock(day, QTime(12, 0));
        EXPECT_EQ(noon.toLocalTime().offsetFromUtc(), named.offsetFromUtc(noon)) << day.toString(Qt::ISODate).toStdString();
    }
}

// Whether the process's zone skips that wall-clock time, asked of the C library rather than of Qt:
// the time it makes of it is not the time asked for.
bool SkippedByTheLocalZone(const QDate& date, const QTime& time)
{
    std::tm asked{};
    asked.tm_year = date.year() - 1900;
    asked.tm_mon = date.month() - 1;
    asked.tm_mday = date.day();
    asked.tm_hour = time.hour();
    asked.tm_min = time.minute();
    asked.tm_sec = time.second();
    asked.tm_isdst = -1;
    const std::time_t moment = std::mktime(&asked);
    std::tm shown{};
    localtime_r(&moment, &shown);
    return shown.tm_mday != date.day() || shown.tm_hour != time.hour() || shown.tm_min != time.minute();
}

// What a caller's local QDateTime built at the case's time stands for. Where the zone skips that
// time, Qt before 6.7 gives an invalid value that keeps the date and time it was built from, and
// Qt 6.7 on gives the time past the gap (each gap in the table is an hour long); it is taken as
// the time it shows either way.
QDateTime LocalValueAsGiven(const WallClockCase& c)
{
    if (QT_VERSION >= QT_VERSION_CHECK(6, 7, 0) && SkippedByTheLocalZone(c.Date, c.Time))
        return c.Value().addSecs(3600);
    return c.Value();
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

    void InsertRow(int n, const QVariant& date)
    {
        Insert.SetVariable(QStringLiteral("pn"), n);
        Insert.SetVariable(QStringLiteral("pdt"), date);
        Insert.Execute();
    }

    TestDatabase Db{QStringLiteral("wallclock")};
    TOracleSession Session;
    TOracleQuery Insert{nullptr, &Session};
};

// The wall-clock value, its ISO text and the text a field shows all write the same time.
TEST_P(WallClockVariable, WrittenAndReadBackUnchanged)
{
    const WallClockCase& c = GetParam();
    const QVariant given[] = {c.Value(), QString::fromLatin1(c.Iso), QString::fromLatin1(c.Shown)};
    for (int n = 1; n <= 3; ++n)
        InsertRow(n, given[n - 1]);

    TOracleDataSet ds(nullptr, &Session);
    ds.SQL << QStringLiteral("select N, DT, to_char(DT, 'YYYY-MM-DD HH24:MI:SS') SERVER from D")
           << QStringLiteral("where DT = :pdt order by N");
    ds.DeclareVariable(QStringLiteral("pdt"), otDate);
    ds.SetVariable(QStringLiteral("pdt"), c.Value());
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 3);  // the server finds every row by the same wall-clock time
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), n);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("SERVER")).AsString(), QString::fromLatin1(c.Iso));
        EXPECT_EQ(ds.FieldByName(QStringLiteral("DT")).AsDateTime(), c.Value());
        EXPECT_EQ(ds.FieldByName(QStringLiteral("DT")).AsString(), QString::fromLatin1(c.Shown));
        ds.Next();
    }
    // The look-up compares the fetched dates with the value given, the shown text too.
    for (const QVariant& key : {QVariant(c.Value()), QVariant(QString::fromLatin1(c.Shown))}) {
        ds.SetRecNo(1);
        EXPECT_TRUE(ds.Locate(QStringLiteral("DT"), key)) << key.toString().toStdString();
        EXPECT_EQ(ds.RecNo(), 0);
    }
}

// A caller's local value is written, and found, as the time it shows.
TEST_P(WallClockVariable, LocalValueIsTakenAsTheTimeItShows)
{
    const WallClockCase& c = GetParam();
    const QDateTime local(c.Date, c.Time);
    const QDateTime expected = LocalValueAsGiven(c);
    InsertRow(1, local);

    TOracleDataSet ds(nullptr, &Session);
    ds.SQL << QStringLiteral("select DT, to_char(DT, 'YYYY-MM-DD HH24:MI:SS') SERVER from D where DT = :pdt");
    ds.DeclareVariable(QStringLiteral("pdt"), otDate);
    ds.SetVariable(QStringLiteral("pdt"), local);
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SERVER")).AsString(), expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DT")).AsDateTime(), expected);
    EXPECT_TRUE(ds.Locate(QStringLiteral("DT"), local));
}

// Qt's Oracle driver gets the wall-clock text, read by to_date, so no zone can move it.
class WallClockDriverValue : public ::testing::TestWithParam<WallClockCase> {};

TEST_P(WallClockDriverValue, ReachesTheOracleDriverAsItsText)
{
    const WallClockCase& c = GetParam();
    const std::pair<QDateTime, QDateTime> values[] = {{c.Value(), c.Value()}, {QDateTime(c.Date, c.Time), LocalValueAsGiven(c)}};
    for (const auto& [value, expected] : values) {
        const OracleDriverCall call =
            OracleDriverStatement(QStringLiteral("insert into D (DT) values (:pdt)"), {{QStringLiteral("pdt"), QVariant(value)}});
        EXPECT_EQ(call.Text, QStringLiteral("insert into D (DT) values (to_date(?, 'YYYY-MM-DD HH24:MI:SS'))"));
        EXPECT_EQ(call.Values, QVector<QVariant>{QVariant(expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))});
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
    // A date without a day, a number other than zero, and values that are neither a text, a date
    // nor a number.
    const QVariant refused[] = {QDateTime(QDate(), QTime(8, 30)), QVariant(1.5), QVariant(QByteArray("garbage")),
                                QVariant(QByteArray("0")), QVariant(QStringList{QStringLiteral("2020-01-31")}),
                                QVariant(true)};
    for (const QVariant& value : refused) {
        SCOPED_TRACE(value.typeName());
        q.SetVariable(QStringLiteral("pEventDate"), WallClock(QDate(2020, 1, 31)));
        try {
            q.SetVariable(QStringLiteral("pEventDate"), value);
            ADD_FAILURE() << "taken as " << q.GetVariable(QStringLiteral("pEventDate")).toString().toStdString();
        } catch (const EOracleError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("pEventDate"))) << e.Message().toStdString();
        }
    }
}

// A date reaches the server in whole seconds, its fraction dropped as the Oracle path drops it: a
// date column would round 23:59:59.5 up into the next day. The programs' own end of a day,
// 23:59:59 and 59 ms, stays on its day.
TEST(WallClock, AFractionOfASecondIsDroppedOnTheWay)
{
    TestDatabase db(QStringLiteral("fraction"));
    TOracleSession session;
    db.LogOn(session);
    ExecSql(session, QStringLiteral("create table D (N number(*, 0), DT date)"));
    const QVariant given[] = {QStringLiteral("2020-01-31 23:59:59.5"), WallClock(QDate(2020, 1, 31), QTime(23, 59, 59, 999)),
                              WallClock(QDate(2020, 1, 31), QTime(23, 59, 59, 59))};
    TOracleQuery insert(nullptr, &session);
    insert.SQL << QStringLiteral("insert into D (N, DT) values (:pn, :pdt)");
    insert.DeclareVariable(QStringLiteral("pn"), otInteger);
    insert.DeclareVariable(QStringLiteral("pdt"), otDate);
    for (int n = 0; n < int(std::size(given)); ++n) {
        insert.SetVariable(QStringLiteral("pn"), n);
        insert.SetVariable(QStringLiteral("pdt"), given[n]);
        insert.Execute();
    }
    // Each is found again by the value it was written with.
    TOracleDataSet ds(nullptr, &session);
    ds.SQL << QStringLiteral("select N, to_char(DT, 'YYYY-MM-DD HH24:MI:SS') SERVER from D where DT = :pdt order by N");
    ds.DeclareVariable(QStringLiteral("pdt"), otDate);
    for (const QVariant& value : given) {
        ds.Close();
        ds.SetVariable(QStringLiteral("pdt"), value);
        ds.Open();
        EXPECT_EQ(ds.RecordCount(), int(std::size(given))) << value.toString().toStdString();
        EXPECT_EQ(ds.FieldByName(QStringLiteral("SERVER")).AsString(), QStringLiteral("2020-01-31 23:59:59"));
    }
}

}  // namespace

namespace {

// A text given to a date variable is read as a date in either form, or refused naming the
// variable; it is never taken for the zero date.
TEST(WallClock, DateVariableReadsText)
{
    const struct {
        const char* Text;
        std::optional<QDateTime> Bound;  // nothing when it is refused
    } cases[] = {
        {"2020-01-01", WallClock(QDate(2020, 1, 1))},
        {"2020-01-31 08:30:15", WallClock(QDate(2020, 1, 31), QTime(8, 30, 15))},
        {"2020-01-31T08:30", WallClock(QDate(2020, 1, 31), QTime(8, 30))},
        {"2020-01-31 08:30:15.250", WallClock(QDate(2020, 1, 31), QTime(8, 30, 15, 250))},
        {"31.01.2020", WallClock(QDate(2020, 1, 31))},
        {" 31.01.2020 08:30:15 ", WallClock(QDate(2020, 1, 31), QTime(8, 30, 15))},
        {"31.01.2020 08:30", WallClock(QDate(2020, 1, 31), QTime(8, 30))},
        {"28.03.2010 02:30:00", WallClock(QDate(2010, 3, 28), QTime(2, 30))},  // Moscow skips it
        {"01.04.1983", WallClock(QDate(1983, 4, 1))},                         // a midnight gap there
        {"31.02.2020", {}},
        {"2020-02-30", {}},
        {"31.01.2020 25:00:00", {}},
        // The Oracle server refuses hour 24; Qt alone would read it as the same day's midnight.
        {"2020-01-31 24:00", {}},
        {"2020-01-31 24:00:00", {}},
        {"2020-01-31T24:00", {}},
        // The variable keeps the fraction; the server gets whole seconds.
        {"2020-01-31 23:59:59.5", WallClock(QDate(2020, 1, 31), QTime(23, 59, 59, 500))},
        {"31.01.2020T08:30:00", {}},
        {"2020-01-01 08:30:00 tomorrow", {}},
        {"01/31/2020", {}},
        {"tomorrow", {}},
        {"0", {}},
        {"2020", {}},
    };
    TOracleQuery q;
    q.DeclareVariable(QStringLiteral("pEventDate"), otDate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        q.ClearVariables();
        try {
            q.SetVariable(QStringLiteral("pEventDate"), QString::fromLatin1(c.Text));
            ASSERT_TRUE(c.Bound.has_value()) << "taken";
            EXPECT_EQ(q.GetVariable(QStringLiteral("pEventDate")), QVariant(*c.Bound));
        } catch (const EOracleError& e) {
            EXPECT_FALSE(c.Bound.has_value()) << e.Message().toStdString();
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid date for variable pEventDate").arg(QLatin1String(c.Text)));
        }
    }
    // The empty text is NULL, as the Oracle server keeps it.
    q.SetVariable(QStringLiteral("pEventDate"), QString());
    EXPECT_TRUE(q.GetVariable(QStringLiteral("pEventDate")).isNull());
}

}  // namespace
