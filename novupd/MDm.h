#pragma once

#include "DataSource.h"
#include "OracleDataSet.h"
#include "OracleQuery.h"
#include "OracleSession.h"

#include <QObject>

// The spreadsheet's column letters, in order; NameCol reads them.
extern const QString ColLetters;

// The updater's data module: the time-accounting session with the parameters table, which the
// update reads, the access-control session, the staff-group list, and the look-up and
// find-or-create operations on the access-control database. Both sessions are created unconnected
// and hold no logon; the update window logs osURV on, and a caller of the access-control
// operations logs osVardo on first.
class TMainDM : public QObject {
    Q_OBJECT
public:
    explicit TMainDM(QObject* parent = nullptr);

    TOracleSession* osURV;    // time-accounting database
    TOracleSession* osVardo;  // access-control database; nothing in the updater logs it on

    // TARV_PARAMS with its row address; the update reads NEWVERSIONPASS of the first row.
    TOracleDataSet* QParam;

    // --- staff groups (osURV): the editable group list and every membership, filtered to the current group ---
    TOracleDataSet* QCliGr;
    TOracleDataSet* QCliInGr;
    TDataSource* DSCliGr;
    TDataSource* DSCliInGr;

    // --- access-control look-ups and writes of the operations (osVardo) ---
    TOracleDataSet* QIdTp;
    TOracleDataSet* QF_UID;
    TOracleDataSet* QF_ID;
    TOracleDataSet* QFDepV;
    TOracleDataSet* QFJobV;
    TOracleDataSet* QFOrgV;
    TOracleDataSet* QSeqDJV;
    TOracleQuery* QInsDepV;
    TOracleQuery* QInsJobV;
    TOracleQuery* QPersDep;
    TOracleQuery* QPersJob;
    TOracleQuery* QPersOrg;
    TOracleQuery* QUpdPers;

    // --- further statements the module carries (osURV) ---
    TOracleDataSet* QOperator;
    TOracleDataSet* QJob;
    TOracleDataSet* QFindJob;
    TOracleDataSet* QDep;
    TOracleDataSet* QTDep;
    TOracleDataSet* QPDep;
    TOracleDataSet* QFDep;
    TOracleDataSet* QFindDep;
    TOracleDataSet* QDepM;
    TOracleDataSet* QSt;
    TOracleDataSet* QSfromDep;
    TOracleDataSet* QColSt;
    TOracleDataSet* QCliFDep;
    TOracleDataSet* QNCli;
    TOracleDataSet* QTUser;
    TOracleDataSet* QCliTp;
    TOracleDataSet* QBound;
    TOracleDataSet* QHistDatPr;
    TOracleDataSet* QBrigDep;
    TOracleDataSet* QFindCliGr;
    TOracleDataSet* QShabl;
    TOracleDataSet* QSeqG;
    TOracleDataSet* QFCard;
    TOracleDataSet* QHld;
    TOracleQuery* QInsJob;
    TOracleQuery* QInsDep;
    TOracleQuery* QUpdCli;
    TOracleQuery* QInsHist;
    TOracleQuery* QDelHist;
    TOracleQuery* QDelAbs;
    TOracleQuery* QDelFromGr;
    TOracleQuery* QInsG;
    TOracleQuery* QDelG;
    TOracleQuery* QDelNG;
    TOracleQuery* QDelGPer;
    TOracleQuery* QInsTT;
    TOracleQuery* QFillTT;
    TOracleQuery* QDelTT;
    TOracleQuery* QDelB;
    TOracleQuery* QEndHist;

    // --- further statements the module carries (osVardo) ---
    TOracleDataSet* QVardoJob;
    TOracleDataSet* QVardoDep;
    TOracleDataSet* QFNByTab;
    TOracleDataSet* QFCardN;
    TOracleDataSet* QFCardCD;
    TOracleQuery* QUpdVardo;
    TOracleQuery* QUvVardo;
    TOracleQuery* QInsDb;
    TOracleQuery* QPersTp;

    // --- data sources over the data sets of the same name with Q in place of DS ---
    TDataSource* DSOperator;
    TDataSource* DSJob;
    TDataSource* DSDep;
    TDataSource* DSTDep;
    TDataSource* DSPDep;
    TDataSource* DSSt;
    TDataSource* DSSfromDep;
    TDataSource* DSTUser;
    TDataSource* DSBound;
    TDataSource* DSBrigDep;
    TDataSource* DSParam;

    // Handlers of QCliGr's AfterScroll and BeforeDelete.
    void QCliGrAfterScroll(TOracleDataSet* DataSet);
    void QCliGrBeforeDelete(TOracleDataSet* DataSet);

    quint16 DayInMonth(quint16 month, int year) const;
    QString NameCol(int column) const;  // 1..702
    bool ChAlien(int cliKind);
    int FindUserID(bool byTabN, const QString& number);
    void ChDepInCM(const QString& name, int userId, bool department);
    void ChJobInCM(const QString& name, int userId, bool profession);

    QString XorDecode(const QString& scrambled) const;

private:
    void CreateGroupLists();
    void CreateAccessControlOperations();
    void CreateTimeAccountingInventory();
    void CreateAccessControlInventory();
    void CreateDataSources();
    // The look-up by name with its find-or-create of the department or profession case.
    void FindOrCreateAndAssign(const QString& name, int userId, TOracleDataSet* find, const QString& keyField,
                               TOracleQuery* insert, TOracleQuery* assign, const QString& assignVariable);
};

extern TMainDM* MainDM;
