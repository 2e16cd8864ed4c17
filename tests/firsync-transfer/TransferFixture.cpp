/*
 * Builds a fresh pair of test databases and drives the real transfer window against them. The
 * constructor first creates the access-control tables through a separate session and writes both
 * logons to the settings file, then starts the window, runs the window's stored script to build
 * the time-accounting schema, and picks the transfer inputs. A dialog hook records every message
 * box, together with the phase label at that moment, and answers OK. The Add helpers insert rows
 * through the window's own sessions, quoting texts with Q. RestartProgram rebuilds the window on
 * the same databases without recreating the schema.
 */
#include "TransferFixture.h"

#include "IniFile.h"
#include "MDm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <stdexcept>


TransferWorld::TransferWorld(const TransferSetup& setup)
    : VardoDb(std::make_unique<TestDatabase>(QStringLiteral("vardo"))),
      UrvDb(std::make_unique<TestDatabase>(QStringLiteral("urv"))),
      FVia(setup.Via)
{
    // An empty style leaves both roles as they are. Otherwise each role gets the style as its
    // default, so sessions opened afterwards read dates that way, for example "German" in the
    // pooler test.
    if (!setup.RoleDateStyle.isEmpty()) {
        for (const TestDatabase* db : {VardoDb.get(), UrvDb.get()})
            db->RunAsSuperuser(QStringLiteral("alter role %1 set DateStyle to '%2'").arg(db->UserName(), setup.RoleDateStyle));
    }
    // The hook captures this, so the destructor clears it before the object goes. Returning mrOk
    // lets the code under test carry on as if OK had been pressed.
    SetDialogHook([this](const DialogRecord& record) {
        Dialogs << record;
        // Entry i here belongs to box i in Dialogs. The label is empty when no window exists,
        // before StartProgram and after EndProgram. ClearDialogs empties only Dialogs, so a test
        // that reads both lists clears this one itself.
        LabelAtDialog << (FWindow ? FWindow->L->text() : QString());
        return static_cast<int>(mrOk);
    });
    {
        // A separate session in its own block creates and commits the access-control tables, then
        // closes. The window's sessions therefore find the tables already committed.
        TOracleSession setup;
        VardoDb->LogOn(setup);
        CreateAccessControlTables(setup);
        setup.Commit();
    }
    // The window logs on from the settings file when it is created.
    TIniFile ini(SettingsFilePath());
    // "LoginV" holds the access-control database and "Login" the time-accounting one. Both must be
    // written before StartProgram creates the window.
    WriteLogon(ini, QStringLiteral("LoginV"), *VardoDb, FVia);
    WriteLogon(ini, QStringLiteral("Login"), *UrvDb, FVia);

    // The order matters: the schema script needs the window's Q1 and RVardo, and the transfer
    // values need the window's controls. Clearing Dialogs afterwards hides any boxes raised during
    // setup from the tests.
    StartProgram();
    CreateTimeAccountingSchema();
    ChooseTransferValues();
    Dialogs.clear();
}

TransferWorld::~TransferWorld()
{
    EndProgram();  // logs both sessions off before the databases go
    SetDialogHook({});
}

void TransferWorld::StartProgram()
{
    // FSVardo is set to the same window as FWindow, and EndProgram resets both together.
    FWindow = FSVardo = new TFSVardo;
    // Each session is logged on here only if the window did not already connect it from the
    // settings file, so both paths end connected through FVia.
    if (!Vardo().Connected())
        VardoDb->LogOn(Vardo(), FVia);
    if (!Urv().Connected())
        UrvDb->LogOn(Urv(), FVia);
    MainDM = new TMainDM(FWindow, FWindow);
}

void TransferWorld::ChooseTransferValues()
{
    // TypeList "1,4" matches the user types 1 and 4 that the tests add. The date 2004-01-15
    // reappears as the first history date in the pooler test's snapshot.
    TypeList = QStringLiteral("1,4");
    SetEventDate(QDate(2004, 1, 15));
    ChooseDismissedType(QStringLiteral("Уволенные"), 4);
}

void TransferWorld::EndProgram()
{
    // Resetting FWindow makes the hook and any later Window(), Vardo() or Urv() call see no
    // window, instead of the deleted one.
    delete FWindow;
    FWindow = FSVardo = nullptr;
    MainDM = nullptr;
}

void TransferWorld::RestartProgram()
{
    // The schema is not built again. The new window starts with empty controls, so the type, date
    // and list are chosen once more.
    EndProgram();
    StartProgram();
    ChooseTransferValues();
}

// The stored script, statement by statement, through the runner's own executor.
void TransferWorld::CreateTimeAccountingSchema()
{
    // Statements run through the window's own Q1. A line is added whole until it contains '@'.
    // That line is cut at the '@' and the gathered statement is executed. For example "create
    // table X (A int)@ rest" runs "create table X (A int)" and drops " rest". Lines after the last
    // '@' are left in Q1 and never executed.
    TOracleQuery* q = FWindow->Q1;
    q->SQL.clear();
    for (const QString& line : std::as_const(FWindow->RVardo)) {
        const int terminator = line.indexOf(QLatin1Char('@'));
        if (terminator < 0) {
            q->SQL << line;
            continue;
        }
        q->SQL << line.left(terminator);
        // A failed statement throws, carrying the statement text, so constructing the fixture
        // fails instead of the tests running on a partial schema.
        if (!FWindow->ExecuteScriptStatement(QStringLiteral("operator")))
            throw std::runtime_error(("schema statement failed: " + q->SQL.join(QLatin1Char(' '))).toStdString());
        q->SQL.clear();
    }
    // The schema work is committed through the time-accounting session.
    Urv().Commit();
}

void TransferWorld::ChooseDismissedType(const QString& text, int kind)
{
    // After this the combo holds exactly one item, text shown and kind as its data, and index 0
    // makes it the current choice.
    FWindow->ComboTip->clear();
    FWindow->ComboTip->addItem(text, kind);
    FWindow->ComboTip->setCurrentIndex(0);
}

void TransferWorld::SetEventDate(const QDate& date) { FWindow->DE1->setDate(date); }

void TransferWorld::RunTransfer()
{
    Guarded([this] { FWindow->BBSverkaClick(); });
}

QStringList TransferWorld::DialogTexts(TMsgDlgType kind) const
{
    // Texts of the given kind come back in the order the boxes were shown.
    QStringList texts;
    for (const DialogRecord& record : Dialogs)
        if (record.Kind == kind)
            texts << record.Text;
    return texts;
}

std::unique_ptr<TOracleSession> TransferWorld::OtherUrvSession() const
{
    // The caller owns this separate logon. Because it has its own transaction, it reads only what
    // the window's sessions have committed.
    auto session = std::make_unique<TOracleSession>();
    UrvDb->LogOn(*session);
    return session;
}

QString TransferWorld::Q(const QString& text)
{
    // A null QString becomes NULL, but an empty one becomes ''. Embedded quotes are doubled on a
    // copy, since text is const: O'Brien gives 'O''Brien'.
    if (text.isNull())
        return QStringLiteral("NULL");
    QString quoted = text;
    return QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

namespace {

// The number goes in unquoted, so it must already be numeric text. A null string gives NULL.
QString NumberOrNull(const QString& number) { return number.isNull() ? QStringLiteral("NULL") : number; }

} // namespace

void TransferWorld::AddCardRecord(const CardRecord& r)
{
    // Each arg call fills the lowest placeholders still left, so the calls must follow column
    // order. N fills %1, the six texts fill %2 to %7, Kind fills %8, and Depar and Job fill %9 and
    // %10.
    ExecSql(Vardo(), QStringLiteral("insert into CLITAB (N, CODE, NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPAR, JOB) "
                                 "values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
                      .arg(r.N).arg(NumberOrNull(r.Code), Q(r.Number), Q(r.NumKd), Q(r.FName), Q(r.SName), Q(r.MName))
                      .arg(r.Kind).arg(Q(r.Depar), Q(r.Job)));
}

void TransferWorld::AddPerson(const Person& p)
{
    // This follows the same arg order as AddCardRecord, but COD_DEP, COD_JOB and COD_BRIG go in
    // unquoted, as numbers or NULL.
    ExecSql(Urv(), QStringLiteral("insert into CLITAB (N, CODE, NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, COD_DEP, "
                               "COD_JOB, COD_BRIG) values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11)")
                    .arg(p.N).arg(NumberOrNull(p.Code), Q(p.Number), Q(p.NumKd), Q(p.FName), Q(p.SName), Q(p.MName))
                    .arg(p.Kind).arg(NumberOrNull(p.CodDep), NumberOrNull(p.CodJob), NumberOrNull(p.CodBrig)));
}

void TransferWorld::AddUserType(TOracleSession& session, int kind, const QString& description)
{
    // The session argument lets a test add a type to either database. The shown tests use the
    // access-control one.
    ExecSql(session, QStringLiteral("insert into CLITYPES (CLI_KIND, KIND_OPIS) values (%1, %2)").arg(kind).arg(Q(description)));
}

void TransferWorld::AddOpenCardPeriod(qint64 historyId, qint64 personN, qint64 cardRecordN)
{
    // Every period starts on 2003-01-01 with CARD_STS 1. to_date with an explicit format keeps the
    // date independent of the role's DateStyle.
    ExecSql(Urv(), QStringLiteral("insert into HIST_PCARD (HIST_ID, USER_ID, CLI_N, DATE_START, CARD_STS) "
                               "values (%1, %2, %3, to_date('01.01.2003', 'DD.MM.YYYY'), 1)")
                    .arg(historyId).arg(personN).arg(cardRecordN));
}
