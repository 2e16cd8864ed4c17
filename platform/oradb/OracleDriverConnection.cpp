// The Oracle server through Qt's Oracle driver (QOCI): the server itself keeps the session rules,
// so statements go through as written.

#include "OracleError.h"
#include "SessionConnection.h"
#include "WallClock.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString OracleDriver = QStringLiteral("QOCI");
// The out text bound for each out placeholder is this many spaces, and its value is trimmed when
// read back, so the padding does not reach the caller.
constexpr int OutTextRoom = 256;  // a ROWID takes 18 characters

// Prefers the server's own message and falls back to Qt's general error text when the server gave
// none.
QString ServerText(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// Qt keeps connections by name, so each session needs its own; the atomic counter keeps names
// distinct across threads, starting at oradb-session-1.
QString NewConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("oradb-session-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// RowsAffected is always filled; column names and types only for a query that returns rows, and
// the rows themselves only when fetchRows is set. Names are upper-cased, so a column read as "id"
// is reported as "ID".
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
        for (int i = 0; i < record.count(); ++i) {
            // The driver makes a DATE a local time; it keeps its date and time even where the zone has no such time.
            const QVariant value = query.value(i);
            row[i] = value.typeId() == QMetaType::QDateTime ? QVariant(WallClock(value.toDateTime())) : value;
        }
        result.Rows.Append(std::move(row));
    }
    // next() returns false both at the end of the rows and on a failure, so the error is only seen
    // after the loop.
    if (query.lastError().isValid())
        throw EOracleError(ServerText(query.lastError()));
    return result;
}

class OracleDriverConnection : public TOracleSession::Connection {
public:
    OracleDriverConnection(const QString& connect, const QString& user, const QString& password)
        : FName(NewConnectionName())
    {
        // The connection is registered under FName, and every later call reaches it through
        // Database() by that name.
        QSqlDatabase db = QSqlDatabase::addDatabase(OracleDriver, FName);
        db.setDatabaseName(connect);
        db.setUserName(user);
        db.setPassword(password);
        if (!db.open()) {
            const QString text = ServerText(db.lastError());
            // The local handle is dropped before removeDatabase, since Qt expects no QSqlDatabase
            // object to be in use for a connection it removes.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FName);
            throw EOracleError(text);
        }
        // A transaction is open from the first statement on.
        Begin();
    }

    ~OracleDriverConnection() override
    {
        {
            // The inner scope ends this handle's life before removeDatabase is called.
            QSqlDatabase db = Database();
            db.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }

    TOracleSession::Result Execute(const TOracleSession::Statement& statement, const BindList& binds, bool fetchRows,
                                   const QStringList& outBinds) override
    {
        // Only the first part of the statement is run here; out[i] tells whether the i-th
        // placeholder of that text is an out bind.
        const PositionalText& text = statement.Parts.front();
        const QVector<bool> out = OutPlaceholders(text, binds, outBinds);
        QSqlQuery query(Database());
        query.setForwardOnly(true);
        // Numbers arrive as their exact decimal text, so 38-digit integers survive.
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        bool ok;
        // Without placeholders the text runs directly, with no prepare step.
        if (text.Binds.isEmpty()) {
            ok = query.exec(text.Text);
        } else {
            ok = query.prepare(text.Text);
            const QVector<QVariant> values = ValuesInOrder(text, binds);
            for (int i = 0; i < values.size(); ++i) {
                // The driver writes an out text into the room the bound text gives it.
                if (out[i])
                    query.addBindValue(QString(OutTextRoom, QLatin1Char(' ')), QSql::Out);
                else
                    query.addBindValue(values[i]);
            }
            // A failed prepare skips exec and is reported with the query's last error.
            ok = ok && query.exec();
        }
        if (!ok)
            throw EOracleError(ServerText(query.lastError()));
        TOracleSession::Result result = Fetch(query, fetchRows);
        // With out binds the result is replaced by a single row of their values, each named after
        // its bind in upper case and typed as text; an out bind "rid" becomes column RID.
        if (out.contains(true)) {
            QVector<QVariant> row;
            for (int i = 0; i < out.size(); ++i) {
                if (!out[i])
                    continue;
                result.ColumnNames << binds.at(text.Binds[i]).first.toUpper();
                result.ColumnTypes << QMetaType::QString;
                row << QVariant(query.boundValue(i).toString().trimmed());
            }
            result.Rows = TResultRows();
            result.Rows.Append(row);
        }
        // Once set, the flag stays until Commit, Rollback or Close clears it.
        FChanged = FChanged || statement.ChangesData;
        return result;
    }

    void Commit() override { EndTransaction(true); }
    void Rollback() override { EndTransaction(false); }

    // Any mode marks the session as in a transaction; only the read-only mode sends a statement to
    // the server.
    void SetTransaction(TTransactionMode mode) override
    {
        FChanged = true;
        if (mode == tmReadOnly) {
            QSqlQuery query(Database());
            if (!query.exec(QStringLiteral("set transaction read only")))
                throw EOracleError(ServerText(query.lastError()));
        }
    }

    bool InTransaction() const override { return FChanged; }
    bool IsPostgres() const override { return false; }

    // Commits like Commit does but opens no new transaction afterwards.
    void Close() override
    {
        FChanged = false;
        QSqlDatabase db = Database();
        if (!db.commit())
            throw EOracleError(ServerText(db.lastError()));
    }

private:
    QSqlDatabase Database() const { return QSqlDatabase::database(FName, false); }

    // Qt's Oracle driver commits each statement by itself unless a transaction is open, so one is
    // always open: a new one at once after each commit or rollback.
    void Begin()
    {
        QSqlDatabase db = Database();
        if (!db.transaction())
            throw EOracleError(ServerText(db.lastError()));
    }

    void EndTransaction(bool commit)
    {
        FChanged = false;
        QSqlDatabase db = Database();
        if (!(commit ? db.commit() : db.rollback()))
            throw EOracleError(ServerText(db.lastError()));
        Begin();
    }

    QString FName;
    bool FChanged = false;  // what InTransaction tells: data changed or a read-write transaction set
};

}  // namespace

// The driver is checked first, so a missing QOCI gives a message naming it instead of a failed
// logon.
std::unique_ptr<TOracleSession::Connection> ConnectOracle(const QString& connect, const QString& user, const QString& password)
{
    if (!QSqlDatabase::isDriverAvailable(OracleDriver))
        throw EOracleError(QStringLiteral("Cannot log on to \"%1\": the database driver %2 of Qt is not installed")
                               .arg(connect, OracleDriver));
    return std::make_unique<OracleDriverConnection>(connect, user, password);
}
