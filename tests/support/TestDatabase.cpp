/*
 * Gives each test its own PostgreSQL database and login role, created through a superuser
 * connection built from the PG environment variables. The names carry random suffixes so that runs
 * never collide. The destructor ends other sessions, then drops the database and the role. A setup
 * error becomes a GoogleTest failure plus an exception, which stops the test. The free functions
 * below run SQL through the program's own session types and flatten the results to text for
 * comparison.
 */
#include "TestDatabase.h"

#include "LogonSettings.h"
#include "OracleDataSet.h"
#include "OracleQuery.h"
#include "OracleSession.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

const char* const NoCluster = "No private PostgreSQL cluster: PGHOST, PGPORT, PGUSER and PGPASSWORD are not set.";
const char* const NoPooler = "No PgBouncer in front of the private cluster: PGBOUNCER_HOST and PGBOUNCER_PORT are not set.";

// What is missing, and the command that provides it.
QString HowToRun(const char* missing)
{
    return QString::fromLatin1(missing)
        + QStringLiteral(" Run the database tests through `bash scripts/test.sh` or, in the build folder, "
                         "`../scripts/with-test-postgres.sh ctest`.");
}

// Records the failure, then throws so that constructors and nested helpers are left at once, which
// a plain return could not do.
[[noreturn]] void FailTest(const QString& message)
{
    ADD_FAILURE() << message.toStdString();
    throw std::runtime_error(message.toStdString());
}

QString RandomText(int length, const char* alphabet)
{
    const int size = int(qstrlen(alphabet));
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]);
    return text;
}

// The cluster's superuser, who makes and drops the databases of the tests.
class AdminConnection {
public:
    explicit AdminConnection(const QString& database = QStringLiteral("postgres"))
        : FName(QStringLiteral("test-admin-") + RandomText(12, "abcdefghijklmnopqrstuvwxyz0123456789"))
    {
        // All four variables are checked before any connection is tried, so a missing one yields
        // the instruction message rather than a driver error.
        for (const char* variable : {"PGHOST", "PGPORT", "PGUSER", "PGPASSWORD"}) {
            if (qEnvironmentVariableIsEmpty(variable))
                FailTest(HowToRun(NoCluster));
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FName);
        db.setHostName(qEnvironmentVariable("PGHOST"));
        db.setPort(qEnvironmentVariable("PGPORT").toInt());
        db.setUserName(qEnvironmentVariable("PGUSER"));
        db.setPassword(qEnvironmentVariable("PGPASSWORD"));
        db.setDatabaseName(database);
        if (!db.open()) {
            const QString text = db.lastError().text();
            // The handle is reset first because Qt warns about, and keeps, a connection that a
            // live QSqlDatabase copy still refers to.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FName);
            FailTest(QStringLiteral("Cannot reach the private PostgreSQL cluster: %1\n%2").arg(text, HowToRun(NoCluster)));
        }
    }
    ~AdminConnection()
    {
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
    AdminConnection(const AdminConnection&) = delete;
    AdminConnection& operator=(const AdminConnection&) = delete;

    QString Run(const QString& sql) const
    {
        QSqlQuery query(QSqlDatabase::database(FName, false));
        // An empty result means success; callers test isEmpty.
        return query.exec(sql) ? QString() : query.lastError().text();
    }

private:
    QString FName;
};

}  // namespace

TestDatabase::TestDatabase(const QString& purpose)
{
    // Lowercasing matters because PostgreSQL folds unquoted names to lower case. Purpose "Vardo"
    // gives "tarvel_vardo_" plus 10 characters, and the same name then appears in ConnectString.
    const QString base = QStringLiteral("tarvel_%1_%2").arg(purpose.toLower(), RandomText(10, "abcdefghijklmnopqrstuvwxyz0123456789"));
    FDatabase = base;
    FUser = base + QStringLiteral("_user");
    FPassword = RandomText(24, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    const AdminConnection admin;
    // The role comes first because the database names it as owner. The database is created only
    // when the role succeeded.
    QString error = admin.Run(QStringLiteral("create role %1 login password '%2'").arg(FUser, FPassword));
    if (error.isEmpty())
        error = admin.Run(QStringLiteral("create database %1 owner %2 encoding 'WIN1251' lc_collate 'C' lc_ctype 'C' template template0")
                              .arg(FDatabase, FUser));
    if (!error.isEmpty()) {
        // Drops the role after either failure so nothing stays behind; the drop's own error is
        // ignored.
        admin.Run(QStringLiteral("drop role if exists %1").arg(FUser));
        FailTest(QStringLiteral("Cannot create the test database %1: %2").arg(FDatabase, error));
    }
}

TestDatabase::~TestDatabase()
{
    // The destructor must not throw, and AdminConnection throws when the cluster cannot be
    // reached.
    try {
        const AdminConnection admin;
        // Ends other sessions still on the database, since it cannot be dropped while any remain
        // connected.
        admin.Run(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1' and pid <> pg_backend_pid()")
                      .arg(FDatabase));
        const QString dropped = admin.Run(QStringLiteral("drop database if exists %1 with (force)").arg(FDatabase));
        // The role goes after the database it owns.
        const QString roleDropped = admin.Run(QStringLiteral("drop role if exists %1").arg(FUser));
        if (!dropped.isEmpty() || !roleDropped.isEmpty())
            ADD_FAILURE() << "Cannot drop the test database " << FDatabase.toStdString() << ": "
                          << (dropped + roleDropped).toStdString();
    } catch (const std::exception&) {
        // The failure was reported when the cluster could not be reached.
    }
}

void TestDatabase::RunAsSuperuser(const QString& sql) const
{
    // Connects into this database rather than "postgres", so the statement acts on its objects.
    const AdminConnection admin(FDatabase);
    const QString error = admin.Run(sql);
    if (!error.isEmpty())
        FailTest(QStringLiteral("Statement of the cluster's superuser failed in %1: %2\n%3").arg(FDatabase, error, sql));
}

QString TestDatabase::ConnectString(Route route) const
{
    const bool pooled = route == Route::Pooler;
    const char* const host = pooled ? "PGBOUNCER_HOST" : "PGHOST";
    const char* const port = pooled ? "PGBOUNCER_PORT" : "PGPORT";
    // The direct variables were already required when the constructor connected; only the pooler's
    // are checked here.
    if (pooled && (qEnvironmentVariableIsEmpty(host) || qEnvironmentVariableIsEmpty(port)))
        FailTest(HowToRun(NoPooler));
    return QStringLiteral("postgresql://%1:%2/%3")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(qEnvironmentVariable(host))), qEnvironmentVariable(port), FDatabase);
}

QString TestDatabase::UserName() const
{
    return FUser;
}

QString TestDatabase::Password() const
{
    return FPassword;
}

void TestDatabase::LogOn(TOracleSession& session, Route route) const
{
    session.LogonDatabase = ConnectString(route);
    session.LogonUsername = FUser;
    session.LogonPassword = FPassword;
    session.LogOn();
}

void WriteLogon(TIniFile& ini, const QString& section, const TestDatabase& database, Route route)
{
    WriteLogonSection(ini, section, database.ConnectString(route), database.UserName(), database.Password());
}

void ExecSql(TOracleSession& session, const QString& sql, bool commit)
{
    TOracleQuery q(nullptr, &session);
    q.SQL << sql;
    q.Execute();
    // Leaving commit unset lets a test look at uncommitted changes or roll them back.
    if (commit)
        session.Commit();
}

QStringList SqlRows(TOracleSession& session, const QString& sql)
{
    TOracleDataSet d(nullptr, &session);
    d.SQL << sql;
    d.Open();
    QStringList rows;
    for (; !d.Eof(); d.Next()) {
        QStringList cells;
        for (int i = 0; i < d.FieldCount(); ++i) {
            const TField field(&d, i);
            if (field.IsNull())
                cells << QStringLiteral("NULL");
            else if (field.Value().metaType().id() == QMetaType::QDateTime)
                cells << field.AsDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            else
                cells << field.AsString();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QString SqlValue(TOracleSession& session, const QString& sql)
{
    const QStringList rows = SqlRows(session, sql);
    // "<no row>" differs from the "" that an empty first cell would give.
    return rows.isEmpty() ? QStringLiteral("<no row>") : rows.first();
}
