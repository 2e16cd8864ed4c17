#include "OracleSession.h"

#include "OracleDialect.h"
#include "OracleError.h"

#include <QAtomicInt>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

namespace {

const QString PostgresDriver = QStringLiteral("QPSQL");
const QString OracleDriver = QStringLiteral("QOCI");

// The hourglass while a session logs on or off, when there is a screen to show it on.
class WaitCursor {
public:
    WaitCursor() : FShown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (FShown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (FShown)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool FShown;
};

QString ServerText(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

struct PostgresTarget {
    QString Host;
    int Port = -1;
    QString Database;
};

bool IsPostgresConnectString(const QString& connect)
{
    return connect.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || connect.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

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
    }
    if (target.Database.isEmpty())
        throw EOracleError(QStringLiteral("The connect string \"%1\" names no database").arg(connect));
    return target;
}

QString NewConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("oradb-session-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

bool ChangesData(const QString& sql)
{
    static const QRegularExpression readOnly(QStringLiteral("^\\s*\\(*\\s*(select|with)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression forUpdate(QStringLiteral("\\bfor\\s+update\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    return !readOnly.match(sql).hasMatch() || forUpdate.match(sql).hasMatch();
}

// Oracle names a bind variable ":name"; Qt's positional "?" is bound in order instead, so the SQL
// never depends on how the driver would read a colon (casts "::", the trigger's ":new").
// On PostgreSQL each parameter carries its declared type, so that the server can plan ":p is null"
// or "coalesce(:p, 0)" as the Oracle server does.
QString ParameterCast(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return QStringLiteral("::bigint");
    case QMetaType::Double:
        return QStringLiteral("::numeric");
    case QMetaType::QDateTime:
        return QStringLiteral("::timestamp");
    default:
        return QStringLiteral("::text");
    }
}

// A date goes to PostgreSQL as the wall-clock text it holds, as an Oracle DATE keeps it: Qt's driver
// would send a moment in UTC, which a column without a time zone takes in the server's zone.
QVariant PostgresValue(const QVariant& value)
{
    if (value.typeId() != QMetaType::QDateTime)
        return value;
    if (value.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString PositionalBinds(const QString& sql, const QVector<QPair<QString, QVariant>>& binds, bool typed,
                        QVector<QVariant>* values)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int end = sql.indexOf(c, i + 1);
            if (end < 0)
                end = n - 1;
            out += sql.mid(i, end - i + 1);
            i = end;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int end = sql.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = n - 1;
            out += sql.mid(i, end - i + 1);
            i = end;
            continue;
        }
        const bool startsName = c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))
            && (i == 0 || sql[i - 1] != QLatin1Char(':'));
        if (!startsName) {
            out += c;
            continue;
        }
        int end = i + 1;
        while (end < n && (sql[end].isLetterOrNumber() || sql[end] == QLatin1Char('_') || sql[end] == QLatin1Char('$')
                           || sql[end] == QLatin1Char('#')))
            ++end;
        const QString name = sql.mid(i + 1, end - i - 1);
        const auto bind = std::find_if(binds.begin(), binds.end(), [&](const QPair<QString, QVariant>& b) {
            return b.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (bind == binds.end())
            throw EOracleError(QStringLiteral("Not all variables bound: :%1 is not declared").arg(name));
        values->append(typed ? PostgresValue(bind->second) : bind->second);
        out += QLatin1Char('?');
        if (typed)
            out += ParameterCast(bind->second);
        i = end - 1;
    }
    return out;
}

}  // namespace

struct TOracleSession::Impl {
    QString ConnectionName;
    bool Connected = false;
    bool Postgres = false;
    bool Open = false;     // a database transaction is open (always, on the Oracle driver)
    bool Changed = false;  // what InTransaction tells: data changed or a read-write transaction set

    QSqlDatabase Database() const { return QSqlDatabase::database(ConnectionName, false); }

    void Run(const QString& sql)
    {
        QSqlQuery query(Database());
        if (!query.exec(sql))
            throw EOracleError(ServerText(query.lastError()));
    }

    // Undoes after a failed statement; the statement's own error is the one reported, so a failure
    // here (a connection that is gone) is not.
    void Abandon(const QString& sql)
    {
        QSqlQuery query(Database());
        query.exec(sql);
    }

    void AbandonTransaction()
    {
        Open = false;
        Changed = false;
        Database().rollback();
    }

    void Begin()
    {
        QSqlDatabase db = Database();
        if (!db.transaction())
            throw EOracleError(ServerText(db.lastError()));
        Open = true;
    }

    // Qt's Oracle driver commits each statement by itself unless a transaction is open, so there
    // one is opened again at once; on PostgreSQL the next change opens it.
    void EndTransaction(bool commit, bool reopen = true)
    {
        if (!Open)
            return;
        Open = false;
        Changed = false;
        QSqlDatabase db = Database();
        if (!(commit ? db.commit() : db.rollback()))
            throw EOracleError(ServerText(db.lastError()));
        if (!Postgres && reopen)
            Begin();
    }

    void RequireConnected() const
    {
        if (!Connected)
            throw EOracleError(QStringLiteral("Not logged on"));
    }

    void Close()
    {
        {
            QSqlDatabase db = Database();
            db.close();
        }
        QSqlDatabase::removeDatabase(ConnectionName);
        Connected = false;
        Open = false;
        Changed = false;
    }
};

TOracleSession::TOracleSession(QObject* owner) : QObject(owner), d(std::make_unique<Impl>())
{
    d->ConnectionName = NewConnectionName();
}

TOracleSession::~TOracleSession()
{
    try {
        LogOff();
    } catch (const std::exception&) {
        // A session that goes away cannot report anything; its connection is closed all the same.
    }
}

void TOracleSession::LogOn()
{
    WaitCursor wait;
    if (d->Connected)
        LogOff();
    const bool postgres = IsPostgresConnectString(LogonDatabase);
    const QString driver = postgres ? PostgresDriver : OracleDriver;
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw EOracleError(QStringLiteral("Cannot log on to \"%1\": the database driver %2 of Qt is not installed")
                               .arg(LogonDatabase, driver));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, d->ConnectionName);
        if (postgres) {
            const PostgresTarget target = ParsePostgresConnectString(LogonDatabase);
            db.setHostName(target.Host);
            if (target.Port > 0)
                db.setPort(target.Port);
            db.setDatabaseName(target.Database);
            db.setConnectOptions(QStringLiteral("connect_timeout=15"));
        } else {
            db.setDatabaseName(LogonDatabase);
        }
        db.setUserName(LogonUsername);
        db.setPassword(LogonPassword);
        if (!db.open()) {
            const QString text = ServerText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(d->ConnectionName);
            throw EOracleError(text);
        }
    }
    d->Connected = true;
    d->Postgres = postgres;
    if (!postgres)
        d->Begin();
}

void TOracleSession::LogOff()
{
    if (!d->Connected)
        return;
    WaitCursor wait;
    QString failure;
    try {
        // The Oracle server commits the work of a session that logs off normally.
        d->EndTransaction(true, false);
    } catch (const EOracleError& e) {
        failure = e.Message();
    }
    d->Close();
    if (!failure.isEmpty())
        throw EOracleError(failure);
}

bool TOracleSession::Connected() const
{
    return d->Connected;
}

void TOracleSession::SetConnected(bool connected)
{
    if (connected == d->Connected)
        return;
    if (connected)
        LogOn();
    else
        LogOff();
}

void TOracleSession::Commit()
{
    d->RequireConnected();
    d->EndTransaction(true);
}

void TOracleSession::Rollback()
{
    d->RequireConnected();
    d->EndTransaction(false);
}

bool TOracleSession::InTransaction() const
{
    return d->Connected && d->Changed;
}

void TOracleSession::SetTransaction(TTransactionMode mode)
{
    d->RequireConnected();
    if (!d->Open)
        d->Begin();
    d->Changed = true;
    if (mode == tmReadOnly)
        d->Run(QStringLiteral("set transaction read only"));
}

bool TOracleSession::IsPostgres() const
{
    return d->Postgres;
}

namespace {

TOracleSession::Result Fetch(QSqlQuery& query, bool fetchRows)
{
    TOracleSession::Result result;
    result.RowsAffected = query.numRowsAffected();
    if (!query.isSelect())
        return result;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        result.ColumnNames << record.fieldName(i).toUpper();
        result.ColumnTypes << record.field(i).metaType().id();
    }
    if (!fetchRows)
        return result;
    while (query.next()) {
        QVector<QVariant> row(record.count());
        for (int i = 0; i < record.count(); ++i)
            row[i] = query.value(i);
        result.Rows.push_back(std::move(row));
    }
    if (query.lastError().isValid())
        throw EOracleError(ServerText(query.lastError()));
    return result;
}

using Binds = QVector<QPair<QString, QVariant>>;

// Runs one statement. On failure, onFailure runs while the statement is still prepared, so that the
// driver's clean-up of it meets a transaction that is usable again.
TOracleSession::Result RunStatement(const QSqlDatabase& db, const QString& sql, const Binds& binds, bool fetchRows,
                                    bool typed, const std::function<void()>& onFailure = {})
{
    QVector<QVariant> values;
    const QString text = PositionalBinds(sql, binds, typed, &values);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Numbers arrive as their exact decimal text, so 38-digit integers survive.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok;
    if (values.isEmpty()) {
        ok = query.exec(text);
    } else {
        ok = query.prepare(text);
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
    }
    try {
        if (!ok)
            throw EOracleError(ServerText(query.lastError()));
        return Fetch(query, fetchRows);
    } catch (const EOracleError&) {
        if (onFailure)
            onFailure();
        throw;
    }
}

}  // namespace

TOracleSession::Result TOracleSession::ExecuteStatement(const QString& sql, const Binds& binds, bool fetchRows)
{
    d->RequireConnected();
    const QSqlDatabase db = d->Database();
    const bool changes = ChangesData(sql) && !IsDdlStatement(sql);
    if (!d->Postgres) {
        Result result = RunStatement(db, sql, binds, fetchRows, false);
        d->Changed = d->Changed || changes;
        return result;
    }
    const QStringList statements = OracleToPostgresStatements(sql);
    if (IsDdlStatement(sql)) {
        // The Oracle server commits around DDL, whether the DDL succeeds or not.
        d->EndTransaction(true);
        Result result;
        for (const QString& statement : statements)
            result = RunStatement(db, statement, binds, fetchRows, true);
        return result;
    }
    const QString text = statements.join(QStringLiteral(";\n"));
    if (!d->Open) {
        if (!changes)
            return RunStatement(db, text, binds, fetchRows, true);
        // The first change opens the transaction; when it fails there is nothing else to keep.
        d->Begin();
        Result result = RunStatement(db, text, binds, fetchRows, true, [this] { d->AbandonTransaction(); });
        d->Changed = true;
        return result;
    }
    // Work is pending: a failure must undo only this statement, not the whole transaction.
    d->Run(QStringLiteral("savepoint oradb_statement"));
    Result result = RunStatement(db, text, binds, fetchRows, true, [this] {
        d->Abandon(QStringLiteral("rollback to savepoint oradb_statement"));
        d->Abandon(QStringLiteral("release savepoint oradb_statement"));
    });
    d->Run(QStringLiteral("release savepoint oradb_statement"));
    d->Changed = d->Changed || changes;
    return result;
}
