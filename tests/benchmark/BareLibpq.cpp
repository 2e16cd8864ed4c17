/*
 * Helpers shared by the benchmarks: a libpq connection of its own as the yardstick, per-unit
 * timing statistics, side-by-side printing and command-line parsing. BareConnection connects in
 * its constructor and finishes in its destructor. Exec, Prepare and ExecPrepared all hand their
 * result to Checked, which wraps it for PQclear and checks its status. A failed connection,
 * statement or argument goes through Fail and ends the process with status 2.
 */
#include "BareLibpq.h"

#include "TestDatabase.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The process ends here, so no figures follow a failed step.
[[noreturn]] void Fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail);
    std::exit(2);
}

}  // namespace

BareConnection::BareConnection(const TestDatabase& database)
{
    // The strings live in locals so that the c_str pointers given to libpq stay valid for the
    // whole connect call.
    const std::string uri = database.ConnectString().toStdString();
    const std::string user = database.UserName().toStdString();
    const std::string password = database.Password().toStdString();
    // UTF-8 on the wire, as the programs' sessions have it: the server converts from Windows-1251 alike.
    const char* keys[] = {"dbname", "user", "password", "client_encoding", nullptr};
    const char* values[] = {uri.c_str(), user.c_str(), password.c_str(), "UTF8", nullptr};
    // The last argument 1 lets the dbname value be expanded as a whole connection string; both
    // arrays end with a null entry.
    FConnection = PQconnectdbParams(keys, values, 1);
    // libpq returns a connection object even when the connect fails, so success is read from the
    // status, not from the pointer.
    if (PQstatus(FConnection) != CONNECTION_OK)
        Fail("bare connection", PQerrorMessage(FConnection));
}

BareConnection::~BareConnection() { PQfinish(FConnection); }

PgResult BareConnection::Checked(PGresult* result, const char* what)
{
    PgResult owned(result, &PQclear);
    const ExecStatusType status = PQresultStatus(result);
    // Statements without rows and queries with rows both count as success; every other status ends
    // the program.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail(what, PQerrorMessage(FConnection));
    return owned;
}

PgResult BareConnection::Exec(const char* sql) { return Checked(PQexec(FConnection, sql), sql); }

void BareConnection::Prepare(const char* name, const char* sql)
{
    Checked(PQprepare(FConnection, name, sql, 0, nullptr), sql);
}

PgResult BareConnection::ExecPrepared(const char* name, const std::vector<const char*>& parameters)
{
    // Null lengths and formats send every parameter as zero-terminated text, and result format 0
    // asks for text back.
    return Checked(PQexecPrepared(FConnection, name, int(parameters.size()), parameters.data(), nullptr, nullptr, 0),
                   name);
}

void UnitTimes::Add(double seconds, long long units)
{
    // A round without units is dropped instead of dividing by zero. Example: 0.5 s over 1000 units
    // adds 500 µs.
    if (units > 0)
        FMicroseconds.push_back(seconds * 1e6 / double(units));
}

double UnitTimes::MinimumMicroseconds() const
{
    return FMicroseconds.empty() ? 0 : *std::min_element(FMicroseconds.begin(), FMicroseconds.end());
}

double UnitTimes::MedianMicroseconds() const
{
    if (FMicroseconds.empty())
        return 0;
    std::vector<double> sorted = FMicroseconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    // For an odd count this is the middle value; for an even count it is the mean of the two
    // middle values, so {1, 2, 3, 4} gives 2.5.
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

void PrintSideBySide(const char* work, const char* unit, const UnitTimes& programs, const UnitTimes& bare)
{
    // This is how many times the programs' median exceeds the bare median; it is 0 when the bare
    // median is 0.
    const double ratio = bare.MedianMicroseconds() > 0 ? programs.MedianMicroseconds() / bare.MedianMicroseconds() : 0;
    std::printf("%-34s µs per %-7s programs min %9.1f median %9.1f | bare min %8.1f median %8.1f | ratio %5.2f\n",
                work, unit, programs.MinimumMicroseconds(), programs.MedianMicroseconds(), bare.MinimumMicroseconds(),
                bare.MedianMicroseconds(), ratio);
    std::fflush(stdout);
}

long long ArgumentOr(int argc, char** argv, int index, long long fallback)
{
    if (index >= argc)
        return fallback;
    char* end = nullptr;
    const long long value = std::strtoll(argv[index], &end, 10);
    // Empty text, trailing characters and values of zero or less end the program: "10" gives 10,
    // while "10x", "" and "0" fail.
    if (end == argv[index] || *end != '\0' || value <= 0)
        Fail("argument", argv[index]);
    return value;
}

long long RoundsArgument(int argc, char** argv, int index)
{
    // Asking for 1 or 2 rounds still gives 3, so the median always has at least three samples.
    return std::max(3LL, ArgumentOr(argc, argv, index, 3));
}

void UseOffscreenPlatformUnlessChosen()
{
    // The variable is set only when it is unset or empty, so a platform chosen in the environment
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
