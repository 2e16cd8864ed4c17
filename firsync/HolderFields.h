#pragma once

#include "OracleDataSet.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// The holders under a heading of the diagnostics' report are indented by four blanks.
constexpr QLatin1String kReportIndent("    ");

// A personnel number as the diagnostics read it; its text is made only where it is shown.
struct TNumberReading {
    bool Empty = true;
    std::optional<qint32> Value;  // when the whole text is one 32-bit integer
};

// The card-holder columns the diagnostics read, found by name once per opening instead of on every
// row. Each reads the data set's current row; a line is made in one piece, the fields written
// straight into it.
class THolderFields {
public:
    explicit THolderFields(const TOracleDataSet& data);

    TNumberReading ReadNumber() const;
    QString FullName() const;
    // "code (NUM_KD hex)"; the card code as text keeps all its decimal digits, also beyond 32 bits.
    QString CardText() const;
    // How a card holder is named under a duplicated personnel number, after the prefix.
    QString HolderDescription(QLatin1String prefix = QLatin1String()) const;
    // A holder under a duplicated card code, indented.
    QString IndentedWithDepartment() const;

    TField FName, SName, MName, Depar, Number, Code, NumKd;
};

// For each ListTN entry, the description of its card holder. A description is made when it is
// read, from the holder's row of the check, which the list keeps after the check's data set has
// closed: the check itself reads only the first holder of each duplicated number.
class TDescriptionList {
public:
    int size() const { return int(FRecNos.size()); }
    bool isEmpty() const { return FRecNos.empty(); }
    QString at(int index) const { return Description(index); }
    QString Description(int index, QLatin1String prefix = QLatin1String()) const;

    void clear();
    void reserve(int count) { FRecNos.reserve(size_t(count)); }
    // The rows the entries come from: those the check's data set has fetched.
    void KeepRowsOf(const TOracleDataSet& check);
    void append(int recNo) { FRecNos.push_back(recNo); }  // the holder's row in the kept rows

private:
    std::unique_ptr<TOracleDataSet> FRows;
    std::unique_ptr<THolderFields> FFields;
    std::vector<int> FRecNos;
};
