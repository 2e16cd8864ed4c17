#include "SVardo.h"

void TFSVardo::CreateDiagnosticsComponents()
{
    QAllCli = new TOracleDataSet(this, osVardo);
}

void TFSVardo::BDiagnozClick() {}

int TFSVardo::ChList(const QString&) { return -1; }
