#pragma once

#include <QString>
#include <QStringList>

// Rewrites one statement in the Oracle form these programs send into the PostgreSQL form that
// behaves the same: DDL types, SEQ.NEXTVAL, "from DUAL", ROWID, (+) outer joins, the row-trigger
// block, and '' as NULL in DML. No rule looks inside literals, quoted names or comments; literals of
// every Oracle form (q'[...]' among them) become PostgreSQL's plain ones, and comments are dropped.
// Raises EOracleError for a literal, quoted name or comment left open.
// The trigger form gives two statements (the function, then the trigger), joined by ";\n" here.
QString OracleToPostgres(const QString& oracleSql);

// The same rewriting as separate statements, in the order they are to run.
QStringList OracleToPostgresStatements(const QString& oracleSql);

// True for statements that the Oracle server commits around (create, alter, drop, the trigger form).
bool IsDdlStatement(const QString& sql);
