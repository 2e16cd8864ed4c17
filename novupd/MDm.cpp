/*
 * Builds every SQL statement of the updater's data module at construction, each bound to one of
 * two Oracle sessions and owned by the module through its Qt parent, and offers look-up and
 * find-or-create helpers on the access-control session. Construction only sets SQL text, bind
 * variables and handlers; nothing is opened here, so a session must be logged on before any of its
 * data sets is opened. QCliGr drives QCliInGr: every scroll of the group list reopens the
 * membership list filtered to the current group. The access-control helpers close each look-up
 * they open through CloseOnExit, and the department and profession paths share
 * FindOrCreateAndAssign and one sequence.
 */
#include "MDm.h"

#include "Dialogs.h"
#include "Exception.h"
#include "Scrambler.h"
#include "SharedStatements.h"
#include "WallClock.h"

#include <initializer_list>

// Null until a module is created and assigned here; code that reaches the sessions through MainDM,
// such as the update window's start, needs it set first.
TMainDM* MainDM = nullptr;

// Index 0 is A and index 25 is Z; NameCol picks letters from here by zero-based position.
const QString ColLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

namespace {

// Leading and trailing blanks and control characters (codes up to 32) removed.
QString TrimControls(const QString& text)
{
    // Two indices close in from both ends instead of removing characters one at a time; the kept
    // text is [begin, end).
    int begin = 0;
    int end = text.size();
    // The begin < end bound stops the scan on an all-blank or empty text, which yields an empty
    // result; for example "\t Sales \n" gives "Sales".
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// Closes a data set when the operation that opened it ends, whichever way it ends.
class CloseOnExit {
public:
    // The data set must outlive the guard; the guard keeps only the pointer and never owns it.
    explicit CloseOnExit(TOracleDataSet* dataSet) : FDataSet(dataSet) {}
    ~CloseOnExit() { FDataSet->Close(); }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    TOracleDataSet* FDataSet;
};

// Each element becomes one SQL line, decoded as UTF-8 so the Cyrillic literals in some statements
// stay intact; the data set belongs to owner and stays closed.
TOracleDataSet* NewDataSet(QObject* owner, TOracleSession* session, std::initializer_list<const char*> lines)
{
    auto* dataSet = new TOracleDataSet(owner, session);
    for (const char* line : lines)
        dataSet->SQL << QString::fromUtf8(line);
    return dataSet;
}

TOracleQuery* NewQuery(QObject* owner, TOracleSession* session, std::initializer_list<const char*> lines)
{
    auto* query = new TOracleQuery(owner, session);
    for (const char* line : lines)
        query->SQL << QString::fromUtf8(line);
    return query;
}

}  // namespace

// osURV and osVardo are created in the initializer list, so every Create step below can bind its
// statements to them.
TMainDM::TMainDM(QObject* parent)
    : QObject(parent), osURV(new TOracleSession(this)), osVardo(new TOracleSession(this))
{
    // QParam is made before CreateDataSources, which wraps it in DSParam.
    QParam = NewDataSet(this, osURV, {"select p.*, p.ROWID from TARV_PARAMS p"});
    CreateGroupLists();
    CreateAccessControlOperations();
    CreateTimeAccountingInventory();
    CreateAccessControlInventory();
    // Runs last because it wraps data sets made by the earlier steps; called earlier it would hand
    // null pointers to TDataSource.
    CreateDataSources();
}

void TMainDM::CreateGroupLists()
{
    QCliGr = NewDataSet(this, osURV, {"select g.*, g.ROWID from CLIGROUP g", "order by NAIM"});
    QCliGr->UpdatingTable = QStringLiteral("CLIGROUP");
    // On insert CODE is taken from the CLIGR_GEN sequence.
    QCliGr->SequenceField = {QStringLiteral("CODE"), QStringLiteral("CLIGR_GEN")};
    QCliGr->RefreshAfterInsert = true;  // the trigger replaces the code the sequence gave
    QCliGr->LockOnEdit = true;
    QCliGr->CommitOnPost = true;
    // The handlers capture this; the data set belongs to the module, so it never outlives what the
    // lambdas point at.
    QCliGr->AfterScroll = [this](TOracleDataSet* dataSet) { QCliGrAfterScroll(dataSet); };
    QCliGr->BeforeDelete = [this](TOracleDataSet* dataSet) { QCliGrBeforeDelete(dataSet); };
    // Reads every membership of every group; QCliGrAfterScroll narrows it to the current group
    // with a client-side filter on COD_GR.
    QCliInGr = NewDataSet(this, osURV,
                          {"select i.CLI_N, c.F_NAME || ' ' || c.S_NAME || ' ' || c.M_NAME FIO, i.COD_GR",
                           "from CLI_IN_GR i, CLITAB c", "where i.CLI_N = c.N", "order by c.F_NAME, c.S_NAME"});
    DSCliGr = new TDataSource(this, QCliGr);
    DSCliInGr = new TDataSource(this, QCliInGr);
}

void TMainDM::CreateAccessControlOperations()
{
    // Each DeclareVariables list must name every :variable of its SQL with a matching type, since
    // the helpers set them by name.
    QIdTp = NewDataSet(this, osVardo, {"select INDICATION from CLITYPES", "where CLI_KIND = :pCd"});
    DeclareVariables(QIdTp, {{"pCd", otInteger}});
    // QF_UID and QF_ID differ only in the searched column, TABN or NUM, and share the variable
    // name pTN so FindUserID can set either the same way.
    QF_UID = NewDataSet(this, osVardo, {"select USER_ID from PERSONNEL", "where TABN = :pTN"});
    DeclareVariables(QF_UID, {{"pTN", otString}});
    QF_ID = NewDataSet(this, osVardo, {"select USER_ID from PERSONNEL", "where NUM = :pTN"});
    DeclareVariables(QF_ID, {{"pTN", otString}});
    // Two variables let a stored name match either as given or with blanks and control characters
    // trimmed; the helpers pass both forms.
    QFDepV = NewDataSet(this, osVardo, {"select CODE from DEPARTMENT", "where (NAME = :pNM) or (NAME = :pN)"});
    DeclareVariables(QFDepV, {{"pNM", otString}, {"pN", otString}});
    QFJobV = NewDataSet(this, osVardo, {"select PROFESSION_ID from PROFESSION", "where (NAME = :pNM) or (NAME = :pN)"});
    DeclareVariables(QFJobV, {{"pNM", otString}, {"pN", otString}});
    QFOrgV = NewDataSet(this, osVardo, {"select ORG_ID from AlienOrg", "where (NAME = :pNM) or (NAME = :pN)"});
    DeclareVariables(QFOrgV, {{"pNM", otString}, {"pN", otString}});
    // One sequence feeds both department and profession codes, so a code never repeats across the
    // two tables.
    QSeqDJV = NewDataSet(this, osVardo, {"select SEQ_DEPJOB.NEXTVAL NV from DUAL"});
    // pN is bound to both NAME and FULL_NAME, so the two columns get the same text.
    QInsDepV = NewQuery(this, osVardo, {"insert into DEPARTMENT (CODE, NAME, FULL_NAME, DATE_START)", "values (:pCD, :pN, :pN, :pDt)"});
    DeclareVariables(QInsDepV, {{"pCD", otInteger}, {"pN", otString}, {"pDt", otDate}});
    QInsJobV = NewQuery(this, osVardo,
                        {"insert into PROFESSION (PROFESSION_ID, NAME, FULL_NAME, DATE_START)", "values (:pCD, :pN, :pN, :pDt)"});
    DeclareVariables(QInsJobV, {{"pCD", otInteger}, {"pN", otString}, {"pDt", otDate}});
    QPersDep = NewQuery(this, osVardo, {"update PERSONNEL set DEPARTMENT_ID = :pDep", "where USER_ID = :pID"});
    DeclareVariables(QPersDep, {{"pDep", otInteger}, {"pID", otInteger}});
    QPersJob = NewQuery(this, osVardo, {"update PERSONNEL set PROFESSION_ID = :pJob", "where USER_ID = :pID"});
    DeclareVariables(QPersJob, {{"pJob", otInteger}, {"pID", otInteger}});
    // The ORG_ID value goes through a variable named pDep; ChDepInCM sets that name for the
    // organisation case.
    QPersOrg = NewQuery(this, osVardo, {"update PERSONNEL set ORG_ID = :pDep", "where USER_ID = :pID"});
    DeclareVariables(QPersOrg, {{"pDep", otInteger}, {"pID", otInteger}});
    QUpdPers = NewQuery(this, osVardo, {"update PERSONNEL set JOB = :pJob", "where USER_ID = :pID"});
    DeclareVariables(QUpdPers, {{"pJob", otString}, {"pID", otInteger}});
}

void TMainDM::CreateTimeAccountingInventory()
{
    QOperator = NewDataSet(this, osURV,
                           {"select CODE, F_NAME || ' ' || S_NAME || ' ' || M_NAME FIO, PASSW, PRIV, NickName,",
                            "F_NAME, S_NAME, M_NAME, DEP from TIMEKEEPERS", "order by F_NAME, S_NAME"});
    QJob = new TOracleDataSet(this, osURV);
    // Its SQL is set by SharedStatement instead of here; the same holds for every data set or
    // query built with a bare new in this module.
    SharedStatement::QJob(QJob);
    QFindJob = NewDataSet(this, osURV, {"select CODE from JOBS", "where NAIM_K like :pjob"});
    DeclareVariables(QFindJob, {{"pjob", otString}});
    QInsJob = new TOracleQuery(this, osURV);
    SharedStatement::QInsJob(QInsJob);

    QDep = new TOracleDataSet(this, osURV);
    SharedStatement::QDep(QDep);
    QTDep = new TOracleDataSet(this, osURV);
    // QTDep gets the same statement as QDep but is a separate data set, so each keeps its own
    // cursor behind its own data source.
    SharedStatement::QDep(QTDep);
    QPDep = NewDataSet(this, osURV, {"select CODE, NAIM_K from DEPARTM", "where REP = '1'"});
    QFDep = NewDataSet(this, osURV, {"select NAIM_K from DEPARTM", "where CODE = :pdep"});
    DeclareVariables(QFDep, {{"pdep", otInteger}});
    QFindDep = NewDataSet(this, osURV, {"select CODE from DEPARTM", "where NAIM_K like :pdep"});
    DeclareVariables(QFindDep, {{"pdep", otString}});
    QDepM = NewDataSet(this, osURV,
                       {"select d.CODE, d.NAIM_K, d.REP, c.F_NAME, c.S_NAME, c.M_NAME, c.N, c.CLI_KIND, c.COD_BRIG",
                        "from DEPARTM d, CLITAB c", "where d.CODE = c.COD_DEP and c.CLI_KIND > 0",
                        "order by d.CODE, c.F_NAME, c.S_NAME, c.M_NAME"});
    QInsDep = new TOracleQuery(this, osURV);
    SharedStatement::QInsDep(QInsDep);

    QSt = NewDataSet(this, osURV,
                     {"select N, F_NAME || ' ' || S_NAME || ' ' || M_NAME FIO, CLI_KIND, VIP from CLITAB",
                      "where F_NAME is not null and CLI_KIND > 0", "order by F_NAME, S_NAME"});
    QSfromDep = NewDataSet(this, osURV,
                           {"select F_NAME || ' ' || S_NAME || ' ' || M_NAME FIO, N, NUMBER_ from CLITAB",
                            "where COD_DEP = :pdep and CLI_KIND > 0", "order by F_NAME, S_NAME"});
    DeclareVariables(QSfromDep, {{"pdep", otInteger}});
    QColSt = NewDataSet(this, osURV, {"select count(*) COLS from CLITAB", "where COD_DEP = :pdep and CLI_KIND > 0"});
    DeclareVariables(QColSt, {{"pdep", otInteger}});
    QCliFDep = NewDataSet(this, osURV, {"select N from CLITAB", "where COD_DEP = :pdep and CLI_KIND > 0"});
    DeclareVariables(QCliFDep, {{"pdep", otInteger}});
    QNCli = NewDataSet(this, osURV, {"select F_NAME, S_NAME, M_NAME from CLITAB", "where N = :pcli"});
    DeclareVariables(QNCli, {{"pcli", otInteger}});
    QUpdCli = NewQuery(this, osURV, {"update CLITAB set COD_DEP = :pdep, COD_JOB = :pjob, COD_BRIG = :pbrig", "where N = :pcli"});
    DeclareVariables(QUpdCli, {{"pdep", otInteger}, {"pjob", otInteger}, {"pbrig", otInteger}, {"pcli", otInteger}});

    QTUser = NewDataSet(this, osURV, {"select * from CLITYPES", "where CLI_KIND > 0", "order by CLI_KIND"});
    // Rows whose description is either of the two literals are left out; the comparison is exact,
    // so a description with extra blanks stays in.
    QCliTp = NewDataSet(this, osURV,
                        {"select * from CLITYPES", "where KIND_OPIS <> 'Посетитель' and KIND_OPIS <> 'Гость'", "order by CLI_KIND"});
    QBound = NewDataSet(this, osURV, {"select a.*, a.ROWID from ADDWORKTIME a"});

    QHistDatPr = NewDataSet(this, osURV, {"select DAT, NAKAZ from CLI_HISTORY", "where CLI_N = :pcli and COD_EV = :pev", "order by DAT"});
    DeclareVariables(QHistDatPr, {{"pcli", otInteger}, {"pev", otInteger}});
    QInsHist = new TOracleQuery(this, osURV);
    SharedStatement::QInsHist(QInsHist);
    QDelHist = NewQuery(this, osURV, {"delete from CLI_HISTORY", "where CLI_N = :pcli"});
    DeclareVariables(QDelHist, {{"pcli", otInteger}});
    QDelAbs = NewQuery(this, osURV, {"delete from ABSENCE", "where CLI_N = :pcli"});
    DeclareVariables(QDelAbs, {{"pcli", otInteger}});
    QBrigDep = NewDataSet(this, osURV, {"select * from BRIGTAB", "where COD_DEP = :pdep", "order by KOD, NAIM"});
    DeclareVariables(QBrigDep, {{"pdep", otInteger}});

    QFindCliGr = NewDataSet(this, osURV,
                            {"select i.COD_GR, g.NAIM from CLI_IN_GR i, CLIGROUP g", "where i.COD_GR = g.CODE and i.CLI_N = :pcli"});
    DeclareVariables(QFindCliGr, {{"pcli", otInteger}});
    QDelFromGr = new TOracleQuery(this, osURV);
    SharedStatement::QDelFromGr(QDelFromGr);

    QShabl = NewDataSet(this, osURV, {"select * from SHABL", "where CODE = :pcod"});
    DeclareVariables(QShabl, {{"pcod", otInteger}});
    QSeqG = NewDataSet(this, osURV, {"select GR_GEN.NEXTVAL NV from DUAL"});
    QInsG = NewQuery(this, osURV,
                     {"insert into GRAPHS (CODE, CLI_N, MON, COD_KONT, COD_SHABL, NORM_H, NORM_M)",
                      "values (:pcod, :pcli, :pmon, :pkont, :pshabl, :pnh, :pnm)"});
    DeclareVariables(QInsG, {{"pcod", otInteger}, {"pcli", otInteger}, {"pmon", otDate}, {"pkont", otInteger},
                             {"pshabl", otInteger}, {"pnh", otInteger}, {"pnm", otInteger}});
    QDelG = NewQuery(this, osURV, {"delete from GRAPHS", "where CLI_N = :pcli and MON = :pmon"});
    DeclareVariables(QDelG, {{"pcli", otInteger}, {"pmon", otDate}});
    QDelNG = new TOracleQuery(this, osURV);
    SharedStatement::QDelNG(QDelNG);
    QDelGPer = NewQuery(this, osURV, {"delete from GRAPHS", "where CLI_N = :pcli and MON >= :pmon1 and MON <= :pmon2"});
    DeclareVariables(QDelGPer, {{"pcli", otInteger}, {"pmon1", otDate}, {"pmon2", otDate}});

    QInsTT = NewQuery(this, osURV,
                      {"insert into TIMETABLE (CODE, COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2,",
                       "R_IN, P_IN, R_OUT, P_OUT, MAX_AB, COD_SMEN)",
                       "values (TT_GEN.NEXTVAL, :pgr, :pdat, :pti, :pta, :ptd1, :ptd2, :prin, :ppin, :prout, :ppout, :pmax, :psmen)"});
    DeclareVariables(QInsTT, {{"pgr", otInteger}, {"pdat", otDate}, {"pti", otDate}, {"pta", otDate}, {"ptd1", otDate},
                              {"ptd2", otDate}, {"prin", otInteger}, {"ppin", otInteger}, {"prout", otInteger},
                              {"ppout", otInteger}, {"pmax", otInteger}, {"psmen", otInteger}});
    // Copies every BUFER row with USER_ID = 1 into TIMETABLE under the schedule :pgr, giving each
    // copied row a fresh TT_GEN code.
    QFillTT = NewQuery(this, osURV,
                       {"insert into TIMETABLE (CODE, COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2,",
                        "R_IN, P_IN, R_OUT, P_OUT, MAX_AB, COD_SMEN)",
                        "select TT_GEN.NEXTVAL, :pgr, DAT, TIME_I, TIME_ALL, TIME_DIN1, TIME_DIN2,",
                        "R_IN, P_IN, R_OUT, P_OUT, MAX_AB, COD_SMEN from BUFER", "where USER_ID = 1"});
    DeclareVariables(QFillTT, {{"pgr", otInteger}});
    QDelTT = new TOracleQuery(this, osURV);
    SharedStatement::QDelTT(QDelTT);
    QDelB = NewQuery(this, osURV, {"delete from BUFER", "where USER_ID = 0"});

    // Selects the active cards whose validity overlaps [pdat1, pdat2]; a null DATE_END counts as
    // open-ended, so a card started 1 March with no end matches a period of 1 to 31 May.
    QFCard = NewDataSet(this, osURV,
                        {"select CLI_N, DATE_START, DATE_END from HIST_PCARD",
                         "where USER_ID = :pID and CARD_STS = 1",
                         "and DATE_START <= :pdat2 and (DATE_END is null or DATE_END >= :pdat1)", "order by DATE_START"});
    DeclareVariables(QFCard, {{"pID", otInteger}, {"pdat1", otDate}, {"pdat2", otDate}});
    QEndHist = new TOracleQuery(this, osURV);
    SharedStatement::QEndHist(QEndHist);
    QHld = NewDataSet(this, osURV, {"select N from HLDTAB", "where M = :pm and D = :pd"});
    DeclareVariables(QHld, {{"pm", otInteger}, {"pd", otInteger}});
}

void TMainDM::CreateAccessControlInventory()
{
    QVardoJob = new TOracleDataSet(this, osVardo);
    SharedStatement::QVardoJob(QVardoJob);
    QVardoDep = new TOracleDataSet(this, osVardo);
    SharedStatement::QVardoDep(QVardoDep);
    QFNByTab = NewDataSet(this, osVardo, {"select N from CLITAB", "where NUMBER_ = :pTn"});
    DeclareVariables(QFNByTab, {{"pTn", otString}});
    QFCardN = new TOracleDataSet(this, osVardo);
    SharedStatement::QFCardN(QFCardN);
    QFCardCD = NewDataSet(this, osVardo, {"select CODE, NUM_KD from CLITAB", "where N = :pn"});
    DeclareVariables(QFCardCD, {{"pn", otInteger}});
    QUpdVardo = NewQuery(this, osVardo, {"update CLITAB set DEPAR = :pdep, JOB = :pjob", "where N = :pn"});
    DeclareVariables(QUpdVardo, {{"pdep", otString}, {"pjob", otString}, {"pn", otInteger}});
    // Resets every card row with the given personnel number to a free card, clearing the holder's
    // text fields.
    QUvVardo = NewQuery(this, osVardo,
                        {"update CLITAB set F_NAME = 'Свободная карта', Level_KD = 32, LOST_KD = 0,",
                         "S_NAME = '', M_NAME = '', NUMBER_ = '', DEPAR = '', JOB = '', W_PHON = '', H_ADDR = '',",
                         "H_PHONE = '', SERNO = '', ISSUED = '', REGISTRATION = '', PURPOSE = ''", "where NUMBER_ = :pTn"});
    DeclareVariables(QUvVardo, {{"pTn", otString}});
    QInsDb = new TOracleQuery(this, osVardo);
    SharedStatement::QInsDb(QInsDb);
    QPersTp = NewQuery(this, osVardo, {"update PERSONNEL set CLI_KIND = :pkind", "where USER_ID = :pID"});
    DeclareVariables(QPersTp, {{"pkind", otInteger}, {"pID", otInteger}});
}

void TMainDM::CreateDataSources()
{
    DSOperator = new TDataSource(this, QOperator);
    DSJob = new TDataSource(this, QJob);
    DSDep = new TDataSource(this, QDep);
    DSTDep = new TDataSource(this, QTDep);
    DSPDep = new TDataSource(this, QPDep);
    DSSt = new TDataSource(this, QSt);
    DSSfromDep = new TDataSource(this, QSfromDep);
    DSTUser = new TDataSource(this, QTUser);
    DSBound = new TDataSource(this, QBound);
    DSBrigDep = new TDataSource(this, QBrigDep);
    DSParam = new TDataSource(this, QParam);
}

void TMainDM::QCliGrAfterScroll(TOracleDataSet* /*DataSet*/)
{
    // Controls are turned off while the list is closed, refiltered and reopened, so bound views do
    // not follow the intermediate states.
    QCliInGr->DisableControls();
    // Controls come back on every path; a failure to open reaches the code that moved the group list.
    struct Enable {
        TOracleDataSet* DataSet;
        ~Enable() { DataSet->EnableControls(); }
    } enable{QCliInGr};
    // The membership list is reopened on every scroll so it always matches the group under the
    // cursor.
    if (QCliInGr->Active())
        QCliInGr->Close();
    const QString code = QCliGr->FieldByName(QStringLiteral("CODE")).AsString();
    // An empty CODE, as on a row not yet posted, becomes 0 so the filter text stays well formed; a
    // group with CODE 17 gives "COD_GR=17".
    QCliInGr->SetFilter(QStringLiteral("COD_GR=") + (code.isEmpty() ? QStringLiteral("0") : code));
    QCliInGr->SetFiltered(true);
    QCliInGr->Open();
}

void TMainDM::QCliGrBeforeDelete(TOracleDataSet* /*DataSet*/)
{
    // Only an explicit No cancels; the EAbort leaves the handler before the deletion goes ahead,
    // while Yes lets it continue.
    if (MessageDlg(QStringLiteral("Удалить запись?"), mtConfirmation, mbYes | mbNo) == mrNo)
        throw EAbort();
}

quint16 TMainDM::DayInMonth(quint16 month, int year) const
{
    // Any month outside 1..12, zero included, falls to the default and gets 30.
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2: {
        // The year is cut to 16 bits before the Gregorian test, so only years 0..65535 are judged
        // as given; 2024 and 2000 give 29, 1900 gives 28.
        const quint16 y = static_cast<quint16>(year);
        return (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 29 : 28;
    }
    default:
        return 30;
    }
}

QString TMainDM::NameCol(int column) const
{
    // Outside 1..702 there is no name of one or two letters; the empty text says so.
    if (column < 1 || column > 702)
        return QString();
    // Columns 1..26 are single letters; 702 is the last two-letter name, 26 + 26 × 26, that is ZZ.
    if (column <= 26)
        return ColLetters.at(column - 1);
    // q and r split the column into first and second letter with r in 0..25; for example 27 gives
    // q = 1 and r = 1, thus "AA", and 53 gives "BA".
    const int q = column / 26;
    const int r = column - 26 * q;
    // A multiple of 26 is the Z of the previous first letter: 52 gives q = 2 and r = 0, hence
    // index 0 and "AZ"; 702 gives "ZZ".
    if (r == 0)
        return QString(ColLetters.at(q - 2)) + QLatin1Char('Z');
    return QString(ColLetters.at(q - 1)) + ColLetters.at(r - 1);
}

bool TMainDM::ChAlien(int cliKind)
{
    // True when the kind's INDICATION is "1"; any std::exception, a failed open included, also
    // yields true.
    try {
        QIdTp->SetVariable(QStringLiteral("pCd"), cliKind);
        // The guard is set before Open so the data set is closed even when Open throws; the
        // returned value is read before the guard closes it.
        CloseOnExit close(QIdTp);
        QIdTp->Open();
        return QIdTp->FieldByName(QStringLiteral("INDICATION")).AsString() == QLatin1String("1");
    } catch (const std::exception&) {
        return true;
    }
}

int TMainDM::FindUserID(bool byTabN, const QString& number)
{
    // -1 means no row was found or the look-up threw.
    int result = -1;
    TOracleDataSet* find = byTabN ? QF_UID : QF_ID;
    try {
        find->SetVariable(QStringLiteral("pTN"), number);
        CloseOnExit close(find);
        find->Open();
        if (!find->Eof())
            result = find->FieldByName(QStringLiteral("USER_ID")).AsInteger();
    } catch (const std::exception&) {
        // Not found as far as the caller is concerned.
    }
    return result;
}

void TMainDM::FindOrCreateAndAssign(const QString& name, int userId, TOracleDataSet* find, const QString& keyField,
                                    TOracleQuery* insert, TOracleQuery* assign, const QString& assignVariable)
{
    // The stored name may match either as given or trimmed; a new row, though, gets the name
    // exactly as given.
    find->SetVariable(QStringLiteral("pNM"), name);
    find->SetVariable(QStringLiteral("pN"), TrimControls(name));
    CloseOnExit closeFind(find);
    find->Open();
    // A found key is used as it is; otherwise the next sequence value becomes the code of a new
    // row inserted with today's date.
    int code = 0;
    if (!find->Eof()) {
        code = find->FieldByName(keyField).AsInteger();
    } else {
        {
            // The inner block closes the sequence data set as soon as its value is read, before
            // the insert runs.
            CloseOnExit closeSequence(QSeqDJV);
            QSeqDJV->Open();
            code = QSeqDJV->FieldByName(QStringLiteral("NV")).AsInteger();
        }
        insert->SetVariable(QStringLiteral("pCD"), code);
        insert->SetVariable(QStringLiteral("pN"), name);
        insert->SetVariable(QStringLiteral("pDt"), WallClockToday());
        insert->Execute();
    }
    // A key of zero or below is never assigned. An exception from any step reaches the caller, and
    // an insert done before it is not undone here.
    if (code > 0) {
        assign->SetVariable(assignVariable, code);
        assign->SetVariable(QStringLiteral("pID"), userId);
        assign->Execute();
    }
}

void TMainDM::ChDepInCM(const QString& name, int userId, bool department)
{
    // The department case swallows every std::exception, while the organisation case below lets
    // failures through.
    if (department) {
        try {
            FindOrCreateAndAssign(name, userId, QFDepV, QStringLiteral("CODE"), QInsDepV, QPersDep, QStringLiteral("pDep"));
        } catch (const std::exception&) {
            // Ends silently; what ran before stays in the session's transaction.
        }
        return;
    }
    // An organisation is never created, and a failure here reaches the caller.
    QFOrgV->SetVariable(QStringLiteral("pNM"), name);
    QFOrgV->SetVariable(QStringLiteral("pN"), TrimControls(name));
    CloseOnExit close(QFOrgV);
    QFOrgV->Open();
    // When no organisation matches either form of the name, the person's record is left as it is.
    if (QFOrgV->Eof())
        return;
    QPersOrg->SetVariable(QStringLiteral("pDep"), QFOrgV->FieldByName(QStringLiteral("ORG_ID")).AsInteger());
    QPersOrg->SetVariable(QStringLiteral("pID"), userId);
    QPersOrg->Execute();
}

void TMainDM::ChJobInCM(const QString& name, int userId, bool profession)
{
    try {
        // A profession goes through find-or-create; otherwise the name is stored as free text in
        // JOB exactly as given, untrimmed.
        if (profession) {
            FindOrCreateAndAssign(name, userId, QFJobV, QStringLiteral("PROFESSION_ID"), QInsJobV, QPersJob, QStringLiteral("pJob"));
            return;
        }
        QUpdPers->SetVariable(QStringLiteral("pJob"), name);
        QUpdPers->SetVariable(QStringLiteral("pID"), userId);
        QUpdPers->Execute();
    } catch (const std::exception&) {
        // Ends silently; what ran before stays in the session's transaction.
    }
}

QString TMainDM::XorDecode(const QString& scrambled) const
{
    // Forwards to the free function of the same name; the update window decodes the stored logon
    // password with it.
    return ::XorDecode(scrambled);
}
