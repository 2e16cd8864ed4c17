#pragma once

#include "OracleDataSet.h"
#include "OracleQuery.h"

#include <initializer_list>
#include <utility>

// Declares a statement's bind variables, as the form designer lists them beside its text.
void DeclareVariables(TOracleStatement* statement, std::initializer_list<std::pair<const char*, TVariableType>> variables);

// Statements that Firsync's and Novupd's data modules both carry, word for word: each function gives
// the component of its name its text and its bind variables.
namespace SharedStatement {

// --- time-accounting reference lists ---
void QDep(TOracleDataSet* q);
void QJob(TOracleDataSet* q);
void QInsDep(TOracleQuery* q);
void QInsJob(TOracleQuery* q);

// --- history, card periods, schedules, groups (time-accounting) ---
void QEndHist(TOracleQuery* q);
void QInsHist(TOracleQuery* q);
void QDelFromGr(TOracleQuery* q);
void QDelNG(TOracleQuery* q);
void QDelTT(TOracleQuery* q);

// --- access-control card records and commands ---
void QVardoDep(TOracleDataSet* q);
void QVardoJob(TOracleDataSet* q);
void QFCardN(TOracleDataSet* q);
void QInsDb(TOracleQuery* q);

}  // namespace SharedStatement
