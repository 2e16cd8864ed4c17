#include "OracleDataSet.h"
#include "OracleError.h"
#include "OracleQuery.h"
#include "QStringPrinter.h"
#include "TestDatabase.h"
#include "WallClock.h"

#include <QElapsedTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <set>
#include <thread>

namespace {

QString DatabaseName(const TestDatabase& db)
{
    return db.ConnectString().section(QLatin1Char('/'), -1);
}

// A statement's failure text; a statement that succeeds fails the test.
QString FailureOf(TOracleStatement& statement, const std::function<void()>& run)
{
    try {
        run();
    } catch (const EOracleError& e) {
        return e.Message();
    }
    ADD_FAILURE() << statement.SQL.join(QLatin1Char(' ')).toStdString() << " succeeded";
    return QString();
}

// --- session settings of the role and of the database ---

// What a logon of the database's user meets without the settings the layer gives at connect.
QString PlainSetting(const TestDatabase& db, const char* name, Route route = Route::Direct)
{
    const QByteArray connect = db.ConnectString(route).toUtf8();
    const QByteArray user = db.UserName().toUtf8();
    const QByteArray password = db.Password().toUtf8();
    const char* keys[] = {"dbname", "user", "password", nullptr};
    const char* values[] = {connect.constData(), user.constData(), password.constData(), nullptr};
    PGconn* connection = PQconnectdbParams(keys, values, 1);
    QString shown;
    if (PQstatus(connection) == CONNECTION_OK) {
        PGresult* result = PQexec(connection, QByteArray("show ").append(name).constData());
        if (PQresultStatus(result) == PGRES_TUPLES_OK)
            shown = QString::fromUtf8(PQgetvalue(result, 0, 0));
        PQclear(result);
    } else {
        ADD_FAILURE() << "plain logon failed: " << PQerrorMessage(connection);
    }
    PQfinish(connection);
    return shown;
}

struct SessionDefault {
    const char* Name;
    const char* Scope;  // "role" or "database": whose default it is
    const char* Setting;
    const char* Value;  // as the server shows it
};

const SessionDefault Defaults[] = {
    {"GermanDayFirstForTheRole", "role", "DateStyle", "German, DMY"},
    {"SqlDayFirstForTheRole", "role", "DateStyle", "SQL, DMY"},
    {"SqlMonthFirstForTheDatabase", "database", "DateStyle", "SQL, MDY"},
    {"PostgresMonthFirstForTheRole", "role", "DateStyle", "Postgres, MDY"},
    {"PostgresDayFirstForTheDatabase", "database", "DateStyle", "Postgres, DMY"},
    {"IsoDayFirstForTheRole", "role", "DateStyle", "ISO, DMY"},
    {"IsoIntervalsForTheRole", "role", "IntervalStyle", "iso_8601"},
    {"StandardIntervalsForTheDatabase", "database", "IntervalStyle", "sql_standard"},
    {"FewestFloatDigitsForTheRole", "role", "extra_float_digits", "-15"},
    {"BackslashEscapesForTheDatabase", "database", "standard_conforming_strings", "off"},
};

class SessionDefaults : public ::testing::TestWithParam<SessionDefault> {};

// Dates written through a variable come back unchanged whatever the role or the database sets for
// the session, and so do intervals, floats and literals.
TEST_P(SessionDefaults, ChangeNothingReadOrWritten)
{
    const SessionDefault& c = GetParam();
    TestDatabase db(QStringLiteral("defaults"));
    const QString owner = QLatin1String(c.Scope) == QLatin1String("role") ? db.UserName() : DatabaseName(db);
    db.RunAsSuperuser(QStringLiteral("alter %1 %2 set %3 to '%4'")
                          .arg(QLatin1String(c.Scope), owner, QLatin1String(c.Setting), QLatin1String(c.Value)));
    ASSERT_EQ(PlainSetting(db, c.Setting), QLatin1String(c.Value));  // the default holds for a plain logon

    TOracleSession session;
    db.LogOn(session);
    ExecSql(session, QStringLiteral("create table D (N number(*, 0), DT date)"));
    const QDateTime written[] = {WallClock(QDate(2004, 1, 2), QTime(8, 30, 15)), WallClock(QDate(2010, 12, 11), QTime(23, 59, 59)),
                                 WallClock(QDate(2024, 2, 29)), WallClock(QDate(1999, 7, 31), QTime(12, 0, 1))};
    TOracleQuery insert(nullptr, &session);
    insert.SQL << QStringLiteral("insert into D (N, DT) values (:pn, :pdt)");
    insert.DeclareVariable(QStringLiteral("pn"), otInteger);
    insert.DeclareVariable(QStringLiteral("pdt"), otDate);
    for (int n = 0; n < int(std::size(written)); ++n) {
        insert.SetVariable(QStringLiteral("pn"), n);
        insert.SetVariable(QStringLiteral("pdt"), written[n]);
        insert.Execute();
    }
    session.Commit();

    TOracleDataSet ds(nullptr, &session);
    ds.SQL << QStringLiteral("select N, DT, DT - :pfrom SPAN from D order by N");
    ds.DeclareVariable(QStringLiteral("pfrom"), otDate);
    ds.SetVariable(QStringLiteral("pfrom"), written[0].addDays(-1).addSecs(-2 * 3600));
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), int(std::size(written)));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SPAN")).AsString(), QStringLiteral("1 day 02:00:00"));
    for (const QDateTime& dt : written) {
        EXPECT_EQ(ds.FieldByName(QStringLiteral("DT")).AsDateTime(), dt);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("DT")).AsString(),
                  dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        ds.Next();
    }

    TOracleDataSet found(nullptr, &session);
    found.SQL << QStringLiteral("select N from D where DT = :pdt");
    found.DeclareVariable(QStringLiteral("pdt"), otDate);
    found.SetVariable(QStringLiteral("pdt"), written[1]);
    found.Open();
    ASSERT_EQ(found.RecordCount(), 1);
    EXPECT_EQ(found.FieldByName(QStringLiteral("N")).AsInteger(), 1);

    TOracleDataSet other(nullptr, &session);
    other.SQL << QStringLiteral("select cast(0.1 as double precision) * 3 F, 'a\\b' S from DUAL");
    other.Open();
    EXPECT_EQ(other.FieldByName(QStringLiteral("F")).AsFloat(), 0.1 * 3);
    EXPECT_EQ(other.FieldByName(QStringLiteral("S")).AsString(), QStringLiteral("a\\b"));
}

INSTANTIATE_TEST_SUITE_P(PostgresConnection, SessionDefaults, ::testing::ValuesIn(Defaults),
                         [](const auto& info) { return std::string(info.param.Name); });

// Options given in the connect string (or else in PGOPTIONS, as libpq has it) reach the server, and
// the settings the layer depends on still hold over them.
TEST(PostgresConnection, GivenOptionsJoinTheSessionSettings)
{
    TestDatabase db(QStringLiteral("options"));
    const struct {
        const char* Query;        // appended to the connect string
        const char* Environment;  // PGOPTIONS; nullptr: unset
        const char* Application;  // application_name the session has
    } cases[] = {
        {"?options=-c%20application_name%3Dgiven%20-c%20DateStyle%3DGerman", nullptr, "given"},
        {"", "-c application_name=from_environment -c DateStyle=SQL,DMY", "from_environment"},
        {"?options=-c%20application_name%3Dgiven", "-c application_name=from_environment", "given"},
    };
    const QByteArray saved = qgetenv("PGOPTIONS");
    const bool wasSet = qEnvironmentVariableIsSet("PGOPTIONS");
    for (const auto& c : cases) {
        if (c.Environment)
            qputenv("PGOPTIONS", c.Environment);
        else
            qunsetenv("PGOPTIONS");
        TOracleSession session;
        session.LogonDatabase = db.ConnectString() + QLatin1String(c.Query);
        session.LogonUsername = db.UserName();
        session.LogonPassword = db.Password();
        try {
            session.LogOn();
            EXPECT_EQ(SqlValue(session, QStringLiteral("select current_setting('application_name') A, current_setting('DateStyle') D from DUAL")),
                      QStringLiteral("%1|ISO, YMD").arg(QLatin1String(c.Application)))
                << c.Query;
        } catch (const EOracleError& e) {
            ADD_FAILURE() << c.Query << ": " << e.Message().toStdString();
        }
    }
    if (wasSet)
        qputenv("PGOPTIONS", saved);
    else
        qunsetenv("PGOPTIONS");
}

// Server options in the connect string reach the server. PgBouncer, by default, takes no server
// options at logon: there the logon fails with its text, and nothing else happens.
TEST(PostgresConnection, GivenOptionsReachTheServerWherePgBouncerRefusesThem)
{
    TestDatabase db(QStringLiteral("options"));
    db.RunAsSuperuser(QStringLiteral("create schema elsewhere authorization %1").arg(db.UserName()));
    const struct {
        const char* Name;
        Route Via;
        bool LogsOn;
    } cases[] = {
        {"direct", Route::Direct, true},
        {"through PgBouncer", Route::Pooler, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOracleSession session;
        session.LogonDatabase = db.ConnectString(c.Via) + QStringLiteral("?options=-c%20search_path%3Delsewhere");
        session.LogonUsername = db.UserName();
        session.LogonPassword = db.Password();
        try {
            session.LogOn();
        } catch (const EOracleError& e) {
            EXPECT_FALSE(c.LogsOn) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("unsupported startup parameter"))) << e.Message().toStdString();
            EXPECT_FALSE(session.Connected());
            continue;
        }
        ASSERT_TRUE(c.LogsOn) << "logged on";
        ExecSql(session, QStringLiteral("create table MARK (N number(*, 0))"));
        EXPECT_EQ(SqlValue(session, QStringLiteral("select schemaname from pg_tables where tablename = 'mark'")),
                  QStringLiteral("elsewhere"));
    }
}

// Through PgBouncer, for a role whose DateStyle is German: a date written through a variable reads
// back as written, and the server holds it as written. The second logon normally gets the pooled
// server session again, reset to the role's defaults.
TEST(PostgresConnection, DatesKeepTheirValueThroughPgBouncerUnderAGermanRole)
{
    TestDatabase db(QStringLiteral("pooled"));
    db.RunAsSuperuser(QStringLiteral("alter role %1 set DateStyle to 'German'").arg(db.UserName()));
    ASSERT_EQ(PlainSetting(db, "DateStyle", Route::Pooler), QStringLiteral("German, DMY"));
    const QDateTime written = WallClock(QDate(2004, 3, 14), QTime(8, 30, 15));
    {
        TOracleSession session;
        db.LogOn(session, Route::Pooler);
        ExecSql(session, QStringLiteral("create table D (DT date)"));
        TOracleQuery insert(nullptr, &session);
        insert.SQL << QStringLiteral("insert into D (DT) values (:pdt)");
        insert.DeclareVariable(QStringLiteral("pdt"), otDate);
        insert.SetVariable(QStringLiteral("pdt"), written);
        insert.Execute();
        session.Commit();
    }
    for (int logon = 1; logon <= 2; ++logon) {
        SCOPED_TRACE(logon);
        TOracleSession session;
        db.LogOn(session, Route::Pooler);
        TOracleDataSet ds(nullptr, &session);
        ds.SQL << QStringLiteral("select DT, to_char(DT, 'YYYY-MM-DD HH24:MI:SS') STORED, current_setting('DateStyle') STYLE "
                                 "from D where DT = :pdt");
        ds.DeclareVariable(QStringLiteral("pdt"), otDate);
        ds.SetVariable(QStringLiteral("pdt"), written);
        ds.Open();
        ASSERT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("DT")).AsDateTime(), written);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("STORED")).AsString(), QStringLiteral("2004-03-14 08:30:15"));
        EXPECT_EQ(ds.FieldByName(QStringLiteral("STYLE")).AsString(), QStringLiteral("ISO, YMD"));
    }
}

// --- prepared statements whose tables another session changes ---

class PreparedStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        Db.LogOn(Session);
        Db.LogOn(Other);
        Exec(QStringLiteral("create table T (N number(*, 0) primary key, S varchar2(8))"));
        Exec(QStringLiteral("create table W (N number(*, 0))"));
        Exec(QStringLiteral("insert into T values (1, '7')"));
        Session.Commit();
    }

    void Exec(const QString& sql) { ExecSql(Session, sql, false); }
    int CommittedRowsOfW() { return SqlValue(Other, QStringLiteral("select count(*) from W")).toInt(); }
    // How many statements of this text the session keeps prepared on the server.
    QString PreparedCount(const QString& text)
    {
        return SqlValue(Session, QStringLiteral("select count(*) from pg_prepared_statements where statement like '%1%'").arg(text));
    }

    TestDatabase Db{QStringLiteral("prepared")};
    TOracleSession Session;
    TOracleSession Other;  // the other program, changing the table
};

// Each field's name and the type of its value.
QString Layout(const TOracleDataSet& ds)
{
    QStringList fields;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField field(&ds, i);
        fields << field.FieldName() + QLatin1Char(':') + QLatin1String(field.Value().typeName());
    }
    return fields.join(QLatin1Char(' '));
}

struct TableChange {
    const char* Name;
    const char* Sql;
    const char* Layout;  // of "select * from T" after the change
    bool Pending;        // the session has changed data before, not yet committed
};

const TableChange Changes[] = {
    {"AddedColumn", "alter table T add X number(*, 0)", "N:qlonglong S:QString X:double", false},  // X is NULL
    {"AddedColumnWhilePending", "alter table T add X number(*, 0)", "N:qlonglong S:QString X:double", true},
    {"DroppedColumn", "alter table T drop column S", "N:qlonglong", false},
    {"DroppedColumnWhilePending", "alter table T drop column S", "N:qlonglong", true},
    {"ChangedType", "alter table T alter column S type numeric using S::numeric", "N:qlonglong S:qlonglong", false},
    {"ChangedTypeWhilePending", "alter table T alter column S type numeric using S::numeric", "N:qlonglong S:qlonglong", true},
};

class TableChanges : public PreparedStatements, public ::testing::WithParamInterface<TableChange> {};

TEST_P(TableChanges, SelectionSeesTheNewColumns)
{
    const TableChange& c = GetParam();
    TOracleDataSet ds(nullptr, &Session);
    ds.SQL << QStringLiteral("select * from T");
    ds.Open();
    ASSERT_EQ(Layout(ds), QStringLiteral("N:qlonglong S:QString"));
    ds.Close();
    if (c.Pending)
        Exec(QStringLiteral("insert into W values (1)"));
    ExecSql(Other, QString::fromUtf8(c.Sql));

    try {
        ds.Open();
    } catch (const EOracleError& e) {
        FAIL() << e.Message().toStdString();
    }
    EXPECT_EQ(Layout(ds), QLatin1String(c.Layout));
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsInteger(), 1);
    EXPECT_EQ(PreparedCount(QStringLiteral("select * from T")), QStringLiteral("1"));  // the stale one is gone
    EXPECT_EQ(Session.InTransaction(), c.Pending);
    Session.Commit();
    EXPECT_EQ(CommittedRowsOfW(), c.Pending ? 1 : 0);  // the change made before survives
}

INSTANTIATE_TEST_SUITE_P(PostgresConnection, TableChanges, ::testing::ValuesIn(Changes),
                         [](const auto& info) { return std::string(info.param.Name); });

// A statement that opens the transaction itself is prepared anew too.
TEST_F(PreparedStatements, QueryRunsAgainAfterTheTableChanged)
{
    TOracleQuery lock(nullptr, &Session);
    lock.SQL << QStringLiteral("select * from T for update");
    lock.Execute();
    Session.Commit();  // the row locks would hold the other session's change back
    ExecSql(Other, QStringLiteral("alter table T add X number(*, 0)"));
    try {
        lock.Execute();
    } catch (const EOracleError& e) {
        FAIL() << e.Message().toStdString();
    }
    EXPECT_EQ(lock.RowsProcessed(), 1);
    EXPECT_TRUE(Session.InTransaction());
    Exec(QStringLiteral("insert into W values (1)"));
    Session.Commit();
    EXPECT_EQ(CommittedRowsOfW(), 1);
}

// Another refusal of the same code and text, raised by a function, is reported as it is and the
// statement runs once.
TEST_F(PreparedStatements, OtherRefusalWithTheSameTextIsReported)
{
    Exec(QStringLiteral("create sequence CALLS"));
    Db.RunAsSuperuser(QStringLiteral("create function REFUSE() returns integer language plpgsql as $$ begin "
                                     "perform nextval('calls'); raise exception using errcode = '0A000', "
                                     "message = 'cached plan must not change result type'; end $$"));
    Exec(QStringLiteral("insert into W values (1)"));
    TOracleDataSet ds(nullptr, &Session);
    ds.SQL << QStringLiteral("select REFUSE() R from DUAL");
    for (int run = 1; run <= 2; ++run) {  // prepared, then kept
        const QString failure = FailureOf(ds, [&] { ds.Open(); });
        EXPECT_TRUE(failure.contains(QStringLiteral("cached plan must not change result type"))) << failure.toStdString();
        EXPECT_EQ(SqlValue(Session, QStringLiteral("select CALLS.CURRVAL from DUAL")), QString::number(run));
    }
    Session.Commit();
    EXPECT_EQ(CommittedRowsOfW(), 1);
}

// --- a network that drops silently ---

// The TCP sockets of this process connected to 127.0.0.1 at the port.
std::set<int> SocketsTo(int port)
{
    std::set<int> sockets;
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET
            && ntohs(peer.sin_port) == port && peer.sin_addr.s_addr == htonl(INADDR_LOOPBACK))
            sockets.insert(fd);
    }
    return sockets;
}

// The database through TCP on 127.0.0.1, where keepalives apply (a local socket has none).
QString TcpConnectString(const TestDatabase& db, const char* query)
{
    return QStringLiteral("postgresql://127.0.0.1:%1/%2%3").arg(qEnvironmentVariable("PGPORT"), DatabaseName(db), QLatin1String(query));
}

int SocketOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof value;
    return getsockopt(fd, level, name, &value, &size) == 0 ? value : -1;
}

struct KeepaliveCase {
    const char* Name;
    const char* Query;  // appended to the connect string
    int Keepalive;      // SO_KEEPALIVE
    int Idle;           // seconds; -1: the system's, not compared
    int Interval;
    int Count;
    int UserTimeout;  // milliseconds
};

const KeepaliveCase KeepaliveCases[] = {
    {"ByDefault", "", 1, 30, 10, 3, 60000},
    {"GivenInTheConnectString", "?keepalives_idle=5&keepalives_interval=2&keepalives_count=4&tcp_user_timeout=9000&connect_timeout=7",
     1, 5, 2, 4, 9000},
    {"PartlyGiven", "?keepalives_count=6", 1, 30, 10, 6, 60000},
    {"TurnedOff", "?keepalives=0&tcp_user_timeout=0", 0, -1, -1, -1, 0},
};

class Keepalives : public ::testing::TestWithParam<KeepaliveCase> {};

// The values reach the socket of the session's TCP connection.
TEST_P(Keepalives, ReachTheSocket)
{
    const KeepaliveCase& c = GetParam();
    TestDatabase db(QStringLiteral("keepalive"));
    const int port = qEnvironmentVariableIntValue("PGPORT");
    const std::set<int> before = SocketsTo(port);
    TOracleSession session;
    session.LogonDatabase = TcpConnectString(db, c.Query);
    session.LogonUsername = db.UserName();
    session.LogonPassword = db.Password();
    session.LogOn();
    std::set<int> made = SocketsTo(port);
    for (const int fd : before)
        made.erase(fd);
    ASSERT_EQ(made.size(), 1u) << "the session's socket is not found";
    const int fd = *made.begin();
    EXPECT_EQ(SocketOption(fd, SOL_SOCKET, SO_KEEPALIVE), c.Keepalive);
    EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), c.UserTimeout);
    if (c.Idle >= 0) {
        EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), c.Idle);
        EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), c.Interval);
        EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_KEEPCNT), c.Count);
    }
}

INSTANTIATE_TEST_SUITE_P(PostgresConnection, Keepalives, ::testing::ValuesIn(KeepaliveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PostgresConnection, InvalidKeepaliveValueFailsTheLogon)
{
    TestDatabase db(QStringLiteral("keepalive"));
    TOracleSession session;
    session.LogonDatabase = TcpConnectString(db, "?keepalives_idle=soon");
    session.LogonUsername = db.UserName();
    session.LogonPassword = db.Password();
    try {
        session.LogOn();
        FAIL() << "logged on with an invalid keepalive value";
    } catch (const EOracleError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("keepalives_idle"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(session.Connected());
}

// A network of this thread's own (a network namespace), where 127.0.0.1:Port() leads to the test
// server's socket, and which goes silent as a dropped cable does: once its loopback is down,
// nothing is answered, refused or reset any more.
class PrivateNetwork {
public:
    explicit PrivateNetwork(const QByteArray& serverSocket)
    {
        FHome = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (FHome < 0 || unshare(CLONE_NEWNET) != 0) {
            FWhy = QStringLiteral("cannot make a network namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        FOwn = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        FControl = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        const bool ready = FOwn >= 0 && FControl >= 0 && FListener >= 0 && SetLoopback(true)
            && bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(FListener, 1) == 0
            && getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size) == 0 && pipe2(FStop, O_CLOEXEC) == 0;
        if (!ready)
            FWhy = QStringLiteral("cannot set the network up: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        FPort = ntohs(address.sin_port);
        setns(FHome, CLONE_NEWNET);
        if (ready)
            FForwarder = std::thread([this, serverSocket] { Forward(serverSocket); });
    }
    ~PrivateNetwork()
    {
        if (FForwarder.joinable()) {
            const char stop = 0;
            (void)!write(FStop[1], &stop, 1);
            FForwarder.join();
        }
        for (const int fd : {FHome, FOwn, FControl, FListener, FStop[0], FStop[1]})
            if (fd >= 0)
                close(fd);
    }
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    QString Why() const { return FWhy; }  // empty when the network works
    int Port() const { return FPort; }

    // Runs the function with this thread in the network, so that the connections it makes are made there.
    void Inside(const std::function<void()>& function)
    {
        setns(FOwn, CLONE_NEWNET);
        try {
            function();
        } catch (...) {
            setns(FHome, CLONE_NEWNET);
            throw;
        }
        setns(FHome, CLONE_NEWNET);
    }

    bool SetSilent(bool silent) { return SetLoopback(!silent); }

private:
    bool SetLoopback(bool up)
    {
        ifreq request{};
        std::strcpy(request.ifr_name, "lo");
        if (ioctl(FControl, SIOCGIFFLAGS, &request) != 0)
            return false;
        request.ifr_flags = short(up ? request.ifr_flags | IFF_UP : request.ifr_flags & ~IFF_UP);
        return ioctl(FControl, SIOCSIFFLAGS, &request) == 0;
    }

    // Passes the bytes of the one connection to the server and back, until either side ends or the network goes away.
    void Forward(const QByteArray& serverSocket)
    {
        pollfd waiting[] = {{FListener, POLLIN, 0}, {FStop[0], POLLIN, 0}};
        if (poll(waiting, 2, -1) <= 0 || !(waiting[0].revents & POLLIN))
            return;
        const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, serverSocket.constData(), sizeof address.sun_path);
        if (client >= 0 && server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            for (;;) {
                pollfd ends[] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {FStop[0], POLLIN, 0}};
                if (poll(ends, 3, -1) <= 0 || ends[2].revents)
                    break;
                const int from = ends[0].revents ? client : server;
                char buffer[8192];
                const ssize_t got = read(from, buffer, sizeof buffer);
                if (got <= 0 || write(from == client ? server : client, buffer, size_t(got)) != got)
                    break;
            }
        }
        for (const int fd : {client, server})
            if (fd >= 0)
                close(fd);
    }

    int FHome = -1;
    int FOwn = -1;
    int FControl = -1;
    int FListener = -1;
    int FStop[2] = {-1, -1};
    int FPort = 0;
    QString FWhy;
    std::thread FForwarder;
};

// A peer that vanishes without a word while a statement waits for it: the statement ends with the
// lost connection's error within the keepalive bound of the connect string, and the session follows
// the rules of a lost connection.
TEST(PostgresConnection, SilentNetworkEndsTheStatementInTime)
{
    TestDatabase db(QStringLiteral("silent"));
    TOracleSession observer;
    db.LogOn(observer);
    ExecSql(observer, QStringLiteral("create table T (N number(*, 0))"));
    PrivateNetwork network(qgetenv("PGHOST") + "/.s.PGSQL." + qgetenv("PGPORT"));
    if (!network.Why().isEmpty())
        GTEST_SKIP() << network.Why().toStdString();

    TOracleSession session;
    session.LogonDatabase = QStringLiteral("postgresql://127.0.0.1:%1/%2?keepalives_idle=1&keepalives_interval=1&keepalives_count=2"
                                           "&tcp_user_timeout=3000")
                                .arg(network.Port())
                                .arg(DatabaseName(db));
    session.LogonUsername = db.UserName();
    session.LogonPassword = db.Password();
    network.Inside([&] { session.LogOn(); });
    ExecSql(session, QStringLiteral("insert into T values (1)"), false);

    TOracleQuery wait(nullptr, &session);
    wait.SQL << QStringLiteral("select pg_sleep(25) from DUAL");
    std::promise<void> ended;
    bool silent = false;
    // The cable drops a second into the statement; should the statement still wait after 20 seconds,
    // it comes back, so that the answer ends the statement and the test fails instead of hanging.
    std::thread cable([&, waiting = ended.get_future()] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        silent = network.SetSilent(true);
        if (waiting.wait_for(std::chrono::seconds(20)) == std::future_status::timeout)
            network.SetSilent(false);
    });
    QElapsedTimer timer;
    timer.start();
    const QString failure = FailureOf(wait, [&] { wait.Execute(); });
    const qint64 waited = timer.elapsed();
    ended.set_value();
    cable.join();
    ASSERT_TRUE(silent) << "the network did not go down";
    ASSERT_LT(waited, 15000) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("could not receive data from server"))) << failure.toStdString();

    const QString later = FailureOf(wait, [&] { wait.Execute(); });  // every later statement says why
    EXPECT_EQ(later, failure);
    EXPECT_TRUE(session.InTransaction());  // lost, but not yet settled
    EXPECT_THROW(session.LogOff(), EOracleError);
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(SqlValue(observer, QStringLiteral("select count(*) from T")), QStringLiteral("0"));
}

}  // namespace
