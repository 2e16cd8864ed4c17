#pragma once

#include "OracleDataSet.h"
#include "SharedStatements.h"  // DeclareVariables

// A selection read afresh: whatever an earlier (perhaps failed) run left open is dropped first.
inline void Reopen(TOracleDataSet* dataSet)
{
    dataSet->Close();
    dataSet->Open();
}
