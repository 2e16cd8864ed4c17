#include "SVardo.h"

void TFSVardo::CreateTransferComponents()
{
    QVCliTp = new TOracleDataSet(this, osVardo);
    QCliTp = new TOracleDataSet(this, osURV);
    QUpdCT = new TOracleQuery(this, osURV);
    QInsCT = new TOracleQuery(this, osURV);
    QVCli = new TOracleDataSet(this, osVardo);
    QUCli = new TOracleDataSet(this, osURV);
    QSeq = new TOracleDataSet(this, osURV);
    QInsCli = new TOracleQuery(this, osURV);
    QUpdCli = new TOracleQuery(this, osURV);
    QNewCard = new TOracleQuery(this, osURV);
    QClearBrig = new TOracleQuery(this, osURV);
    QHist = new TOracleQuery(this, osURV);
    QDelNextGr = new TOracleQuery(this, osURV);
    QUvVardo = new TOracleQuery(this, osVardo);
    QUvURV = new TOracleQuery(this, osURV);
}

void TFSVardo::BBSverkaClick() {}

void TFSVardo::SverkaDep() {}

void TFSVardo::SverkaJob() {}
