#pragma once

#include "OracleDataSet.h"

#include <QObject>

// What controls bind to: it only names the data set they show.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr, TOracleDataSet* dataSet = nullptr) : QObject(owner), DataSet(dataSet) {}

    TOracleDataSet* DataSet;
};
