#include "SVardo.h"

#include "ErrList.h"
#include "IntegerText.h"
#include "TypeList.h"

#include <QProgressBar>

namespace {

// Card records that hold no person: an empty personnel number is expected on them.
const QString kFreeCard = QStringLiteral("Свободная карта");
const QString kLostCard = QStringLiteral("Карта утеряна (неисправна)");

QString Text(const TOracleDataSet& data, const QString& field) { return data.FieldByName(field).AsString(); }

// The card code's decimal digits (all of them, also beyond 32 bits), empty when NULL.
QString CardCodeText(const TOracleDataSet& data) { return Text(data, QStringLiteral("CODE")); }

QString FullName(const TOracleDataSet& data)
{
    return Text(data, QStringLiteral("F_NAME")) + QLatin1Char(' ') + Text(data, QStringLiteral("S_NAME")) +
           QLatin1Char(' ') + Text(data, QStringLiteral("M_NAME"));
}

QString NameAndDepartment(const TOracleDataSet& data)
{
    return FullName(data) + QStringLiteral(" (") + Text(data, QStringLiteral("DEPAR")) + QLatin1Char(')');
}

QString CardText(const TOracleDataSet& data)
{
    return CardCodeText(data) + QStringLiteral(" (") + Text(data, QStringLiteral("NUM_KD")) + QStringLiteral(" hex)");
}

// How a card holder is named under a duplicated personnel number.
QString HolderDescription(const TOracleDataSet& data)
{
    return NameAndDepartment(data) + QStringLiteral(", код карты ") + CardText(data);
}

const QString kIndent = QStringLiteral("    ");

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

int TFSVardo::ChList(const QString& value) { return FListTNFirst.value(value, -1); }

void TFSVardo::ClearDiagnosticsLists()
{
    ListTN.clear();
    ListErr.clear();
    ListF.clear();
    FListTNFirst.clear();
}

void TFSVardo::AddIntegerNumber(const QString& number, const QString& description)
{
    if (!FListTNFirst.contains(number))  // the first index of a value is the one ChList gives
        FListTNFirst.insert(number, ListTN.size());
    ListTN.append(number);
    ListF.append(description);
}

void TFSVardo::CheckPersonnelNumbers(QStringList& report)
{
    QAllCli->Close();
    QAllCli->SQL[1] = QStringLiteral("from CLITAB where ") + TypeListCondition(TypeList);
    QAllCli->SQL[2] = QStringLiteral("order by NUMBER_");
    QAllCli->Open();
    QAllCli->First();
    PhaseMaximum([this] { return QAllCli->RecordCount(); });

    report << QStringLiteral("Результаты проверки на дублирование табельных номеров") << QString();
    bool duplicateFound = false;
    // The group rule looks back to the last row with an integer number.
    QString lastNumber;
    bool lastWasDuplicate = false;
    for (; !QAllCli->Eof(); QAllCli->Next()) {
        const QString number = Text(*QAllCli, QStringLiteral("NUMBER_"));
        if (number.isEmpty()) {
            const QString surname = Text(*QAllCli, QStringLiteral("F_NAME"));
            if (surname != kFreeCard && surname != kLostCard)
                report << QStringLiteral("Пустой табельный номер: код карты ") + CardText(*QAllCli) +
                              QStringLiteral("   ") + FullName(*QAllCli);
        } else if (const std::optional<qint32> value = ReadInt32(number)) {
            const QString t = QString::number(*value);
            const QString description = HolderDescription(*QAllCli);
            const int first = ChList(t);
            const bool duplicate = first >= 0;
            if (duplicate) {
                if (!(lastWasDuplicate && lastNumber == t))
                    report << QStringLiteral("Табельный номер: ") + t << kIndent + ListF.at(first);
                report << kIndent + description;
                duplicateFound = true;
            }
            AddIntegerNumber(t, description);
            lastNumber = t;
            lastWasDuplicate = duplicate;
        } else {
            ListErr.append(number);
        }
        PhaseStep();
    }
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
    QString groupFirstHolder;
    bool groupHasHeader = false;
    for (; !QAllCli->Eof(); QAllCli->Next()) {
        // The 32-bit reading: a code of 2^31 or more compares, and shows, as a negative number.
        const int code = QAllCli->FieldByName(QStringLiteral("CODE")).AsInteger();
        if (code != 0) {
            if (groupStarted && code == groupCode) {
                if (!groupHasHeader) {
                    report << QStringLiteral("Код карты: ") + QString::number(code) + QStringLiteral(" (dec)  ") +
                                  Text(*QAllCli, QStringLiteral("NUM_KD")) + QStringLiteral(" (hex)")
                           << kIndent + groupFirstHolder;
                    groupHasHeader = true;
                }
                report << kIndent + NameAndDepartment(*QAllCli);
                duplicateFound = true;
            } else {
                groupStarted = true;
                groupCode = code;
                groupFirstHolder = NameAndDepartment(*QAllCli);
                groupHasHeader = false;
            }
        }
        PhaseStep();
    }
    if (!duplicateFound)
        report << QStringLiteral("Дублирующиеся коды не обнаружены");
    QAllCli->Close();
}
