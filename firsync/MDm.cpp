#include "MDm.h"

#include "SVardo.h"

TMainDM* MainDM = nullptr;

TMainDM::TMainDM(TFSVardo* mainWindow, QObject* parent) : QObject(parent)
{
    TOracleSession* osURV = mainWindow->osURV;
    TOracleSession* osVardo = mainWindow->osVardo;
    QDep = new TOracleDataSet(this, osURV);
    QJob = new TOracleDataSet(this, osURV);
    QVardoDep = new TOracleDataSet(this, osVardo);
    QVardoJob = new TOracleDataSet(this, osVardo);
    QInsDep = new TOracleQuery(this, osURV);
    QInsJob = new TOracleQuery(this, osURV);
    QEndHist = new TOracleQuery(this, osURV);
    QInsHist = new TOracleQuery(this, osURV);
    QDelFromGr = new TOracleQuery(this, osURV);
    QDelNG = new TOracleQuery(this, osURV);
    QDelTT = new TOracleQuery(this, osURV);
    QFCardN = new TOracleDataSet(this, osVardo);
    QInsDb = new TOracleQuery(this, osVardo);
    QMaxLog = new TOracleDataSet(this, osURV);
    QMaxL = new TOracleDataSet(this, osVardo);
    QVLog = new TOracleDataSet(this, osVardo);
    QInsLog = new TOracleQuery(this, osURV);
}

bool TMainDM::InList(const QString& list, const QString& item) const
{
    return list == item || list.contains(QLatin1Char(',') + item + QLatin1Char(','))
        || list.startsWith(item + QLatin1Char(',')) || list.endsWith(QLatin1Char(',') + item);
}
