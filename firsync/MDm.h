#pragma once

#include "OracleDataSet.h"
#include "OracleQuery.h"

#include <QObject>

class TFSVardo;

// Firsync's data module: statements and data sets bound to the main window's two sessions,
// which is why it is created after the main window.
class TMainDM : public QObject {
    Q_OBJECT
public:
    explicit TMainDM(TFSVardo* mainWindow, QObject* parent = nullptr);

    // True when item is one of the comma-separated codes of list.
    bool InList(const QString& list, const QString& item) const;

    // --- reference lists (osURV) and their sources (osVardo) ---
    TOracleDataSet* QDep;
    TOracleDataSet* QJob;
    TOracleDataSet* QVardoDep;
    TOracleDataSet* QVardoJob;
    TOracleQuery* QInsDep;
    TOracleQuery* QInsJob;

    // --- history, card periods, schedules, groups (osURV) ---
    TOracleQuery* QEndHist;
    TOracleQuery* QInsHist;
    TOracleQuery* QDelFromGr;
    TOracleQuery* QDelNG;
    TOracleQuery* QDelTT;

    // --- access-control card records and commands (osVardo) ---
    TOracleDataSet* QFCardN;
    TOracleQuery* QInsDb;

    // --- event log ---
    TOracleDataSet* QMaxLog;
    TOracleDataSet* QMaxL;
    TOracleDataSet* QVLog;
    TOracleQuery* QInsLog;
};

extern TMainDM* MainDM;
