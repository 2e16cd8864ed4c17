#include "TypeList.h"

#include "Exception.h"

#include <QRegularExpression>

bool IsAcceptedTypeList(const QString& list)
{
    // Blanks are spaces and tabs only; an ASCII digit class keeps out other scripts' digits.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("([ \\t]*-?[0-9]+[ \\t]*(,[ \\t]*-?[0-9]+[ \\t]*)*)?")));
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
