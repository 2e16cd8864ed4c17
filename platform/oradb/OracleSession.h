#pragma once

#include <QObject>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

enum TTransactionMode { tmReadWrite, tmReadOnly };

// One logon to a database. A connect string of the libpq URI form ("postgresql://...") reaches
// PostgreSQL, which is made to behave like the Oracle server for the SQL these programs send;
// anything else is an Oracle connect string for Qt's Oracle driver.
//
// No automatic commit. A normal log-off (also when the session is destroyed) commits what is
// pending, as the Oracle server does; it never rolls back.
class TOracleSession : public QObject {
    Q_OBJECT
public:
    explicit TOracleSession(QObject* owner = nullptr);
    ~TOracleSession() override;

    QString LogonDatabase;
    QString LogonUsername;
    QString LogonPassword;

    void LogOn();   // raises EOracleError with the server's text (or a clear text of ours)
    void LogOff();
    bool Connected() const;
    void SetConnected(bool connected);  // false logs a logged-on session off; true logs on

    void Commit();
    void Rollback();
    bool InTransaction() const;
    void SetTransaction(TTransactionMode mode);

    // True when the session speaks to PostgreSQL through the Oracle dialect.
    bool IsPostgres() const;

    struct Result;  // rows and columns of one executed statement (internal to the layer)
    struct Impl;
    // Runs one statement with its bound values; used by TOracleQuery and TOracleDataSet.
    // Raises EOracleError on any failure.
    Result ExecuteStatement(const QString& sql, const QVector<QPair<QString, QVariant>>& binds, bool fetchRows);

private:
    std::unique_ptr<Impl> d;
};

struct TOracleSession::Result {
    QStringList ColumnNames;          // upper case
    QVector<int> ColumnTypes;         // QMetaType id of each column
    QVector<QVector<QVariant>> Rows;  // every row, fetched whole
    int RowsAffected = 0;
};
