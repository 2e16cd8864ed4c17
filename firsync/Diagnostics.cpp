#include "SVardo.h"

#include "ErrList.h"
#include "IntegerText.h"
#include "TypeList.h"

#include <QProgressBar>
#include <QStringBuilder>

namespace {

// Card records that hold no person: an empty personnel number is expected on them.
const QString kFreeCard = QStringLiteral("Свободная карта");
const QString kLostCard = QStringLiteral("Карта утеряна (неисправна)");
const QString kCardCode = QStringLiteral(", код карты ");
const QString kIndent = QStringLiteral("    ");

// A personnel number as the check reads it; its text is made only where it is shown.
struct TNumberReading {
    bool Empty = true;
    std::optional<qint32> Value;  // when the whole text is one 32-bit integer
};

// The columns the checks read, found by name once per opening instead of on every row. Each reads
// the data set's current row; a line is made in one piece, the fields written straight into it.
struct THolderFields {
    explicit THolderFields(const TOracleDataSet& data)
        : FName(data.FieldByName(QStringLiteral("F_NAME"))), SName(data.FieldByName(QStringLiteral("S_NAME"))),
          MName(data.FieldByName(QStringLiteral("M_NAME"))), Depar(data.FieldByName(QStringLiteral("DEPAR"))),
          Number(data.FieldByName(QStringLiteral("NUMBER_"))), Code(data.FieldByName(QStringLiteral("CODE"))),
          NumKd(data.FieldByName(QStringLiteral("NUM_KD")))
    {
    }

    TNumberReading ReadNumber() const
    {
        QByteArrayView text;
        if (Number.ReadingText(text))
            return {text.isEmpty(), ReadInt32(text)};
        const QString number = Number.AsString();
        return {number.isEmpty(), ReadInt32(number)};
    }
    QString FullName() const { return FName % QLatin1Char(' ') % SName % QLatin1Char(' ') % MName; }
    // "code (NUM_KD hex)"; the card code as text keeps all its decimal digits, also beyond 32 bits.
    QString CardText() const { return Code % QLatin1String(" (") % NumKd % QLatin1String(" hex)"); }
    // How a card holder is named under a duplicated personnel number.
    QString HolderDescription() const
    {
        return FName % QLatin1Char(' ') % SName % QLatin1Char(' ') % MName % QLatin1String(" (") % Depar %
            QLatin1Char(')') % kCardCode % Code % QLatin1String(" (") % NumKd % QLatin1String(" hex)");
    }
    // A holder under a duplicated card code.
    QString IndentedWithDepartment() const
    {
        return kIndent % FName % QLatin1Char(' ') % SName % QLatin1Char(' ') % MName % QLatin1String(" (") % Depar %
            QLatin1Char(')');
    }

    TField FName, SName, MName, Depar, Number, Code, NumKd;
};

// A check steps the bar once per row. Qt's bar works out its drawing at every new value, which costs
// more than the row itself, so the steps reach it in runs that move it by a pixel at most: what is
// drawn is the same. Every step taken has reached the bar when the check leaves, also by an error.
class TBarSteps {
public:
    explicit TBarSteps(TFSVardo& window)
        : FWindow(window), FRun(qMax(1, window.PBar1->maximum() / qMax(1, window.PBar1->width())))
    {
    }
    ~TBarSteps() { Finish(); }
    TBarSteps(const TBarSteps&) = delete;
    TBarSteps& operator=(const TBarSteps&) = delete;

    void Step()
    {
        if (++FPending >= FRun)
            Finish();
    }
    void Finish()
    {
        FWindow.PhaseSteps(FPending);
        FPending = 0;
    }

private:
    TFSVardo& FWindow;
    const int FRun;
    int FPending = 0;
};

}  // namespace

void TFSVardo::CreateDiagnosticsComponents()
{
    QAllCli = new TOracleDataSet(this, osVardo);
    QAllCli->SQL << QStringLiteral("select N, F_NAME, S_NAME, M_NAME, DEPAR, NUMBER_, CODE, NUM_KD")
                 << QStringLiteral("from CLITAB") << QStringLiteral("order by NUMBER_");
}

void TFSVardo::BDiagnozClick()
{
    // A database error leaves here before any window exists: no report, the bar where it was.
    const QStringList report = DiagnosticsReport();
    {
        const std::unique_ptr<TFErrList> window(FErrList = new TFErrList(this));
        window->AddLines(report);
        window->exec();
    }
    PBar1->setValue(0);
}

QStringList TFSVardo::DiagnosticsReport()
{
    ClearDiagnosticsLists();
    QStringList report;
    CheckPersonnelNumbers(report);
    CheckCardCodes(report);
    return report;
}

int TFSVardo::ChList(const QString& value)
{
    // ListTN holds integers in their plain decimal form: any other text equals none of its entries.
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || QString::number(number) != value)
        return -1;
    return FirstOfValue(number);
}

int TFSVardo::FirstOfValue(qint32 value) const
{
    return FListTNFirst.value(value) - 1;
}

int TFSVardo::FirstOfValueOrNext(qint32 value)
{
    // One look-up per row: an absent value reads 0 and is given its place in the same step.
    int& firstPlusOne = FListTNFirst[value];
    if (firstPlusOne > 0)
        return firstPlusOne - 1;
    firstPlusOne = int(ListTN.size()) + 1;
    return -1;
}

void TFSVardo::ClearDiagnosticsLists()
{
    ListTN.clear();
    ListErr.clear();
    ListF.clear();
    FListTNFirst.clear();
}

void TFSVardo::ReserveDiagnosticsLists(int rows)
{
    ListTN.reserve(rows);
    ListF.reserve(rows);
    FListTNFirst.reserve(rows);
}

void TFSVardo::CheckPersonnelNumbers(QStringList& report)
{
    QAllCli->Close();
    QAllCli->SQL[1] = QStringLiteral("from CLITAB where ") + TypeListCondition(TypeList);
    QAllCli->SQL[2] = QStringLiteral("order by NUMBER_");
    QAllCli->Open();
    QAllCli->First();
    PhaseMaximum([this] { return QAllCli->RecordCount(); });
    ReserveDiagnosticsLists(QAllCli->RecordCount());

    report << QStringLiteral("Результаты проверки на дублирование табельных номеров") << QString();
    bool duplicateFound = false;
    // The group rule looks back to the last row with an integer number.
    qint32 lastValue = 0;
    bool lastWasDuplicate = false;
    const THolderFields fields(*QAllCli);
    TBarSteps bar(*this);
    for (; !QAllCli->Eof(); QAllCli->Next()) {
        const TNumberReading number = fields.ReadNumber();
        if (number.Empty) {
            const QString surname = fields.FName.AsString();
            if (surname != kFreeCard && surname != kLostCard)
                report << QStringLiteral("Пустой табельный номер: код карты ") % fields.CardText() %
                              QLatin1String("   ") % fields.FullName();
        } else if (const std::optional<qint32> value = number.Value) {
            const int first = FirstOfValueOrNext(*value);
            const bool duplicate = first >= 0;
            // An earlier row wrote the same value already in the same decimal form.
            const QString t = duplicate ? ListTN.at(first) : QString::number(*value);
            const QString description = fields.HolderDescription();
            if (duplicate) {
                if (!(lastWasDuplicate && lastValue == *value))
                    report << QStringLiteral("Табельный номер: ") % t << kIndent % ListF.at(first);
                report << kIndent % description;
                duplicateFound = true;
            }
            ListTN.append(t);
            ListF.append(description);
            lastValue = *value;
            lastWasDuplicate = duplicate;
        } else {
            ListErr.append(fields.Number.AsString());
        }
        bar.Step();
    }
    bar.Finish();
    if (!duplicateFound)
        report << QStringLiteral("Дублирующиеся номера не обнаружены");
    PBar1->setValue(0);

    // The stored texts closed this block with a line saying such people are not transferred;
    // the transfer matches numbers as text and takes them, so that line is left out.
    if (!ListErr.isEmpty())
        report << QString() << QString() << QStringLiteral("Обнаружены не целочисленные табельные номера:") << ListErr;
}

void TFSVardo::CheckCardCodes(QStringList& report)
{
    QAllCli->Close();
    QAllCli->SQL[1] = QStringLiteral("from CLITAB");
    QAllCli->SQL[2] = QStringLiteral("order by CODE");
    QAllCli->Open();
    QAllCli->First();
    PhaseMaximum([this] { return QAllCli->RecordCount(); });

    report << QString() << QString() << QStringLiteral("Результаты проверки на дублирование кодов карт") << QString();
    bool duplicateFound = false;
    bool groupStarted = false;  // false until the first row with a card
    int groupCode = 0;
    int groupFirstRow = 0;  // its names are read only when a second row joins the group
    bool groupHasHeader = false;
    const THolderFields fields(*QAllCli);
    TBarSteps bar(*this);
    for (; !QAllCli->Eof(); QAllCli->Next()) {
        // The 32-bit reading: a code of 2^31 or more compares, and shows, as a negative number.
        const int code = fields.Code.AsInteger();
        if (code != 0) {
            if (groupStarted && code == groupCode) {
                if (!groupHasHeader) {
                    report << QStringLiteral("Код карты: ") % QString::number(code) % QLatin1String(" (dec)  ") %
                                  fields.NumKd.AsString() % QLatin1String(" (hex)");
                    const int here = QAllCli->RecNo();
                    QAllCli->SetRecNo(groupFirstRow);
                    report << fields.IndentedWithDepartment();
                    QAllCli->SetRecNo(here);
                    groupHasHeader = true;
                }
                report << fields.IndentedWithDepartment();
                duplicateFound = true;
            } else {
                groupStarted = true;
                groupCode = code;
                groupFirstRow = QAllCli->RecNo();
                groupHasHeader = false;
            }
        }
        bar.Step();
    }
    bar.Finish();
    if (!duplicateFound)
        report << QStringLiteral("Дублирующиеся коды не обнаружены");
    QAllCli->Close();
}
