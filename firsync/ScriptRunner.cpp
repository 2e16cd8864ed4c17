#include "SVardo.h"

void TFSVardo::CreateScriptComponents()
{
    Q1 = new TOracleQuery(this, osURV);
}

void TFSVardo::BSkriptClick() {}
