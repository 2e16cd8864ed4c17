// The staff phase of the transfer: the access-control card holders are matched to the
// time-accounting people by personnel number (first pass), then the people are checked against
// the card holders by card code and personnel number (second pass). Card codes and record
// numbers are carried as 64-bit integers so that every code is written back unchanged.

#include "SVardo.h"

#include "Dialogs.h"
#include "MDm.h"
#include "StatementHelpers.h"
#include "TypeList.h"
#include "WallClock.h"

namespace {

enum THistoryEvent { HireEvent = 1, TransferEvent = 2, DismissalEvent = 3 };

const QString kFreeCard = QStringLiteral("Свободная карта");
const QString kLostCard = QStringLiteral("Карта утеряна (неисправна)");

// NULL is bound for an empty QVariant.
QVariant NullableCode(const TField& field) { return field.IsNull() ? QVariant() : QVariant(field.AsLargeInt()); }

QString Text(const TOracleDataSet* d, const char* name) { return d->FieldByName(QString::fromLatin1(name)).AsString(); }
TField Field(const TOracleDataSet* d, const char* name) { return d->FieldByName(QString::fromLatin1(name)); }

// What a card record and a person have alike: the key, the names, the user type and the job.
struct TStaffRow {
    qint64 N;
    QString Number;
    QString FName, SName, MName;
    int Kind;
    QString Job;

    explicit TStaffRow(const TOracleDataSet* d)
        : N(Field(d, "N").AsLargeInt()), Number(Text(d, "NUMBER_")), FName(Text(d, "F_NAME")), SName(Text(d, "S_NAME")),
          MName(Text(d, "M_NAME")), Kind(Field(d, "CLI_KIND").AsInteger()), Job(Text(d, "JOB"))
    {
    }
    bool SameNames(const TStaffRow& other) const
    {
        return FName == other.FName && SName == other.SName && MName == other.MName;
    }
};

// The current row of QVCli: an access-control card record.
struct TCardRecord : TStaffRow {
    QVariant Code;  // NULL kept apart from 0: the person's update copies it as it is
    QString NumKd;
    QString Depar;

    explicit TCardRecord(const TOracleDataSet* d)
        : TStaffRow(d), Code(NullableCode(Field(d, "CODE"))), NumKd(Text(d, "NUM_KD")), Depar(Text(d, "DEPAR"))
    {
    }
    qint64 CodeOrZero() const { return Code.toLongLong(); }
    bool HoldsNoPerson() const
    {
        return Number.isEmpty() || FName.isEmpty() || FName == kFreeCard || FName == kLostCard;
    }
};

// The current row of QUCli: a time-accounting person with the names of department and job.
struct TPerson : TStaffRow {
    qint64 Code;
    QString CodeText;  // empty for NULL: tells "no card" apart without a conversion
    QString Dep;
    qint64 CodDep;
    qint64 CodJob;
    QVariant CodBrig;  // NULL kept: the dismissal event of the first pass tells it apart

    explicit TPerson(const TOracleDataSet* d)
        : TStaffRow(d), Code(Field(d, "CODE").AsLargeInt()), CodeText(Text(d, "CODE")), Dep(Text(d, "DEP")),
          CodDep(Field(d, "COD_DEP").AsLargeInt()), CodJob(Field(d, "COD_JOB").AsLargeInt()),
          CodBrig(NullableCode(Field(d, "COD_BRIG")))
    {
    }
    qint64 BrigOrZero() const { return CodBrig.toLongLong(); }
    bool HoldsCard() const { return !CodeText.isEmpty() && CodeText != QLatin1String("0"); }
};

// The values a person takes from the record, alike in the insert and the update.
void SetPersonValues(TOracleQuery* q, const TCardRecord& record, const QVariant& dep, const QVariant& job)
{
    q->SetVariable(QStringLiteral("pfn"), record.FName);
    q->SetVariable(QStringLiteral("psn"), record.SName);
    q->SetVariable(QStringLiteral("pmn"), record.MName);
    q->SetVariable(QStringLiteral("pkind"), record.Kind);
    q->SetVariable(QStringLiteral("pdep"), dep);
    q->SetVariable(QStringLiteral("pjob"), job);
}

// The work of one staff phase on the main window's components and the data module's.
class TStaffTransfer {
public:
    explicit TStaffTransfer(TFSVardo& window) : W(window), DM(*MainDM) {}

    void FirstPass();
    void SecondPass();

private:
    void NewPerson(const TCardRecord& record);
    void KnownPerson(const TCardRecord& record, const TPerson& person);
    void DismissInAccessControl(const TCardRecord& record, const TPerson& person);
    void CardMoved(const TPerson& person, qint64 holderN, const QString& holderNumber);
    void DismissGonePerson(const TPerson& person);

    // The history operations shared by both passes.
    void OpenCardPeriod(qint64 personN, qint64 cardRecordN);
    void CloseCardPeriod(qint64 personN, const QVariant& cardRecordN, const QDate& day, const QString& reason);
    void WriteHistoryEvent(qint64 personN, THistoryEvent event, const QVariant& dep, const QVariant& job,
                           const QVariant& brig);
    void DeleteScheduleFrom(qint64 personN, const QDateTime& fromDate);

    QVariant CardRecordOf(qint64 code);
    static QVariant CodeOf(TOracleDataSet* lookup, const QString& name);

    TFSVardo& W;
    TMainDM& DM;
};

void TStaffTransfer::FirstPass()
{
    for (W.QVCli->First(); !W.QVCli->Eof(); W.QVCli->Next()) {
        const TCardRecord record(W.QVCli);
        if (!record.HoldsNoPerson()) {
            if (W.QUCli->Locate(QStringLiteral("NUMBER_"), record.Number))
                KnownPerson(record, TPerson(W.QUCli));
            else
                NewPerson(record);
        }
        W.PhaseStep();
    }
}

void TStaffTransfer::NewPerson(const TCardRecord& record)
{
    W.QInsCli->ClearVariables();
    DM.QInsHist->ClearVariables();
    const QVariant dep = CodeOf(DM.QDep, record.Depar);
    const QVariant job = CodeOf(DM.QJob, record.Job);

    Reopen(W.QSeq);
    const qint64 n = W.QSeq->FieldByName(QStringLiteral("NV")).AsLargeInt();
    W.QSeq->Close();

    TOracleQuery* q = W.QInsCli;
    q->SetVariable(QStringLiteral("pn"), n);
    q->SetVariable(QStringLiteral("pcod"), record.CodeOrZero());
    q->SetVariable(QStringLiteral("pnumber"), record.Number);
    q->SetVariable(QStringLiteral("pnkd"), record.NumKd);
    SetPersonValues(q, record, dep, job);
    q->Execute();

    WriteHistoryEvent(n, HireEvent, dep, job, QVariant());
    OpenCardPeriod(n, record.N);
}

void TStaffTransfer::KnownPerson(const TCardRecord& record, const TPerson& person)
{
    const bool cardChanged = person.Code != record.CodeOrZero();
    const bool nameChanged = !person.SameNames(record);
    const bool kindChanged = person.Kind != record.Kind;
    const bool dismissed = kindChanged && W.FDismissedKind >= 1 && record.Kind == W.FDismissedKind;
    const bool depChanged = person.Dep != record.Depar;
    const bool jobChanged = person.Job != record.Job;

    if (cardChanged) {
        CloseCardPeriod(person.N, CardRecordOf(person.Code), W.FEventDate.date().addDays(-1),
                        QStringLiteral("Замена карты"));
        OpenCardPeriod(person.N, record.N);
        W.QNewCard->SetVariable(QStringLiteral("pCod"), record.CodeOrZero());
        W.QNewCard->SetVariable(QStringLiteral("pHex"), record.NumKd);
        W.QNewCard->SetVariable(QStringLiteral("pN"), person.N);
        W.QNewCard->Execute();
    }
    if (!nameChanged && !kindChanged && !depChanged && !jobChanged)
        return;

    W.QUpdCli->ClearVariables();
    DM.QInsHist->ClearVariables();
    QVariant dep = person.CodDep;
    QVariant job = person.CodJob;
    if (depChanged || jobChanged) {
        dep = CodeOf(DM.QDep, record.Depar);
        job = CodeOf(DM.QJob, record.Job);
        const bool keepsBrigade = !depChanged && (!kindChanged || dismissed);
        WriteHistoryEvent(person.N, TransferEvent, dep, job, keepsBrigade ? QVariant(person.BrigOrZero()) : QVariant());
    }

    if (depChanged) {
        W.QClearBrig->SetVariable(QStringLiteral("pn"), person.N);
        W.QClearBrig->Execute();
    } else if (kindChanged && dismissed) {
        // A NULL brigade leaves the value the transfer event above gave (or NULL when there was none).
        const QVariant brig = person.CodBrig.isNull() ? DM.QInsHist->GetVariable(QStringLiteral("pbrig")) : person.CodBrig;
        WriteHistoryEvent(person.N, DismissalEvent, person.CodDep, person.CodJob, brig);
        DeleteScheduleFrom(person.N, W.FEventDate.addDays(1));
    } else if (kindChanged) {
        WriteHistoryEvent(person.N, TransferEvent, person.CodDep, person.CodJob, QVariant());
    }

    TOracleQuery* q = W.QUpdCli;
    SetPersonValues(q, record, dep, job);
    if (!dismissed) {  // a dismissed person loses the card: CODE and NUM_KD stay NULL
        q->SetVariable(QStringLiteral("pCod"), record.Code);
        q->SetVariable(QStringLiteral("pHex"), record.NumKd);
    }
    q->SetVariable(QStringLiteral("pn"), person.N);
    q->Execute();

    if (dismissed)
        DismissInAccessControl(record, person);
}

void TStaffTransfer::DismissInAccessControl(const TCardRecord& record, const TPerson& person)
{
    DM.QDelFromGr->SetVariable(QStringLiteral("pcli"), person.N);
    DM.QDelFromGr->Execute();
    W.QUvVardo->SetVariable(QStringLiteral("pn"), record.N);
    W.QUvVardo->Execute();
    DM.QInsDb->SetVariable(QStringLiteral("pn"), record.N);
    DM.QInsDb->Execute();
    CloseCardPeriod(person.N, CardRecordOf(person.Code), W.FEventDate.date(), QStringLiteral("Увольнение"));
}

void TStaffTransfer::SecondPass()
{
    for (W.QUCli->First(); !W.QUCli->Eof(); W.QUCli->Next()) {
        const TPerson person(W.QUCli);
        if (person.Number.isEmpty()) {
            if (person.Kind != W.FDismissedKind)
                MessageDlg(QStringLiteral("Сотруднику ") + person.FName + QLatin1Char(' ') + person.SName
                               + QLatin1Char(' ') + person.MName
                               + QStringLiteral(" не задан табельный номер! Невозможно сверить его данные с системой \"Вардо\"!"),
                           mtWarning, mbOK);
        } else if (person.HoldsCard()) {
            if (W.QVCli->Locate(QStringLiteral("CODE"), person.Code)) {
                const QString holderNumber = W.QVCli->FieldByName(QStringLiteral("NUMBER_")).AsString();
                if (holderNumber != person.Number)
                    CardMoved(person, W.QVCli->FieldByName(QStringLiteral("N")).AsLargeInt(), holderNumber);
            } else if (!W.QVCli->Locate(QStringLiteral("NUMBER_"), person.Number)) {
                DismissGonePerson(person);
            }
        }
        W.PhaseStep();
    }
}

void TStaffTransfer::CardMoved(const TPerson& person, qint64 holderN, const QString& holderNumber)
{
    const QString reason = holderNumber.isEmpty() ? QStringLiteral("Карту очистили в \"Вардо\"")
                                                  : QStringLiteral("Карту отдали другому пользователю в \"Вардо\"");
    CloseCardPeriod(person.N, holderN, QDate::currentDate().addDays(-1), reason);
    W.QNewCard->ClearVariables();
    W.QNewCard->SetVariable(QStringLiteral("pN"), person.N);
    W.QNewCard->Execute();
}

void TStaffTransfer::DismissGonePerson(const TPerson& person)
{
    DeleteScheduleFrom(person.N, W.FEventDate.addDays(1));
    WriteHistoryEvent(person.N, DismissalEvent, person.CodDep, person.CodJob, person.BrigOrZero());
    W.QUvURV->ClearVariables();
    W.QUvURV->SetVariable(QStringLiteral("ptip"), W.FDismissedKind);
    W.QUvURV->SetVariable(QStringLiteral("pn"), person.N);
    W.QUvURV->Execute();
    CloseCardPeriod(person.N, CardRecordOf(person.Code), W.FEventDate.date(), QStringLiteral("Увольнение"));
}

void TStaffTransfer::OpenCardPeriod(qint64 personN, qint64 cardRecordN)
{
    static constexpr int kCardActive = 1;
    TOracleQuery* q = W.QHist;
    q->ClearVariables();
    q->SetVariable(QStringLiteral("pUID"), personN);
    q->SetVariable(QStringLiteral("pCli"), cardRecordN);
    q->SetVariable(QStringLiteral("pD1"), W.FEventDate);
    q->SetVariable(QStringLiteral("pSts"), kCardActive);
    q->Execute();
}

// Without a card record pcli stays NULL, so no period matches and nothing changes.
void TStaffTransfer::CloseCardPeriod(qint64 personN, const QVariant& cardRecordN, const QDate& day,
                                     const QString& reason)
{
    TOracleQuery* q = DM.QEndHist;
    q->ClearVariables();
    q->SetVariable(QStringLiteral("pdat"), WallClock(day, QTime(23, 59, 59, 59)));
    q->SetVariable(QStringLiteral("pres"), reason);
    q->SetVariable(QStringLiteral("pfio"), QStringLiteral("синхронизация"));
    q->SetVariable(QStringLiteral("pID"), personN);
    if (!cardRecordN.isNull())
        q->SetVariable(QStringLiteral("pcli"), cardRecordN);
    q->Execute();
}

// Every variable but the event's own ones keeps what the caller left; NAKAZ is always empty.
void TStaffTransfer::WriteHistoryEvent(qint64 personN, THistoryEvent event, const QVariant& dep, const QVariant& job,
                                       const QVariant& brig)
{
    TOracleQuery* q = DM.QInsHist;
    q->SetVariable(QStringLiteral("pcli"), personN);
    q->SetVariable(QStringLiteral("pdat"), W.FEventDate);
    q->SetVariable(QStringLiteral("pdep"), dep);
    q->SetVariable(QStringLiteral("pjob"), job);
    q->SetVariable(QStringLiteral("pbrig"), brig);
    q->SetVariable(QStringLiteral("pev"), static_cast<int>(event));
    q->SetVariable(QStringLiteral("pnak"), QString());
    q->Execute();
}

void TStaffTransfer::DeleteScheduleFrom(qint64 personN, const QDateTime& fromDate)
{
    const QDate day = fromDate.date();
    if (day.day() == 1) {
        DM.QDelNG->SetVariable(QStringLiteral("pcli"), personN);
        DM.QDelNG->SetVariable(QStringLiteral("pdat"), fromDate);
        DM.QDelNG->Execute();
        return;
    }
    DM.QDelTT->SetVariable(QStringLiteral("pdat"), fromDate);
    DM.QDelTT->SetVariable(QStringLiteral("pcli"), personN);
    DM.QDelTT->SetVariable(QStringLiteral("pmon"), WallClock(QDate(day.year(), day.month(), 1)));
    DM.QDelTT->Execute();
    W.QDelNextGr->SetVariable(QStringLiteral("pcli"), personN);
    W.QDelNextGr->SetVariable(QStringLiteral("pdat"), fromDate);
    W.QDelNextGr->Execute();
}

// The access-control record that holds the code: the first row returned, or none (NULL).
QVariant TStaffTransfer::CardRecordOf(qint64 code)
{
    DM.QFCardN->Close();
    DM.QFCardN->SetVariable(QStringLiteral("pCd"), code);
    DM.QFCardN->Open();
    const QVariant n = DM.QFCardN->Eof() ? QVariant() : QVariant(DM.QFCardN->FieldByName(QStringLiteral("N")).AsLargeInt());
    DM.QFCardN->Close();
    return n;
}

// Code of the first list row whose NAIM_K equals the name; NULL when none does. An empty name
// also matches a row without a name: Locate's index keeps such a row under the empty text.
QVariant TStaffTransfer::CodeOf(TOracleDataSet* lookup, const QString& name)
{
    if (!lookup->Locate(QStringLiteral("NAIM_K"), name))
        return QVariant();
    return lookup->FieldByName(QStringLiteral("CODE")).AsLargeInt();
}

} // namespace

void TFSVardo::TransferStaff()
{
    PhaseBegin(QStringLiteral("Перенос сотрудников из CLITAB"));
    const QString condition = TypeListCondition(TypeList);
    QUCli->Close();
    QUCli->SQL = QStringList{QStringLiteral("select N, c.CODE, c.NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME,"),
                             QStringLiteral("CLI_KIND, td.NAIM_K DEP, tj.NAIM_K JOB, c.COD_DEP, c.COD_JOB, c.COD_BRIG"),
                             QStringLiteral("from CLITAB c, DEPARTM td, JOBS tj"),
                             QStringLiteral("where td.CODE(+) = c.COD_DEP"),
                             QStringLiteral("and tj.CODE(+) = c.COD_JOB"),
                             QStringLiteral("and ") + condition,
                             QStringLiteral("order by NUMBER_")};
    QVCli->Close();
    QVCli->SQL = QStringList{QStringLiteral("select N,CODE,NUMBER_,NUM_KD,F_NAME,S_NAME,M_NAME,CLI_KIND,DEPAR,JOB from CLITAB"),
                             QStringLiteral("where ") + condition,
                             QStringLiteral("order by NUMBER_")};
    QUCli->Open();
    QVCli->Open();
    PhaseMaximum([this] { return QVCli->RecordCount() + QUCli->RecordCount() + 20; });

    TStaffTransfer staff(*this);
    staff.FirstPass();
    // The second pass sees the people as the first pass left them, the new ones included.
    Reopen(QUCli);
    staff.SecondPass();
}
