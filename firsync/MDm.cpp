/*
 * Creates the data module's statements on the main window's two sessions. Shared statements get
 * their SQL from the SharedStatement functions, each called on the object just created. The
 * event-log statements are written here. QMaxLog and QMaxL find the highest event number on each
 * side, QVLog reads access-control events 7 and 8 between two numbers, and QInsLog copies each of
 * them into LOGTIME with the same five columns.
 */
#include "MDm.h"

#include "StatementHelpers.h"
#include "SVardo.h"
#include "SharedStatements.h"

TMainDM* MainDM = nullptr;

TMainDM::TMainDM(TFSVardo* mainWindow, QObject* parent) : QObject(parent)
{
    TOracleSession* osURV = mainWindow->osURV;
    TOracleSession* osVardo = mainWindow->osVardo;
    // The statements Novupd's data module carries as well come from one place.
    QDep = new TOracleDataSet(this, osURV);
    SharedStatement::QDep(QDep);
    QJob = new TOracleDataSet(this, osURV);
    SharedStatement::QJob(QJob);
    QVardoDep = new TOracleDataSet(this, osVardo);
    SharedStatement::QVardoDep(QVardoDep);
    QVardoJob = new TOracleDataSet(this, osVardo);
    SharedStatement::QVardoJob(QVardoJob);
    QInsDep = new TOracleQuery(this, osURV);
    SharedStatement::QInsDep(QInsDep);
    QInsJob = new TOracleQuery(this, osURV);
    SharedStatement::QInsJob(QInsJob);

    QEndHist = new TOracleQuery(this, osURV);
    SharedStatement::QEndHist(QEndHist);
    QInsHist = new TOracleQuery(this, osURV);
    SharedStatement::QInsHist(QInsHist);
    QDelFromGr = new TOracleQuery(this, osURV);
    SharedStatement::QDelFromGr(QDelFromGr);
    QDelNG = new TOracleQuery(this, osURV);
    SharedStatement::QDelNG(QDelNG);
    QDelTT = new TOracleQuery(this, osURV);
    SharedStatement::QDelTT(QDelTT);

    QFCardN = new TOracleDataSet(this, osVardo);
    SharedStatement::QFCardN(QFCardN);
    QInsDb = new TOracleQuery(this, osVardo);
    SharedStatement::QInsDb(QInsDb);

    // On an empty table max(N) returns one row whose MN is NULL.
    QMaxLog = new TOracleDataSet(this, osURV);
    QMaxLog->SQL << QStringLiteral("select max(N) MN from LOGTIME");
    QMaxL = new TOracleDataSet(this, osVardo);
    QMaxL->SQL << QStringLiteral("select max(N) MN from LOGTAB");
    QVLog = new TOracleDataSet(this, osVardo);
    // In order of N, so that the floor of the next copy never passes over an event left behind.
    QVLog->SQL << QStringLiteral("select N, DT, EV_N, POBJ_N, CLI_N from LOGTAB")
               << QStringLiteral("where ((N > :pn1) and (N < :pn2))") << QStringLiteral("and (EV_N in (7,8))")
               << QStringLiteral("order by N");
    DeclareVariables(QVLog, {{"pn1", otInteger}, {"pn2", otInteger}});
    QInsLog = new TOracleQuery(this, osURV);
    QInsLog->SQL << QStringLiteral("insert into LOGTIME (N, DT, EV_N, POBJ_N, CLI_N)")
                 << QStringLiteral("values (:pn, :pdt, :pev, :pobj, :pcli)");
    // Each bind variable is declared with its type before the statement is executed.
    DeclareVariables(QInsLog, {{"pn", otInteger}, {"pdt", otDate}, {"pev", otInteger}, {"pobj", otInteger}, {"pcli", otInteger}});
}

bool TMainDM::InList(const QString& list, const QString& item) const
{
    // Whole codes only: for list "1,4", item "4" matches through the trailing ",4", while item "1"
    // does not match in "11,4", because neither "1," at the start, ",1," inside nor ",1" at the
    // end occurs there.
    return list == item || list.contains(QLatin1Char(',') + item + QLatin1Char(','))
        || list.startsWith(item + QLatin1Char(',')) || list.endsWith(QLatin1Char(',') + item);
}
