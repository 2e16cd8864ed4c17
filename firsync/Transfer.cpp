#include "SVardo.h"

#include "StatementHelpers.h"
#include "Dialogs.h"
#include "MDm.h"
#include "TypeList.h"
#include "WallClock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The advice after a lost connection: a new start logs both sessions on again.
const QString kRestart = QStringLiteral("Перезапустите программу.");

} // namespace

void TFSVardo::CreateTransferComponents()
{
    QVCliTp = new TOracleDataSet(this, osVardo);
    QVCliTp->SQL << QStringLiteral("select * from CLITYPES") << QStringLiteral("order by CLI_KIND");
    QCliTp = new TOracleDataSet(this, osURV);
    QCliTp->SQL = QVCliTp->SQL;
    QUpdCT = new TOracleQuery(this, osURV);
    QUpdCT->SQL << QStringLiteral("update CLITYPES set KIND_OPIS = :popis") << QStringLiteral("where CLI_KIND = :pcod");
    DeclareVariables(QUpdCT, {{"popis", otString}, {"pcod", otInteger}});
    QInsCT = new TOracleQuery(this, osURV);
    QInsCT->SQL << QStringLiteral("insert into CLITYPES (CLI_KIND, KIND_OPIS)") << QStringLiteral("values (:pcod, :popis)");
    DeclareVariables(QInsCT, {{"pcod", otInteger}, {"popis", otString}});

    // The two staff selections get their texts when the staff phase starts.
    QVCli = new TOracleDataSet(this, osVardo);
    QUCli = new TOracleDataSet(this, osURV);
    QSeq = new TOracleDataSet(this, osURV);
    QSeq->SQL << QStringLiteral("select GEN_CLITAB_ID.NEXTVAL NV from DUAL");
    QInsCli = new TOracleQuery(this, osURV);
    QInsCli->SQL << QStringLiteral("insert into CLITAB (N, CODE, NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, COD_DEP, COD_JOB)")
                 << QStringLiteral("values (:pn, :pcod, :pnumber, :pnkd, :pfn, :psn, :pmn, :pkind, :pdep, :pjob)");
    DeclareVariables(QInsCli, {{"pn", otInteger}, {"pcod", otInteger}, {"pnumber", otString}, {"pnkd", otString},
                      {"pfn", otString}, {"psn", otString}, {"pmn", otString}, {"pkind", otInteger},
                      {"pdep", otInteger}, {"pjob", otInteger}});
    QUpdCli = new TOracleQuery(this, osURV);
    QUpdCli->SQL << QStringLiteral("update CLITAB set F_NAME = :pfn, S_NAME = :psn, M_NAME = :pmn, CLI_KIND = :pkind,")
                 << QStringLiteral("COD_DEP = :pdep, COD_JOB = :pjob, CODE = :pCod, NUM_KD = :pHex")
                 << QStringLiteral("where N = :pn");
    DeclareVariables(QUpdCli, {{"pfn", otString}, {"psn", otString}, {"pmn", otString}, {"pkind", otInteger},
                      {"pdep", otInteger}, {"pjob", otInteger}, {"pCod", otInteger}, {"pHex", otString},
                      {"pn", otInteger}});
    QNewCard = new TOracleQuery(this, osURV);
    QNewCard->SQL << QStringLiteral("update CLITAB set CODE = :pCod, NUM_KD = :pHex") << QStringLiteral("where N = :pN");
    DeclareVariables(QNewCard, {{"pCod", otInteger}, {"pHex", otString}, {"pN", otInteger}});
    QClearBrig = new TOracleQuery(this, osURV);
    QClearBrig->SQL << QStringLiteral("update CLITAB set COD_BRIG = null") << QStringLiteral("where N = :pn");
    DeclareVariables(QClearBrig, {{"pn", otInteger}});
    QHist = new TOracleQuery(this, osURV);
    QHist->SQL << QStringLiteral("insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS, DATE_END, FIO_OPER, FIO_OPER_END)")
               << QStringLiteral("values (GEN_HIST_PCARD.NEXTVAL, :pUID, :pCli, :pD1, :pSts, :pD2, 'начальный запуск', :pOper)");
    DeclareVariables(QHist, {{"pUID", otInteger}, {"pCli", otInteger}, {"pD1", otDate}, {"pSts", otInteger},
                    {"pD2", otDate}, {"pOper", otString}});
    QDelNextGr = new TOracleQuery(this, osURV);
    QDelNextGr->SQL << QStringLiteral("delete from GRAPHS") << QStringLiteral("where CLI_N = :pcli and MON > :pdat");
    DeclareVariables(QDelNextGr, {{"pcli", otInteger}, {"pdat", otDate}});
    QUvVardo = new TOracleQuery(this, osVardo);
    QUvVardo->SQL << QStringLiteral("update CLITAB set F_NAME = 'Свободная карта', Level_KD = 32, LOST_KD = 0,")
                  << QStringLiteral("S_NAME = '', M_NAME = '', NUMBER_ = '', DEPAR = '', JOB = '', W_PHON = '', H_ADDR = '',")
                  << QStringLiteral("H_PHONE = '', SERNO = '', ISSUED = '', REGISTRATION = '', PURPOSE = ''")
                  << QStringLiteral("where N = :pn");
    DeclareVariables(QUvVardo, {{"pn", otInteger}});
    QUvURV = new TOracleQuery(this, osURV);
    QUvURV->SQL << QStringLiteral("update CLITAB set CLI_KIND = :ptip, CODE = :pCd, NUM_KD = ''")
                << QStringLiteral("where N = :pn");
    DeclareVariables(QUvURV, {{"ptip", otInteger}, {"pCd", otInteger}, {"pn", otInteger}});
}

void TFSVardo::BBSverkaClick()
{
    FEventDate = WallClock(DE1->date());
    if (ComboTip->currentText().isEmpty()) {
        MessageDlg(QStringLiteral("Укажите тип пользователя для уволенных!"), mtError, mbOK);
        return;
    }
    FDismissedKind = ComboTip->currentData().toInt();
    try {
        Reopen(MainDM->QDep);
        MainDM->QDep->Close();
    } catch (...) {
        // A table that cannot be read on a connection that is gone says nothing about the script.
        QStringList lost = LostConnectionTexts();
        MessageDlg(lost.isEmpty() ? QStringLiteral("Выполните скрипт!") : (lost << kRestart).join(QLatin1Char('\n')),
                   mtError, mbOK);
        return;
    }

    try {
        osVardo->Commit();
        osVardo->SetTransaction(tmReadWrite);
        osURV->Commit();
        osURV->SetTransaction(tmReadWrite);
        BBSverka->setEnabled(false);
        TransferReferenceLists();
        Reopen(MainDM->QDep);
        Reopen(MainDM->QJob);
        TransferStaff();
        QVCli->Close();
        QUCli->Close();
        QCliTp->Close();
        osVardo->Commit();
        osURV->Commit();
        PhaseEnd();
    } catch (const std::exception& e) {
        ReportTransferFailure(ExceptionText(e));
    } catch (...) {
        ReportTransferFailure(UnknownErrorText());
    }

    // The event copy runs whether the staff transfer committed or not; its own failures outside
    // the row inserts end the handler here, leaving the label and the disabled button as they are,
    // unless a connection is gone (CopyEventLogOrReportLostConnection).
    CopyEventLogOrReportLostConnection();
    PhaseEnd();
    BBSverka->setEnabled(true);
    MessageDlg(QStringLiteral("Миграция данных завершена."), mtInformation, mbOK);
}

namespace {

// Undoes what the session holds of the transfer. A rollback that fails means a connection that is
// gone (the server has undone its transaction already) or one that cannot be trusted: the session is
// then logged off, which closes the connection, so that nothing pending can reach a later commit, not
// even the log-off at the program's end. A failed rollback has left the session without a
// transaction, so this log-off has nothing to commit.
void DiscardTransferWork(TOracleSession* session)
{
    try {
        if (session->InTransaction())
            session->Rollback();
        return;
    } catch (const std::exception&) {
    }
    try {
        session->LogOff();
    } catch (const std::exception&) {
        // The connection is closed all the same, and nothing it held was committed.
    }
}

} // namespace

void TFSVardo::ReportTransferFailure(const QString& errorText)
{
    // Each session is rolled back whatever became of the other.
    DiscardTransferWork(osVardo);
    DiscardTransferWork(osURV);
    // Qt breaks a message's lines at a line feed, where the Windows box took a carriage return.
    QStringList lines{QStringLiteral("Ошибка при переносе сотрудников:"), errorText};
    lines << LostConnectionTexts();
    MessageDlg(lines.join(QLatin1Char('\n')), mtError, mbOK);
}

// Without a connection the event copy cannot run at all: that is said, and the transfer ends as
// after any failure; once the program is started again the next transfer copies the events.
void TFSVardo::CopyEventLogOrReportLostConnection()
{
    try {
        CopyEventLog();
    } catch (const std::exception& e) {
        const QStringList lost = LostConnectionTexts();
        if (lost.isEmpty())
            throw;
        QStringList lines{QStringLiteral("Перенос событий из LOGTAB не выполнен:"), ExceptionText(e)};
        lines << lost << kRestart;
        MessageDlg(lines.join(QLatin1Char('\n')), mtError, mbOK);
    }
}

void TFSVardo::TransferReferenceLists()
{
    SverkaTypes();
    SverkaDep();
    SverkaJob();
}

void TFSVardo::SverkaTypes()
{
    PhaseBegin(QStringLiteral("Сверка справочников типов сотрудников"));
    Reopen(QCliTp);
    Reopen(QVCliTp);
    QVCliTp->First();
    PhaseMaximum([this] { return QVCliTp->RecordCount(); });
    for (; !QVCliTp->Eof(); QVCliTp->Next()) {
        const int kind = QVCliTp->FieldByName(QStringLiteral("CLI_KIND")).AsInteger();
        const QString description = QVCliTp->FieldByName(QStringLiteral("KIND_OPIS")).AsString();
        if (!QCliTp->Locate(QStringLiteral("CLI_KIND"), kind)) {
            QInsCT->SetVariable(QStringLiteral("pcod"), kind);
            QInsCT->SetVariable(QStringLiteral("popis"), description);
            QInsCT->Execute();
        } else if (QCliTp->FieldByName(QStringLiteral("KIND_OPIS")).AsString() != description) {
            QUpdCT->SetVariable(QStringLiteral("pcod"), kind);
            QUpdCT->SetVariable(QStringLiteral("popis"), description);
            QUpdCT->Execute();
        }
        PhaseStep();
        PBar1->repaint();
    }
    QVCliTp->Close();
    PhaseEnd();
}

void TFSVardo::SverkaDep()
{
    // The third line limits the departments to the listed user types; only an accepted list gets in.
    MainDM->QVardoDep->Close();
    MainDM->QVardoDep->SQL[2] = QStringLiteral("and (") + TypeListCondition(TypeList) + QStringLiteral(")");
    SyncNames(QStringLiteral("Сверка справочника подразделений с CLITAB"), MainDM->QDep, MainDM->QVardoDep,
              QStringLiteral("DEPAR"), MainDM->QInsDep);
}

void TFSVardo::SverkaJob()
{
    SyncNames(QStringLiteral("Сверка справочника должностей с CLITAB"), MainDM->QJob, MainDM->QVardoJob,
              QStringLiteral("JOB"), MainDM->QInsJob);
}

// Adds each name of the selection whose first 64 characters no row of the lookup list holds as NAIM_K.
// The lookup list is read once, so names that read alike once trimmed are each inserted.
void TFSVardo::SyncNames(const QString& phaseText, TOracleDataSet* lookup, TOracleDataSet* names,
                         const QString& column, TOracleQuery* insert)
{
    static constexpr int kShortNameLength = 64;
    PhaseBegin(phaseText);
    Reopen(lookup);
    Reopen(names);
    names->First();
    PhaseMaximum([names] { return names->RecordCount(); });
    for (; !names->Eof(); names->Next()) {
        const QString name = names->FieldByName(column).AsString();
        const QString key = name.left(kShortNameLength);
        if (!lookup->Locate(QStringLiteral("NAIM_K"), key)) {
            insert->SetVariable(QStringLiteral("pk"), key);
            insert->SetVariable(QStringLiteral("pd"), name);
            insert->Execute();
        }
        PhaseStep();
    }
    names->Close();
    PhaseEnd();
}
