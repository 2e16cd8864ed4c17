#pragma once

#include "OracleDataSet.h"
#include "OracleSession.h"

#include <QObject>

// The updater's data module: the time-accounting session with the parameters table, which the
// update reads, and the access-control session. Both sessions are created unconnected and hold no
// logon; the update window logs osURV on.
class TMainDM : public QObject {
    Q_OBJECT
public:
    explicit TMainDM(QObject* parent = nullptr);

    TOracleSession* osURV;    // time-accounting database
    TOracleSession* osVardo;  // access-control database; nothing in the updater logs it on

    // TARV_PARAMS with its row address; the update reads NEWVERSIONPASS of the first row.
    TOracleDataSet* QParam;

    QString XorDecode(const QString& scrambled) const;
};

extern TMainDM* MainDM;
