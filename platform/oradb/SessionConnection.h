#pragma once

#include "OracleSession.h"

// What a logged-on session speaks through. Each kind keeps the session rules of the Oracle
// server: an implicit transaction, DDL committed around, a failed statement undoing only itself,
// a normal log-off committing.
class TOracleSession::Connection {
public:
    virtual ~Connection() = default;

    // Out variables come back as the one row of the result.
    virtual Result Execute(const Statement& statement, const BindList& binds, bool fetchRows,
                           const QStringList& outBinds) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void SetTransaction(TTransactionMode mode) = 0;
    virtual bool InTransaction() const = 0;
    virtual bool IsPostgres() const = 0;
    // Commits what is pending and closes; raises when pending work could not be committed,
    // and is closed all the same.
    virtual void Close() = 0;
};

// Both raise EOracleError with the server's text when the logon fails.
bool IsPostgresConnectString(const QString& connect);
std::unique_ptr<TOracleSession::Connection> ConnectPostgres(const QString& connect, const QString& user,
                                                            const QString& password);
std::unique_ptr<TOracleSession::Connection> ConnectOracle(const QString& connect, const QString& user,
                                                          const QString& password);
