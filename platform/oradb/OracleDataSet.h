#pragma once

#include "OracleQuery.h"

#include <QDateTime>
#include <QHash>
#include <QVector>

class TOracleDataSet;

// A column of the current row, read by the data set's rules: text loses trailing blanks and
// control characters (NULL reads as empty), integers are rounded (NULL reads as 0).
class TField {
public:
    TField(const TOracleDataSet* dataSet, int index) : FDataSet(dataSet), FIndex(index) {}
    QString FieldName() const;
    QString AsString() const;
    int AsInteger() const;      // rounded, 32-bit (wraps like the 32-bit reading of a larger number)
    qint64 AsLargeInt() const;  // rounded, 64-bit
    double AsFloat() const;
    QDateTime AsDateTime() const;  // invalid QDateTime for NULL
    bool IsNull() const;
    QVariant Value() const;

private:
    const TOracleDataSet* FDataSet;
    int FIndex;
};

// A select whose rows are all fetched when it opens, so RecordCount is exact.
class TOracleDataSet : public TOracleStatement {
    Q_OBJECT
public:
    using TOracleStatement::TOracleStatement;

    void Open();   // raises EOracleError
    void Close();
    bool Active() const { return FActive; }

    void First();
    void Next();
    bool Eof() const;
    int RecordCount() const;
    int RecNo() const { return FRecNo; }  // 0-based index of the current row

    TField FieldByName(const QString& name) const;  // raises EOracleError when there is no such field
    bool HasField(const QString& name) const;
    int FieldCount() const;

    // Moves to the first row (in the data set's order) whose field equals the value: texts exactly,
    // after trimming trailing blanks, numbers by value. Backed by an index built once per field,
    // so a look-up does not scan. Returns false and stays put when no row matches.
    bool Locate(const QString& field, const QVariant& value);

private:
    friend class TField;
    const QVariant& Cell(int column) const;
    int ColumnIndex(const QString& name) const;  // -1 when missing
    QString LocateKey(int column, const QVariant& value) const;  // a value as the column's index keys it

    bool FActive = false;
    bool FEof = true;
    int FRecNo = 0;
    TOracleSession::Result FData;
    QHash<int, QHash<QString, int>> FIndexes;  // column -> (key -> first row)
};
