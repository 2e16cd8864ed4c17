#pragma once

#include "HolderFields.h"
#include "OracleDataSet.h"
#include "OracleQuery.h"
#include "OracleSession.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class TIniFile;

// Firsync's main window. Its creation is the program's start-up: it opens the settings file and
// logs both sessions on (asking once for the parameters of a database that cannot be reached).
// Each of its buttons starts one job: the schema script, the user-type chooser, the diagnostics,
// the transfer and the instructions.
class TFSVardo : public QWidget {
    Q_OBJECT
public:
    explicit TFSVardo(QWidget* parent = nullptr);
    ~TFSVardo() override;

    // True when the start-up could not log a session on: the program ends with exit code 10.
    bool StartFailed() const { return FStartFailed; }

    // --- sessions ---
    TOracleSession* osVardo;  // access-control database, section LoginV
    TOracleSession* osURV;    // time-accounting database, section Login

    // --- controls ---
    QPushButton* BSkript;
    QPushButton* BBTp;
    QPushButton* BDiagnoz;
    QPushButton* Button1;
    QFrame* Panel1;
    QLabel* Label1;
    QDateEdit* DE1;
    QLabel* Label2;
    QComboBox* ComboTip;  // dismissed user type; item data = CLI_KIND, text = KIND_OPIS
    QPushButton* BBSverka;
    QFrame* Panel2;
    QLabel* L;
    QProgressBar* PBar1;

    // Lines of the schema script, never shown (the hidden rich edit of the original form).
    QStringList RVardo;
    // Work lists of the diagnostics, never shown.
    QStringList ListTN;
    QStringList ListErr;
    TDescriptionList ListF;

    // --- start-up and user types ---
    TOracleDataSet* QUvol;

    // --- schema script ---
    TOracleQuery* Q1;
    // Executes the statement gathered in Q1; false when it failed for any reason. The TIMEKEEPERS
    // seed row gets the operator password as a bind variable.
    bool ExecuteScriptStatement(const QString& operatorPassword);

    // --- transfer: user types ---
    TOracleDataSet* QVCliTp;
    TOracleDataSet* QCliTp;
    TOracleQuery* QUpdCT;
    TOracleQuery* QInsCT;

    // --- transfer: staff ---
    TOracleDataSet* QVCli;
    TOracleDataSet* QUCli;
    TOracleDataSet* QSeq;
    TOracleQuery* QInsCli;
    TOracleQuery* QUpdCli;
    TOracleQuery* QNewCard;
    TOracleQuery* QClearBrig;
    TOracleQuery* QHist;
    TOracleQuery* QDelNextGr;
    TOracleQuery* QUvVardo;
    TOracleQuery* QUvURV;

    // --- diagnostics ---
    TOracleDataSet* QAllCli;

    // --- handlers ---
    void FormCreate();
    void BSkriptClick();
    void BBTpClick();
    void BDiagnozClick();
    void Button1Click();
    void BBSverkaClick();
    void BBCloseClick();

    // --- transfer ---
    void SverkaDep();
    void SverkaJob();

    // --- diagnostics ---
    int ChList(const QString& value);
    // Runs both checks on QAllCli and returns the report's lines; raises on a database error,
    // leaving the bar and the work lists as far as they got.
    QStringList DiagnosticsReport();

private:
    void ClearDiagnosticsLists();
    void ReserveDiagnosticsLists(int rows);  // room for every row of a check, so the lists do not grow step by step
    int FirstOfValue(qint32 value) const;  // what ChList gives for the value's decimal form
    // What FirstOfValue gives; a value not seen yet is given the index of the next ListTN entry,
    // which the caller appends at once.
    int FirstOfValueOrNext(qint32 value);
    void CheckPersonnelNumbers(QStringList& report);
    void CheckCardCodes(QStringList& report);
    // Each ListTN value with the index of its first entry plus one, so ChList does not scan.
    QHash<qint32, int> FListTNFirst;

public:

    QString XorDecode(const QString& scrambled) const;

    QDateTime FEventDate;  // wall-clock time (WallClock.h)
    int FDismissedKind = 4;

    // Phase protocol of the long operations, on L and PBar1.
    void PhaseBegin(const QString& text);
    // Sets the bar's maximum once; an error while counting or a negative value is ignored.
    void PhaseMaximum(const std::function<int()>& count);
    void PhaseStep();
    void PhaseSteps(int count);  // that many steps at once, stopping on a full bar as single steps do
    void PhaseEnd();

private:
    void CreateControls();
    void CreateScriptComponents();
    void CreateTransferComponents();
    void CreateDiagnosticsComponents();

    bool LogOnSession(TOracleSession* session, const QString& section);
    void FillDismissedChoice();

    // --- transfer ---
    void ReportTransferFailure(const QString& errorText);
    void CopyEventLogOrReportLostConnection();
    // "Нет соединения с БД ..." for each session that can no longer reach its database.
    QStringList LostConnectionTexts();
    void TransferReferenceLists();  // phases 1 to 3
    void SverkaTypes();
    void SyncNames(const QString& phaseText, TOracleDataSet* lookup, TOracleDataSet* names, const QString& column,
                   TOracleQuery* insert);
    void TransferStaff();  // phase 4, both passes
    void CopyEventLog();   // phase 5

    bool FStartFailed = false;
};

// Globals of the main window's unit.
extern TFSVardo* FSVardo;
extern QString IniPath;
extern std::unique_ptr<TIniFile> IniFile;
extern QString TypeList;
