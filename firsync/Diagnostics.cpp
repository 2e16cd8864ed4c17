#include "SVardo.h"

#include "ErrList.h"
#include "HolderFields.h"
#include "TypeList.h"

#include <QProgressBar>
#include <QStringBuilder>

namespace {

// Card records that hold no person: an empty personnel number is expected on them.
const QString kFreeCard = QStringLiteral("Свободная карта");
const QString kLostCard = QStringLiteral("Карта утеряна (неисправна)");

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
    ListF.KeepRowsOf(*QAllCli);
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
            if (duplicate) {
                if (!(lastWasDuplicate && lastValue == *value))
                    report << QStringLiteral("Табельный номер: ") % t << ListF.Description(first, kReportIndent);
                report << fields.HolderDescription(kReportIndent);
                duplicateFound = true;
            }
            ListTN.append(t);
            ListF.append(QAllCli->RecNo());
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
        // The 32-bit reading keeps the low 32 bits: a code of 2^31 or more compares, and shows, as
        // a negative number. The data set's own 32-bit reading refuses such a code.
        const int code = static_cast<int>(static_cast<quint32>(static_cast<quint64>(fields.Code.AsLargeInt())));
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
