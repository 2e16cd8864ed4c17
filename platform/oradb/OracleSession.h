#pragma once

#include "BindVariables.h"

#include <QByteArrayView>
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
    // Undoes what is pending. On a broken connection the server has undone it already, so this
    // does not raise there.
    void Rollback();
    bool InTransaction() const;
    void SetTransaction(TTransactionMode mode);

    // True when the session speaks to PostgreSQL through the Oracle dialect.
    bool IsPostgres() const;

    // --- internal to the layer: used by TOracleQuery and TOracleDataSet ---
    struct Result;     // rows and columns of one executed statement
    struct Statement;  // a statement's text made ready for this session's server, once
    class Connection;  // the server a logged-on session speaks to

    // Translates a statement for the server of this session; raises when not logged on or when a
    // variable of the text is not among the binds.
    std::shared_ptr<const Statement> Translate(const QString& sql, const BindList& binds) const;
    // Runs a translated statement with the values of the same binds it was translated with.
    // Raises EOracleError on any failure.
    Result Execute(const Statement& statement, const BindList& binds, bool fetchRows);
    // Translates and runs a statement whose text is made for this one execution. Out variables
    // (the Oracle server's "returning ... into :x"; Qt's Oracle driver only) come back as the one
    // row of the result.
    Result ExecuteStatement(const QString& sql, const BindList& binds, bool fetchRows, const QStringList& outBinds = {});

private:
    void RequireConnected() const;

    std::unique_ptr<Connection> FConnection;
};

// The rows of a result, fetched whole. Cells that the server hands over as text (PostgreSQL) stay
// in that form until they are read, so that a large selection costs no conversion of the cells that
// nobody reads; a row that is changed or added holds its values itself.
class TResultRows {
public:
    // Fetched cells in the server's text form, and their values by the column's type.
    class Source {
    public:
        virtual ~Source() = default;
        virtual int Count() const = 0;
        virtual int Columns() const = 0;
        virtual bool IsNull(int row, int column) const = 0;
        // The cell's UTF-8 text; false for NULL.
        virtual bool Text(int row, int column, QByteArrayView& text) const = 0;
        virtual QVariant Value(int row, int column) const = 0;
    };

    TResultRows() = default;
    explicit TResultRows(std::shared_ptr<const Source> source);

    int size() const { return FAsFetched ? FFetchedCount : int(FRows.size()); }
    bool isEmpty() const { return size() == 0; }
    QVariant Value(int row, int column) const;  // a null QVariant past the row's end
    bool IsNull(int row, int column) const;
    // The server's text of a fetched cell; false for NULL and for a cell held as a value.
    bool Text(int row, int column, QByteArrayView& text) const
    {
        const int fetched = FetchedRow(row);
        return fetched >= 0 && FSource->Text(fetched, column, text);
    }
    QVector<QVariant>& Values(int row);  // the row's values to change; fetched cells are converted first
    void Append(QVector<QVariant> values);
    void Remove(int row);

private:
    struct Row {
        int Fetched = -1;  // the row of the source, while the row holds no values of its own
        QVector<QVariant> Values;
    };
    // The source's row that a row reads, -1 for a row holding its own values.
    int FetchedRow(int row) const { return FAsFetched ? row : FRows.at(row).Fetched; }
    // Rows are listed one by one only once a row is changed, added or removed.
    void ListRows();

    std::shared_ptr<const Source> FSource;
    bool FAsFetched = false;  // the rows are the source's rows in order, none listed in FRows
    int FFetchedCount = 0;
    QVector<Row> FRows;
};

struct TOracleSession::Result {
    QStringList ColumnNames;   // upper case
    QVector<int> ColumnTypes;  // QMetaType id of each column
    TResultRows Rows;
    int RowsAffected = 0;
};

struct TOracleSession::Statement {
    bool Postgres = false;     // made for PostgreSQL (else for the Oracle server)
    bool Ddl = false;          // committed around, as the Oracle server does
    bool ChangesData = false;  // opens a transaction (DML, select for update, PL/SQL)
    QVector<PositionalText> Parts;  // what runs, in order (the trigger form gives two statements)
};
