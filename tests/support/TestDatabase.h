#pragma once

#include "AccessControlTables.h"

#include <QString>
#include <QStringList>
#include <QStringList>

class TIniFile;
class TOracleSession;

// How a logon reaches the cluster: straight, or through the PgBouncer in front of it that the test
// command starts (PGBOUNCER_HOST, PGBOUNCER_PORT; session pooling, its defaults otherwise).
enum class Route { Direct, Pooler };

// A fresh database on the private PostgreSQL cluster that the test command starts (PGHOST, PGPORT,
// PGUSER, PGPASSWORD): ENCODING 'WIN1251', C collation, from template0, with a login user of its own.
// Dropped, with its user, when the object goes. Fails the test with a clear message when no
// cluster is reachable (a test program run without the test command).
class TestDatabase {
public:
    explicit TestDatabase(const QString& purpose);  // "vardo", "urv", ...: part of the names
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // postgresql://host:port/dbname; through the pooler it fails the test when the test command
    // started none.
    QString ConnectString(Route route = Route::Direct) const;
    QString UserName() const;
    QString Password() const;

    // Runs one statement (PostgreSQL's own SQL, committed at once) in this database as the cluster's
    // superuser, for what the database's own user may not do; fails the test when it fails.
    void RunAsSuperuser(const QString& sql) const;

    // Gives the session this database's logon values and logs it on.
    void LogOn(TOracleSession& session, Route route = Route::Direct) const;

private:
    QString FDatabase;
    QString FUser;
    QString FPassword;
};

// Writes the logon section of the database into the settings file, as the connection dialog would.
void WriteLogon(TIniFile& ini, const QString& section, const TestDatabase& database, Route route = Route::Direct);

// Runs one statement on the session; its changes are committed when commit is set.
void ExecSql(TOracleSession& session, const QString& sql, bool commit = true);
// Every row of the selection, its cells joined by "|"; NULL reads "NULL", dates "yyyy-MM-dd hh:mm:ss".
QStringList SqlRows(TOracleSession& session, const QString& sql);
// The first row of the selection as SqlRows gives it, or "<no row>".
QString SqlValue(TOracleSession& session, const QString& sql);
