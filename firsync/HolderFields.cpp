/*
 * Builds the diagnostics' text about card holders from the current row of a data set.
 * THolderFields finds its columns once and then reads whichever row the data set stands on.
 * TDescriptionList owns its own copy of the check's rows and a THolderFields bound to that copy,
 * and stores a record number for each entry. Reading an entry moves the copy to that record and
 * builds the line only then.
 */
#include "HolderFields.h"

#include "IntegerText.h"

#include <QStringBuilder>

namespace {

const QString kCardCode = QStringLiteral(", код карты ");

}  // namespace

THolderFields::THolderFields(const TOracleDataSet& data)
    : FName(data.FieldByName(QStringLiteral("F_NAME"))), SName(data.FieldByName(QStringLiteral("S_NAME"))),
      MName(data.FieldByName(QStringLiteral("M_NAME"))), Depar(data.FieldByName(QStringLiteral("DEPAR"))),
      Number(data.FieldByName(QStringLiteral("NUMBER_"))), Code(data.FieldByName(QStringLiteral("CODE"))),
      NumKd(data.FieldByName(QStringLiteral("NUM_KD")))
{
}

TNumberReading THolderFields::ReadNumber() const
{
    QByteArrayView text;
    // When the field can give its text as bytes, the number is read from them without building a
    // QString, and converted text is the fallback; in both cases Empty is judged from the text
    // itself.
    if (Number.ReadingText(text))
        return {text.isEmpty(), ReadInt32(text)};
    const QString number = Number.AsString();
    return {number.isEmpty(), ReadInt32(number)};
}

QString THolderFields::FullName() const
{
    return FName % QLatin1Char(' ') % SName % QLatin1Char(' ') % MName;
}

QString THolderFields::CardText() const
{
    return Code % QLatin1String(" (") % NumKd % QLatin1String(" hex)");
}

QString THolderFields::HolderDescription(QLatin1String prefix) const
{
    return prefix % FName % QLatin1Char(' ') % SName % QLatin1Char(' ') % MName % QLatin1String(" (") % Depar %
        QLatin1Char(')') % kCardCode % Code % QLatin1String(" (") % NumKd % QLatin1String(" hex)");
}

QString THolderFields::IndentedWithDepartment() const
{
    return kReportIndent % FName % QLatin1Char(' ') % SName % QLatin1Char(' ') % MName % QLatin1String(" (") % Depar %
        QLatin1Char(')');
}

QString TDescriptionList::Description(int index, QLatin1String prefix) const
{
    // The cursor of the kept rows moves even in this const method, so FFields reads that holder's
    // record; an index outside the list makes vector::at throw std::out_of_range.
    FRows->SetRecNo(FRecNos.at(size_t(index)));
    return FFields->HolderDescription(prefix);
}

void TDescriptionList::clear()
{
    FRecNos.clear();
    // The fields go before the data set they were found in.
    FFields.reset();
    FRows.reset();
}

void TDescriptionList::KeepRowsOf(const TOracleDataSet& check)
{
    auto rows = std::make_unique<TOracleDataSet>();
    rows->ShowRowsOf(check);
    // Assigning here destroys the old fields while the old rows still exist; the old rows are
    // released only at the move below.
    FFields = std::make_unique<THolderFields>(*rows);
    FRows = std::move(rows);
}
