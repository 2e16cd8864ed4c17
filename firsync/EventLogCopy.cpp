// The last phase of the transfer: events of kinds 7 and 8 are copied from LOGTAB into LOGTIME, one
// row at a time, above the highest number LOGTIME holds. Only the inserts are guarded; nothing is
// committed here, the next transfer's opening commit makes the rows durable.

#include "SVardo.h"

#include "Dialogs.h"
#include "MDm.h"

#include <limits>

namespace {

// The highest number the one-row selection gives, 0 for an empty table (or anything below 0).
qint64 HighestNumber(TOracleDataSet* maxSelection)
{
    maxSelection->Close();
    maxSelection->Open();
    const qint64 highest = maxSelection->FieldByName(QStringLiteral("MN")).AsLargeInt();
    maxSelection->Close();
    return highest > 0 ? highest : 0;
}

} // namespace

void TFSVardo::CopyEventLog()
{
    PhaseBegin(QStringLiteral("Перенос событий из LOGTAB"));
    const qint64 floor = HighestNumber(MainDM->QMaxLog);
    const qint64 ceiling = HighestNumber(MainDM->QMaxL);
    PhaseMaximum([floor, ceiling] {
        const qint64 width = ceiling + 1 - floor;
        if (width > std::numeric_limits<int>::max() || width < std::numeric_limits<int>::min())
            throw Exception(QStringLiteral("Range overflow"));
        return static_cast<int>(width);
    });

    TOracleDataSet* events = MainDM->QVLog;
    TOracleQuery* insert = MainDM->QInsLog;
    events->Close();
    events->SetVariable(QStringLiteral("pn1"), floor);
    events->SetVariable(QStringLiteral("pn2"), ceiling);
    events->Open();
    for (events->First(); !events->Eof();) {
        const qint64 n = events->FieldByName(QStringLiteral("N")).AsLargeInt();
        insert->SetVariable(QStringLiteral("pn"), n);
        insert->SetVariable(QStringLiteral("pdt"), events->FieldByName(QStringLiteral("DT")).AsDateTime());
        insert->SetVariable(QStringLiteral("pev"), events->FieldByName(QStringLiteral("EV_N")).AsLargeInt());
        insert->SetVariable(QStringLiteral("pobj"), events->FieldByName(QStringLiteral("POBJ_N")).AsLargeInt());
        insert->SetVariable(QStringLiteral("pcli"), events->FieldByName(QStringLiteral("CLI_N")).AsLargeInt());
        try {
            insert->Execute();
        } catch (const std::exception& e) {
            MessageDlg(QStringLiteral("Ошибка при переносе записи с LOGTAB.N=") + QString::number(n) + QLatin1Char('\n')
                           + ExceptionText(e),
                       mtError, mbOK);
            break;
        }
        events->Next();
        PhaseStep();
    }
    events->Close();
}
