#include "OracleDataSet.h"

#include "Numbers.h"
#include "OracleError.h"
#include "WallClock.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

enum class Kind { Number, Date, Text };

Kind KindOf(int metaType)
{
    if (IsNumberType(metaType))
        return Kind::Number;
    switch (metaType) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return Kind::Date;
    default:
        return Kind::Text;
    }
}

// A number's decimal text without trailing zeros after the point: "12.50" reads "12.5".
QString CanonicalNumberText(QString text)
{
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

// A number as plain decimal text without trailing zeros: "12.50" and 12.5 both read "12.5".
QString CanonicalNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return CanonicalNumberText(QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest));
    default:
        return CanonicalNumberText(value.toString().trimmed());
    }
}

QString TrimRight(const QString& text)
{
    int end = text.size();
    while (end > 0 && text[end - 1].unicode() <= 32)
        --end;
    return text.left(end);
}

// The same rule on the server's UTF-8 text: a byte of 32 or less is never part of a longer character.
QByteArrayView TrimRight(QByteArrayView text)
{
    qsizetype end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.first(end);
}

// A text or number cell still in the server's text form, texts without their trailing blanks;
// false for NULL, for a cell held as a value and for the types whose reading needs the value.
bool FetchedText(const TResultRows& rows, int row, int column, int metaType, QByteArrayView& text)
{
    if (metaType != QMetaType::QString && metaType != QMetaType::Double)
        return false;  // numbers of this type come as their exact decimal text
    if (!rows.Text(row, column, text))
        return false;
    if (metaType == QMetaType::QString)
        text = TrimRight(text);
    return true;
}

// A number's text that its canonical form leaves as it is: no point, no negative zero, no blank.
bool CanonicalAsItStands(QByteArrayView text)
{
    if (text.isEmpty() || text == "-0")
        return false;
    for (const char c : text) {
        if (c == '.' || static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) >= 128)
            return false;
    }
    return true;
}

// How a text or number cell still in the server's text form reads (as AsString and the look-up
// read it), without making a value of it first; false for a cell or a type that needs the value.
bool ReadFetchedText(const TResultRows& rows, int row, int column, int metaType, QString& reading)
{
    QByteArrayView text;
    if (!FetchedText(rows, row, column, metaType, text))
        return false;
    reading = metaType == QMetaType::QString ? QString::fromUtf8(text)
                                             : CanonicalNumberText(QString::fromLatin1(text).trimmed());
    return true;
}

// A date cell or a date given to the data set as wall-clock time: a date column reads as its
// midnight, a local time (set by a caller) as the time it shows, a text in one of the forms that
// WallClockFromText reads; an invalid QDateTime for any other value.
QDateTime DateValue(const QVariant& value)
{
    return WallClockFromValue(value).value_or(QDateTime());
}

QString DateText(const QDateTime& value)
{
    if (value.time() == QTime(0, 0))
        return value.toString(QStringLiteral("dd.MM.yyyy"));
    return value.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// Digits with an optional sign and one point, as the server writes a numeric.
bool IsPlainDecimal(QStringView text)
{
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
        text = text.mid(1);
    bool digit = false;
    bool point = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('.') && !point)
            point = true;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else
            return false;
    }
    return digit;
}

// A plain decimal rounded on its digits, halves away from zero: through a double, a number past
// 2^53 would lose its last digits. Nothing when the result passes 64 bits.
std::optional<qint64> RoundedDecimal(QStringView text)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        text = text.mid(1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const bool halfOrMore = point >= 0 && point + 1 < text.size() && text[point + 1] >= QLatin1Char('5');
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (const QChar c : point < 0 ? text : text.left(point)) {
        const unsigned digit = c.unicode() - '0';
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (halfOrMore && magnitude++ == limit)
        return std::nullopt;
    if (!negative || magnitude == 0)
        return qint64(magnitude);
    return -qint64(magnitude - 1) - 1;
}

// The value rounded to a whole number (halves away from zero); nothing when that passes 64 bits.
std::optional<qint64> RoundedInteger(const QVariant& value, const QString& field)
{
    const QString text = value.toString().trimmed();
    if (IsPlainDecimal(text))
        return RoundedDecimal(text);
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || std::isnan(d))
        throw EOracleError(QStringLiteral("'%1' is not a valid integer value for field %2").arg(text, field));
    return RoundedToInt64(d);
}

QString NotAFloat(const QVariant& value, const QString& field)
{
    return QStringLiteral("'%1' is not a valid floating point value for field %2").arg(value.toString(), field);
}

QString NotADate(const QVariant& value, const QString& field)
{
    return QStringLiteral("'%1' is not a valid date for field %2").arg(value.toString(), field);
}

// The Oracle client's overflow, rather than a number that silently lost its high digits.
[[noreturn]] void OutOfRange(const QString& field, const QString& value, const char* range)
{
    throw EOracleError(QStringLiteral("Field %1: value %2 is out of the %3 range").arg(field, value, QLatin1String(range)));
}

}  // namespace

QString TField::FieldName() const
{
    return FDataSet->FData.ColumnNames.at(FIndex);
}

QString TField::AsString() const
{
    const int row = FDataSet->CurrentIndex();
    QString reading;
    if (row >= 0 && ReadFetchedText(FDataSet->FData.Rows, row, FIndex, FDataSet->FData.ColumnTypes.at(FIndex), reading))
        return reading;
    const QVariant value = FDataSet->Cell(FIndex);
    if (value.isNull())
        return QString();
    switch (KindOf(FDataSet->FData.ColumnTypes.at(FIndex))) {
    case Kind::Number:
        return CanonicalNumber(value);
    case Kind::Date:
        return DateText(DateValue(value));
    case Kind::Text:
        break;
    }
    return TrimRight(value.toString());
}

bool TField::ReadingText(QByteArrayView& text) const
{
    const int row = FDataSet->CurrentIndex();
    const int metaType = FDataSet->FData.ColumnTypes.at(FIndex);
    return row >= 0 && FetchedText(FDataSet->FData.Rows, row, FIndex, metaType, text)
        && (metaType == QMetaType::QString || CanonicalAsItStands(text));
}

int TField::AsInteger() const
{
    const std::optional<qint64> value = Rounded();
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        OutOfRange(FieldName(), AsString(), "integer");
    return int(*value);
}

qint64 TField::AsLargeInt() const
{
    const std::optional<qint64> value = Rounded();
    if (!value)
        OutOfRange(FieldName(), AsString(), "64-bit integer");
    return *value;
}

std::optional<qint64> TField::Rounded() const
{
    const int row = FDataSet->CurrentIndex();
    QByteArrayView text;
    if (row >= 0 && FDataSet->FData.Rows.Text(row, FIndex, text)) {
        // A whole number in the server's text reads as it is; anything else goes the long way.
        qint64 exact = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), exact);
        if (error == std::errc() && end == text.data() + text.size() && !text.isEmpty())
            return exact;
    }
    const QVariant value = FDataSet->Cell(FIndex);
    if (value.isNull())
        return 0;
    return RoundedInteger(value, FieldName());
}

double TField::AsFloat() const
{
    const QVariant value = FDataSet->Cell(FIndex);
    if (value.isNull())
        return 0.0;
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw EOracleError(NotAFloat(value, FieldName()));
    return d;
}

QDateTime TField::AsDateTime() const
{
    const QVariant value = FDataSet->Cell(FIndex);
    if (value.isNull())
        return QDateTime();
    const QDateTime dt = DateValue(value);
    if (!dt.isValid())
        throw EOracleError(NotADate(value, FieldName()));
    return dt;
}

bool TField::IsNull() const
{
    const int row = FDataSet->CurrentIndex();
    return row < 0 || FDataSet->FData.Rows.IsNull(row, FIndex);
}

QVariant TField::Value() const
{
    const QVariant value = FDataSet->Cell(FIndex);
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
    FData = Run(true);
    FState = dsBrowse;
    FActive = true;
    try {
        ApplyFilter();
    } catch (const EOracleError&) {
        Close();
        throw;
    }
}

void TOracleDataSet::Close()
{
    FActive = false;
    FData = TOracleSession::Result();
    FVisible.clear();
    FIndexes.clear();
    FRecNo = 0;
    FEof = true;
    FState = dsBrowse;
    FOldValues.clear();
}

void TOracleDataSet::ShowRowsOf(const TOracleDataSet& other)
{
    Close();
    FData = other.FData;
    FVisible = other.FVisible;
    FActive = other.FActive;
    First();
}

void TOracleDataSet::First()
{
    FRecNo = 0;
    FEof = FVisible.isEmpty();
    Scrolled();
}

void TOracleDataSet::Next()
{
    if (FRecNo + 1 < FVisible.size()) {
        ++FRecNo;
        Scrolled();
    } else {
        FEof = true;  // the last row stays current, as in a data set that reached its end
    }
}

void TOracleDataSet::SetRecNo(int recNo)
{
    if (recNo < 0 || recNo >= FVisible.size())
        throw EOracleError(QStringLiteral("Record %1 not found").arg(recNo));
    FRecNo = recNo;
    FEof = false;
    Scrolled();
}

bool TOracleDataSet::Eof() const
{
    return FEof;
}

int TOracleDataSet::RecordCount() const
{
    return FVisible.size();
}

void TOracleDataSet::SetFilter(const QString& filter)
{
    FFilter = filter;
    if (FActive && FFiltered)
        ApplyFilter();
}

void TOracleDataSet::SetFiltered(bool filtered)
{
    FFiltered = filtered;
    if (FActive)
        ApplyFilter();
}

void TOracleDataSet::EnableControls()
{
    if (FDisabledCount > 0)
        --FDisabledCount;
}

void TOracleDataSet::Scrolled()
{
    if (AfterScroll && FActive && !ControlsDisabled())
        AfterScroll(this);
}

// Only "FIELD=value" is understood; the value is compared as the field's look-up compares it.
void TOracleDataSet::ApplyFilter()
{
    int filterColumn = -1;
    QString filterValue;
    const QString filter = FFilter.trimmed();
    if (FFiltered && !filter.isEmpty()) {
        // A plain token or a quoted text: anything else (operators, a second condition) is refused.
        static const QRegularExpression form(QStringLiteral("^([A-Za-z_][A-Za-z0-9_$#]*)\\s*=\\s*('(?:[^']|'')*'|[^\\s']+)$"));
        const QRegularExpressionMatch m = form.match(filter);
        if (!m.hasMatch())
            throw EOracleError(QStringLiteral("Filter expression \"%1\" is not of the form FIELD=value").arg(FFilter));
        filterColumn = ColumnIndex(m.captured(1));
        if (filterColumn < 0)
            throw EOracleError(QStringLiteral("Field '%1' not found").arg(m.captured(1)));
        QString value = m.captured(2);
        if (value.startsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        filterValue = LocateKey(filterColumn, value);
    }
    FFilterColumn = filterColumn;
    FFilterValue = filterValue;
    FVisible.clear();
    for (int row = 0; row < FData.Rows.size(); ++row) {
        if (Visible(row))
            FVisible.push_back(row);
    }
    FIndexes.clear();
    First();
}

bool TOracleDataSet::Visible(int row) const
{
    if (FFilterColumn < 0)
        return true;
    return !FData.Rows.IsNull(row, FFilterColumn) && CellKey(row, FFilterColumn) == FFilterValue;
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
    case Kind::Date:
        return DateValue(value).toString(Qt::ISODate);
    case Kind::Text:
        break;
    }
    return TrimRight(value.toString());
}

QString TOracleDataSet::CellKey(int row, int column) const
{
    QString key;
    if (ReadFetchedText(FData.Rows, row, column, FData.ColumnTypes.at(column), key))
        return key;
    return LocateKey(column, FData.Rows.Value(row, column));
}

bool TOracleDataSet::SameValue(int column, const QVariant& a, const QVariant& b) const
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return LocateKey(column, a) == LocateKey(column, b);
}

QVariant TOracleDataSet::BindValue(int column, const QVariant& value) const
{
    switch (KindOf(FData.ColumnTypes.at(column))) {
    case Kind::Number: {
        if (value.isNull())
            return QVariant(QMetaType(QMetaType::LongLong));
        const QString text = CanonicalNumber(value);
        bool ok = false;
        const qint64 exact = text.toLongLong(&ok);
        return ok ? QVariant(exact) : QVariant(text.toDouble());
    }
    case Kind::Date:
        if (value.isNull())
            return QVariant(QMetaType(QMetaType::QDateTime));
        return QVariant(DateValue(value));
    case Kind::Text:
        break;
    }
    // The Oracle server keeps an empty text as NULL.
    if (value.isNull() || value.toString().isEmpty())
        return QVariant(QMetaType(QMetaType::QString));
    return QVariant(value.toString());
}

QVariant TOracleDataSet::EditedValue(int column, const QVariant& value) const
{
    const Kind kind = KindOf(FData.ColumnTypes.at(column));
    if (kind == Kind::Text || value.isNull())
        return value;
    const bool text = value.typeId() == QMetaType::QString;
    if (text && value.toString().trimmed().isEmpty())
        return QVariant();
    if (kind == Kind::Number) {
        bool ok = false;
        value.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw EOracleError(NotAFloat(value, FData.ColumnNames.at(column)));
        // A whole number is sent as a 64-bit integer; past that it would go as a double and lose
        // its last digits.
        if (IsUnsignedPastInt64(value))
            OutOfRange(FData.ColumnNames.at(column), value.toString(), "64-bit integer");
        return value;
    }
    // As a variable binds it: the wall-clock time, NULL for the zero date.
    const std::optional<QDateTime> dt = WallClockFromValue(value);
    if (!dt)
        throw EOracleError(NotADate(value, FData.ColumnNames.at(column)));
    return IsZeroDate(*dt) ? QVariant() : QVariant(*dt);
}

bool TOracleDataSet::Locate(const QString& field, const QVariant& value)
{
    const int column = ColumnIndex(field);
    if (column < 0)
        throw EOracleError(QStringLiteral("Field '%1' not found").arg(field));
    auto index = FIndexes.find(column);
    if (index == FIndexes.end()) {
        // A NULL text reads as the empty text, so the empty text finds it; a NULL number or date
        // matches no value.
        const bool text = KindOf(FData.ColumnTypes.at(column)) == Kind::Text;
        QHash<QString, int> keys;
        for (int position = FVisible.size() - 1; position >= 0; --position) {
            const int row = FVisible[position];
            if (!FData.Rows.IsNull(row, column))
                keys.insert(CellKey(row, column), position);  // going backwards leaves the first row
            else if (text)
                keys.insert(QString(), position);
        }
        index = FIndexes.insert(column, keys);
    }
    const bool text = KindOf(FData.ColumnTypes.at(column)) == Kind::Text;
    if (value.isNull() && !text)
        return false;
    const auto found = index->constFind(value.isNull() ? QString() : LocateKey(column, value));
    if (found == index->constEnd())
        return false;
    FRecNo = found.value();
    FEof = false;
    Scrolled();
    return true;
}

QVariant TOracleDataSet::Cell(int column) const
{
    const int row = CurrentIndex();
    return row < 0 ? QVariant() : FData.Rows.Value(row, column);
}

QVector<QVariant>& TOracleDataSet::CurrentRow()
{
    return FData.Rows.Values(FVisible[FRecNo]);
}

int TOracleDataSet::ColumnIndex(const QString& name) const
{
    return FData.ColumnNames.indexOf(name.toUpper());
}
