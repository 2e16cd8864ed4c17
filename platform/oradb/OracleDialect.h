#pragma once

#include <QString>

// Rewrites one statement in the Oracle form these programs send into the PostgreSQL form that
// behaves the same: DDL types, SEQ.NEXTVAL, "from DUAL", ROWID, (+) outer joins, the row-trigger
// block, and '' as NULL in DML.
QString OracleToPostgres(const QString& oracleSql);

// True for statements that the Oracle server commits around (create, alter, drop, the trigger form).
bool IsDdlStatement(const QString& sql);
