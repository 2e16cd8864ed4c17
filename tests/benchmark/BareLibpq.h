#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

class TestDatabase;

// A result that frees itself.
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// A libpq connection of its own to a test database, the yardstick of the benchmarks: prepared
// statements, text parameters, nothing else. Every failure ends the program with the server's text,
// since a benchmark that went wrong must not print figures.
class BareConnection {
public:
    explicit BareConnection(const TestDatabase& database);
    ~BareConnection();
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;

    // A statement without parameters, its whole result fetched.
    PgResult Exec(const char* sql);
    void Prepare(const char* name, const char* sql);
    // A prepared statement with text parameters; a null pointer binds NULL.
    PgResult ExecPrepared(const char* name, const std::vector<const char*>& parameters);

private:
    PgResult Checked(PGresult* result, const char* what);

    PGconn* FConnection;
};

// The time of one unit of work in each round of a benchmark.
class UnitTimes {
public:
    void Add(double seconds, long long units);
    double MinimumMicroseconds() const;
    double MedianMicroseconds() const;

private:
    std::vector<double> FMicroseconds;
};

// Prints "work: programs min/median, bare min/median, ratio" in µs per unit.
void PrintSideBySide(const char* work, const char* unit, const UnitTimes& programs, const UnitTimes& bare);

// A whole-number command-line argument, or the default when it is missing.
long long ArgumentOr(int argc, char** argv, int index, long long fallback);
// The number of rounds from the command line: three unless more are asked for.
long long RoundsArgument(int argc, char** argv, int index);

// The benchmarks drive real windows: on the offscreen platform unless another one is chosen.
void UseOffscreenPlatformUnlessChosen();
