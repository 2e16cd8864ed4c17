#pragma once

#include "OracleDataSet.h"

#include <initializer_list>
#include <utility>

// Declares a statement's bind variables, as the form designer lists them beside its text.
inline void DeclareVariables(TOracleStatement* statement,
                             std::initializer_list<std::pair<const char*, TVariableType>> variables)
{
    for (const auto& [name, type] : variables)
        statement->DeclareVariable(QString::fromLatin1(name), type);
}

// A selection read afresh: whatever an earlier (perhaps failed) run left open is dropped first.
inline void Reopen(TOracleDataSet* dataSet)
{
    dataSet->Close();
    dataSet->Open();
}
