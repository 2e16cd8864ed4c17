#include "OracleDataSet.h"

#include "OracleError.h"

#include <QLocale>
#include <cmath>

namespace {

enum class Kind { Number, Date, Text };

Kind KindOf(int metaType)
{
    switch (metaType) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Kind::Number;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return Kind::Date;
    default:
        return Kind::Text;
    }
}

// A number as plain decimal text without trailing zeros: "12.50" and 12.5 both read "12.5".
QString CanonicalNumber(const QVariant& value)
{
    QString text;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        text = QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        break;
    default:
        text = value.toString().trimmed();
        break;
    }
    if (text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString TrimRight(const QString& text)
{
    int end = text.size();
    while (end > 0 && text[end - 1].unicode() <= 32)
        --end;
    return text.left(end);
}

QString DateText(const QDateTime& value)
{
    if (value.time() == QTime(0, 0))
        return value.toString(QStringLiteral("dd.MM.yyyy"));
    return value.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

qint64 RoundedInteger(const QVariant& value, const QString& field)
{
    bool ok = false;
    const QString text = value.toString().trimmed();
    const qint64 exact = text.toLongLong(&ok);
    if (ok)
        return exact;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) >= 9.2e18)
        throw EOracleError(QStringLiteral("'%1' is not a valid integer value for field %2").arg(text, field));
    return std::llround(d);
}

}  // namespace

QString TField::FieldName() const
{
    return FDataSet->FData.ColumnNames.at(FIndex);
}

QString TField::AsString() const
{
    const QVariant& value = FDataSet->Cell(FIndex);
    if (value.isNull())
        return QString();
    switch (KindOf(FDataSet->FData.ColumnTypes.at(FIndex))) {
    case Kind::Number:
        return CanonicalNumber(value);
    case Kind::Date:
        return DateText(value.toDateTime());
    case Kind::Text:
        break;
    }
    return TrimRight(value.toString());
}

int TField::AsInteger() const
{
    // The 32-bit reading keeps the low 32 bits, as a 64-bit number read into a 32-bit one does.
    return static_cast<int>(static_cast<quint32>(static_cast<quint64>(AsLargeInt())));
}

qint64 TField::AsLargeInt() const
{
    const QVariant& value = FDataSet->Cell(FIndex);
    if (value.isNull())
        return 0;
    return RoundedInteger(value, FieldName());
}

double TField::AsFloat() const
{
    const QVariant& value = FDataSet->Cell(FIndex);
    if (value.isNull())
        return 0.0;
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw EOracleError(QStringLiteral("'%1' is not a valid floating point value for field %2")
                               .arg(value.toString(), FieldName()));
    return d;
}

QDateTime TField::AsDateTime() const
{
    const QVariant& value = FDataSet->Cell(FIndex);
    if (value.isNull())
        return QDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QDateTime dt = value.toDateTime();
    if (!dt.isValid())
        throw EOracleError(QStringLiteral("'%1' is not a valid date for field %2").arg(value.toString(), FieldName()));
    return dt;
}

bool TField::IsNull() const
{
    return FDataSet->Cell(FIndex).isNull();
}

QVariant TField::Value() const
{
    const QVariant& value = FDataSet->Cell(FIndex);
    if (value.isNull() || KindOf(FDataSet->FData.ColumnTypes.at(FIndex)) != Kind::Number)
        return value;
    bool ok = false;
    const qint64 exact = value.toString().toLongLong(&ok);
    return ok ? QVariant(exact) : QVariant(value.toString().toDouble());
}

void TOracleDataSet::Open()
{
    if (FActive)
        return;
    FData = RequireSession().ExecuteStatement(SqlText(), BoundValues(), true);
    FIndexes.clear();
    FActive = true;
    First();
}

void TOracleDataSet::Close()
{
    FActive = false;
    FData = TOracleSession::Result();
    FIndexes.clear();
    FRecNo = 0;
    FEof = true;
}

void TOracleDataSet::First()
{
    FRecNo = 0;
    FEof = FData.Rows.isEmpty();
}

void TOracleDataSet::Next()
{
    if (FRecNo + 1 < FData.Rows.size())
        ++FRecNo;
    else
        FEof = true;  // the last row stays current, as in a data set that reached its end
}

bool TOracleDataSet::Eof() const
{
    return FEof;
}

int TOracleDataSet::RecordCount() const
{
    return FData.Rows.size();
}

TField TOracleDataSet::FieldByName(const QString& name) const
{
    const int column = ColumnIndex(name);
    if (column < 0)
        throw EOracleError(QStringLiteral("Field '%1' not found").arg(name));
    return TField(this, column);
}

bool TOracleDataSet::HasField(const QString& name) const
{
    return ColumnIndex(name) >= 0;
}

int TOracleDataSet::FieldCount() const
{
    return FData.ColumnNames.size();
}

QString TOracleDataSet::LocateKey(int column, const QVariant& value) const
{
    switch (KindOf(FData.ColumnTypes.at(column))) {
    case Kind::Number:
        return CanonicalNumber(value);
    case Kind::Date: {
        const QDateTime dt = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        return dt.toString(Qt::ISODate);
    }
    case Kind::Text:
        break;
    }
    return TrimRight(value.toString());
}

bool TOracleDataSet::Locate(const QString& field, const QVariant& value)
{
    const int column = ColumnIndex(field);
    if (column < 0)
        throw EOracleError(QStringLiteral("Field '%1' not found").arg(field));
    auto index = FIndexes.find(column);
    if (index == FIndexes.end()) {
        QHash<QString, int> keys;
        for (int row = FData.Rows.size() - 1; row >= 0; --row) {
            const QVariant& cell = FData.Rows[row][column];
            if (!cell.isNull())
                keys.insert(LocateKey(column, cell), row);  // going backwards leaves the first row
        }
        index = FIndexes.insert(column, keys);
    }
    if (value.isNull())
        return false;
    const auto found = index->constFind(LocateKey(column, value));
    if (found == index->constEnd())
        return false;
    FRecNo = found.value();
    FEof = false;
    return true;
}

const QVariant& TOracleDataSet::Cell(int column) const
{
    static const QVariant null;
    if (FRecNo < 0 || FRecNo >= FData.Rows.size())
        return null;
    return FData.Rows[FRecNo][column];
}

int TOracleDataSet::ColumnIndex(const QString& name) const
{
    return FData.ColumnNames.indexOf(name.toUpper());
}
