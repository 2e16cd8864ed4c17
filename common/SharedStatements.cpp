/*
 * Fills database components with fixed statement text and their bind variables: each function
 * appends its lines to the component's SQL and, where the text has placeholders, declares each one
 * through DeclareVariables with the type its bind needs. Nothing here executes a statement or
 * binds a value; the caller does that afterwards, and since the lines are appended, the component
 * is expected to start with no text.
 */
#include "SharedStatements.h"

// Names are Latin-1 literals turned into QStrings, and the pairs are declared in the order given.
void DeclareVariables(TOracleStatement* statement, std::initializer_list<std::pair<const char*, TVariableType>> variables)
{
    for (const auto& [name, type] : variables)
        statement->DeclareVariable(QString::fromLatin1(name), type);
}

namespace SharedStatement {

void QDep(TOracleDataSet* q)
{
    q->SQL << QStringLiteral("select CODE, NAIM_K, REP from DEPARTM") << QStringLiteral("order by NAIM_K");
}

void QJob(TOracleDataSet* q)
{
    q->SQL << QStringLiteral("select CODE, NAIM_K from JOBS") << QStringLiteral("order by NAIM_K");
}

void QInsDep(TOracleQuery* q)
{
    // Departments and jobs both draw CODE from the DJ_GEN sequence, so their codes come from one
    // shared series.
    q->SQL << QStringLiteral("insert into DEPARTM (CODE, NAIM_K, NAIM_D)") << QStringLiteral("values (DJ_GEN.NEXTVAL, :pk, :pd)");
    DeclareVariables(q, {{"pk", otString}, {"pd", otString}});
}

void QInsJob(TOracleQuery* q)
{
    q->SQL << QStringLiteral("insert into JOBS (CODE, NAIM_K, NAIM_D)") << QStringLiteral("values (DJ_GEN.NEXTVAL, :pk, :pd)");
    DeclareVariables(q, {{"pk", otString}, {"pd", otString}});
}

void QEndHist(TOracleQuery* q)
{
    // Only a still-open period, one whose DATE_END is null, of that user and card record is
    // closed; periods already closed are left alone.
    q->SQL << QStringLiteral("update HIST_PCARD set DATE_END = :pdat, REASON = :pres, FIO_OPER_END = :pfio")
           << QStringLiteral("where USER_ID = :pID and CLI_N = :pcli and DATE_END is null");
    DeclareVariables(q, {{"pdat", otDate}, {"pres", otString}, {"pfio", otString}, {"pID", otInteger}, {"pcli", otInteger}});
}

void QInsHist(TOracleQuery* q)
{
    q->SQL << QStringLiteral("insert into CLI_HISTORY (CODE, CLI_N, DAT, COD_DEP, COD_JOB, COD_BRIG, COD_EV, NAKAZ)")
           << QStringLiteral("values (HISTORY_GEN.NEXTVAL, :pcli, :pdat, :pdep, :pjob, :pbrig, :pev, :pnak)");
    DeclareVariables(q, {{"pcli", otInteger}, {"pdat", otDate}, {"pdep", otInteger}, {"pjob", otInteger},
                         {"pbrig", otInteger}, {"pev", otInteger}, {"pnak", otString}});
}

void QDelFromGr(TOracleQuery* q)
{
    q->SQL << QStringLiteral("delete from CLI_IN_GR") << QStringLiteral("where CLI_N = :pcli");
    DeclareVariables(q, {{"pcli", otInteger}});
}

void QDelNG(TOracleQuery* q)
{
    // Removes the client's schedule months from :pdat on, whereas QDelTT trims only one month's
    // timetable from a given day.
    q->SQL << QStringLiteral("delete from GRAPHS") << QStringLiteral("where CLI_N = :pcli and MON >= :pdat");
    DeclareVariables(q, {{"pcli", otInteger}, {"pdat", otDate}});
}

void QDelTT(TOracleQuery* q)
{
    // The subquery picks the client's schedules for the month :pmon, and only their timetable rows
    // dated from :pdat on are deleted.
    q->SQL << QStringLiteral("delete from TIMETABLE") << QStringLiteral("where DAT >= :pdat")
           << QStringLiteral("and COD_GRAF in (select CODE from GRAPHS where CLI_N = :pcli and MON = :pmon)");
    DeclareVariables(q, {{"pdat", otDate}, {"pcli", otInteger}, {"pmon", otDate}});
}

void QVardoDep(TOracleDataSet* q)
{
    // Firsync replaces the third line with the condition on the chosen user types.
    q->SQL << QStringLiteral("select distinct DEPAR from CLITAB") << QStringLiteral("where (DEPAR is not null)")
           << QStringLiteral("and (CLI_KIND > 0)") << QStringLiteral("order by DEPAR");
}

void QVardoJob(TOracleDataSet* q)
{
    q->SQL << QStringLiteral("select distinct JOB from CLITAB") << QStringLiteral("where JOB is not null")
           << QStringLiteral("order by JOB");
}

void QFCardN(TOracleDataSet* q)
{
    q->SQL << QStringLiteral("select N from CLITAB") << QStringLiteral("where CODE = :pCd");
    DeclareVariables(q, {{"pCd", otInteger}});
}

void QInsDb(TOracleQuery* q)
{
    // Only the record number is bound; the other two column values are fixed in the text.
    q->SQL << QStringLiteral("insert into DBCMDS (TABN, RECN, ACT)") << QStringLiteral("values (3, :pn, 2)");
    DeclareVariables(q, {{"pn", otInteger}});
}

}  // namespace SharedStatement
