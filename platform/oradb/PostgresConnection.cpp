// PostgreSQL through libpq, made to keep the Oracle server's session rules. Each statement is
// prepared once per connection and text; the savepoint that lets a failed statement undo only
// itself travels with the statement and its release in one pipeline, so a statement that succeeds
// costs one round trip.

#include "OracleError.h"
#include "SessionConnection.h"
#include "WallClock.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QUrl>
#include <QUrlQuery>
#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// Type identifiers of the server's built-in types (pg_type.oid), fixed since long ago.
enum : Oid {
    BoolOid = 16,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    NumericOid = 1700,
};

const QString LostConnection = QStringLiteral("The connection to the database server is lost");
const QString OpenTransaction = QStringLiteral("begin");
const QString StatementSavepoint = QStringLiteral("savepoint oradb_statement");
const QString ReleaseSavepoint = QStringLiteral("release savepoint oradb_statement");
const char* const BackToSavepoint = "rollback to savepoint oradb_statement";
const char* const ReleaseAfterFailure = "release savepoint oradb_statement";
// A session that keeps making new texts (values written into the text) must not keep every one prepared.
constexpr int MostPrepared = 500;

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

bool Succeeded(const PGresult* result)
{
    if (!result)
        return false;
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

QString ConnectionText(PGconn* connection)
{
    const QString text = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    return text.isEmpty() ? LostConnection : text;
}

// The server's text for a failed command; a command that never got an answer reports the connection.
QString FailureText(const PGresult* result, PGconn* connection)
{
    if (result && PQresultStatus(result) == PGRES_EMPTY_QUERY)
        return QStringLiteral("The statement is empty");
    const QString text = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : QString();
    return text.isEmpty() ? ConnectionText(connection) : text;
}

// The server's refusal to run a kept statement whose result columns changed since it was prepared
// ("cached plan must not change result type"). Told by the code and by where the server raised it,
// which hold in every language of its messages; a function that raises the same code and text is
// not taken for it.
bool StalePlan(const PGresult* result)
{
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char* origin = PQresultErrorField(result, PG_DIAG_SOURCE_FUNCTION);
    return state && origin && std::strcmp(state, "0A000") == 0 && std::strcmp(origin, "RevalidateCachedQuery") == 0;
}

// --- connect string ---

// libpq's parameters that the connect string may give, and what they are when it does not. The
// keepalives and the user timeout end a statement within about a minute when the network drops
// without a word (a VPN or a cable), instead of after the system's quarter of an hour or more.
const std::pair<const char*, const char*> TunedParameters[] = {
    {"connect_timeout", "15"},
    {"keepalives", "1"},
    {"keepalives_idle", "30"},
    {"keepalives_interval", "10"},
    {"keepalives_count", "3"},
    {"tcp_user_timeout", "60000"},
};

// The session settings that the readers and writers here depend on, set right after the logon so
// that no default of the role or of the database, nor an option the user gave, changes them: dates
// and times in ISO form, intervals in the server's own form, floats to their last digit, a
// backslash in a literal an ordinary character as on the Oracle server. Set by commands, in one
// round trip, not given as startup options: a connection pooler such as PgBouncer refuses those.
const char* const SessionSettings = "set DateStyle = 'ISO, YMD'; set IntervalStyle = 'postgres'; "
                                    "set extra_float_digits = 3; set standard_conforming_strings = on";

struct PostgresTarget {
    QString Host;
    int Port = -1;
    QString Database;
    QString Options;  // the server options the connect string gives
    QMap<QString, QString> Tuned;  // each of TunedParameters, as given or by default
};

int ParsePort(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        throw EOracleError(QStringLiteral("Invalid port \"%1\" in the connect string").arg(text));
    return port;
}

// postgresql://[user@]host[:port]/dbname[?host=...&port=...]; the host may be a percent-encoded socket folder.
PostgresTarget ParsePostgresConnectString(const QString& connect)
{
    QString rest = connect.mid(connect.indexOf(QLatin1String("://")) + 3);
    QString query;
    const int question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        query = rest.mid(question + 1);
        rest.truncate(question);
    }
    const int slash = rest.indexOf(QLatin1Char('/'));
    QString authority = slash >= 0 ? rest.left(slash) : rest;
    PostgresTarget target;
    for (const auto& [key, value] : TunedParameters)
        target.Tuned.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    target.Database = QUrl::fromPercentEncoding(slash >= 0 ? rest.mid(slash + 1).toUtf8() : QByteArray());
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.mid(at + 1);  // the logon values come from the session, not from here
    const int colon = authority.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && !authority.endsWith(QLatin1Char(']'))) {
        target.Port = ParsePort(authority.mid(colon + 1));
        authority.truncate(colon);
    }
    target.Host = QUrl::fromPercentEncoding(authority.toUtf8());
    const QUrlQuery parameters(query);
    for (const auto& item : parameters.queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("host"))
            target.Host = item.second;
        else if (item.first == QLatin1String("port"))
            target.Port = ParsePort(item.second);
        else if (item.first == QLatin1String("dbname"))
            target.Database = item.second;
        else if (item.first == QLatin1String("options"))
            target.Options = item.second;
        else if (target.Tuned.contains(item.first))
            target.Tuned[item.first] = item.second;
    }
    if (target.Database.isEmpty())
        throw EOracleError(QStringLiteral("The connect string \"%1\" names no database").arg(connect));
    return target;
}

// --- values ---

void PutDigits(char* out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}

// Appends the parameter's text as the server reads it, ended by a NUL. A date goes as the
// wall-clock time it holds, as an Oracle DATE keeps it, never as a moment that the server would
// move into its own zone.
void AppendParameterText(QByteArray& out, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong: {
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, value.toLongLong()).ptr;
        out.append(text, int(end - text));
        break;
    }
    case QMetaType::Double:
        out += QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case QMetaType::QDateTime: {
        // Whole seconds, as a DATE keeps them and the Oracle path sends them: a date column would
        // round a fraction up, 23:59:59.5 into the next day. Written by hand: Qt's formatter goes
        // through the locale and the calendar for every value.
        const QDateTime dateTime = value.toDateTime();
        const QDate date = dateTime.date();
        const QTime time = dateTime.time();
        if (date.year() < 1 || date.year() > 9999) {
            out += dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            break;
        }
        char text[] = "yyyy-mm-dd hh:mi:ss";
        PutDigits(text, date.year(), 4);
        PutDigits(text + 5, date.month(), 2);
        PutDigits(text + 8, date.day(), 2);
        PutDigits(text + 11, time.hour(), 2);
        PutDigits(text + 14, time.minute(), 2);
        PutDigits(text + 17, time.second(), 2);
        out.append(text, int(sizeof text) - 1);
        break;
    }
    default:
        out += value.toString().toUtf8();
        break;
    }
    out += '\0';
}

// The values of one execution, held while libpq reads them: all texts in one buffer, so that an
// execution costs no allocation per value.
class Parameters {
public:
    Parameters() = default;
    Parameters(const PositionalText& text, const BindList& binds)
    {
        std::vector<int> starts;
        starts.reserve(text.Binds.size());
        FTexts.reserve(24 * text.Binds.size());  // most values are numbers and dates
        for (const int bind : text.Binds) {
            const QVariant& value = binds.at(bind).second;
            starts.push_back(value.isNull() ? -1 : int(FTexts.size()));
            if (!value.isNull())
                AppendParameterText(FTexts, value);
        }
        FValues.reserve(starts.size());
        for (const int start : starts)
            FValues.push_back(start < 0 ? nullptr : FTexts.constData() + start);
    }
    Parameters(const Parameters&) = delete;
    Parameters& operator=(const Parameters&) = delete;

    int Count() const { return int(FValues.size()); }
    const char* const* Values() const { return FValues.data(); }

private:
    QByteArray FTexts;
    std::vector<const char*> FValues;
};

int MetaTypeOf(Oid type)
{
    switch (type) {
    case BoolOid:
        return QMetaType::Bool;
    case Int8Oid:
        return QMetaType::LongLong;
    case Int2Oid:
    case Int4Oid:
        return QMetaType::Int;
    case OidOid:
        return QMetaType::UInt;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return QMetaType::Double;
    case DateOid:
        return QMetaType::QDate;
    case TimeOid:
        return QMetaType::QTime;
    case TimestampOid:
    case TimestampTzOid:
        return QMetaType::QDateTime;
    default:
        return QMetaType::QString;
    }
}

int Digits(const char* text, int count)
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// "yyyy-mm-dd hh:mi:ss[.ffffff]" as the wall-clock time it names (WallClock.h), whether or not
// the process's zone has that time; other forms (a zone, years before Christ) through Qt's reader,
// a moment with a zone as the local time it was here.
QDateTime Timestamp(const char* text, int length)
{
    if (length >= 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':' && text[16] == ':') {
        const int year = Digits(text, 4);
        const int month = Digits(text + 5, 2);
        const int day = Digits(text + 8, 2);
        const int hour = Digits(text + 11, 2);
        const int minute = Digits(text + 14, 2);
        const int second = Digits(text + 17, 2);
        int msec = 0;
        int end = 19;
        if (end < length && text[end] == '.') {
            int scale = 100;
            for (++end; end < length && text[end] >= '0' && text[end] <= '9'; ++end, scale /= 10)
                msec += (text[end] - '0') * scale;
        }
        if (end == length && year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0)
            return WallClock(QDate(year, month, day), QTime(hour, minute, second, msec));
    }
    QString iso = QString::fromLatin1(text, length);
    iso.replace(10, 1, QLatin1Char('T'));
    if (iso.size() > 3 && (iso[iso.size() - 3] == QLatin1Char('+') || iso[iso.size() - 3] == QLatin1Char('-')))
        iso += QStringLiteral(":00");  // "+03" as Qt reads a zone
    const QDateTime read = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return WallClock(read.timeSpec() == Qt::LocalTime ? read : read.toLocalTime());
}

// A cell by its column's type. Numbers other than the small integers stay their exact decimal
// text, so that 38-digit numbers and 64-bit integers lose nothing.
QVariant Cell(const PGresult* result, int row, int column, int metaType)
{
    if (PQgetisnull(result, row, column))
        return QVariant(QMetaType(metaType));
    const char* text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (metaType) {
    case QMetaType::Bool:
        return QVariant(text[0] == 't');
    case QMetaType::LongLong:
        return QVariant(qint64(std::strtoll(text, nullptr, 10)));
    case QMetaType::Int:
        return QVariant(int(std::strtol(text, nullptr, 10)));
    case QMetaType::UInt:
        return QVariant(uint(std::strtoul(text, nullptr, 10)));
    case QMetaType::Double:
        return QVariant(QString::fromLatin1(text, length));
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(text, length), Qt::ISODateWithMs));
    case QMetaType::QDateTime:
        return QVariant(Timestamp(text, length));
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

// The server's answer kept whole: each cell is converted when it is read.
class FetchedCells : public TResultRows::Source {
public:
    FetchedCells(PgResult answer, QVector<int> metaTypes) : FAnswer(std::move(answer)), FMetaTypes(std::move(metaTypes)) {}
    int Count() const override { return PQntuples(FAnswer.get()); }
    int Columns() const override { return int(FMetaTypes.size()); }
    bool IsNull(int row, int column) const override { return PQgetisnull(FAnswer.get(), row, column) != 0; }
    bool Text(int row, int column, QByteArrayView& text) const override
    {
        // A NULL reads as the empty text, so only an empty text needs the question. The server's
        // text form holds no zero byte.
        const char* value = PQgetvalue(FAnswer.get(), row, column);
        if (*value == '\0' && PQgetisnull(FAnswer.get(), row, column))
            return false;
        text = QByteArrayView(value, qsizetype(PQgetlength(FAnswer.get(), row, column)));
        return true;
    }
    QVariant Value(int row, int column) const override { return Cell(FAnswer.get(), row, column, FMetaTypes.at(column)); }

private:
    PgResult FAnswer;
    QVector<int> FMetaTypes;
};

TOracleSession::Result Fetch(PgResult answer, bool fetchRows)
{
    TOracleSession::Result result;
    result.RowsAffected = std::atoi(PQcmdTuples(answer.get()));
    if (PQresultStatus(answer.get()) != PGRES_TUPLES_OK)
        return result;
    const int columns = PQnfields(answer.get());
    for (int column = 0; column < columns; ++column) {
        result.ColumnNames << QString::fromUtf8(PQfname(answer.get(), column)).toUpper();
        result.ColumnTypes << MetaTypeOf(PQftype(answer.get(), column));
    }
    if (fetchRows)
        result.Rows = TResultRows(std::make_shared<FetchedCells>(std::move(answer), result.ColumnTypes));
    return result;
}

// Commands sent together and answered together, in one round trip. After a command fails, the
// server skips the rest of the pipeline up to its end.
class Pipeline {
public:
    explicit Pipeline(PGconn* connection) : FConnection(connection)
    {
        FOpen = PQenterPipelineMode(connection) == 1;
    }
    ~Pipeline()
    {
        if (FOpen)
            PQexitPipelineMode(FConnection);
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    int Command(const char* sql) { return Sent(FOpen && PQsendQueryParams(FConnection, sql, 0, nullptr, nullptr, nullptr, nullptr, 0)); }
    int Prepare(const QByteArray& name, const QByteArray& text)
    {
        return Sent(FOpen && PQsendPrepare(FConnection, name.constData(), text.constData(), 0, nullptr));
    }
    int Run(const QByteArray& name, const Parameters& parameters)
    {
        return Sent(FOpen && PQsendQueryPrepared(FConnection, name.constData(), parameters.Count(), parameters.Values(),
                                                 nullptr, nullptr, 0));
    }

    // Ends the pipeline and waits for every answer.
    void Finish()
    {
        FAnswers.resize(FSent.size());
        if (FOpen && PQpipelineSync(FConnection) == 1) {
            for (size_t i = 0; i < FSent.size() && PQstatus(FConnection) == CONNECTION_OK; ++i) {
                if (!FSent[i])
                    break;
                FAnswers[i].reset(PQgetResult(FConnection));
                while (PGresult* rest = PQgetResult(FConnection))
                    PQclear(rest);
            }
            AwaitSync();
        }
        PQexitPipelineMode(FConnection);
        FOpen = false;
    }

    bool Succeeded(int command) const { return command < 0 || ::Succeeded(FAnswers.at(command).get()); }
    const PGresult* Answer(int command) const { return FAnswers.at(command).get(); }
    PgResult TakeAnswer(int command) { return std::move(FAnswers.at(command)); }
    QString Failure(int command) const { return FailureText(Answer(command), FConnection); }

private:
    int Sent(bool sent)
    {
        FSent.push_back(sent);
        return int(FSent.size()) - 1;
    }

    void AwaitSync()
    {
        for (int nothing = 0; nothing < 2 && PQstatus(FConnection) == CONNECTION_OK;) {
            const PgResult result(PQgetResult(FConnection));
            if (!result)
                ++nothing;
            else if (PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC)
                return;
        }
    }

    PGconn* FConnection;
    bool FOpen = false;
    std::vector<bool> FSent;
    std::vector<PgResult> FAnswers;
};

void IgnoreNotice(void*, const char*) {}

class PostgresConnection : public TOracleSession::Connection {
public:
    explicit PostgresConnection(PGconn* connection) : FConnection(connection)
    {
        PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
    }
    ~PostgresConnection() override { PQfinish(FConnection); }

    void SetSessionSettings() { Run(SessionSettings); }

    // PostgreSQL hands values back as rows ("returning"), so there are no out variables here.
    TOracleSession::Result Execute(const TOracleSession::Statement& statement, const BindList& binds, bool fetchRows,
                                   const QStringList&) override
    {
        RequireAlive();
        if (statement.Ddl)
            return ExecuteDdl(statement, binds, fetchRows);
        const PositionalText& text = statement.Parts.front();
        const Parameters parameters(text, binds);
        const Parameters none;
        if (FPrepared.size() >= MostPrepared)
            ForgetPrepared();

        // A kept statement whose table another session has changed since is refused by the server;
        // undone as any failed statement, it is prepared anew and runs once more.
        for (bool again = false;; again = true) {
            enum { Alone, Opening, Nested } frame = FOpen ? Nested : statement.ChangesData ? Opening : Alone;
            Pipeline pipeline(FConnection);
            Step opening;
            Step release;
            if (frame == Opening)
                opening = Send(pipeline, OpenTransaction, none);
            else if (frame == Nested)
                opening = Send(pipeline, StatementSavepoint, none);
            const Step run = Send(pipeline, text.Text, parameters);
            if (frame == Nested)
                release = Send(pipeline, ReleaseSavepoint, none);
            pipeline.Finish();

            KeepPrepared(pipeline, opening);
            KeepPrepared(pipeline, run);
            KeepPrepared(pipeline, release);
            NoteBroken();
            const int openingFailed = FailedCommand(pipeline, opening);
            if (openingFailed >= 0)
                throw EOracleError(FailedOpening(pipeline.Failure(openingFailed)));
            int failed = FailedCommand(pipeline, run);
            if (failed < 0)
                failed = FailedCommand(pipeline, release);
            if (failed >= 0) {
                const QString failure = pipeline.Failure(failed);
                if (frame == Opening)
                    LoseTransaction();  // the first change failed: there is nothing else to keep
                else if (frame == Nested && FailedCommand(pipeline, release) >= 0)
                    UndoStatement();  // an empty statement fails without the server's refusal: its release went through
                // Once the work before it is lost, the statement must not run on its own.
                const bool undone = FBroken.isEmpty() && (frame != Nested || FOpen);
                if (!again && failed == run.Run && undone && StalePlan(pipeline.Answer(failed))) {
                    ForgetPrepared(run);
                    continue;
                }
                throw EOracleError(failure);
            }
            if (frame == Opening)
                FOpen = true;
            FChanged = FChanged || statement.ChangesData;
            return Fetch(pipeline.TakeAnswer(run.Run), fetchRows);
        }
    }

    void Commit() override
    {
        if (!FBroken.isEmpty()) {
            FOpen = false;
            FChanged = false;
            throw EOracleError(FBroken);
        }
        EndTransaction("commit");
    }

    void Rollback() override
    {
        if (!FBroken.isEmpty()) {
            // The server undid the work when the connection broke.
            FOpen = false;
            FChanged = false;
            return;
        }
        try {
            EndTransaction("rollback");
        } catch (const EOracleError&) {
            if (FBroken.isEmpty())
                throw;
        }
    }

    void SetTransaction(TTransactionMode mode) override
    {
        RequireAlive();
        if (!FOpen) {
            Run("begin");
            FOpen = true;
        }
        FChanged = true;
        if (mode == tmReadOnly)
            Run("set transaction read only");
    }

    bool InTransaction() const override { return FChanged; }
    bool IsPostgres() const override { return true; }

    void Close() override
    {
        // Work pending on a connection that broke is lost: that is reported, and nothing is committed.
        if (!FBroken.isEmpty()) {
            if (FOpen)
                throw EOracleError(FBroken);
            return;
        }
        Commit();
    }

private:
    // A text run as this connection's prepared statement; -1 for a command not sent.
    struct Step {
        QString Text;
        QByteArray Name;
        int Prepare = -1;  // sent when the text was not yet prepared here
        int Run = -1;
    };

    Step Send(Pipeline& pipeline, const QString& text, const Parameters& parameters)
    {
        Step step;
        step.Text = text;
        const auto prepared = FPrepared.constFind(text);
        if (prepared != FPrepared.constEnd()) {
            step.Name = prepared.value();
        } else {
            step.Name = QByteArray("oradb_") + QByteArray::number(++FLastName);
            step.Prepare = pipeline.Prepare(step.Name, text.toUtf8());
        }
        step.Run = pipeline.Run(step.Name, parameters);
        return step;
    }

    // Prepared statements outlive a rollback, so a prepared text stays known whatever came after.
    void KeepPrepared(const Pipeline& pipeline, const Step& step)
    {
        if (step.Prepare >= 0 && pipeline.Succeeded(step.Prepare))
            FPrepared.insert(step.Text, step.Name);
    }

    static int FailedCommand(const Pipeline& pipeline, const Step& step)
    {
        if (!pipeline.Succeeded(step.Prepare))
            return step.Prepare;
        return pipeline.Succeeded(step.Run) ? -1 : step.Run;
    }

    void RequireAlive() const
    {
        if (!FBroken.isEmpty())
            throw EOracleError(FBroken);
    }

    // Once the connection is gone, every later statement reports why.
    void NoteBroken()
    {
        if (FBroken.isEmpty() && PQstatus(FConnection) == CONNECTION_BAD)
            FBroken = ConnectionText(FConnection);
    }

    // One command by itself, outside any pipeline; raises with the server's text.
    PgResult Run(const char* sql, const Parameters* parameters = nullptr)
    {
        PgResult result(parameters ? PQexecParams(FConnection, sql, parameters->Count(), nullptr, parameters->Values(),
                                                  nullptr, nullptr, 0)
                                   : PQexec(FConnection, sql));
        if (Succeeded(result.get()))
            return result;
        const QString failure = FailureText(result.get(), FConnection);
        NoteBroken();
        throw EOracleError(failure);
    }

    // A failure of the savepoint (or of the begin) leaves the server's transaction aborted: it is
    // rolled back whole and the failure reported.
    QString FailedOpening(const QString& failure)
    {
        if (FOpen)
            LoseTransaction();
        return failure;
    }

    // On a broken connection the server has undone the work already; the session still counts it
    // as pending until Commit (which raises) or Rollback settles it, so a log-off reports the loss.
    void LoseTransaction()
    {
        NoteBroken();
        if (!FBroken.isEmpty())
            return;
        FOpen = false;
        FChanged = false;
        PgResult(PQexec(FConnection, "rollback"));  // the failure that led here is the one reported
        NoteBroken();
    }

    // After a failed statement (or a failed release) under the savepoint: back to the savepoint, so
    // that the work before the statement survives. When even that fails, the transaction is lost.
    void UndoStatement()
    {
        if (!FBroken.isEmpty())
            return;
        Pipeline pipeline(FConnection);
        const int back = pipeline.Command(BackToSavepoint);
        const int release = pipeline.Command(ReleaseAfterFailure);
        pipeline.Finish();
        NoteBroken();
        if (!pipeline.Succeeded(back) || !pipeline.Succeeded(release))
            LoseTransaction();
    }

    void EndTransaction(const char* sql)
    {
        if (!FOpen)
            return;
        FOpen = false;
        FChanged = false;
        const PgResult result = Run(sql);
        // A transaction that the server had aborted answers "commit" with ROLLBACK: nothing was kept.
        if (std::strcmp(sql, "commit") == 0 && std::strcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0)
            throw EOracleError(QStringLiteral("The transaction was rolled back by the server"));
    }

    // The Oracle server commits around DDL, whether the DDL succeeds or not; each part commits itself.
    TOracleSession::Result ExecuteDdl(const TOracleSession::Statement& statement, const BindList& binds, bool fetchRows)
    {
        EndTransaction("commit");
        // Changed tables may change what a prepared statement returns; they are prepared anew.
        if (!FPrepared.isEmpty())
            ForgetPrepared();
        PgResult result;
        for (const PositionalText& part : statement.Parts) {
            const Parameters parameters(part, binds);
            result = Run(part.Text.toUtf8().constData(), &parameters);
        }
        return result ? Fetch(std::move(result), fetchRows) : TOracleSession::Result();
    }

    void ForgetPrepared()
    {
        FPrepared.clear();
        Run("deallocate all");
    }

    void ForgetPrepared(const Step& step)
    {
        FPrepared.remove(step.Text);
        Run(QByteArray("deallocate " + step.Name).constData());
    }

    PGconn* FConnection;
    bool FOpen = false;     // a transaction is open on the server
    bool FChanged = false;  // what InTransaction tells: data changed or a read-write transaction set
    QString FBroken;        // why the connection is gone; empty while it works
    QHash<QString, QByteArray> FPrepared;  // statement text -> name of its prepared statement
    int FLastName = 0;
};

}  // namespace

bool IsPostgresConnectString(const QString& connect)
{
    return connect.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || connect.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

std::unique_ptr<TOracleSession::Connection> ConnectPostgres(const QString& connect, const QString& user, const QString& password)
{
    const PostgresTarget target = ParsePostgresConnectString(connect);
    QList<std::pair<QByteArray, QByteArray>> parameters{
        {"host", target.Host.toUtf8()},
        {"port", target.Port > 0 ? QByteArray::number(target.Port) : QByteArray()},
        {"dbname", target.Database.toUtf8()},
        {"user", user.toUtf8()},
        {"password", password.toUtf8()},
        {"client_encoding", "UTF8"},  // the server converts from the database's Windows-1251
        // Only the user's own; without them libpq takes those of PGOPTIONS.
        {"options", target.Options.toUtf8()},
    };
    for (auto tuned = target.Tuned.cbegin(); tuned != target.Tuned.cend(); ++tuned)
        parameters.append({tuned.key().toUtf8(), tuned.value().toUtf8()});
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : parameters) {
        if (value.isEmpty())
            continue;
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* connection = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(connection) != CONNECTION_OK) {
        const QString text = ConnectionText(connection);
        PQfinish(connection);
        throw EOracleError(text);
    }
    auto session = std::make_unique<PostgresConnection>(connection);
    session->SetSessionSettings();
    return session;
}
