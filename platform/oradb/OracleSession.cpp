/*
 * Keeps one logon's connection and passes every transaction call and statement to it, choosing at
 * logon between a PostgreSQL and an Oracle connection by the form of the connect string. A
 * statement's text is translated into positional parts: one part with the text unchanged for the
 * Oracle server, or one part for each statement that OracleToPostgresStatements makes of it. Flags
 * in the translation tell whether it is DDL or changes data. TResultRows reads cells straight from
 * the fetched source until a row is changed, added or removed; from then on it lists each row,
 * either as an index into the source or as values of its own.
 */
#include "OracleSession.h"

#include "OracleDialect.h"
#include "OracleError.h"
#include "OracleText.h"
#include "SessionConnection.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>

namespace {

// The hourglass while a session logs on or off, when there is a screen to show it on.
class WaitCursor {
public:
    // The cursor is set only when the application object is a QGuiApplication (or derives from
    // it); a console program, or no application object at all, leaves the cursor alone.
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
    // Not copyable, so each set of the override cursor is restored exactly once.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool FShown;
};

// Read-only only when the first word, after opening blanks, comments and parentheses, is select or
// with and no "for update" appears. For example, "(select 1 from dual)" reads, while "update t set
// ..." and "select ... for update" change data.
bool ChangesData(const QString& sql)
{
    static const QRegularExpression readOnly(QStringLiteral("\\s*\\(*\\s*(select|with)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression forUpdate(QStringLiteral("\\bfor\\s+update\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    return !MatchAtStatementStart(readOnly, sql).hasMatch() || forUpdate.match(sql).hasMatch();
}

}  // namespace

TOracleSession::TOracleSession(QObject* owner) : QObject(owner) {}

TOracleSession::~TOracleSession()
{
    // A throwing destructor would end the program, so the failure of the committing log-off is
    // swallowed here.
    try {
        LogOff();
    } catch (const std::exception&) {
        // A session that goes away cannot report anything; its connection is closed all the same.
    }
}

void TOracleSession::LogOn()
{
    WaitCursor wait;
    // Logging on again first logs the old connection off, which commits its pending work.
    if (FConnection)
        LogOff();
    // If the connect raises, FConnection is still empty from the log-off, so the session stays
    // logged off.
    FConnection = IsPostgresConnectString(LogonDatabase) ? ConnectPostgres(LogonDatabase, LogonUsername, LogonPassword)
                                                         : ConnectOracle(LogonDatabase, LogonUsername, LogonPassword);
}

void TOracleSession::LogOff()
{
    if (!FConnection)
        return;
    WaitCursor wait;
    // The connection is taken out of FConnection before Close, so the session counts as logged off
    // and the connection is destroyed even when Close raises.
    const std::unique_ptr<Connection> connection = std::move(FConnection);
    // The Oracle server commits the work of a session that logs off normally.
    connection->Close();
}

bool TOracleSession::Connected() const
{
    return FConnection != nullptr;
}

void TOracleSession::SetConnected(bool connected)
{
    if (connected == Connected())
        return;
    if (connected)
        LogOn();
    else
        LogOff();
}

void TOracleSession::RequireConnected() const
{
    if (!FConnection)
        throw EOracleError(QStringLiteral("Not logged on"));
}

void TOracleSession::Commit()
{
    RequireConnected();
    FConnection->Commit();
}

void TOracleSession::Rollback()
{
    RequireConnected();
    FConnection->Rollback();
}

bool TOracleSession::InTransaction() const
{
    // Reports false when not logged on, rather than raising.
    return FConnection && FConnection->InTransaction();
}

void TOracleSession::SetTransaction(TTransactionMode mode)
{
    RequireConnected();
    FConnection->SetTransaction(mode);
}

bool TOracleSession::IsPostgres() const
{
    return FConnection && FConnection->IsPostgres();
}

std::shared_ptr<const TOracleSession::Statement> TOracleSession::Translate(const QString& sql, const BindList& binds) const
{
    RequireConnected();
    auto statement = std::make_shared<Statement>();
    statement->Postgres = FConnection->IsPostgres();
    statement->Ddl = IsDdlStatement(sql);
    // DDL never counts as changing data; it is committed around instead.
    statement->ChangesData = !statement->Ddl && ChangesData(sql);
    if (!statement->Postgres) {
        statement->Parts << OraclePositional(sql, binds);  // the Oracle server gets the text unchanged
        return statement;
    }
    // Every PostgreSQL statement gets its own positional form, built from the same bind list.
    for (const QString& text : OracleToPostgresStatements(sql))
        statement->Parts << PostgresPositional(text, binds);
    return statement;
}

TOracleSession::Result TOracleSession::Execute(const Statement& statement, const BindList& binds, bool fetchRows)
{
    RequireConnected();
    // Passes no out variables; those reach the connection only through ExecuteStatement.
    return FConnection->Execute(statement, binds, fetchRows, {});
}

TOracleSession::Result TOracleSession::ExecuteStatement(const QString& sql, const BindList& binds, bool fetchRows,
                                                        const QStringList& outBinds)
{
    RequireConnected();
    // The translation is made for this one call and then dropped.
    return FConnection->Execute(*Translate(sql, binds), binds, fetchRows, outBinds);
}

TResultRows::TResultRows(std::shared_ptr<const Source> source)
    : FSource(std::move(source)), FAsFetched(true), FFetchedCount(FSource->Count())
{
}

// Example: Remove(1) on three fetched rows first lists them with Fetched 0, 1 and 2, then removes
// one, leaving 0 and 2; size() then counts FRows and returns 2.
void TResultRows::ListRows()
{
    if (!FAsFetched)
        return;
    FRows.resize(FFetchedCount);
    for (int row = 0; row < FFetchedCount; ++row)
        FRows[row].Fetched = row;
    FAsFetched = false;
}

QVariant TResultRows::Value(int row, int column) const
{
    Q_ASSERT(row >= 0 && row < size());
    const int fetched = FetchedRow(row);
    if (fetched >= 0)
        return column < FSource->Columns() ? FSource->Value(fetched, column) : QVariant();
    // QVector::value gives a null QVariant past the row's own values.
    return FRows.at(row).Values.value(column);
}

bool TResultRows::IsNull(int row, int column) const
{
    Q_ASSERT(row >= 0 && row < size());
    const int fetched = FetchedRow(row);
    if (fetched >= 0)
        return FSource->IsNull(fetched, column);
    return FRows.at(row).Values.value(column).isNull();
}

// Converts every cell of the row once and marks it Fetched -1. Later reads then take the held
// values, and Text returns false for them.
QVector<QVariant>& TResultRows::Values(int row)
{
    ListRows();
    Row& r = FRows[row];
    if (r.Fetched >= 0) {
        const int columns = FSource->Columns();
        r.Values.resize(columns);
        for (int column = 0; column < columns; ++column)
            r.Values[column] = FSource->Value(r.Fetched, column);
        r.Fetched = -1;
    }
    return r.Values;
}

void TResultRows::Append(QVector<QVariant> values)
{
    ListRows();
    FRows.push_back(Row{-1, std::move(values)});
}

void TResultRows::Remove(int row)
{
    ListRows();
    FRows.removeAt(row);
}
