/*
 * Tests how TOracleDataSet and TOracleQuery read, bind, navigate and edit against a test database
 * whose catalog is PostgreSQL's (pg_prepared_statements, Tid Scan plans). Each test gets a fixture
 * that logs a session on and creates table R. Exec runs plain statements, Select opens a data set
 * on the fixture's session, and Lines flattens a result into rows of AsString text joined by "|",
 * so expectations can be written as strings. The tests check reading rules and ranges, how
 * variables persist and bind, SetRecNo and filters, shared rows, Locate, joins, and edits posted
 * by row address with the server's prepared statements inspected.
 */
#include "OracleDataSet.h"
#include "OracleError.h"
#include "OracleQuery.h"
#include "TestDatabase.h"
#include "WallClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// Every test gets its own TestDatabase named dataset and a session on it; R has a column of each
// kind the reading tests need.
class OracleDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session must be logged on before the table is made, since Exec runs on it.
        Db.LogOn(Session);
        Exec(QStringLiteral("create table R (N number(*, 0), S varchar2(8), C char(6), A number(10, 2), D date, "
                            "BIG number(*, 0))"));
    }
    // The text is split at newlines into SQL lines, and no error is caught here, so a failing
    // statement raises out of the test.
    void Exec(const QString& sql)
    {
        TOracleQuery q(nullptr, &Session);
        q.SQL = sql.split(QLatin1Char('\n'));
        q.Execute();
    }
    // Rows 1 to 4, S telling whether N is odd or even.
    void InsertOddAndEven()
    {
        // Used by the filter tests, where S=even leaves rows 2 and 4.
        for (int n = 1; n <= 4; ++n)
            Exec(QStringLiteral("insert into R (N, S) values (%1, '%2')").arg(n).arg(n % 2 ? QStringLiteral("odd") : QStringLiteral("even")));
    }
    void Select(TOracleDataSet& ds, const QString& sql)
    {
        // The session is set on every call, so a data set made without one still opens on the
        // fixture's session.
        ds.Session = &Session;
        ds.SQL = sql.split(QLatin1Char('\n'));
        ds.Open();
    }
    // Every row of a select, its fields as AsString reads them, joined by "|".
    QStringList Lines(const QString& sql)
    {
        // Opening leaves the data set on its first row, so the loop needs no First; each field is
        // read by its index.
        TOracleDataSet ds;
        Select(ds, sql);
        QStringList lines;
        for (; !ds.Eof(); ds.Next()) {
            QStringList fields;
            for (int i = 0; i < ds.FieldCount(); ++i)
                fields << TField(&ds, i).AsString();
            lines << fields.join(QLatin1Char('|'));
        }
        return lines;
    }

    TestDatabase Db{QStringLiteral("dataset")};
    TOracleSession Session;
};

TEST_F(OracleDataSetTest, ReadingRules)
{
    // Row 1: S 'ab  ' reads trimmed as ab, C char(6) holding x reads x, A 2.6 reads 3 as an
    // integer and 2.6 as text, and BIG keeps all 38 digits as text.
    Exec(QStringLiteral("insert into R values (1, 'ab  ', 'x', 2.6, timestamp '2004-01-01 10:20:30', "
                        "12345678901234567890123456789012345678)"));
    // Row 2 shows that a trailing tab, CR and LF are trimmed too, and that 2147483653, past 32
    // bits, reads as a large integer but raises as an integer.
    Exec(QStringLiteral("insert into R values (2, 'tab' || chr(9) || chr(13) || chr(10), null, -2.6, null, 2147483653)"));
    Exec(QStringLiteral("insert into R (N) values (3)"));
    TOracleDataSet ds;
    Select(ds, QStringLiteral("select N, S, C, A, D, BIG from R order by N"));

    EXPECT_EQ(ds.FieldByName(QStringLiteral("S")).AsString(), QStringLiteral("ab"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("C")).AsString(), QStringLiteral("x"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("A")).AsInteger(), 3);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("A")).AsFloat(), 2.6);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("A")).AsString(), QStringLiteral("2.6"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("D")).AsDateTime(), WallClock(QDate(2004, 1, 1), QTime(10, 20, 30)));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("BIG")).AsString(), QStringLiteral("12345678901234567890123456789012345678"));

    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("S")).AsString(), QStringLiteral("tab"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("A")).AsInteger(), -3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("BIG")).AsLargeInt(), Q_INT64_C(2147483653));
    EXPECT_THROW(ds.FieldByName(QStringLiteral("BIG")).AsInteger(), EOracleError);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("C")).IsNull());
    // A NULL date reads as an invalid date-time.
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("D")).AsDateTime().isValid());

    ds.Next();
    // Row 3 has only N, so every other field is NULL and reads as empty text and zero without
    // raising.
    for (const char* column : {"S", "C", "A", "D", "BIG"}) {
        const TField f = ds.FieldByName(QString::fromLatin1(column));
        EXPECT_TRUE(f.IsNull()) << column;
        EXPECT_EQ(f.AsString(), QString()) << column;
        EXPECT_EQ(f.AsInteger(), 0) << column;
        EXPECT_EQ(f.AsLargeInt(), 0) << column;
    }
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("N")).IsNull());
}

// Integer readings round halves away from zero and never lose high digits: a value beyond the
// reading's range raises, naming the field and the value.
TEST_F(OracleDataSetTest, IntegerReadingsKeepToTheirRange)
{
    struct Case {
        const char* Value;             // as written into a number column
        std::optional<int> Integer;    // AsInteger, nothing when it raises
        std::optional<qint64> Large;   // AsLargeInt, nothing when it raises
        bool Float = false;            // written into a float column, whose text has an exponent
    };
    // Worked cases: 2147483647.5 rounds to 2147483648, one past the int maximum, so only
    // AsLargeInt takes it, while -2147483648.4 rounds to the int minimum and fits; 1e20 is beyond
    // both readings.
    const Case cases[] = {
        {"2147483647", 2147483647, Q_INT64_C(2147483647)},
        {"-2147483648", -2147483647 - 1, Q_INT64_C(-2147483648)},
        {"2147483648", {}, Q_INT64_C(2147483648)},
        {"-2147483649", {}, Q_INT64_C(-2147483649)},
        {"4294967297", {}, Q_INT64_C(4294967297)},
        {"9223372036854775807", {}, Q_INT64_C(9223372036854775807)},
        {"-9223372036854775808", {}, std::numeric_limits<qint64>::min()},
        {"1e20", {}, {}},
        {"-1e20", {}, {}},
        {"2147483647.4", 2147483647, Q_INT64_C(2147483647)},
        {"2147483647.5", {}, Q_INT64_C(2147483648)},
        {"-2147483648.4", -2147483647 - 1, Q_INT64_C(-2147483648)},
        {"-2147483648.5", {}, Q_INT64_C(-2147483649)},
        {"2.5", 3, 3},
        {"-2.5", -3, -3},
        {"0.4", 0, 0},
        {"-0.5", -1, -1},
        // Past 2^53 a double has lost the last digits: the decimal is rounded on its own digits.
        {"1234567890123456789.0", {}, Q_INT64_C(1234567890123456789)},
        {"9007199254740993.4", {}, Q_INT64_C(9007199254740993)},
        {"9007199254740993.5", {}, Q_INT64_C(9007199254740994)},
        {"-9007199254740993.5", {}, Q_INT64_C(-9007199254740994)},
        {"9223372036854775806.5", {}, Q_INT64_C(9223372036854775807)},
        {"9223372036854775807.5", {}, {}},
        {"-9223372036854775808.4", {}, std::numeric_limits<qint64>::min()},
        {"-9223372036854775808.5", {}, {}},
        {"99999999999999999999.0", {}, {}},
        // A double fits up to, not including, 2^63; the largest below it is 2^63 - 1024.
        {"9.2e18", {}, Q_INT64_C(9200000000000000000), true},
        {"9223372036854774784", {}, Q_INT64_C(9223372036854774784), true},
        {"9223372036854775808", {}, {}, true},
        {"-9223372036854775808", {}, std::numeric_limits<qint64>::min(), true},
        {"-9.3e18", {}, {}, true},
        {"2147483647.5", {}, Q_INT64_C(2147483648), true},
    };
    // K keeps the rows in case order; each value goes into V or, for a Float case, into F.
    Exec(QStringLiteral("create table I (K number(*, 0), V number, F float)"));
    for (int k = 0; k < int(std::size(cases)); ++k)
        Exec(QStringLiteral("insert into I (K, %1) values (%2, %3)")
                 .arg(QLatin1String(cases[k].Float ? "F" : "V"))
                 .arg(k)
                 .arg(QLatin1String(cases[k].Value)));
    TOracleDataSet ds;
    Select(ds, QStringLiteral("select V, F from I order by K"));
    // One row per case; the loop below reads them in the same order through Next.
    ASSERT_EQ(ds.RecordCount(), int(std::size(cases)));
    for (const Case& c : cases) {
        const TField field = ds.FieldByName(QLatin1String(c.Float ? "F" : "V"));
        // A reading that returns must equal the expected optional, so reading a value where a
        // raise was expected fails. A raise must be expected and must carry the exact message
        // built from the field's name, its AsString text and the name of the range, so AsString
        // itself must read every one of these values.
        const auto read = [&](const auto& reading, const auto& expected, const char* range) {
            try {
                const auto value = reading();
                EXPECT_EQ(std::optional<decltype(value)>(value), expected) << c.Value << " " << range;
            } catch (const EOracleError& e) {
                EXPECT_FALSE(expected.has_value()) << c.Value << " " << range << ": " << e.Message().toStdString();
                EXPECT_EQ(e.Message(), QStringLiteral("Field %1: value %2 is out of the %3 range")
                                           .arg(field.FieldName(), field.AsString(), QLatin1String(range)));
            }
        };
        read([&] { return field.AsInteger(); }, c.Integer, "integer");
        read([&] { return field.AsLargeInt(); }, c.Large, "64-bit integer");
        ds.Next();
    }
    // SetRecNo counts from zero, so 4 is the fifth case, 4294967297; the message must spell the
    // column's own digits.
    ds.SetRecNo(4);
    try {
        ds.FieldByName(QStringLiteral("V")).AsInteger();
        FAIL() << "4294967297 read as a 32-bit integer";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field V: value 4294967297 is out of the integer range"));
    }
}

TEST_F(OracleDataSetTest, CyrillicTextCountsCharacters)
{
    const QString full = QStringLiteral("ЖЁЛТЫЙЩЪ");  // eight letters, eight bytes in Windows-1251
    TOracleQuery insert(nullptr, &Session);
    insert.SQL << QStringLiteral("insert into R (N, S) values (:N, :S)");
    insert.DeclareVariable(QStringLiteral("N"), otInteger);
    insert.DeclareVariable(QStringLiteral("S"), otString);
    insert.SetVariable(QStringLiteral("N"), 1);
    insert.SetVariable(QStringLiteral("S"), full);
    // S is varchar2(8): eight letters fit although they take sixteen UTF-8 bytes, and the ninth is
    // refused, so the limit counts characters.
    insert.Execute();
    insert.SetVariable(QStringLiteral("N"), 2);
    insert.SetVariable(QStringLiteral("S"), full + QStringLiteral("Я"));
    try {
        insert.Execute();
        FAIL() << "nine characters fitted into eight";
    } catch (const EOracleError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("value too long for type character varying(8)")))
            << e.Message().toStdString();
    }
    TOracleDataSet ds;
    Select(ds, QStringLiteral("select S from R"));
    // Only the first row was stored.
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("S")).AsString(), full);
    // The refused execution left the statement's one prepared form usable, not a second one.
    TOracleDataSet prepared;
    // Counts the prepared statements of this session whose text begins with the insert.
    Select(prepared, QStringLiteral("select count(*) C from pg_prepared_statements where statement like 'insert into R%'"));
    EXPECT_EQ(prepared.FieldByName(QStringLiteral("C")).AsInteger(), 1);
}

TEST_F(OracleDataSetTest, VariablesPersistAndClearToNull)
{
    TOracleQuery insert(nullptr, &Session);
    insert.SQL << QStringLiteral("insert into R (N, S, A, D, BIG) values (:pN, :pS, :pA, :pD, :pBig)");
    insert.DeclareVariable(QStringLiteral("pN"), otInteger);
    insert.DeclareVariable(QStringLiteral("pS"), otString);
    insert.DeclareVariable(QStringLiteral("pA"), otFloat);
    insert.DeclareVariable(QStringLiteral("pD"), otDate);
    // Declared as PBIG, written :pBig in the text and set as pBig.
    insert.DeclareVariable(QStringLiteral("PBIG"), otInteger);
    insert.SetVariable(QStringLiteral("PN"), 1);  // names match without regard to case
    insert.SetVariable(QStringLiteral("ps"), QStringLiteral("keep"));
    insert.SetVariable(QStringLiteral("pA"), 1.25);
    insert.SetVariable(QStringLiteral("pD"), QDate(2004, 1, 1));
    insert.SetVariable(QStringLiteral("pBig"), Q_INT64_C(3000000000));
    insert.Execute();
    insert.SetVariable(QStringLiteral("pN"), 2);  // the others keep their values
    insert.Execute();
    // ClearVariables keeps the declarations but leaves every value NULL, so the third row has no N
    // and sorts first below.
    insert.ClearVariables();
    insert.Execute();  // every column NULL
    insert.SetVariable(QStringLiteral("pN"), 4);
    insert.SetVariable(QStringLiteral("pS"), QString());              // empty text: NULL
    insert.SetVariable(QStringLiteral("pD"), QDateTime());            // zero date: NULL
    insert.Execute();
    insert.SetVariable(QStringLiteral("pN"), 5);
    // Midnight of 1899-12-30 counts as the zero date too, so row 5's D is NULL.
    insert.SetVariable(QStringLiteral("pD"), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    insert.Execute();
    // An undeclared name raises, and so does text that is not a number given to an integer
    // variable.
    EXPECT_THROW(insert.SetVariable(QStringLiteral("pMissing"), 1), EOracleError);
    EXPECT_THROW(insert.SetVariable(QStringLiteral("pN"), QStringLiteral("not a number")), EOracleError);

    TOracleDataSet ds;
    // Rows 4 and 5 also have A NULL, because A was cleared and never set again.
    Select(ds, QStringLiteral("select N, S, A, D, BIG from R order by N nulls first"));
    ASSERT_EQ(ds.RecordCount(), 5);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("N")).IsNull());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("S")).IsNull());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("D")).IsNull());
    for (int n : {1, 2}) {
        ds.Next();
        EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), n);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("S")).AsString(), QStringLiteral("keep"));
        EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("A")).AsFloat(), 1.25);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("D")).AsDateTime(), WallClock(QDate(2004, 1, 1)));
        EXPECT_EQ(ds.FieldByName(QStringLiteral("BIG")).AsLargeInt(), Q_INT64_C(3000000000));
    }
    for (int n : {4, 5}) {
        ds.Next();
        EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), n);
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("S")).IsNull());
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("D")).IsNull());
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("A")).IsNull());
    }
}

TEST_F(OracleDataSetTest, NullVariablesInExpressionsAndSelects)
{
    Exec(QStringLiteral("insert into R (N, S) values (1, 'a')"));
    TOracleDataSet ds(nullptr, &Session);
    ds.SQL << QStringLiteral("select coalesce(:pN, 7) X, count(*) C from R where S = :pS or :pS is null");
    ds.DeclareVariable(QStringLiteral("pN"), otInteger);
    ds.DeclareVariable(QStringLiteral("pS"), otString);
    // Declared variables that were never set act as NULL: coalesce gives 7, and ":pS is null"
    // keeps the one row.
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("X")).AsInteger(), 7);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("C")).AsInteger(), 1);
    ds.Close();
    // New values take effect on the next Open; 'b' matches no row, so the count is 0.
    ds.SetVariable(QStringLiteral("pS"), QStringLiteral("b"));
    ds.SetVariable(QStringLiteral("pN"), 3);
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("X")).AsInteger(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("C")).AsInteger(), 0);

    TOracleDataSet undeclared(nullptr, &Session);
    undeclared.SQL << QStringLiteral("select N from R where N = :nobody");
    // A variable that was never declared makes Open raise.
    EXPECT_THROW(undeclared.Open(), EOracleError);
}

TEST_F(OracleDataSetTest, WalksRowsAndNamesColumnsInUpperCase)
{
    for (int n = 1; n <= 3; ++n)
        Exec(QStringLiteral("insert into R (N) values (%1)").arg(n));
    TOracleDataSet ds;
    // The alias nv is found as NV, and r.ROWID as a field named ROWID, which FieldByName finds in
    // any case.
    Select(ds, QStringLiteral("select N, N * 10 as nv, r.ROWID from R r order by N"));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldCount(), 3);
    EXPECT_TRUE(ds.HasField(QStringLiteral("ROWID")));
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("rowid")).AsString().isEmpty());
    QList<int> seen;
    for (ds.First(); !ds.Eof(); ds.Next())
        seen << ds.FieldByName(QStringLiteral("NV")).AsInteger();
    EXPECT_EQ(seen, (QList<int>{10, 20, 30}));
    // Once Next has run past the last row, RecNo stays at that row's zero-based index, 2.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).FieldName(), QStringLiteral("N"));
    EXPECT_THROW(ds.FieldByName(QStringLiteral("MISSING")), EOracleError);
    // Closing drops the rows, so RecordCount falls to 0.
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);

    TOracleDataSet empty;
    Select(empty, QStringLiteral("select S from R where N < 0"));
    // An empty result is at Eof from the start, and its fields read as empty text and zero without
    // raising.
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.FieldByName(QStringLiteral("S")).AsString(), QString());
    EXPECT_EQ(empty.FieldByName(QStringLiteral("S")).AsInteger(), 0);
}

// A field written into a string being built reads as AsString reads it, whether the cell is still the
// server's text or a value of its own after an edit.
TEST_F(OracleDataSetTest, FieldsJoinAStringAsAsStringReadsThem)
{
    Exec(QStringLiteral("insert into R (N, S, C, A, D, BIG) values (1, 'Жук \t ', 'ab', 12.50, "
                        "to_date('2024-03-05 10:20:30', 'YYYY-MM-DD HH24:MI:SS'), 12345678901234567890123)"));
    Exec(QStringLiteral("insert into R (N, S, A, BIG) values (2, 'x', -0.5, -7)"));
    Exec(QStringLiteral("insert into R (N, A) values (3, 0)"));
    TOracleDataSet ds;
    ds.UpdatingTable = QStringLiteral("R");
    Select(ds, QStringLiteral("select N, S, C, A, D, BIG, r.ROWID from R r order by N"));
    // Each field is put into a QStringBuilder chain with % and compared with the AsString text, so
    // converting a TField in the chain must give exactly what AsString gives.
    const auto check = [&ds](const char* when) {
        for (const char* name : {"N", "S", "C", "A", "D", "BIG"}) {
            const TField field = ds.FieldByName(QLatin1String(name));
            const QString joined = QLatin1Char('<') % field % QLatin1Char('>');
            EXPECT_EQ(joined, QLatin1Char('<') + field.AsString() + QLatin1Char('>')) << when << " " << name;
        }
    };
    for (ds.First(); !ds.Eof(); ds.Next())
        check("fetched");
    ds.First();
    // S loses its trailing space and tab, and BIG keeps all 23 digits.
    EXPECT_EQ(QString(ds.FieldByName(QStringLiteral("S")) % QLatin1Char('|') % ds.FieldByName(QStringLiteral("BIG"))),
              QStringLiteral("Жук|12345678901234567890123"));
    ds.Edit();
    // After Edit the cell holds a value set by the test, and its trailing spaces must be trimmed
    // in the chain as well.
    ds.SetFieldValue(QStringLiteral("S"), QStringLiteral("Ёж  "));
    check("edited");
    EXPECT_EQ(QString(ds.FieldByName(QStringLiteral("S")) % QLatin1Char('|')), QStringLiteral("Ёж|"));
    // Cancel drops the edit, so nothing is posted.
    ds.Cancel();
}

TEST_F(OracleDataSetTest, SetRecNoMovesAmongTheVisibleRows)
{
    InsertOddAndEven();
    TOracleDataSet ds;
    Select(ds, QStringLiteral("select N, S from R order by N"));
    int scrolled = 0;
    // AfterScroll counts each move, SetRecNo included.
    ds.AfterScroll = [&scrolled](TOracleDataSet*) { ++scrolled; };
    for (ds.First(); !ds.Eof(); ds.Next()) {
    }
    // RecNo counts from zero, so 1 is the second row, N 2, and the data set leaves Eof.
    ds.SetRecNo(1);
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), 2);
    EXPECT_EQ(scrolled, 5);  // First, three moves by Next, and this one
    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), 3);

    // With S=even only rows 2 and 4 are visible, and SetRecNo counts among them, so 1 lands on N
    // 4.
    ds.SetFilter(QStringLiteral("S=even"));
    ds.SetFiltered(true);
    ds.SetRecNo(1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), 4);
    // -1 and 2 lie outside the two visible rows; each raises and leaves the data set on N 4.
    for (const int outside : {-1, 2}) {
        EXPECT_THROW(ds.SetRecNo(outside), EOracleError) << outside;
        EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), 4) << outside;
    }
}

TEST_F(OracleDataSetTest, RowsShownByAnotherDataSetOutliveItsClosing)
{
    InsertOddAndEven();
    TOracleDataSet source;
    Select(source, QStringLiteral("select N, S from R order by N"));
    source.SetFilter(QStringLiteral("S=even"));
    source.SetFiltered(true);
    TOracleDataSet copy;
    // The copy takes the two rows the filtered source shows and starts on the first of them.
    copy.ShowRowsOf(source);

    const auto rows = [](TOracleDataSet& ds) {
        QStringList read;
        for (ds.First(); !ds.Eof(); ds.Next())
            read << ds.FieldByName(QStringLiteral("N")).AsString() + QLatin1Char(' ') + ds.FieldByName(QStringLiteral("S")).AsString();
        return read;
    };
    const QStringList shown{QStringLiteral("2 even"), QStringLiteral("4 even")};
    EXPECT_TRUE(copy.Active());
    EXPECT_EQ(copy.RecNo(), 0);
    EXPECT_EQ(rows(copy), shown);

    // The source is closed, R is changed and the source reopens with four rows, while the copy
    // still holds its own two.
    source.Close();
    Exec(QStringLiteral("update R set S = 'even'"));
    source.Open();
    EXPECT_EQ(source.RecordCount(), 4);
    EXPECT_EQ(rows(copy), shown);
    copy.SetRecNo(1);
    EXPECT_EQ(copy.FieldByName(QStringLiteral("N")).AsInteger(), 4);

    source.Close();
    // Showing the rows of a closed data set leaves the copy inactive and at Eof.
    copy.ShowRowsOf(source);
    EXPECT_FALSE(copy.Active());
    EXPECT_TRUE(copy.Eof());
}

TEST_F(OracleDataSetTest, LocateFindsTheFirstMatch)
{
    Exec(QStringLiteral("insert into R (N, S, A) values (1, 'Bb', 1.5)"));
    Exec(QStringLiteral("insert into R (N, S, A) values (2, 'aa  ', 3)"));
    Exec(QStringLiteral("insert into R (N, S, A) values (3, 'aa', 3.00)"));
    Exec(QStringLiteral("insert into R (N, S, A) values (4, 'cc', null)"));
    Exec(QStringLiteral("insert into R (N, S, A) values (5, null, 7)"));
    TOracleDataSet ds;
    Select(ds, QStringLiteral("select N, S, A from R order by N"));
    struct Case {
        const char* Field;
        QVariant Value;
        int Row;  // N of the row found, 0 for none
    };
    // Worked cases: 'aa ' finds row 2, whose stored 'aa  ' reads trimmed. 'AA' and 'bb' miss, so
    // matching heeds case. A given as 3, 3.0 or '3' finds row 2 before row 3. The field name s
    // finds S. A null value on A misses even though row 4's A is NULL.
    const Case cases[] = {
        {"S", QStringLiteral("aa"), 2},      {"S", QStringLiteral("aa "), 2}, {"S", QStringLiteral("AA"), 0},
        {"S", QStringLiteral("bb"), 0},      {"S", QStringLiteral("Bb"), 1},  {"A", 3, 2},
        {"A", 3.0, 2},                       {"A", QStringLiteral("3"), 2},   {"A", 1.5, 1},
        {"A", 2, 0},                         {"N", Q_INT64_C(4), 4},          {"s", QStringLiteral("cc"), 4},
        {"A", QVariant(), 0},
        // A NULL text reads as the empty text.
        {"S", QString(""), 5},               {"S", QStringLiteral("  "), 5},  {"S", QVariant(), 5},
    };
    for (const Case& c : cases) {
        ds.First();
        ds.Next();  // somewhere in the middle, to see that a miss stays put
        const bool found = ds.Locate(QString::fromLatin1(c.Field), c.Value);
        EXPECT_EQ(found, c.Row != 0) << c.Field << " " << c.Value.toString().toStdString();
        // A miss must leave the data set on row 2, where the loop put it.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), found ? c.Row : 2)
            << c.Field << " " << c.Value.toString().toStdString();
    }
    // An unknown field name raises rather than reporting a miss.
    EXPECT_THROW(ds.Locate(QStringLiteral("MISSING"), 1), EOracleError);
}

TEST_F(OracleDataSetTest, OuterJoinKeepsRowsWithoutMatch)
{
    Exec(QStringLiteral("create table CLITAB (N number(*,0), CODE number(*,0), NUMBER_ varchar2(32), NUM_KD varchar2(8), "
                        "F_NAME varchar2(64), S_NAME varchar2(64), M_NAME varchar2(64), CLI_KIND number(*,0), "
                        "COD_DEP number(*,0), COD_JOB number(*,0), COD_BRIG number(*,0))"));
    Exec(QStringLiteral("create table DEPARTM (CODE number(*,0), NAIM_K varchar2(64))"));
    Exec(QStringLiteral("create table JOBS (CODE number(*,0), NAIM_K varchar2(64))"));
    Exec(QStringLiteral("insert into DEPARTM values (10, 'Цех')"));
    Exec(QStringLiteral("insert into JOBS values (20, 'Токарь')"));
    Exec(QStringLiteral("insert into CLITAB (N, NUMBER_, F_NAME, CLI_KIND, COD_DEP, COD_JOB) values (1, '001', 'A', 1, 10, 20)"));
    Exec(QStringLiteral("insert into CLITAB (N, NUMBER_, F_NAME, CLI_KIND, COD_DEP, COD_JOB) values (2, '002', 'B', 4, 99, null)"));
    Exec(QStringLiteral("insert into CLITAB (N, NUMBER_, F_NAME, CLI_KIND, COD_DEP, COD_JOB) values (3, '003', 'C', 2, 10, 20)"));
    Exec(QStringLiteral("insert into CLITAB (N, NUMBER_, F_NAME, CLI_KIND, COD_DEP, COD_JOB) values (4, '004', 'D', 0, 10, 20)"));
    // The (+) marks keep CLITAB rows that have no matching department or job; row 2's COD_DEP 99
    // and its NULL COD_JOB match nothing.
    const QStringList head{QStringLiteral("select N, c.CODE, c.NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME,"),
                           QStringLiteral("CLI_KIND, td.NAIM_K DEP, tj.NAIM_K JOB, c.COD_DEP, c.COD_JOB, c.COD_BRIG"),
                           QStringLiteral("from CLITAB c, DEPARTM td, JOBS tj"), QStringLiteral("where td.CODE(+) = c.COD_DEP"),
                           QStringLiteral("and tj.CODE(+) = c.COD_JOB")};
    struct Case {
        const char* KindLine;
        QStringList Numbers;
    };
    // "in (1,4)" keeps 001 and 002, while "> 0" also keeps 003; row 004, of kind 0, is left out by
    // both.
    for (const Case& c : {Case{"and CLI_KIND in (1,4)", {"001", "002"}}, Case{"and CLI_KIND > 0", {"001", "002", "003"}}}) {
        TOracleDataSet ds(nullptr, &Session);
        ds.SQL = head;
        ds.SQL << QString::fromLatin1(c.KindLine) << QStringLiteral("order by NUMBER_");
        ds.Open();
        QStringList numbers;
        for (; !ds.Eof(); ds.Next())
            numbers << ds.FieldByName(QStringLiteral("NUMBER_")).AsString();
        EXPECT_EQ(numbers, c.Numbers) << c.KindLine;
        ASSERT_TRUE(ds.Locate(QStringLiteral("NUMBER_"), QStringLiteral("002")));
        // The unmatched department and job names read as NULL or empty text, while the row's own
        // COD_DEP is still 99.
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("DEP")).IsNull());
        EXPECT_EQ(ds.FieldByName(QStringLiteral("JOB")).AsString(), QString());
        EXPECT_EQ(ds.FieldByName(QStringLiteral("COD_DEP")).AsInteger(), 99);
        ASSERT_TRUE(ds.Locate(QStringLiteral("NUMBER_"), QStringLiteral("001")));
        EXPECT_EQ(ds.FieldByName(QStringLiteral("DEP")).AsString(), QStringLiteral("Цех"));
        EXPECT_EQ(ds.FieldByName(QStringLiteral("JOB")).AsString(), QStringLiteral("Токарь"));
    }
}

// Edit, post, delete and the refresh after an insert each find their row by its address, and the
// server goes straight to it (a Tid Scan) rather than reading the whole table.
TEST_F(OracleDataSetTest, EditingFindsEachRowByItsAddress)
{
    Exec(QStringLiteral("create table E (N number(*, 0), S varchar2(8) default 'new')"));
    for (int n = 1; n <= 5; ++n)
        Exec(QStringLiteral("insert into E values (%1, 'r%1')").arg(n));
    TOracleDataSet ds;
    ds.UpdatingTable = QStringLiteral("E");
    // LockOnEdit is what makes the locking select appear among the statements below, and
    // RefreshAfterInsert rereads a new row after it is posted.
    ds.LockOnEdit = true;
    ds.RefreshAfterInsert = true;
    // e.ROWID gives every row its address, which editing needs.
    Select(ds, QStringLiteral("select e.*, e.ROWID from E e order by N"));
    ASSERT_TRUE(ds.Locate(QStringLiteral("N"), 3));
    ds.Edit();
    ds.SetFieldValue(QStringLiteral("S"), QStringLiteral("three"));
    ds.Post();
    ds.Edit();  // found again at the address its update gave it
    ds.SetFieldValue(QStringLiteral("S"), QStringLiteral("3"));
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("N"), 4));
    // Row 4 is deleted and a row is inserted with only N 9; S then takes the column default, new.
    ds.Delete();
    ds.Insert();
    ds.SetFieldValue(QStringLiteral("N"), 9);
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("S")).AsString(), QStringLiteral("new"));  // read back by its address
    EXPECT_EQ(Lines(QStringLiteral("select N, S from E order by N")),
              (QStringList{QStringLiteral("1|r1"), QStringLiteral("2|r2"), QStringLiteral("3|3"), QStringLiteral("5|r5"),
                           QStringLiteral("9|new")}));

    TOracleDataSet statements;
    // Statements whose text holds " E t " are the ones the data set made on E under the alias t,
    // and the query itself is left out by its own text.
    Select(statements, QStringLiteral("select name, statement, array_length(parameter_types, 1) P from pg_prepared_statements "
                                      "where statement like '% E t %' "
                                      "and statement not like '%pg_prepared_statements%' order by statement"));
    QStringList kinds;
    for (; !statements.Eof(); statements.Next()) {
        const QString statement = statements.FieldByName(QStringLiteral("STATEMENT")).AsString();
        // Each statement is known by its first word, with "locking" added when it holds "for
        // update".
        kinds << statement.section(QLatin1Char(' '), 0, 0) + (statement.contains(QLatin1String("for update")) ? QStringLiteral(" locking") : QString());
        // The address is the last variable; the values assigned before it do not matter to the plan.
        QStringList arguments(statements.FieldByName(QStringLiteral("P")).AsInteger() - 1, QStringLiteral("null"));
        // '(0,1)' is a row address in PostgreSQL's tid form, given as the last argument.
        arguments << QStringLiteral("'(0,1)'");
        // explain execute shows the plan the server would use for that prepared statement with
        // these arguments.
        const QStringList plan = Lines(QStringLiteral("explain execute %1(%2)")
                                           .arg(statements.FieldByName(QStringLiteral("NAME")).AsString(), arguments.join(QLatin1Char(','))));
        EXPECT_TRUE(plan.join(QLatin1Char('\n')).contains(QLatin1String("Tid Scan on e t"))) << statement.toStdString() << "\n"
                                                                                          << plan.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(plan.join(QLatin1Char('\n')).contains(QLatin1String("Seq Scan"))) << statement.toStdString();
    }
    kinds.sort();
    // Exactly one prepared statement of each of the four kinds, although the update ran twice.
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("delete"), QStringLiteral("select"), QStringLiteral("select locking"),
                                  QStringLiteral("update")}));
}

// A value set on a field posts as a variable binds it: the empty text on a number or date, a null
// date and the zero date as NULL; a value that is no number or date, and an unsigned number past
// 64 signed bits, raise, naming the field, before anything is sent.
TEST_F(OracleDataSetTest, EditedValuesPostAsVariablesBindThem)
{
    for (int n = 1; n <= 9; ++n)
        Exec(QStringLiteral("insert into R (N, A, D) values (%1, 1.5, timestamp '2004-01-01 10:00:00')").arg(n));
    // Committing first lets the test see afterwards that the refused values opened no transaction.
    Session.Commit();
    // How Lines shows the seeded A and D of each of the nine rows.
    const QStringList before(9, QStringLiteral("1.5|01.01.2004 10:00:00"));
    const auto values = [this] { return Lines(QStringLiteral("select A, D from R order by N")); };
    TOracleDataSet ds;
    ds.UpdatingTable = QStringLiteral("R");
    Select(ds, QStringLiteral("select r.N, r.A, r.D, r.ROWID from R r order by N"));

    ds.Edit();
    const struct {
        const char* Field;
        const char* Message;
        QVariant Value = QVariant();  // unset for the text the message quotes
    } refused[] = {
        {"A", "'12x' is not a valid floating point value for field A"},
        {"A", "'1,5' is not a valid floating point value for field A"},
        {"D", "'31.02.2020' is not a valid date for field D"},
        {"D", "'tomorrow' is not a valid date for field D"},
        {"D", "'2020-02-30' is not a valid date for field D"},
        {"D", "'28.03.2010 24:30:00' is not a valid date for field D"},
        {"D", "'2020-01-31 24:00' is not a valid date for field D"},
        {"D", "'2020-01-31T24:00:00' is not a valid date for field D"},
        {"D", "'03/28/2010' is not a valid date for field D"},
        // What a date variable refuses besides: other types, even holding a date's text, a number
        // other than 0, a time without a day.
        {"D", "'2020-01-31' is not a valid date for field D", QByteArray("2020-01-31")},
        {"D", "'2020-01-31' is not a valid date for field D", QStringList{QStringLiteral("2020-01-31")}},
        {"D", "'true' is not a valid date for field D", true},
        {"D", "'1' is not a valid date for field D", 1},
        {"D", "'1.5' is not a valid date for field D", 1.5},
        {"D", "'' is not a valid date for field D", QDateTime(QDate(), QTime(8, 30))},
        // A whole number goes as a 64-bit integer; an unsigned one past that would lose its last digits.
        {"N", "Field N: value 9223372036854775808 is out of the 64-bit integer range", QVariant(quint64(1) << 63)},
        {"N", "Field N: value 18446744073709551615 is out of the 64-bit integer range",
         QVariant::fromValue(std::numeric_limits<unsigned long>::max())},  // 64 bits on Linux
    };
    for (const auto& c : refused) {
        // A case without a Value of its own sets the text quoted between the first pair of
        // apostrophes in its message, such as 12x for the first case.
        const QVariant value = c.Value.isValid() ? c.Value : QString::fromUtf8(c.Message).section(QLatin1Char('\''), 1, 1);
        try {
            ds.SetFieldValue(QLatin1String(c.Field), value);
            ADD_FAILURE() << c.Field << " took " << value.toString().toStdString();
        } catch (const EOracleError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
    }
    // Every refusal leaves the row in edit state with nothing taken.
    EXPECT_EQ(ds.State(), dsEdit);
    ds.Post();  // nothing was taken, so nothing is sent
    EXPECT_FALSE(Session.InTransaction());
    EXPECT_EQ(values(), before);

    // Worked pairs: empty text on A and a null date store NULL in both, and so do spaces with an
    // invalid date. " 2.25 " is trimmed to 2.25 while empty text on D is NULL. The zero date in
    // the fifth pair stores NULL.
    const std::pair<QVariant, QVariant> posted[] = {
        {QString(), QDateTime()},
        {QStringLiteral("  "), QDate()},
        {QStringLiteral(" 2.25 "), QString()},
        {7, QDateTime(QDate(2020, 2, 29), QTime(12, 0))},
        {8, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},  // the zero date
        // Texts in the form the field shows or in ISO form, at times that Moscow or Kyiv skip.
        {9, QStringLiteral("28.03.2010 02:30:00")},
        {10, QStringLiteral("2021-03-28 03:30")},
        {11, QStringLiteral("01.04.1983")},
        // Whole seconds reach the server: a fraction does not round into the next day.
        {12, QStringLiteral("2020-01-31 23:59:59.5")},
    };
    // Each pair edits one row and moves on, so the i-th pair lands on the i-th row.
    for (const auto& [a, d] : posted) {
        ds.Edit();
        ds.SetFieldValue(QStringLiteral("A"), a);
        ds.SetFieldValue(QStringLiteral("D"), d);
        ds.Post();
        ds.Next();
    }
    // The time given as 03:30 reads back in the field's own form with seconds, 01.04.1983 reads as
    // a date alone, and the half second is dropped rather than rounded to midnight.
    EXPECT_EQ(values(), (QStringList{QStringLiteral("|"), QStringLiteral("|"), QStringLiteral("2.25|"),
                                     QStringLiteral("7|29.02.2020 12:00:00"), QStringLiteral("8|"),
                                     QStringLiteral("9|28.03.2010 02:30:00"), QStringLiteral("10|28.03.2021 03:30:00"),
                                     QStringLiteral("11|01.04.1983"), QStringLiteral("12|31.01.2020 23:59:59")}));
}

TEST_F(OracleDataSetTest, EmptyLiteralStoresNull)
{
    // The insert of '' and the update to '' both leave S NULL, so two rows count as null.
    Exec(QStringLiteral("insert into R (N, S) values (1, '')"));
    Exec(QStringLiteral("insert into R (N, S) values (2, 'x')"));
    Exec(QStringLiteral("update R set S = '' where N = 2"));
    TOracleDataSet ds;
    Select(ds, QStringLiteral("select count(*) C from R where S is null"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("C")).AsInteger(), 2);
}

}  // namespace
