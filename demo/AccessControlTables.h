#pragma once

#include <QStringList>

class TOracleSession;

// The access-control tables that the programs read and write (CLITAB, CLITYPES, LOGTAB, DBCMDS,
// PERSONNEL, DEPARTMENT, PROFESSION, AlienOrg, sequence SEQ_DEPJOB), in the Oracle form the
// database layer takes: one statement per entry.
QStringList AccessControlStatements();

// Creates those tables through the session.
void CreateAccessControlTables(TOracleSession& session);
