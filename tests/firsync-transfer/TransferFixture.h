#pragma once

#include "Dialogs.h"
#include "SVardo.h"
#include "TestDatabase.h"

#include <QList>
#include <QStringList>
#include <memory>

// How the program reaches both databases of a transfer, and a DateStyle that both their roles have
// by default (none when empty).
struct TransferSetup {
    Route Via = Route::Direct;
    QString RoleDateStyle;
};

// Both databases of a transfer, made fresh: the access-control tables and the time-accounting
// schema from the stored script, the main window logged on to them, the data module, and every
// message box recorded (and answered with OK) instead of shown.
class TransferWorld {
public:
    explicit TransferWorld(const TransferSetup& setup = {});
    ~TransferWorld();

    TFSVardo& Window() { return *FWindow; }
    TOracleSession& Vardo() { return *FWindow->osVardo; }
    TOracleSession& Urv() { return *FWindow->osURV; }

    // A text as an SQL literal; a null QString gives NULL.
    static QString Q(const QString& text);

    // One access-control card record (CLITAB); code and texts may be null.
    struct CardRecord {
        qint64 N;
        QString Code;  // a number as text, or null
        QString Number;
        QString FName;
        int Kind;
        QString Depar;
        QString Job;
        QString NumKd = QStringLiteral("00FF");
        QString SName = QStringLiteral("Иван");
        QString MName = QStringLiteral("Иванович");
    };
    void AddCardRecord(const CardRecord& r);
    // One time-accounting person (CLITAB); codes may be null.
    struct Person {
        qint64 N;
        QString Code;
        QString Number;
        QString FName;
        int Kind;
        QString CodDep;
        QString CodJob;
        QString CodBrig;
        QString NumKd = QStringLiteral("00FF");
        QString SName = QStringLiteral("Иван");
        QString MName = QStringLiteral("Иванович");
    };
    void AddPerson(const Person& p);
    void AddUserType(TOracleSession& session, int kind, const QString& description);
    void AddOpenCardPeriod(qint64 historyId, qint64 personN, qint64 cardRecordN);

    // The dismissed type as the choice shows it: one item of text and code, chosen.
    void ChooseDismissedType(const QString& text, int kind);
    void SetEventDate(const QDate& date);
    // The program's end (the window goes, and with it both sessions, logged off) and a new start
    // on the same databases, with the dismissed type, date and user-type list chosen as at first.
    void EndProgram();
    void RestartProgram();

    // The transfer button's handler, guarded as the button runs it.
    void RunTransfer();

    QList<DialogRecord> Dialogs;
    QStringList LabelAtDialog;  // the phase label as each box found it  // every box shown since the last ClearDialogs
    QStringList DialogTexts(TMsgDlgType kind) const;
    void ClearDialogs() { Dialogs.clear(); }

    // A second logon to the time-accounting database: sees only what is committed.
    std::unique_ptr<TOracleSession> OtherUrvSession() const;

    std::unique_ptr<TestDatabase> VardoDb;
    std::unique_ptr<TestDatabase> UrvDb;

private:
    void StartProgram();
    void ChooseTransferValues();
    void CreateTimeAccountingSchema();

    Route FVia;
    TFSVardo* FWindow = nullptr;
};
