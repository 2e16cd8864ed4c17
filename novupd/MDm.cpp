#include "MDm.h"

#include "Scrambler.h"

TMainDM* MainDM = nullptr;

TMainDM::TMainDM(QObject* parent)
    : QObject(parent), osURV(new TOracleSession(this)), osVardo(new TOracleSession(this))
{
    QParam = new TOracleDataSet(this, osURV);
    QParam->SQL << QStringLiteral("select p.*, p.ROWID from TARV_PARAMS p");
}

QString TMainDM::XorDecode(const QString& scrambled) const
{
    return ::XorDecode(scrambled);
}
