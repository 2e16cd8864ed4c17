#include "TypeList.h"

#include "Exception.h"

#include <QRegularExpression>

bool IsAcceptedTypeList(const QString& list)
{
    // Only the blank character may stand around a code; an ASCII digit class keeps out other
    // scripts' digits.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("( *-?[0-9]+ *(, *-?[0-9]+ *)*)?")));
    return form.match(list).hasMatch();
}

QString TypeListCondition(const QString& list)
{
    if (!IsAcceptedTypeList(list))
        throw Exception(QStringLiteral("Invalid user type list: ") + list);
    if (list.isEmpty())
        return QStringLiteral("CLI_KIND > 0");
    return QStringLiteral("CLI_KIND in (") + list + QLatin1Char(')');
}
