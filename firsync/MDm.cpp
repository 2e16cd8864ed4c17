#include "MDm.h"

#include "StatementHelpers.h"
#include "SVardo.h"

TMainDM* MainDM = nullptr;

TMainDM::TMainDM(TFSVardo* mainWindow, QObject* parent) : QObject(parent)
{
    TOracleSession* osURV = mainWindow->osURV;
    TOracleSession* osVardo = mainWindow->osVardo;
    QDep = new TOracleDataSet(this, osURV);
    QDep->SQL << QStringLiteral("select CODE, NAIM_K, REP from DEPARTM") << QStringLiteral("order by NAIM_K");
    QJob = new TOracleDataSet(this, osURV);
    QJob->SQL << QStringLiteral("select CODE, NAIM_K from JOBS") << QStringLiteral("order by NAIM_K");
    QVardoDep = new TOracleDataSet(this, osVardo);
    // The third line is the user-type condition, set when the departments are compared.
    QVardoDep->SQL << QStringLiteral("select distinct DEPAR from CLITAB") << QStringLiteral("where (DEPAR is not null)")
                   << QStringLiteral("and (CLI_KIND > 0)") << QStringLiteral("order by DEPAR");
    QVardoJob = new TOracleDataSet(this, osVardo);
    QVardoJob->SQL << QStringLiteral("select distinct JOB from CLITAB") << QStringLiteral("where JOB is not null")
                   << QStringLiteral("order by JOB");
    QInsDep = new TOracleQuery(this, osURV);
    QInsDep->SQL << QStringLiteral("insert into DEPARTM (CODE, NAIM_K, NAIM_D)")
                 << QStringLiteral("values (DJ_GEN.NEXTVAL, :pk, :pd)");
    DeclareVariables(QInsDep, {{"pk", otString}, {"pd", otString}});
    QInsJob = new TOracleQuery(this, osURV);
    QInsJob->SQL << QStringLiteral("insert into JOBS (CODE, NAIM_K, NAIM_D)")
                 << QStringLiteral("values (DJ_GEN.NEXTVAL, :pk, :pd)");
    DeclareVariables(QInsJob, {{"pk", otString}, {"pd", otString}});

    QEndHist = new TOracleQuery(this, osURV);
    QEndHist->SQL << QStringLiteral("update HIST_PCARD set DATE_END = :pdat, REASON = :pres, FIO_OPER_END = :pfio")
                  << QStringLiteral("where USER_ID = :pID and CLI_N = :pcli and DATE_END is null");
    DeclareVariables(QEndHist, {{"pdat", otDate}, {"pres", otString}, {"pfio", otString}, {"pID", otInteger}, {"pcli", otInteger}});
    QInsHist = new TOracleQuery(this, osURV);
    QInsHist->SQL << QStringLiteral("insert into CLI_HISTORY (CODE, CLI_N, DAT, COD_DEP, COD_JOB, COD_BRIG, COD_EV, NAKAZ)")
                  << QStringLiteral("values (HISTORY_GEN.NEXTVAL, :pcli, :pdat, :pdep, :pjob, :pbrig, :pev, :pnak)");
    DeclareVariables(QInsHist, {{"pcli", otInteger}, {"pdat", otDate}, {"pdep", otInteger}, {"pjob", otInteger},
                       {"pbrig", otInteger}, {"pev", otInteger}, {"pnak", otString}});
    QDelFromGr = new TOracleQuery(this, osURV);
    QDelFromGr->SQL << QStringLiteral("delete from CLI_IN_GR") << QStringLiteral("where CLI_N = :pcli");
    DeclareVariables(QDelFromGr, {{"pcli", otInteger}});
    QDelNG = new TOracleQuery(this, osURV);
    QDelNG->SQL << QStringLiteral("delete from GRAPHS") << QStringLiteral("where CLI_N = :pcli and MON >= :pdat");
    DeclareVariables(QDelNG, {{"pcli", otInteger}, {"pdat", otDate}});
    QDelTT = new TOracleQuery(this, osURV);
    QDelTT->SQL << QStringLiteral("delete from TIMETABLE")
                << QStringLiteral("where DAT >= :pdat")
                << QStringLiteral("and COD_GRAF in (select CODE from GRAPHS where CLI_N = :pcli and MON = :pmon)");
    DeclareVariables(QDelTT, {{"pdat", otDate}, {"pcli", otInteger}, {"pmon", otDate}});

    QFCardN = new TOracleDataSet(this, osVardo);
    QFCardN->SQL << QStringLiteral("select N from CLITAB") << QStringLiteral("where CODE = :pCd");
    DeclareVariables(QFCardN, {{"pCd", otInteger}});
    QInsDb = new TOracleQuery(this, osVardo);
    QInsDb->SQL << QStringLiteral("insert into DBCMDS (TABN, RECN, ACT)") << QStringLiteral("values (3, :pn, 2)");
    DeclareVariables(QInsDb, {{"pn", otInteger}});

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
    DeclareVariables(QInsLog, {{"pn", otInteger}, {"pdt", otDate}, {"pev", otInteger}, {"pobj", otInteger}, {"pcli", otInteger}});
}

bool TMainDM::InList(const QString& list, const QString& item) const
{
    return list == item || list.contains(QLatin1Char(',') + item + QLatin1Char(','))
        || list.startsWith(item + QLatin1Char(',')) || list.endsWith(QLatin1Char(',') + item);
}
